/*
 * Keeps the rows of a source in memory and gives fields, navigation, editing and cached changes
 * over them. The source is reached through InternalOpen, InternalFetch, InternalApply and
 * InternalClose, and its rows arrive in chunks as navigation needs them. A field holds no value:
 * it hands its index to the dataset, which answers from the change being applied, the edit buffer
 * or the current row, in that order. Edits gather in m_buffer until Post writes them through
 * ApplyOne or logs them in m_log for ApplyUpdates or CancelUpdates. Observers are told through
 * Notify and may call back into the dataset.
 */
#include "platform/DataSet.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

using core::DataSetState;
using core::Variant;

namespace {

// One shared null, so that the readers that return a reference have something lasting to refer to
// when there is no current row.
const Variant& NullValue()
{
    static const Variant v = Variant::null();
    return v;
}

bool IsNumberOrDate(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Float:
    case FieldType::Double:
    case FieldType::Numeric:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::Timestamp:
    case FieldType::Boolean: return true;
    default: return false;
    }
}

// Values are kept in the field's own type so that old and new values compare alike
// whatever setter wrote them.
Variant Coerce(FieldType type, const Variant& value)
{
    // An unset value and a null become the same null, so a field cleared in either way compares
    // equal.
    if (value.isNull() || value.isEmpty())
        return Variant::null();
    // Blank text typed into a number or date field means no value: "  " gives null in an Integer
    // field, but stays "  " in a VarChar one.
    if (value.isString() && IsNumberOrDate(type) && value.toString().trimmed().isEmpty())
        return Variant::null();
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer: return Variant(value.toInt());
    case FieldType::BigInt: return Variant(value.toInt64());
    case FieldType::Float:
    case FieldType::Double:
    case FieldType::Numeric: return Variant(value.toDouble());
    case FieldType::Char:
    case FieldType::VarChar:
    case FieldType::TextBlob: return Variant(value.toString());
    // A Date field drops the time of day and a Time field drops the day, so two timestamps of the
    // same day compare equal once stored in a Date field.
    case FieldType::Date: return Variant(value.toDateTime().datePart());
    case FieldType::Time: return Variant(value.toDateTime().timePart());
    case FieldType::Timestamp: return Variant(value.toDateTime());
    case FieldType::Boolean: return Variant(value.toBool());
    case FieldType::BinaryBlob: return Variant::bytes(value.toBytes());
    case FieldType::Unknown: break;
    }
    // A field of Unknown type keeps the value in whatever type the caller gave.
    return value;
}

[[noreturn]] void ClosedError()
{
    throw core::Exception(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

} // namespace

// ---------------------------------------------------------------------------------------
// TField

TField::TField(TDataSet* dataSet, QString fieldName, FieldType dataType, int size, int scale, TFieldKind kind)
    : m_dataSet(dataSet), m_name(std::move(fieldName)), m_type(dataType), m_size(size), m_scale(scale), m_kind(kind)
{
}

Variant TField::Value() const
{
    return m_dataSet->CurrentValue(m_index);
}

// Converts to the field's type first, so the dataset's buffer holds values of the declared type.
// The dataset refuses the write outside edit and insert mode.
void TField::SetValue(const Variant& value)
{
    m_dataSet->SetCurrentValue(*this, Coerce(m_type, value));
}

// The value before the change. During an edit this is what the row held, because the edit buffer
// is not consulted.
Variant TField::OldValue() const
{
    return m_dataSet->CurrentOldValue(m_index);
}

Variant TField::NewValue() const
{
    return m_dataSet->CurrentValue(m_index);
}

bool TField::ValueChanged() const
{
    return m_dataSet->CurrentValue(m_index) != m_dataSet->CurrentOldValue(m_index);
}

// Writes into the change being applied instead of the edit buffer, so it works only while ApplyOne
// runs. This lets an update handler hand back a value, such as a key it generated, which then
// stays in the row.
void TField::SetNewValue(const Variant& value)
{
    m_dataSet->SetApplyingValue(*this, Coerce(m_type, value));
}

bool TField::IsNull() const
{
    const Variant& v = m_dataSet->CurrentValue(m_index);
    return v.isNull() || v.isEmpty();
}

QString TField::AsString() const
{
    return m_dataSet->CurrentValue(m_index).toString();
}

void TField::SetAsString(const QString& value)
{
    SetValue(Variant(value));
}

// Null reads as 0 here, as 0.0, false or a default DateTime in the sibling readers; a caller that
// must tell null from zero asks IsNull first.
int TField::AsInteger() const
{
    return IsNull() ? 0 : m_dataSet->CurrentValue(m_index).toInt();
}

void TField::SetAsInteger(int value)
{
    SetValue(Variant(value));
}

int64_t TField::AsLargeInt() const
{
    return IsNull() ? 0 : m_dataSet->CurrentValue(m_index).toInt64();
}

void TField::SetAsLargeInt(int64_t value)
{
    SetValue(Variant(value));
}

double TField::AsFloat() const
{
    return IsNull() ? 0.0 : m_dataSet->CurrentValue(m_index).toDouble();
}

void TField::SetAsFloat(double value)
{
    SetValue(Variant(value));
}

core::DateTime TField::AsDateTime() const
{
    return IsNull() ? core::DateTime() : m_dataSet->CurrentValue(m_index).toDateTime();
}

void TField::SetAsDateTime(const core::DateTime& value)
{
    SetValue(Variant(value));
}

bool TField::AsBoolean() const
{
    return IsNull() ? false : m_dataSet->CurrentValue(m_index).toBool();
}

void TField::SetAsBoolean(bool value)
{
    SetValue(Variant(value));
}

// ---------------------------------------------------------------------------------------
// TFields

TField& TFields::operator[](int index) const
{
    if (index < 0 || index >= Count())
        core::ListIndexError(index);
    return *m_view[static_cast<size_t>(index)];
}

// Gives nullptr for an unknown name, for callers to whom a missing field is no error; FieldByName
// throws instead.
TField* TFields::FindField(const QString& name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : m_view[static_cast<size_t>(i)];
}

TField& TFields::FieldByName(const QString& name) const
{
    if (TField* f = FindField(name))
        return *f;
    throw core::Exception(QStringLiteral("Field '%s' not found"), name);
}

// Sizes the hint table to a power of two, at least 16 and at least twice the number of fields: 20
// fields take it from 16 to 32 to 64. HintOf masks with the size minus one, which works only for a
// power of two.
void TFields::ResetHints() const
{
    size_t count = 16;
    while (count < 2 * m_view.size())
        count *= 2;
    m_hints.assign(count, THint{});
}

// Picks a slot from the address of the text, not from its letters, so no string is hashed. The
// table must not be empty, which IndexOf ensures by building it along with the name index. Two
// texts may share a slot; the later one replaces the earlier, at the cost of one more lookup.
TFields::THint& TFields::HintOf(const QString& name) const
{
    // Texts lie close together: the address is mixed before it picks a slot.
    const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name.constData())) * 0x9E3779B97F4A7C15ull;
    return m_hints[static_cast<size_t>(mixed >> 40) & (m_hints.size() - 1)];
}

