/*
 * Presents the records a dataset has read as a Qt table and writes cell edits back to it. setData
 * and fetchMore act on the dataset, whose observer callback arrives in DataSetEvent and becomes
 * the reset, insert or change signals the views need. The model keeps its own copy of two things
 * the views were last told, the row count and the indicator's row, so that it can announce the
 * difference. Rows count from 0 and record numbers from 1, hence the conversions by one
 * throughout.
 */
#include "ui/DataSetModel.h"

#include <algorithm>
#include <exception>

#include "core/FormatSettings.h"
#include "platform/DataSet.h"

using namespace core;

namespace ui {

using platform::TDataEvent;
using platform::TDataSet;
using platform::TField;

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

TDataSetModel::~TDataSetModel()
{
    // The registered callback captures this model, so it must not stay in the dataset after the
    // model is gone.
    if (m_dataSet)
        m_dataSet->RemoveObserver(m_observer);
}

void TDataSetModel::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    beginResetModel();
    if (m_dataSet)
        m_dataSet->RemoveObserver(m_observer);
    m_dataSet = dataSet;
    m_observer = 0;
    if (m_dataSet)
        m_observer = m_dataSet->AddObserver([this](TDataEvent event, TField* field) { DataSetEvent(event, field); });
    m_rowCount = DataSetRows();
    // A failed read on the previous dataset must not stop fetching from the new one.
    m_fetchFailed = false;
    endResetModel();
    m_indicatorRow = CurrentRow();
    emit CurrentRecordChanged();
}

void TDataSetModel::SetDeclaredColumns(const QList<TDBGridColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
    // A model reset clears the current index in Qt's views, so the current record is announced
    // again.
    emit CurrentRecordChanged();
}

QList<TDBGridColumn> TDataSetModel::ShownColumns() const
{
    if (HasDeclaredColumns())
        return m_columns;
    QList<TDBGridColumn> list;
    if (m_dataSet)
        for (const TField* field : m_dataSet->Fields())
            list.append({field->FieldName(), field->FieldName(), 0});
    return list;
}

QString TDataSetModel::ColumnFieldName(int column) const
{
    if (HasDeclaredColumns())
        return column >= 0 && column < m_columns.size() ? m_columns.at(column).FieldName : QString();
    if (m_dataSet && column >= 0 && column < m_dataSet->FieldCount())
        return m_dataSet->Fields()[column].FieldName();
    return {};
}

QString TDataSetModel::ColumnTitle(int column) const
{
    if (HasDeclaredColumns())
        return column >= 0 && column < m_columns.size() ? m_columns.at(column).Title : QString();
    return ColumnFieldName(column);
}

TField* TDataSetModel::ColumnField(int column) const
{
    if (!m_dataSet || !m_dataSet->Active())
        return nullptr;
    // Undeclared columns are field positions; declared ones are looked up by name on each call, so
    // they follow a change in the dataset's fields.
    if (!HasDeclaredColumns())
        return column >= 0 && column < m_dataSet->FieldCount() ? &m_dataSet->Fields()[column] : nullptr;
    const QString name = ColumnFieldName(column);
    return name.isEmpty() ? nullptr : m_dataSet->FindField(name);
}

int TDataSetModel::CurrentRow() const
{
    if (!m_dataSet || !m_dataSet->Active())
        return -1;
    // Record 1 is row 0, and a RecNo of 0 gives -1, the same answer as for a closed dataset.
    return m_dataSet->RecNo() - 1;
}

QString TDataSetModel::DisplayText(const TField& field, int recNo)
{
    const Variant value = field.DataSet()->RecordValue(recNo, field.Index());
    if (value.isNull() || value.isEmpty())
        return {};
    try {
        switch (field.DataType()) {
        case platform::FieldType::Numeric:
            // Only a Numeric with decimals gets fixed-place text; with scale 0 it leaves the
            // switch and is shown by toString.
            if (field.Scale() > 0)
                return FloatToStrFixed(value.toFloat(), field.Scale(), false);
            break;
        case platform::FieldType::Date:
            return DateToStr(value.toDateTime());
        case platform::FieldType::Time:
            return TimeToStr(value.toDateTime());
        default:
            break;
        }
        return value.toString();
    } catch (const std::exception&) {
        return {}; // a value the cell cannot show (binary data) shows nothing
    }
}

