#pragma once
// In-memory datasets: fields, rows held in memory, a cursor with browse/edit/insert
// states, and cached updates kept in an ordered change log with the old values of each
// changed row. Database queries derive from TDataSet (platform/IBQuery.h).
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
    StateChanged,   // browse/edit/insert
    DataSetChanged, // rows added, removed or reloaded; anything may have changed
    RecordChanged,  // a value of the current record changed (field given)
    DataSetScrolled // the cursor moved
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
    bool IsNull() const;
    void Clear() { SetValue(core::Variant::null()); }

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
    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<TField*> m_view;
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
    int RecordCount() const;
    bool IsEmpty() const;
    int RecNo() const;          // 1-based; 0 when there is no record
    void SetRecNo(int recNo);   // clipped to the records
    // A value of any record, for views (recNo 1-based); the current record shows its edits.
    core::Variant RecordValue(int recNo, int fieldIndex) const;

    // Edit on an empty dataset inserts.
    void Edit();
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

    void DisableControls();
    void EnableControls(); // back at zero, views get one DataSetChanged (or ActiveChanged)
    int DisableCount() const { return m_disableCount; }
    bool ControlsDisabled() const { return m_disableCount > 0; }

    TFields& Fields() { return m_fields; }
    const TFields& Fields() const { return m_fields; }
    int FieldCount() const { return m_fields.Count(); }
    TField& FieldByName(const QString& name) const { return m_fields.FieldByName(name); }
    TField* FindField(const QString& name) const { return m_fields.FindField(name); }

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
        std::vector<core::Variant> oldValues; // as read or last applied; Null for new ones
        enum Status { Unmodified, Modified, Inserted, Deleted } status = Unmodified;
        int deletedAt = 0; // row index it had when deleted, for CancelUpdates
    };
    using RecordPtr = std::shared_ptr<Record>;

    // Derived datasets fetch here: create fields (CreateColumnField) when the dataset has
    // none of its own, then add rows (AddFetchedRow, values in field order).
    virtual void InternalOpen() {}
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
    void AddFetchedRow(std::vector<core::Variant> values);
    void ClearRows();

private:
    friend class TField;
    const core::Variant& CurrentValue(int index) const;
    core::Variant CurrentOldValue(int index) const;
    void SetCurrentValue(TField& field, const core::Variant& value);

    void CheckActive() const;
    void CheckBrowseMode(); // posts a pending edit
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
    std::vector<RecordPtr> m_rows;
    std::vector<RecordPtr> m_log; // changed records in the order of their first change
    int m_cursor = -1;
    bool m_bof = true;
    bool m_eof = true;
    std::vector<core::Variant> m_buffer; // values of the record being edited or inserted
    const Record* m_applying = nullptr;  // the change being applied, seen as current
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

} // namespace platform