// Tries the hint, then the name as spelt, then the name trimmed and in upper case. Although const,
// it fills the index and the hints, so threads sharing the fields need a lock even for reading.
int TFields::IndexOf(const QString& name) const
{
    // Built on the first lookup after a change of the fields. The loop below runs from last to
    // first because insert replaces an equal key, which leaves the lowest index in place.
    if (!m_byNameValid) {
        m_byName.clear();
        m_byName.reserve(static_cast<qsizetype>(m_view.size()));
        // The first of two names that differ only in case wins, as a scan would find it.
        for (size_t i = m_view.size(); i-- > 0;)
            m_byName.insert(m_view[i]->FieldName().toUpper(), static_cast<int>(i));
        m_byNameValid = true;
        ResetHints();
    }
    // A hint is taken only for the very name the field has now.
    THint& hint = HintOf(name);
    // The same address proves nothing by itself, since a freed text's memory may be taken by
    // another name. The index is therefore checked against the view and the field's name compared
    // again.
    if (hint.text == name.constData() && hint.index >= 0 && static_cast<size_t>(hint.index) < m_view.size() &&
        m_view[static_cast<size_t>(hint.index)]->FieldName() == name)
        return hint.index;
    // Callers mostly spell names upper-case already: no copy then.
    auto it = m_byName.constFind(name);
    // The keys are upper case, so a direct miss may be a matter of case or of surrounding blanks:
    // " id " finds "ID" here.
    if (it == m_byName.cend())
        it = m_byName.constFind(name.trimmed().toUpper());
    if (it == m_byName.cend())
        return -1;
    // Remembered only when the spelling equals the field's own name, because the test above
    // compares them exactly and a hint for another spelling would not pass it.
    if (m_view[static_cast<size_t>(it.value())]->FieldName() == name)
        hint = THint{name.constData(), it.value()};
    return it.value();
}

QStringList TFields::FieldNames() const
{
    QStringList names;
    for (const TField* f : m_view)
        names << f->FieldName();
    return names;
}

// Takes ownership of the field and gives it its index. The reference stays good while the list
// grows, since the list holds pointers to the fields and not the fields themselves.
TField& TFields::Add(std::unique_ptr<TField> field)
{
    TField* f = field.get();
    // Fields made from columns go ahead of the declared ones.
    auto at = m_fields.end();
    // With a declared field X at index 0, a column field A is put before it: A gets index 0 and X
    // moves to 1.
    if (!f->m_persistent)
        at = std::find_if(m_fields.begin(), m_fields.end(), [](const auto& p) { return p->m_persistent; });
    const bool noFim = at == m_fields.end();
    m_fields.insert(at, std::move(field));
    // An insertion ahead of other fields shifts their indexes, and a view out of step with the
    // list cannot simply be extended; both cases number everything afresh.
    if (!noFim || m_view.size() + 1 != m_fields.size()) {
        Reindex();
        return *f;
    }
    // Appended: the view and a built name index grow by one instead of being rebuilt, which
    // made opening a query quadratic in its columns.
    f->m_index = static_cast<int>(m_view.size());
    // The indexes of the earlier fields do not change here, so hints already taken remain right.
    m_view.push_back(f);
    if (m_byNameValid) {
        // The first of two names that differ only in case keeps winning.
        const QString chave = f->FieldName().toUpper();
        if (!m_byName.contains(chave))
            m_byName.insert(chave, f->m_index);
    }
    return *f;
}

// Run when the dataset closes or fails to open. Declared fields survive; column fields are either
// set aside for the next opening or destroyed.
void TFields::RemoveNonPersistent()
{
    // m_columns gets a name only while each field comes from a column, so equal sizes mean that
    // there are no declared fields among them.
    if (!m_fields.empty() && m_columns.size() == m_fields.size()) {
        // Only column fields: kept aside whole, with their name index.
        m_spare = std::move(m_fields);
        m_spareColumns = std::move(m_columns);
        m_spareByName = std::move(m_byName);
        m_spareByNameValid = m_byNameValid;
        m_fields.clear();
        m_columns.clear();
        m_byName.clear();
        Reindex();
        return;
    }
    m_columns.clear();
    std::erase_if(m_fields, [](const auto& f) { return !f->m_persistent; });
    Reindex();
}

