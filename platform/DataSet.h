#pragma once
// In-memory datasets: fields, rows held in memory, a cursor with browse/edit/insert
// states, and cached updates kept in an ordered change log with the old values of each
// changed row. Database queries derive from TDataSet (platform/IBQuery.h) and read their
// rows from the server as the cursor needs them, a chunk at a time.
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "core/DBUtils.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Variant.h"
#include "platform/DbTypes.h"

namespace platform {

class TDataSet;
class TField;

enum class TFieldKind { Data, Calculated, Lookup };

enum TProviderFlag : unsigned {
    pfNone = 0,
    pfInUpdate = 1,
    pfInWhere = 2,
    pfInKey = 4,
};
using TProviderFlags = unsigned; // a combination of TProviderFlag values

enum class TUpdateKind { Modify, Insert, Delete };
enum class TUpdateAction { Fail, Abort, Skip, Retry, Applied };

// The silent exception: the operation stops without a message to the user.
class EAbort : public core::Exception
{
public:
    EAbort() : core::Exception(QStringLiteral("Operation aborted")) {}
};

// What a view is told about its dataset.
enum class TDataEvent {
    ActiveChanged,  // opened or closed
    StateChanged,    // browse/edit/insert
    DataSetChanged,  // rows added, removed or reloaded; anything may have changed
    RecordChanged,   // a value of the current record changed (field given)
    DataSetScrolled, // the cursor moved
    RowsFetched      // rows read from the source were added after the last ones; nothing else changed
};
using TDataObserver = std::function<void(TDataEvent event, TField* field)>;

class TField
{
public:
    TField(TDataSet* dataSet, QString fieldName, FieldType dataType, int size, int scale, TFieldKind kind);

    TDataSet* DataSet() const { return m_dataSet; }
    const QString& FieldName() const { return m_name; }
    FieldType DataType() const { return m_type; }
    int Size() const { return m_size; }   // characters of CHAR/VARCHAR
    int Scale() const { return m_scale; } // decimals of NUMERIC
    TFieldKind FieldKind() const { return m_kind; }
    int Index() const { return m_index; }
    TProviderFlags ProviderFlags() const { return m_flags; }
    void SetProviderFlags(TProviderFlags flags) { m_flags = flags; }
    bool HasProviderFlag(TProviderFlag flag) const { return (m_flags & flag) != 0; }
    bool IsBlob() const { return m_type == FieldType::TextBlob || m_type == FieldType::BinaryBlob; }

    // The current record's value (Null when there is no current record). During
    // ApplyUpdates the current record is the change being applied.
    core::Variant Value() const;
    // Converts to the field's type; Null and Unassigned store Null, so does an empty
    // text on a number or date field. Raises "Dataset not in edit or insert mode".
    void SetValue(const core::Variant& value);
    // The value the current record had when read or last applied (Null for a record
    // not yet in the database), and the value it has now.
    core::Variant OldValue() const;
    core::Variant NewValue() const;
    // The value now is not the old one (compared as the writers compare, without copies).
    bool ValueChanged() const;
    // While the dataset applies a change (an OnUpdateRecord handler, a client dataset's
    // writer): replaces the value of the change being applied, as a provider fills a value
    // it generated, so that the dataset keeps what was written. Raises core::Exception
    // "No change is being applied" otherwise.
    void SetNewValue(const core::Variant& value);
    bool IsNull() const;
    void Clear() { SetValue(core::Variant::null()); }

    // Runs while a value is being set, with the new value already readable through the
    // field; raising refuses it and the field keeps its value.
    std::function<void(TField& field)> OnValidate;