void TDataSetModel::SetDisplayFormat(const QString& fieldName, const QString& format)
{
    if (format.isEmpty())
        m_formats.remove(fieldName.toUpper());
    else
        m_formats.insert(fieldName.toUpper(), format);
    // An empty table has no last cell to name, so there is nothing to announce.
    if (columnCount() > 0 && rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

namespace {

// A number through a pattern of "0", "#", "," and "." (see SetDisplayFormat).
QString FormatNumberPattern(long double value, const QString& format)
{
    // The pattern uses "." for decimals and "," for grouping, while the result uses them the other
    // way round. With "###,##0.00", -1234.5 gives two decimals and at least one integer digit: the
    // digits "1234.50" become "1.234" and "50", and the result is "-1.234,50".
    const qsizetype point = format.indexOf(u'.');
    const QString inteira = point < 0 ? format : format.left(point);
    const QString decimal = point < 0 ? QString() : format.mid(point + 1);
    const int decimais = static_cast<int>(decimal.count(u'0') + decimal.count(u'#'));
    const int minimoInteiros = static_cast<int>(inteira.count(u'0'));
    const bool agrupar = inteira.contains(u',');
    const bool negativo = value < 0;
    // The digits without sign or grouping, rounded to the decimals shown.
    QString texto = QString::number(static_cast<double>(negativo ? -value : value), 'f', decimais);
    QString parteInteira = texto.section(u'.', 0, 0);
    const QString parteDecimal = decimais > 0 ? texto.section(u'.', 1, 1) : QString();
    // Without a "0" before the point, a zero integer part disappears: 0.5 through "#.00" gives
    // ",50", and 0 through "#" gives an empty text.
    if (parteInteira == QLatin1String("0") && minimoInteiros == 0)
        parteInteira.clear();
    // Pads on the left to the number of zeros in the pattern: 42 through "00000" gives "00042".
    while (parteInteira.size() < minimoInteiros)
        parteInteira.prepend(u'0');
    // Works from the right so that each insertion leaves the positions still to come unchanged:
    // 1234567 first becomes "1234.567", then "1.234.567".
    if (agrupar)
        for (qsizetype i = parteInteira.size() - 3; i > 0; i -= 3)
            parteInteira.insert(i, u'.');
    texto = parteInteira;
    if (decimais > 0)
        texto += u',' + parteDecimal;
    // Looks at the rounded text, not the value, so -0.001 with two decimals shows "0,00" without a
    // minus sign.
    const bool zero = std::none_of(texto.begin(), texto.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    return negativo && !zero ? u'-' + texto : texto;
}

} // namespace

QString TDataSetModel::FormattedText(const TField& field, int recNo, const QString& format)
{
    if (format.isEmpty())
        return DisplayText(field, recNo);
    const Variant value = field.DataSet()->RecordValue(recNo, field.Index());
    if (value.isNull() || value.isEmpty())
        return {};
    try {
        switch (field.DataType()) {
        case platform::FieldType::Date:
        case platform::FieldType::Time:
        case platform::FieldType::Timestamp:
            return FormatDateTime(format, value.toDateTime());
        case platform::FieldType::SmallInt:
        case platform::FieldType::Integer:
        case platform::FieldType::BigInt:
        case platform::FieldType::Float:
        case platform::FieldType::Double:
        case platform::FieldType::Numeric:
            return FormatNumberPattern(value.toFloat(), format);
        default:
            // Types that are neither dates nor numbers ignore the format.
            return DisplayText(field, recNo);
        }
    } catch (const std::exception&) {
        return {};
    }
}

int TDataSetModel::DataSetRows() const
{
    return m_dataSet && m_dataSet->Active() ? m_dataSet->FetchedCount() : 0;
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_dataSet)
        return 0;
    // The announced count rather than the dataset's own: views require it to change only between
    // the begin and end calls of an insertion or reset, and the dataset may already hold more
    // rows.
    return m_rowCount;
}

bool TDataSetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_dataSet && m_dataSet->Active() && !m_dataSet->FetchedAll() && !m_fetchFailed;
}

void TDataSetModel::fetchMore(const QModelIndex& parent)
{
    // Checked again here because a caller may not have asked canFetchMore first.
    if (!canFetchMore(parent))
        return;
    try {
        // The new rows reach the views through the dataset's RowsFetched.
        m_dataSet->FetchMore(m_dataSet->BufferChunks());
    } catch (const std::exception& e) {
        // Views call this while laying out or scrolling: nothing may escape into them.
        m_fetchFailed = true;
        m_lastError = QString::fromUtf8(e.what());
        emit FetchFailed(m_lastError);
    }
}

void TDataSetModel::RowsFetched()
{
    const int rows = DataSetRows();
    // A count below the announced one cannot be expressed as an insertion, so the whole model is
    // reset.
    if (rows < m_rowCount)
        return Reset();
    if (rows == m_rowCount)
        return;
    // The range is inclusive: growing from 100 to 150 rows announces rows 100 to 149. The count
    // has to change between the begin and end calls.
    beginInsertRows(QModelIndex(), m_rowCount, rows - 1);
    m_rowCount = rows;
    endInsertRows();
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    if (HasDeclaredColumns())
        return static_cast<int>(m_columns.size());
    return m_dataSet && m_dataSet->Active() ? m_dataSet->FieldCount() : 0;
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TField* field = ColumnField(index.column());
    if (!field)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A field with no format set yields an empty string here, which FormattedText answers with
        // the default text.
        return FormattedText(*field, index.row() + 1, m_formats.value(field->FieldName().toUpper()));
    case Qt::TextAlignmentRole:
        switch (field->DataType()) {
        case platform::FieldType::SmallInt:
        case platform::FieldType::Integer:
        case platform::FieldType::BigInt:
        case platform::FieldType::Float:
        case platform::FieldType::Double:
        case platform::FieldType::Numeric:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        default:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        }
    default:
        return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return ColumnTitle(section);
    // The indicator column: an arrow on the current record, its edit state shown.
    if (section != CurrentRow())
        return QString();
    // A section of 0 or more that equals CurrentRow() implies a dataset that is set and active, so
    // m_dataSet can be used without a test.
    switch (m_dataSet->State()) {
    case DataSetState::Edit:
        return QStringLiteral("I");
    case DataSetState::Insert:
        return QStringLiteral("*");
    default:
        return QStringLiteral("\u25B6");
    }
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const TField* field = ColumnField(index.column());
    // Fields of any kind other than Data, and declared columns the dataset has no field for, stay
    // selectable but not editable.
    if (!m_readOnly && field && field->FieldKind() == platform::TFieldKind::Data)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || m_readOnly)
        return false;
    TField* field = ColumnField(index.column());
    if (!field)
        return false;
    // Taken before Edit() changes the state; the failure path below needs to know whether an edit
    // was already open.
    const DataSetState before = m_dataSet->State();
    const bool wasEditing = before == DataSetState::Edit || before == DataSetState::Insert;
    try {
        // Edit() works on the current record, so the cursor goes to the cell's record first: row 4
        // is record 5. The move is inside the try because it may fail too.
        if (m_dataSet->RecNo() != index.row() + 1)
            m_dataSet->SetRecNo(index.row() + 1);
        m_dataSet->Edit();
        if (value.typeId() == QMetaType::QString)
            field->SetAsString(value.toString());
        else
            field->SetValue(Variant::fromQVariant(value));
        // Each accepted cell is posted at once; a change is not held until the user leaves the
        // row.
        m_dataSet->Post();
    } catch (const std::exception& e) {
        m_lastError = QString::fromUtf8(e.what());
        // An edit this cell began is dropped, so the row shows what the dataset holds;
        // one that was open before is left to its owner.
        if (!wasEditing) {
            // A failure of Cancel is swallowed so that the first error's message is the one
            // reported and no exception reaches the view.
            try {
                m_dataSet->Cancel();
            } catch (const std::exception&) {
            }
        }
        emit EditFailed(m_lastError);
        return false;
    }
    return true;
}