// Puts the fields set aside at the last close back in use if the new columns match them in number
// and order. On false the list is left as it was, and the fields have to be created one by one.
bool TFields::TakeBackSpare(const std::function<bool(int, const QString&, const TField&)>& sameColumn, int count)
{
    if (!m_fields.empty() || count <= 0 || m_spare.size() != static_cast<size_t>(count))
        return false;
    for (int i = 0; i < count; ++i) {
        // The callback gets the column's name as the source gave it, not the field's name: for a
        // second column "ID" it sees "ID", though its field is "ID_1". One mismatch discards the
        // whole set, as a partial match would leave the indexes wrong.
        if (!sameColumn(i, m_spareColumns[static_cast<size_t>(i)], *m_spare[static_cast<size_t>(i)])) {
            m_spare.clear();
            m_spareColumns.clear();
            return false;
        }
    }
    m_fields = std::move(m_spare);
    m_columns = std::move(m_spareColumns);
    m_spare.clear();
    m_spareColumns.clear();
    m_view.clear();
    for (auto& f : m_fields) {
        // As a field made afresh would be.
        f->OnValidate = nullptr;
        // Handlers and flags set during the last opening must not leak into this one.
        f->m_flags = pfInUpdate | pfInWhere;
        f->m_index = static_cast<int>(m_view.size());
        m_view.push_back(f.get());
    }
    // Names and order are unchanged, so the old name index still fits. IndexOf resets the hints
    // only when it builds the index itself, hence the reset here.
    m_byName = std::move(m_spareByName);
    m_byNameValid = m_spareByNameValid;
    ResetHints();
    m_spareByName.clear();
    m_spareByNameValid = false;
    return true;
}

// An index is also the position of the field's value in each row and in the edit buffer, so
// renumbering belongs to a time when no rows are held.
void TFields::Reindex()
{
    m_byNameValid = false;
    m_view.clear();
    for (auto& f : m_fields) {
        f->m_index = static_cast<int>(m_view.size());
        m_view.push_back(f.get());
    }
}

// ---------------------------------------------------------------------------------------
// TDataSet

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() = default;

TField& TDataSet::AddField(const QString& name, FieldType type, int size, int scale, TFieldKind kind)
{
    // Rows are laid out by field index; a field added while rows are held would have no value in
    // them.
    if (Active())
        throw core::Exception(QStringLiteral("Cannot perform this operation on an open dataset"));
    // The lookup ignores case and outer blanks, so "Total" and " TOTAL " count as duplicates.
    if (name.trimmed().isEmpty() || m_fields.FindField(name))
        throw core::Exception(QStringLiteral("Duplicate or empty field name '%s'"), name);
    auto field = std::make_unique<TField>(this, name.trimmed(), type, size, scale, kind);
    field->m_persistent = true;
    return m_fields.Add(std::move(field));
}

// Declared fields of another kind than Data do not count, so a dataset with just those still
// answers false.
bool TDataSet::HasPersistentDataFields() const
{
    for (const TField* f : m_fields)
        if (f->m_persistent && f->FieldKind() == TFieldKind::Data)
            return true;
    return false;
}

TField& TDataSet::CreateColumnField(const QString& name, FieldType type, int size, int scale)
{
    // Repeated column names (joins) get "_1", "_2"... as the platform names them.
    QString unique = name;
    // Three columns named ID become ID, ID_1 and ID_2; the loop goes on until the name is free,
    // also against declared fields.
    for (int n = 1; m_fields.FindField(unique); ++n)
        unique = name + QLatin1Char('_') + QString::number(n);
    // Must be taken before Add, which makes the list one longer. With a declared field present the
    // sizes differ, no column name is kept, and the fields are not set aside at close.
    const bool soColunas = m_fields.m_columns.size() == m_fields.m_fields.size();
    TField& field = m_fields.Add(std::make_unique<TField>(this, unique, type, size, scale, TFieldKind::Data));
    if (soColunas)
        m_fields.m_columns.push_back(name);
    return field;
}

// To be tried before CreateColumnField while the field list is still empty; false means that the
// fields must be made afresh.
bool TDataSet::ReuseColumnFields(int count,
                                 const std::function<bool(int, const QString&, const TField&)>& sameColumn)
{
    return m_fields.TakeBackSpare(sameColumn, count);
}

void TDataSet::AddFetchedRow(std::vector<Variant> values)
{
    // A row shorter than the field list is filled up with nulls, since the readers index it
    // without checking its length.
    values.resize(static_cast<size_t>(FieldCount()), Variant::null());
    auto record = std::make_shared<Record>();
    record->values = std::move(values);
    m_rows.push_back(std::move(record));
}

// Drops the log along with the rows, so changes not yet applied are forgotten, not written.
void TDataSet::ClearRows()
{
    m_rows.clear();
    m_log.clear();
    m_buffer.clear();
    m_cursor = -1;
    m_bof = m_eof = true;
    m_dropped = 0;
    m_fetchedAll = false; // until the source says it has no more
}

// An empty oldValues means that nothing was changed since the row was read or accepted, so the
// values themselves are the old ones. This saves a second copy for untouched rows.
const Variant& TDataSet::OldAt(const Record& record, int index)
{
    const std::vector<Variant>& old = record.oldValues.empty() ? record.values : record.oldValues;
    return old[static_cast<size_t>(index)];
}

// The first copy stays: a row changed from 10 to 12 and then to 15 still has 10 as its old value.
void TDataSet::KeepOldValues(Record& record)
{
    if (record.oldValues.empty())
        record.oldValues = record.values;
}

// --- reading rows from the source ------------------------------------------------------------
//
// Every row read is appended after the rows held, so positions of the rows already held
// never change while reading. Only navigation lets rows go (unidirectional). While the
// dataset is open and holds no row, the source has been read to its end.

void TDataSet::SetBufferChunks(int rows)
{
    // At least one row per chunk, because Fetch does nothing when asked for zero rows and the
    // loops that wait for the end would not finish.
    m_bufferChunks = std::max(1, rows);
}

void TDataSet::SetUniDirectional(bool value)
{
    m_uniDirectional = value;
}

// Counts the rows read so far, those let go included, and not the rows of the source; RecordCount
// reads to the end first.
int TDataSet::FetchedCount() const
{
    return Active() ? m_dropped + static_cast<int>(m_rows.size()) : 0;
}