    // Null reads as "", 0, 0.0, a zero date and false.
    QString AsString() const;
    void SetAsString(const QString& value);
    int AsInteger() const;
    void SetAsInteger(int value);
    int64_t AsLargeInt() const;
    void SetAsLargeInt(int64_t value);
    double AsFloat() const;
    void SetAsFloat(double value);
    core::DateTime AsDateTime() const;
    void SetAsDateTime(const core::DateTime& value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);

private:
    friend class TFields;
    friend class TDataSet;
    TDataSet* m_dataSet;
    QString m_name;
    FieldType m_type;
    int m_size;
    int m_scale;
    TFieldKind m_kind;
    int m_index = -1;
    TProviderFlags m_flags = pfInUpdate | pfInWhere;
    bool m_persistent = false; // declared by the program, kept across Close
};

class TFields
{
public:
    int Count() const { return static_cast<int>(m_fields.size()); }
    TField& operator[](int index) const; // EListError when out of range
    TField& Field(int index) const { return (*this)[index]; }
    // Names compare without regard to case. FieldByName raises core::Exception
    // "Field '%s' not found".
    TField& FieldByName(const QString& name) const;
    TField* FindField(const QString& name) const;
    int IndexOf(const QString& name) const; // -1 when absent
    QStringList FieldNames() const;

    auto begin() const { return m_view.begin(); }
    auto end() const { return m_view.end(); }

private:
    friend class TDataSet;
    TField& Add(std::unique_ptr<TField> field);
    void RemoveNonPersistent();
    void Reindex();
    // The column fields of a dataset without declared fields, set aside by the last close
    // with the columns they were made from: a lookup that reopens for every scan takes them
    // back when its columns are the same instead of making each anew.
    bool TakeBackSpare(const std::function<bool(int, const QString&, const TField&)>& sameColumn, int count);
    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<QString> m_columns; // column of each field made by CreateColumnField, while all are
    std::vector<std::unique_ptr<TField>> m_spare;
    std::vector<QString> m_spareColumns;
    QHash<QString, int> m_spareByName;
    bool m_spareByNameValid = false;
    std::vector<TField*> m_view;
    // Upper-cased name -> index, made at the first lookup after a change: a module's
    // accessors look their fields up by name on every call.
    mutable QHash<QString, int> m_byName;
    mutable bool m_byNameValid = false;
    // The index last found for a name's text, kept by where the text lives: accessors pass
    // the same literal every time, and a hit costs one compare instead of hashing the name.
    struct THint
    {
        const QChar* text = nullptr;
        int index = -1;
    };
    mutable std::vector<THint> m_hints; // a power of two, about twice the fields
    void ResetHints() const; // emptied, sized for the fields now
    THint& HintOf(const QString& name) const;
};

class TDataSet
{
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // Declares a field before opening; it stays across Close. With any declared data
    // field the dataset holds only its declared fields; otherwise a query creates one
    // data field per column when it opens, ahead of the declared calculated and lookup
    // fields.
    TField& AddField(const QString& name, FieldType type, int size = 0, int scale = 0,
                     TFieldKind kind = TFieldKind::Data);