void TDataSetModel::Reset()
{
    beginResetModel();
    m_rowCount = DataSetRows();
    // Lets fetching resume after a failed read, once the dataset has been reopened or its records
    // reloaded.
    m_fetchFailed = false;
    endResetModel();
    // Brought up to date before the signal, so the next scroll event redraws the right old row.
    m_indicatorRow = CurrentRow();
    emit CurrentRecordChanged();
}

void TDataSetModel::DataSetEvent(TDataEvent event, TField*)
{
    switch (event) {
    case TDataEvent::ActiveChanged:
    case TDataEvent::DataSetChanged:
        Reset();
        break;
    case TDataEvent::RowsFetched:
        RowsFetched();
        break;
    case TDataEvent::RecordChanged: {
        const int row = CurrentRow();
        // The current record may lie outside the rows announced so far; a change signal for such a
        // row would carry invalid indexes.
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        if (row >= 0)
            emit headerDataChanged(Qt::Vertical, row, row);
        break;
    }
    // A state change affects only the indicator's symbol, so the row's header is redrawn and its
    // cells are left alone.
    case TDataEvent::StateChanged: {
        const int row = CurrentRow();
        if (row >= 0)
            emit headerDataChanged(Qt::Vertical, row, row);
        break;
    }
    case TDataEvent::DataSetScrolled: {
        // Both headers are redrawn, the old one to lose the arrow and the new one to gain it.
        // Moving from record 3 to record 5 refreshes rows 2 and 4.
        const int old = m_indicatorRow;
        m_indicatorRow = CurrentRow();
        if (old >= 0 && old < rowCount())
            emit headerDataChanged(Qt::Vertical, old, old);
        if (m_indicatorRow >= 0)
            emit headerDataChanged(Qt::Vertical, m_indicatorRow, m_indicatorRow);
        emit CurrentRecordChanged();
        break;
    }
    }
}

} // namespace ui