// Asks the source for up to `rows` more and returns how many were added. InternalFetch returns
// false when there is no more to come, after which the source is not asked again.
int TDataSet::Fetch(int rows, bool notify)
{
    if (m_fetchedAll || rows <= 0)
        return 0;
    const size_t before = m_rows.size();
    bool more = false;
    try {
        more = InternalFetch(rows);
    } catch (...) {
        // Rows that arrived before the failure stay in the dataset, so the views must hear of them
        // even though the error goes on to the caller.
        if (notify && m_rows.size() > before)
            Notify(TDataEvent::RowsFetched);
        throw;
    }
    if (!more)
        m_fetchedAll = true;
    const int added = static_cast<int>(m_rows.size() - before);
    // Observers may do anything here (fetch, delete, close): callers hold indexes, never
    // references into the rows, and check them again afterwards.
    if (notify && added > 0)
        Notify(TDataEvent::RowsFetched);
    return added;
}

// Loops because one InternalFetch may return before the end. The observers are told once, after
// the last chunk, and not in between.
void TDataSet::FetchAllRows(bool notify)
{
    int added = 0;
    while (!m_fetchedAll)
        added += Fetch(std::numeric_limits<int>::max(), false);
    if (notify && added > 0)
        Notify(TDataEvent::RowsFetched);
}

// Reads until the row at `index`, counted in the held rows, is there or the source ends. With 10
// rows held and chunks of 10, index 24 asks for max(10, 24 - 10 + 1) = 15 rows.
void TDataSet::FetchUpTo(int index, bool notify)
{
    int added = 0;
    while (index >= static_cast<int>(m_rows.size()) && !m_fetchedAll)
        added += Fetch(std::max(m_bufferChunks, index - static_cast<int>(m_rows.size()) + 1), false);
    if (notify && added > 0)
        Notify(TDataEvent::RowsFetched);
}

void TDataSet::FetchAll()
{
    if (Active())
        FetchAllRows(true);
}

int TDataSet::FetchMore(int rows)
{
    return Active() ? Fetch(rows, true) : 0;
}

// Forgets the rows before the cursor. With 10 already dropped and the cursor at 3, it ends with 13
// dropped and the cursor at 0, and RecNo is 14 both before and after. During an edit nothing is
// dropped.
void TDataSet::DropRowsBehind()
{
    if (!m_uniDirectional || m_cursor <= 0 || m_state != DataSetState::Browse)
        return;
    m_rows.erase(m_rows.begin(), m_rows.begin() + m_cursor);
    m_dropped += m_cursor;
    m_cursor = 0;
}

// A negative index points before the first held row. Once rows have been dropped it cannot be
// reached, as they are not read again.
void TDataSet::CheckBackward(int index) const
{
    if (index < 0 && m_dropped > 0)
        throw core::Exception(QStringLiteral("Operation not allowed on a unidirectional dataset"));
}

// --- current record ----------------------------------------------------------------------

const Variant& TDataSet::CurrentValue(int index) const
{
    // Tested before the state: when Post writes at once, the dataset is still in Edit or Insert
    // while the handler runs, and the handler has to see the change being written, not the buffer.
    if (m_applying)
        return m_applying->values[static_cast<size_t>(index)];
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return m_buffer[static_cast<size_t>(index)];
    if (Active() && m_cursor >= 0 && m_cursor < static_cast<int>(m_rows.size()))
        return m_rows[static_cast<size_t>(m_cursor)]->values[static_cast<size_t>(index)];
    return NullValue();
}

// Leaves the edit buffer out on purpose: for an edit in progress the old values are those of the
// row or, if it already has a logged change, those from before that change.
const Variant& TDataSet::CurrentOldValue(int index) const
{
    if (m_applying)
        return OldAt(*m_applying, index);
    if (Active() && m_cursor >= 0 && m_cursor < static_cast<int>(m_rows.size()))
        return OldAt(*m_rows[static_cast<size_t>(m_cursor)], index);
    return NullValue();
}
void TDataSet::SetCurrentValue(TField& field, const Variant& value)
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw core::Exception(QStringLiteral("Dataset not in edit or insert mode"));
    core::Variant& slot = m_buffer[static_cast<size_t>(field.Index())];
    if (field.OnValidate) {
        core::Variant anterior = std::move(slot);
        // The new value is in place before OnValidate runs, so the handler reads it through the
        // field; if it throws, the former value returns and the observers are not told.
        slot = value;
        try {
            field.OnValidate(field);
        } catch (...) {
            m_buffer[static_cast<size_t>(field.Index())] = std::move(anterior);
            throw;
        }
    } else {
        slot = value;
    }
    Notify(TDataEvent::RecordChanged, &field);
}

// Writes straight into the record under ApplyOne, with neither OnValidate nor a notification.
void TDataSet::SetApplyingValue(TField& field, const Variant& value)
{
    if (!m_applying)
        throw core::Exception(QStringLiteral("No change is being applied"));
    m_applying->values[static_cast<size_t>(field.Index())] = value;
}

// --- state and notifications -----------------------------------------------------------------

void TDataSet::CheckActive() const
{
    if (!Active())
        ClosedError();
}

// Leaves the dataset in browse state by posting an edit in progress. If Post throws, the caller
// stops there, so a move does not leave a rejected edit behind.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        Post();
}

void TDataSet::SetState(DataSetState state)
{
    if (state == m_state)
        return;
    // Going into or out of Inactive is told as ActiveChanged; a move among the other states, such
    // as Browse to Edit, is StateChanged.
    const bool activeChanged = (state == DataSetState::Inactive) != (m_state == DataSetState::Inactive);
    m_state = state;
    Notify(activeChanged ? TDataEvent::ActiveChanged : TDataEvent::StateChanged);
}

void TDataSet::Notify(TDataEvent event, TField* field)
{
    // While controls are disabled, events are not queued but noted: one flag for any event and
    // another for an opening or closing.
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        if (event == TDataEvent::ActiveChanged)
            m_pendingActive = true;
        return;
    }
    // A copy, so that observers may unsubscribe while being told.
    const std::vector<Observer> observers = m_observers;
    // Because the copy is walked, an observer removed during this round is still called in it.
    for (const Observer& o : observers)
        o.fn(event, field);
}