    core::DataSetState State() const { return m_state; }
    void Open();
    void Close(); // drops pending edits and cached changes
    bool Active() const { return m_state != core::DataSetState::Inactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    // Re-reads the rows, dropping pending cached changes; the cursor stays on the record
    // with the same key (fields flagged pfInKey, else every non-blob data field) when it
    // is still there, else goes to the first.
    void Refresh();

    // Moves post a pending edit first.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    // Reads every row still to be read first, so it is the whole count.
    int RecordCount() const;
    bool IsEmpty() const;
    int RecNo() const;          // 1-based; 0 when there is no record
    void SetRecNo(int recNo);   // clipped to the records (reads as far as it needs)
    // A value of a record already read, for views (recNo 1-based); the current record
    // shows its edits. Null for a record not read yet or no longer kept. Never reads.
    core::Variant RecordValue(int recNo, int fieldIndex) const;

    // Rows come from the source as the cursor needs them: Open reads the first chunk;
    // Next (which sets Eof), Last, SetRecNo, Append, Delete and RecordCount read on as far
    // as they must. A dataset that holds all its rows (the in-memory one) has nothing to
    // read.
    int BufferChunks() const { return m_bufferChunks; }
    void SetBufferChunks(int rows); // rows read at a time, at least 1
    // Reads every row still to be read.
    void FetchAll();
    // Reads up to `rows` more rows (views scrolling on); returns how many came.
    int FetchMore(int rows);
    // Closed, or every row of the source has been read.
    bool FetchedAll() const { return !Active() || m_fetchedAll; }
    // Rows read so far, counted as RecNo counts them (those a unidirectional dataset let
    // go included); what the cursor reaches without reading.
    int FetchedCount() const;
    // Rows held in memory now.
    int BufferedCount() const { return static_cast<int>(m_rows.size()); }
    // A unidirectional dataset keeps no row behind the current one: First, Prior and
    // SetRecNo cannot go back to a row it let go (core::Exception). Views show only what
    // it still holds.
    bool UniDirectional() const { return m_uniDirectional; }
    void SetUniDirectional(bool value);

    // Edit on an empty dataset inserts.
    void Edit();
    // In edit: some value differs from the record's as it was when the edit began.
    // In insert: always true. Otherwise false.
    bool EditChanged() const;
    void Insert(); // before the current record
    void Append(); // after the last record
    // Writes the record at once (through OnUpdateRecord or the dataset's own writer) or,
    // with cached updates, records the change in the log. A failed write leaves the
    // dataset in its edit or insert state.
    void Post();
    // In edit or insert: drops the edit. In browse with cached changes pending: discards
    // them (CancelUpdates). AfterCancel runs in both cases.
    void Cancel();
    void Delete();

    bool CachedUpdates() const { return m_cachedUpdates; }
    void SetCachedUpdates(bool cached); // turning it off drops pending changes
    bool UpdatesPending() const { return !m_log.empty(); }
    // Walks the change log in order. For each change: OnUpdateRecord when assigned
    // (action starts Fail; the handler writes and sets Applied), otherwise the dataset's
    // writer. An error goes to OnUpdateError (action starts Fail): Fail raises the error
    // again and the change stays pending, Abort raises EAbort, Skip leaves the change
    // pending and goes on, Retry tries it again, Applied counts it done. Applied changes
    // leave the log and their old values become the new ones.
    void ApplyUpdates();
    void CancelUpdates(); // every pending change is undone in memory
    // In browse state, on a current record without pending change: replaces its values by
    // those re-read from the source (in field order; missing ones Null), logging nothing.
    // Views hear RecordChanged. Raises core::Exception otherwise.
    void RefreshCurrentRecord(std::vector<core::Variant> values);

    void DisableControls();
    void EnableControls(); // back at zero, views get one DataSetChanged (or ActiveChanged)
    int DisableCount() const { return m_disableCount; }
    bool ControlsDisabled() const { return m_disableCount > 0; }

    TFields& Fields() { return m_fields; }
    const TFields& Fields() const { return m_fields; }
    int FieldCount() const { return m_fields.Count(); }
    TField& FieldByName(const QString& name) const { return m_fields.FieldByName(name); }
    TField* FindField(const QString& name) const { return m_fields.FindField(name); }

    // After a successful Open, once the fields exist (handlers of non-declared fields are
    // set here: they go when the dataset closes).
    std::function<void()> AfterOpen;
    // Before an existing record enters edit (not when Edit inserts into an empty set).
    std::function<void()> BeforeEdit;
    std::function<void()> BeforePost;
    std::function<void()> AfterPost;
    std::function<void()> AfterDelete;
    std::function<void()> AfterCancel;
    std::function<void()> OnNewRecord;
    std::function<void()> AfterScroll;
    std::function<void(TUpdateKind kind, TUpdateAction& action)> OnUpdateRecord;
    std::function<void(const std::exception& error, TUpdateKind kind, TUpdateAction& action)> OnUpdateError;

    // Views subscribe here; the id removes the subscription.
    int AddObserver(TDataObserver observer);
    void RemoveObserver(int id);

protected:
    struct Record
    {
        std::vector<core::Variant> values;
        // As read or last applied; Null for new ones. Empty while they are `values`
        // themselves, so an unchanged row is held once.
        std::vector<core::Variant> oldValues;
        enum Status { Unmodified, Modified, Inserted, Deleted } status = Unmodified;
        int deletedAt = 0; // position it had when deleted (counted as RecNo - 1), for CancelUpdates
    };
    using RecordPtr = std::shared_ptr<Record>;

    // Derived datasets open their source here: create fields (CreateColumnField) when the
    // dataset has none of its own; rows may be added at once (AddFetchedRow, values in
    // field order) or later by InternalFetch.
    virtual void InternalOpen() {}
    // Adds up to `rows` more rows from the source with AddFetchedRow; true while the
    // source may have more. The default has nothing to read.
    virtual bool InternalFetch(int rows) { return false; }
    virtual void InternalClose() {}
    // Re-reads the rows for Refresh. The in-memory dataset's rows are its data: it only
    // undoes the pending changes.
    virtual void InternalRefresh();
    // Writes the current record's change (the record being applied). The in-memory
    // dataset has nowhere to write; database datasets run their statements here.
    virtual void InternalApply(TUpdateKind kind) {}

    // True when declared data fields decide the layout (no default fields are made).
    bool HasPersistentDataFields() const;
    TField& CreateColumnField(const QString& name, FieldType type, int size, int scale);
    // Takes back the fields the last close set aside when the `count` columns are those they
    // were made from (`sameColumn(i, column, field)`), as CreateColumnField would make them.
    bool ReuseColumnFields(int count, const std::function<bool(int, const QString&, const TField&)>& sameColumn);
    void AddFetchedRow(std::vector<core::Variant> values);
    void ClearRows();

private:
    friend class TField;
    const core::Variant& CurrentValue(int index) const;
    const core::Variant& CurrentOldValue(int index) const;
    void SetCurrentValue(TField& field, const core::Variant& value);
    void SetApplyingValue(TField& field, const core::Variant& value);

    void CheckActive() const;
    void CheckBrowseMode(); // posts a pending edit
    // Reads up to `rows` more rows; views hear of them (RowsFetched) when `notify`.
    int Fetch(int rows, bool notify);
    void FetchAllRows(bool notify);
    // Reads until the row at `index` (of m_rows) is held, or the source ends.
    void FetchUpTo(int index, bool notify);
    // Unidirectional: lets go of the rows behind the current one.
    void DropRowsBehind();
    void CheckBackward(int index) const; // index of m_rows; raises when let go
    static const core::Variant& OldAt(const Record& record, int index);
    static void KeepOldValues(Record& record); // before `values` changes
    void SetState(core::DataSetState state);
    void Notify(TDataEvent event, TField* field = nullptr);
    void Scrolled();
    void BeginInsert(int position);
    void ApplyOne(const RecordPtr& record, TUpdateKind kind, bool& applied);
    void Accept(Record& record);
    void RemoveFromLog(const RecordPtr& record);
    void DropLog();

    core::DataSetState m_state = core::DataSetState::Inactive;
    TFields m_fields;
    // The rows held, in order; a unidirectional dataset has let go of the first m_dropped.
    std::vector<RecordPtr> m_rows;
    std::vector<RecordPtr> m_log; // changed records in the order of their first change
    int m_dropped = 0;
    bool m_fetchedAll = true;
    int m_bufferChunks = 100;
    bool m_uniDirectional = false;
    int m_cursor = -1; // index of m_rows
    bool m_bof = true;
    bool m_eof = true;
    std::vector<core::Variant> m_buffer; // values of the record being edited or inserted
    Record* m_applying = nullptr;        // the change being applied, seen as current
    bool m_cachedUpdates = false;
    int m_disableCount = 0;
    bool m_pendingNotify = false;
    bool m_pendingActive = false;
    struct Observer
    {
        int id;
        TDataObserver fn;
    };
    std::vector<Observer> m_observers;
    int m_nextObserverId = 1;
};

// How a list sorts two values of a field of the type: empty values first, then by value,
// texts without regard to case. -1, 0 or 1.
int CompararValores(const core::Variant& a, const core::Variant& b, FieldType tipo);

} // namespace platform