// DisableControls holds back the observers but not AfterScroll, which runs on each move.
void TDataSet::Scrolled()
{
    Notify(TDataEvent::DataSetScrolled);
    if (AfterScroll)
        AfterScroll();
}

// The id is what RemoveObserver needs; ids count upwards and are not given again after a removal.
int TDataSet::AddObserver(TDataObserver observer)
{
    const int id = m_nextObserverId++;
    m_observers.push_back({id, std::move(observer)});
    return id;
}

void TDataSet::RemoveObserver(int id)
{
    std::erase_if(m_observers, [id](const Observer& o) { return o.id == id; });
}

void TDataSet::DisableControls()
{
    ++m_disableCount;
}

// Calls nest: after two DisableControls the second EnableControls is the one that notifies.
// Whatever happened meanwhile becomes a single event, ActiveChanged if the dataset opened or
// closed, else DataSetChanged. A surplus call does nothing.
void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0 || !m_pendingNotify)
        return;
    // Both flags are cleared before notifying, since an observer may disable and enable controls
    // again.
    const bool active = m_pendingActive;
    m_pendingNotify = m_pendingActive = false;
    Notify(active ? TDataEvent::ActiveChanged : TDataEvent::DataSetChanged);
}

// --- open and close ----------------------------------------------------------------------------

void TDataSet::Open()
{
    if (Active())
        return;
    ClearRows();
    try {
        InternalOpen();
    } catch (...) {
        // InternalClose is not called here, as the opening did not succeed; an InternalOpen that
        // throws has to release what it took.
        ClearRows();
        m_fields.RemoveNonPersistent();
        throw;
    }
    try {
        // Read without notifying, because the dataset is still Inactive and the views learn of the
        // rows from ActiveChanged below.
        Fetch(m_bufferChunks, false);
    } catch (...) {
        try {
            InternalClose();
        } catch (...) {
            // The read's error is the one to report.
        }
        ClearRows();
        m_fields.RemoveNonPersistent();
        throw;
    }
    m_cursor = m_rows.empty() ? -1 : 0;
    // On opening, Bof is true even with rows, while Eof is true only when there are none; a loop
    // that tests Eof therefore skips an empty dataset.
    m_bof = true;
    m_eof = m_rows.empty();
    SetState(DataSetState::Browse);
    Scrolled();
    if (AfterOpen)
        AfterOpen();
}

void TDataSet::Close()
{
    if (!Active())
        return;
    // An edit in progress is thrown away, not posted. The state is set directly, so observers hear
    // nothing until the rows and column fields are gone.
    m_buffer.clear();
    m_state = DataSetState::Browse; // an insert's empty row goes with the others
    InternalClose();
    ClearRows();
    m_fields.RemoveNonPersistent();
    SetState(DataSetState::Inactive);
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    // Key of the current record: the fields flagged as key, else every plain data field.
    std::vector<int> keyIndexes;
    // The key values are copied before the refresh, which may replace the rows they come from.
    for (const TField* f : m_fields)
        if (f->FieldKind() == TFieldKind::Data && f->HasProviderFlag(pfInKey))
            keyIndexes.push_back(f->Index());
    if (keyIndexes.empty())
        for (const TField* f : m_fields)
            if (f->FieldKind() == TFieldKind::Data && !f->IsBlob())
                keyIndexes.push_back(f->Index());
    std::vector<Variant> key;
    const bool hadRecord = m_cursor >= 0;
    if (hadRecord)
        for (int i : keyIndexes)
            key.push_back(m_rows[static_cast<size_t>(m_cursor)]->values[static_cast<size_t>(i)]);
    // As many rows as were read before are read again, so the record is found among them.
    const int wanted = FetchedCount();

    InternalRefresh();
    // With 30 rows read before and chunks of 10, reading goes on until row index 29 is there, so a
    // record that is still among the first 30 is found again.
    if (!m_fetchedAll)
        FetchUpTo(std::max(wanted, m_bufferChunks) - 1, false);

    m_cursor = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    if (hadRecord && !keyIndexes.empty()) {
        for (size_t r = 0; r < m_rows.size(); ++r) {
            bool same = true;
            for (size_t k = 0; k < keyIndexes.size() && same; ++k)
                same = m_rows[r]->values[static_cast<size_t>(keyIndexes[k])] == key[k];
            // The first row with equal key values wins. If none matches, for instance because the
            // record was deleted, the cursor stays on the first row.
            if (same) {
                m_cursor = static_cast<int>(r);
                m_bof = r == 0;
                break;
            }
        }
    }
    DropRowsBehind();
    Notify(TDataEvent::DataSetChanged);
}

// The default brings nothing new from the source: it undoes the pending changes. A dataset that
// can run its query again overrides it.
void TDataSet::InternalRefresh()
{
    CancelUpdates();
}

// --- navigation ---------------------------------------------------------------------------------

int TDataSet::RecordCount() const
{
    // Needs the whole source read to know the number, so on a large result this call can be
    // costly.
    if (!Active())
        return 0;
    // Reading on is not a change anyone sees but views, which are told.
    const_cast<TDataSet*>(this)->FetchAllRows(true);
    return FetchedCount();
}

// Needs no reading: an open dataset without held rows has already come to the end of its source.
bool TDataSet::IsEmpty() const
{
    return !Active() || m_rows.empty();
}

int TDataSet::RecNo() const
{
    return Active() && m_cursor >= 0 ? m_dropped + m_cursor + 1 : 0;
}

// Takes a number counted from 1 over all the rows read and brings it into range instead of
// failing.
void TDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    FetchUpTo(recNo - 1 - m_dropped, true);
    if (m_rows.empty())
        return;
    // With 10 rows dropped, 5 held and the source at its end, 12 gives index 1 and 99 is cut to
    // 15, index 4. Number 3 gives -8, which CheckBackward refuses.
    const int index = std::clamp(recNo, 1, FetchedCount()) - 1 - m_dropped;
    CheckBackward(index);
    m_cursor = std::max(index, 0);
    m_bof = m_eof = false;
    DropRowsBehind();
    Scrolled();
}

// For views that draw rows other than the current one. It neither moves the cursor nor reads on: a
// row that is not held gives null, and the row under edit shows its buffer.
Variant TDataSet::RecordValue(int recNo, int fieldIndex) const
{
    const int index = recNo - 1 - m_dropped;
    if (!Active() || index < 0 || index >= static_cast<int>(m_rows.size()) || fieldIndex < 0 ||
        fieldIndex >= FieldCount())
        return Variant::null();
    if (index == m_cursor && (m_state == DataSetState::Edit || m_state == DataSetState::Insert))
        return m_buffer[static_cast<size_t>(fieldIndex)];
    return m_rows[static_cast<size_t>(index)]->values[static_cast<size_t>(fieldIndex)];
}

void TDataSet::First()
{
    CheckBrowseMode();
    // Refused as soon as one row has been dropped, since the first row is no longer held.
    CheckBackward(-1);
    m_cursor = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    Scrolled();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    if (m_uniDirectional) {
        // Read to the end keeping only the last row of each chunk.
        int added = 0;
        while (!m_fetchedAll) {
            // Moving the cursor to the last held row lets DropRowsBehind free all the others
            // before the next chunk, so memory stays at about one chunk however long the result
            // is.
            m_cursor = static_cast<int>(m_rows.size()) - 1;
            DropRowsBehind();
            added += Fetch(m_bufferChunks, false);
        }
        if (added > 0)
            Notify(TDataEvent::RowsFetched);
    } else {
        FetchAllRows(true);
    }
    m_cursor = static_cast<int>(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.empty();
    DropRowsBehind();
    Scrolled();
}

void TDataSet::Next()
{
    CheckBrowseMode();
    // On the last held row the next chunk is read first, so Eof is not set while the source still
    // has rows.
    if (m_cursor >= static_cast<int>(m_rows.size()) - 1)
        Fetch(m_bufferChunks, true);
    if (m_rows.empty())
        return Scrolled();
    if (m_cursor < static_cast<int>(m_rows.size()) - 1) {
        ++m_cursor;
        m_eof = false;
    } else {
        // Eof comes from trying to pass the last row, not from reaching it: the cursor stays on
        // that row, and a loop until Eof handles it too.
        m_eof = true;
    }
    m_bof = false;
    DropRowsBehind();
    Scrolled();
}

void TDataSet::Prior()
{
    CheckBrowseMode();
    if (m_rows.empty())
        return Scrolled();
    if (m_cursor > 0) {
        --m_cursor;
        m_bof = false;
    } else {
        // At the first held row of a dataset that has dropped some, there is an earlier record
        // that cannot be shown, so this is an error and not Bof.
        CheckBackward(-1);
        m_bof = true;
    }
    m_eof = false;
    Scrolled();
}

// --- editing -------------------------------------------------------------------------------------

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    // Editing with no record to edit starts a new one, so a caller may write fields after Edit on
    // an empty dataset.
    if (m_rows.empty() || m_cursor < 0)
        return Insert();
    if (BeforeEdit)
        BeforeEdit();
    // The edit works on a copy. The row keeps its values until Post, which is why Cancel has only
    // to discard the buffer.
    m_buffer = m_rows[static_cast<size_t>(m_cursor)]->values;
    SetState(DataSetState::Edit);
}

// Compares the buffer with the row, so a field changed and then set back counts as unchanged. A
// new record counts as changed even when nothing was filled in.
bool TDataSet::EditChanged() const
{
    if (m_state == DataSetState::Insert)
        return true;
    if (m_state != DataSetState::Edit || m_cursor < 0 || m_cursor >= static_cast<int>(m_rows.size()))
        return false;
    return m_buffer != m_rows[static_cast<size_t>(m_cursor)]->values;
}

// The new record takes the place of the current one, which moves down by one; in an empty dataset
// it goes to position 0.
void TDataSet::Insert()
{
    CheckBrowseMode();
    BeginInsert(m_cursor < 0 ? 0 : m_cursor);
}

void TDataSet::Append()
{
    CheckBrowseMode();
    // After the last record: every row is read first.
    FetchAllRows(true);
    BeginInsert(static_cast<int>(m_rows.size()));
}

// Puts an empty record among the rows at once, so that RecNo and the views have a place for it,
// while its values are collected in the buffer. Nothing enters the log before Post.
void TDataSet::BeginInsert(int position)
{
    auto record = std::make_shared<Record>();
    record->values.assign(static_cast<size_t>(FieldCount()), Variant::null());
    record->oldValues = record->values;
    m_rows.insert(m_rows.begin() + position, record);
    m_cursor = position;
    m_bof = m_eof = false;
    m_buffer = record->values;
    SetState(DataSetState::Insert);
    try {
        // Runs with the state already Insert, so the handler can set default values through the
        // fields. If it throws, the insert is undone and the error passed on.
        if (OnNewRecord)
            OnNewRecord();
    } catch (...) {
        // Observers told of the insert may have read more rows: the record is found again.
        const auto it = std::find(m_rows.begin(), m_rows.end(), record);
        if (it != m_rows.end())
            m_rows.erase(it);
        m_buffer.clear();
        m_cursor = std::min(position, static_cast<int>(m_rows.size()) - 1);
        m_bof = m_eof = m_rows.empty();
        SetState(DataSetState::Browse);
        throw;
    }
    Notify(TDataEvent::DataSetChanged);
    Scrolled();
}

void TDataSet::Post()
{
    CheckActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    // Runs while the dataset is still being edited: the handler may fill in fields, or throw to
    // refuse the post and leave the edit open.
    if (BeforePost)
        BeforePost();
    const bool inserting = m_state == DataSetState::Insert;
    // Held by value: the handlers below may read more rows, and the row storage with them.
    const RecordPtr record = m_rows[static_cast<size_t>(m_cursor)];

    if (m_cachedUpdates) {
        // Only the first change of a row saves old values and enters the log. Editing a row
        // already Modified or Inserted just replaces its values, so a new record edited twice is
        // still one insert.
        if (record->status == Record::Unmodified && !inserting)
            KeepOldValues(*record);
        record->values = m_buffer;
        if (inserting) {
            record->status = Record::Inserted;
            m_log.push_back(record);
        } else if (record->status == Record::Unmodified) {
            record->status = Record::Modified;
            m_log.push_back(record);
        }
    } else {
        // Written at once; on failure the edit stays as it was.
        auto change = std::make_shared<Record>();
        // The write runs on a separate record, so neither the row nor the buffer is touched if
        // ApplyOne throws.
        change->values = m_buffer;
        change->oldValues = record->oldValues.empty() ? record->values : record->oldValues;
        bool applied = false;
        ApplyOne(change, inserting ? TUpdateKind::Insert : TUpdateKind::Modify, applied);
        // With what the writer may have filled in while applying.
        record->values = std::move(change->values);
        record->oldValues.clear();
        record->status = Record::Unmodified;
    }
    m_buffer.clear();
    SetState(DataSetState::Browse);
    Notify(TDataEvent::RecordChanged);
    if (AfterPost)
        AfterPost();
}

// Undoes the innermost thing in progress: an edit goes back to the row, an insert loses its row,
// and in browse state the logged changes are undone together.
void TDataSet::Cancel()
{
    if (!Active())
        return;
    if (m_state == DataSetState::Edit) {
        m_buffer.clear();
        SetState(DataSetState::Browse);
        Notify(TDataEvent::RecordChanged);
        if (AfterCancel)
            AfterCancel();
    } else if (m_state == DataSetState::Insert) {
        if (m_cursor >= 0 && m_cursor < static_cast<int>(m_rows.size()))
            m_rows.erase(m_rows.begin() + m_cursor);
        m_buffer.clear();
        // The cursor stays at the same position, now held by the row that followed, or steps back
        // to the last row if there is none; -1 when no rows are left.
        m_cursor = std::min(m_cursor, static_cast<int>(m_rows.size()) - 1);
        m_bof = m_eof = m_rows.empty();
        SetState(DataSetState::Browse);
        Notify(TDataEvent::DataSetChanged);
        if (AfterCancel)
            AfterCancel();
        Scrolled();
    } else if (UpdatesPending()) {
        CancelUpdates();
        if (AfterCancel)
            AfterCancel();
    }
}

void TDataSet::Delete()
{
    CheckActive();
    if (m_state == DataSetState::Insert)
        return Cancel();
    if (m_rows.empty())
        throw core::Exception(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // The edit is discarded without posting, so with cached updates the row is logged with the
    // values it had before that edit.
    if (m_state == DataSetState::Edit) {
        m_buffer.clear();
        SetState(DataSetState::Browse);
    }
    // Held by value and found again afterwards: observers and handlers may read rows.
    const RecordPtr record = m_rows[static_cast<size_t>(m_cursor)];
    if (m_cachedUpdates) {
        if (record->status == Record::Inserted) {
            RemoveFromLog(record); // never reached the database
        } else {
            // A Modified row is already in the log and must not enter twice; its status just turns
            // to Deleted and its old values remain for CancelUpdates.
            if (record->status == Record::Unmodified)
                m_log.push_back(record);
            record->status = Record::Deleted;
            // Kept as a position over all rows read, which stays meaningful when a unidirectional
            // dataset drops rows afterwards.
            record->deletedAt = m_dropped + m_cursor;
        }
    } else {
        bool applied = false;
        ApplyOne(record, TUpdateKind::Delete, applied);
    }
    const auto it = std::find(m_rows.begin(), m_rows.end(), record);
    if (it != m_rows.end()) {
        m_cursor = static_cast<int>(it - m_rows.begin());
        m_rows.erase(it);
    }
    // The record after the deleted one may not have been read yet.
    if (m_cursor >= static_cast<int>(m_rows.size()))
        Fetch(m_bufferChunks, false);
    if (m_rows.empty()) {
        m_cursor = -1;
        m_bof = m_eof = true;
    } else {
        // Must be tested before the cursor is cut back: deleting the last of 3 rows leaves the
        // cursor at 2 with 2 rows held, so Eof becomes true and the cursor goes to 1.
        m_eof = m_cursor >= static_cast<int>(m_rows.size());
        m_cursor = std::min(m_cursor, static_cast<int>(m_rows.size()) - 1);
        m_bof = false;
    }
    Notify(TDataEvent::DataSetChanged);
    if (AfterDelete)
        AfterDelete();
    Scrolled();
}

// --- cached updates ------------------------------------------------------------------------------

void TDataSet::SetCachedUpdates(bool cached)
{
    if (cached == m_cachedUpdates)
        return;
    // Without the cache there would be no later ApplyUpdates for the logged changes, so turning it
    // off on an open dataset undoes them.
    if (!cached && Active())
        CancelUpdates();
    m_cachedUpdates = cached;
}

// Writes one change through OnUpdateRecord if set, else through InternalApply. It returns with
// `applied` true or false for Applied or Skip, and throws for Abort or Fail.
void TDataSet::ApplyOne(const RecordPtr& record, TUpdateKind kind, bool& applied)
{
    // The change is the current record while its statement or handler runs.
    struct Guard
    {
        // Restores the former record on each way out, exceptions included, and so also serves a
        // handler that causes another change to be applied.
        Record*& slot;
        Record* saved;
        ~Guard() { slot = saved; }
    } guard{m_applying, m_applying};
    m_applying = record.get();

    for (;;) {
        // Starts as Fail, so a handler that returns without choosing an action is treated as a
        // failed update and not as a success.
        TUpdateAction action = TUpdateAction::Fail;
        try {
            if (OnUpdateRecord) {
                OnUpdateRecord(kind, action);
                if (action == TUpdateAction::Fail)
                    throw core::Exception(QStringLiteral("Update failed"));
            } else {
                InternalApply(kind);
                action = TUpdateAction::Applied;
            }
        } catch (const EAbort&) {
            // An EAbort passes straight through, without asking OnUpdateError.
            throw;
        } catch (const std::exception& error) {
            action = TUpdateAction::Fail;
            if (OnUpdateError)
                OnUpdateError(error, kind, action);
            // Without a handler, or with one that leaves Fail, the original exception goes on. Any
            // other choice leads to the switch below.
            if (action == TUpdateAction::Fail)
                throw;
        }
        switch (action) {
        case TUpdateAction::Applied: applied = true; return;
        case TUpdateAction::Skip: applied = false; return;
        case TUpdateAction::Abort: throw EAbort();
        // Retry goes round the loop again with the same record, including what the handlers
        // changed in it.
        case TUpdateAction::Retry:
        case TUpdateAction::Fail: break;
        }
    }
}

void TDataSet::Accept(Record& record)
{
    record.oldValues.clear(); // the values are the old ones now
    record.status = Record::Unmodified;
}

void TDataSet::RemoveFromLog(const RecordPtr& record)
{
    std::erase(m_log, record);
}

void TDataSet::DropLog()
{
    m_log.clear();
}

// Applies the changes in the order they entered the log. Each one leaves the log as soon as it is
// applied, so after an exception the failed change and those behind it are still there for another
// call. Skipped ones stay too.
void TDataSet::ApplyUpdates()
{
    CheckBrowseMode();
    // A copy, since RemoveFromLog and the handlers alter m_log during the loop.
    const std::vector<RecordPtr> changes = m_log;
    for (const RecordPtr& record : changes) {
        if (std::find(m_log.begin(), m_log.end(), record) == m_log.end())
            continue; // a handler already dealt with it
        const TUpdateKind kind = record->status == Record::Inserted  ? TUpdateKind::Insert
                                 : record->status == Record::Deleted ? TUpdateKind::Delete
                                                                     : TUpdateKind::Modify;
        bool applied = false;
        ApplyOne(record, kind, applied);
        if (applied) {
            Accept(*record);
            RemoveFromLog(record);
        }
    }
}

// Replaces the current row with values read again from the source, without touching the cursor or
// the log. It needs browse state and a row without pending changes, which would otherwise be
// overwritten.
void TDataSet::RefreshCurrentRecord(std::vector<Variant> values)
{
    CheckActive();
    if (m_state != DataSetState::Browse || m_applying || m_cursor < 0 || m_cursor >= static_cast<int>(m_rows.size()))
        throw core::Exception(QStringLiteral("Cannot refresh: no current record in browse state"));
    Record& record = *m_rows[static_cast<size_t>(m_cursor)];
    if (record.status != Record::Unmodified)
        throw core::Exception(QStringLiteral("Cannot refresh a record with pending changes"));
    values.resize(static_cast<size_t>(FieldCount()), Variant::null());
    record.values = std::move(values);
    record.oldValues.clear();
    Notify(TDataEvent::RecordChanged);
}

void TDataSet::CancelUpdates()
{
    if (!Active())
        return;
    // Cancel takes its edit or insert branch here and does not come back to this method.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        Cancel();
    if (m_log.empty())
        return;
    // Held as a pointer, because undoing inserts and deletes shifts positions; the cursor is put
    // back on this record at the end, or on the first row if it was an undone insert.
    const RecordPtr current = m_cursor >= 0 && m_cursor < static_cast<int>(m_rows.size())
                                  ? m_rows[static_cast<size_t>(m_cursor)]
                                  : nullptr;
    const std::vector<RecordPtr> log = std::move(m_log);
    DropLog();
    // Undone from last to first, as each deletion's position refers to the rows as they were at
    // that moment. From A B C, deleting A and then B records 0 twice; putting B back first and
    // then A gives A B C.
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        Record& record = **it;
        switch (record.status) {
        case Record::Modified:
            if (!record.oldValues.empty())
                record.values = record.oldValues;
            break;
        case Record::Inserted:
            std::erase(m_rows, *it);
            break;
        case Record::Deleted: {
            if (!record.oldValues.empty())
                record.values = record.oldValues;
            // Turned into an index of the held rows: position 12 with 10 rows dropped is 2. The
            // clamp keeps it inside the list when fewer rows are held.
            const int at = std::clamp(record.deletedAt - m_dropped, 0, static_cast<int>(m_rows.size()));
            m_rows.insert(m_rows.begin() + at, *it);
            break;
        }
        case Record::Unmodified: break;
        }
        record.oldValues.clear();
        record.status = Record::Unmodified;
    }
    m_cursor = m_rows.empty() ? -1 : 0;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == current)
            m_cursor = static_cast<int>(i);
    m_bof = m_eof = m_rows.empty();
    Notify(TDataEvent::DataSetChanged);
}

// Gives a negative number, zero or a positive number, as a sort expects. Text compares without
// regard to case and may give values other than -1 and 1, so callers should test the sign alone.
int CompararValores(const Variant& a, const Variant& b, FieldType tipo)
{
    const bool nulo1 = a.isNull() || a.isEmpty();
    const bool nulo2 = b.isNull() || b.isEmpty();
    // Nulls sort before any value, and two nulls are equal.
    if (nulo1 || nulo2)
        return nulo1 == nulo2 ? 0 : (nulo1 ? -1 : 1);
    const bool data = tipo == FieldType::Date || tipo == FieldType::Time || tipo == FieldType::Timestamp;
    // Booleans are left to the text comparison below.
    if (data || (IsNumberOrDate(tipo) && tipo != FieldType::Boolean)) {
        const double x = data ? a.toDateTime().value() : a.toDouble();
        const double y = data ? b.toDateTime().value() : b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

} // namespace platform
