/*
 * Ties a table view and a combo box to a dataset, so that record moves and field values pass in
 * both directions. The grid leaves reading and editing rows to its model; it keeps the view's
 * current row in step with the dataset's record and remembers column widths by field name. The
 * combo box translates between field codes and list texts through two parallel lists: DataChange
 * brings the field to the screen, and UpdateRecord writes the screen back when the focus leaves.
 * An operator's change must first get the dataset into an edit state through LinkEdit. Both
 * controls hold a flag that marks their own programmatic changes, so that these are not taken for
 * the operator's.
 */
#include "ui/zvDBCtrls.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSaveFile>
#include <algorithm>
#include <exception>

#include "core/Exceptions.h"
#include "ui/MessageBoxes.h"
#include "platform/DataSet.h"

using namespace core;

namespace ui {

using platform::TDataEvent;
using platform::TDataSet;
using platform::TField;

namespace {

QString MessageOf(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// ---- TzvDBGrid ----------------------------------------------------------------------------

TzvDBGrid::TzvDBGrid(QWidget* parent) : QTableView(parent), m_model(new TDataSetModel(this))
{
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setMouseTracking(true); // moves are reported with no button held, too
    // Tab moves on to the next control instead of the next cell.
    setTabKeyNavigation(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setMinimumWidth(14);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);

    // A model reset rebuilds the header's sections, so the widths have to be put back after each
    // one.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TzvDBGrid::ApplyWidths);
    connect(m_model, &TDataSetModel::CurrentRecordChanged, this, &TzvDBGrid::ShowCurrentRecord);
    connect(m_model, &TDataSetModel::EditFailed, this, [](const QString& message) { ShowError(message); });
    // Rows are read while the view lays itself out: the message waits for that to end.
    connect(m_model, &TDataSetModel::FetchFailed, this, [](const QString& message) { ShowError(message); },
            Qt::QueuedConnection);
    // Records a width the operator dragged. Changes made by ApplyWidths are skipped through
    // m_syncing, and the upper-cased field name as key lets a width follow its field when columns
    // are rebuilt or change places.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (m_syncing)
            return;
        const QString field = m_model->ColumnFieldName(logical);
        if (!field.isEmpty())
            m_widths.insert(field.toUpper(), size);
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (OnTitleClick)
            OnTitleClick(this, logical);
    });
}

TzvDBGrid::~TzvDBGrid()
{
    // The model is a child object and is destroyed only after this body has run, so it lets go of
    // the dataset here, while the grid is still whole.
    m_model->SetDataSet(nullptr);
}

void TzvDBGrid::SetDataSource(TDataSet* dataSet)
{
    m_model->SetDataSet(dataSet);
}

void TzvDBGrid::SetReadOnly(bool value)
{
    // Both sides are told: the model, and the view, whose edit triggers decide whether a double
    // click or a key opens an editor at all.
    m_model->SetReadOnly(value);
    setEditTriggers(value ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
}

QList<TDBGridColumn> TzvDBGrid::Columns() const
{
    QList<TDBGridColumn> list = m_model->ShownColumns();
    // Declared columns keep their widths while the dataset is closed (no sections then).
    for (int i = 0; i < list.size(); ++i)
        if (i < horizontalHeader()->count())
            list[i].Width = columnWidth(i);
    return list;
}

void TzvDBGrid::SetColumns(const QList<TDBGridColumn>& columns)
{
    // ApplyWidths prefers remembered widths to declared ones, so the old ones must be gone before
    // the new columns arrive.
    m_widths.clear();
    m_model->SetDeclaredColumns(columns);
}

void TzvDBGrid::SaveColumnsToFile(const QString& path) const
{
    QJsonArray array;
    for (const TDBGridColumn& c : Columns())
        array.append(QJsonObject{{QStringLiteral("field"), c.FieldName},
                                 {QStringLiteral("title"), c.Title},
                                 {QStringLiteral("width"), c.Width}});
    // QSaveFile writes beside the target and replaces it on commit, so a failed save leaves an
    // earlier file as it was. Errors during the write surface at commit, which is why write() is
    // not checked.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("columns"), array}}).toJson());
    if (!file.commit())
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
}

bool TzvDBGrid::LoadColumnsFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonValue columns = doc.object().value(QStringLiteral("columns"));
    if (!columns.isArray())
        return false;
    QList<TDBGridColumn> list;
    // The whole list is built before the grid is touched, so a false return leaves the present
    // columns in place. An entry that is not an object reads as an empty one and fails the field
    // test.
    for (const QJsonValue& v : columns.toArray()) {
        const QJsonObject o = v.toObject();
        const QString field = o.value(QStringLiteral("field")).toString();
        if (field.isEmpty())
            return false;
        // A missing title falls back to the field name. A missing or negative width becomes 0,
        // which ApplyWidths replaces with the default width.
        list.append({field, o.value(QStringLiteral("title")).toString(field),
                     std::max(0, o.value(QStringLiteral("width")).toInt())});
    }
    SetColumns(list);
    return true;
}

int TzvDBGrid::DefaultWidth(int column) const
{
    // A column without a field gives 0, on which ApplyWidths leaves the section's width alone.
    const TField* field = m_model->ColumnField(column);
    if (!field)
        return 0;
    // As many characters as the field holds, within reason.
    int chars = 10;
    switch (field->DataType()) {
    case platform::FieldType::Char:
    case platform::FieldType::VarChar:
        chars = field->Size();
        break;
    case platform::FieldType::SmallInt:
        chars = 6;
        break;
    case platform::FieldType::Integer:
        chars = 8;
        break;
    case platform::FieldType::BigInt:
    case platform::FieldType::Float:
    case platform::FieldType::Double:
    case platform::FieldType::Numeric:
        chars = 12;
        break;
    case platform::FieldType::Timestamp:
        chars = 19;
        break;
    default:
        break;
    }
    // Keeps short fields readable and long ones from filling the grid: a VarChar of 60 counts as
    // 40 characters. With digits 7 pixels wide that makes 40 * 7 + 12 = 292, unless the title is
    // wider.
    chars = std::clamp(chars, 4, 40);
    const QFontMetrics fm(font());
    const QFontMetrics title(horizontalHeader()->font());
    return std::max(fm.horizontalAdvance(QLatin1Char('0')) * chars, title.horizontalAdvance(ColumnTitle(column))) +
           12;
}

void TzvDBGrid::ApplyWidths()
{
    // Without the flag each setColumnWidth would be recorded as the operator's choice, and a
    // default width would from then on override the declared one.
    m_syncing = true;
    const QList<TDBGridColumn> shown = m_model->ShownColumns();
    // Columns may be declared while the header has no sections yet, so both counts limit the loop.
    for (int i = 0; i < shown.size() && i < horizontalHeader()->count(); ++i) {
        int width = shown.at(i).Width;
        // The order of preference is the width the operator dragged, then the declared width, then
        // the default.
        const auto it = m_widths.constFind(shown.at(i).FieldName.toUpper());
        if (it != m_widths.constEnd())
            width = it.value();
        if (width <= 0)
            width = DefaultWidth(i);
        if (width > 0)
            setColumnWidth(i, width);
    }
    m_syncing = false;
}

void TzvDBGrid::ShowCurrentRecord()
{
    const int row = m_model->CurrentRow();
    const int columns = m_model->columnCount();
    // The dataset may stand on no row, or on one the model does not hold; the view then keeps its
    // cursor.
    if (row < 0 || row >= m_model->rowCount() || columns == 0)
        return;
    const QModelIndex current = currentIndex();
    // The cursor stays in its column when the record changes, or goes to the last one if there are
    // now fewer.
    const int column = current.isValid() ? std::min(current.column(), columns - 1) : 0;
    if (current.isValid() && current.row() == row && selectionModel()->isSelected(current))
        return;
    // Moving the view's cursor calls currentChanged; the flag keeps that from sending the move
    // back to the dataset.
    m_syncing = true;
    const QModelIndex target = m_model->index(row, column);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
    m_syncing = false;
}

void TzvDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    TDataSet* ds = DataSource();
    // Records count from 1 and rows from 0, so row 4 is record 5. When the two already agree there
    // is nothing to move, and no pending edit is posted needlessly.
    if (m_syncing || !current.isValid() || !ds || !ds->Active() || ds->RecNo() == current.row() + 1)
        return;
    try {
        // Leaving a record posts its pending edit; a refused post keeps the cursor there.
        ds->SetRecNo(current.row() + 1);
    } catch (const std::exception& e) {
        ShowError(MessageOf(e));
        // Puts the view's cursor back on the record the dataset stayed on.
        ShowCurrentRecord();
    }
}

QPoint TzvDBGrid::GridPos(const QMouseEvent* event) const
{
    // Mouse events of an item view count from its viewport, which starts below the titles and
    // beside the row header. The handlers get positions counted from the grid's own corner
    // instead.
    return viewport()->mapTo(this, event->position().toPoint());
}

void TzvDBGrid::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first: it selects the cell and so moves the dataset, and the handler
    // then finds the clicked record current unless the move was refused.
    QTableView::mousePressEvent(event);
    if (OnMouseDown) {
        const QPoint p = GridPos(event);
        OnMouseDown(this, event->button(), {event->modifiers(), event->buttons()}, p.x(), p.y());
    }
}

void TzvDBGrid::mouseMoveEvent(QMouseEvent* event)
{
    QTableView::mouseMoveEvent(event);
    if (OnMouseMove) {
        const QPoint p = GridPos(event);
        OnMouseMove(this, {event->modifiers(), event->buttons()}, p.x(), p.y());
    }
}

void TzvDBGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    if (OnMouseUp) {
        const QPoint p = GridPos(event);
        OnMouseUp(this, event->button(), {event->modifiers(), event->buttons()}, p.x(), p.y());
    }
}

void TzvDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick(this);
}

// ---- TzvDbValueCombobox -------------------------------------------------------------------

namespace {

// The characters a field takes from the keyboard: numbers refuse letters.
bool FieldAcceptsChar(const TField& field, QChar c)
{
    // Each character is judged alone, not the number as a whole, so "1-2" gets through here.
    const bool digitOrSign = c.isDigit() || c == u'+' || c == u'-';
    switch (field.DataType()) {
    case platform::FieldType::SmallInt:
    case platform::FieldType::Integer:
    case platform::FieldType::BigInt:
        return digitOrSign;
    case platform::FieldType::Float:
    case platform::FieldType::Double:
    case platform::FieldType::Numeric:
        return digitOrSign || c == u',' || c == u'.' || c == u'e' || c == u'E';
    default:
        return true;
    }
}

bool IsListStyle(TComboBoxStyle style)
{
    // These styles allow a choice from the list but no typing; SetStyle makes the others editable.
    return style == csDropDownList || style == csOwnerDrawFixed || style == csOwnerDrawVariable;
}

// Flags a programmatic change of the shown text for as long as it lives.
class TSettingGuard
{
public:
    explicit TSettingGuard(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    // Puts back the earlier value rather than false, so that an inner guard does not end an outer
    // one.
    ~TSettingGuard() { m_flag = m_old; }

private:
    bool& m_flag;
    bool m_old;
};

} // namespace

TzvDbValueCombobox::TzvDbValueCombobox(QWidget* parent) : QComboBox(parent)
{
    setMaxVisibleItems(8);
    SetStyle(csDropDown);
    connect(this, &QComboBox::activated, this, [this](int) {
        if (!m_settingDisplay)
            OperatorChanged();
    });
    // This signal comes for programmatic changes of the text as well, so code here that alters the
    // text or index holds a TSettingGuard.
    connect(this, &QComboBox::editTextChanged, this, [this](const QString&) {
        if (!m_settingDisplay)
            OperatorChanged();
    });
}

TzvDbValueCombobox::~TzvDbValueCombobox()
{
    // The observer's callback holds this object, so it must not stay registered after it.
    if (m_dataSet)
        m_dataSet->RemoveObserver(m_observer);
}

QStringList TzvDbValueCombobox::Items() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list << itemText(i);
    return list;
}

void TzvDbValueCombobox::SetItems(const QStringList& items)
{
    {
        TSettingGuard guard(m_settingDisplay);
        clear();
        addItems(items);
    }
    // Filling the list has wiped the shown entry, so it is looked up again from the field. A
    // choice not yet written to the field is lost.
    DataChange();
}

void TzvDbValueCombobox::SetValues(const QStringList& values)
{
    // Values pair with items by position: with items "Ativo", "Inativo" and values "A", "I", a
    // field holding "I" shows "Inativo".
    m_values = values;
    DataChange();
}

void TzvDbValueCombobox::SetDataSource(TDataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // The observer id belongs to the old dataset, so it is given back there before the pointer
    // changes.
    if (m_dataSet)
        m_dataSet->RemoveObserver(m_observer);
    m_dataSet = dataSet;
    m_observer = 0;
    if (m_dataSet)
        m_observer = m_dataSet->AddObserver([this](TDataEvent event, TField* field) { DataSetEvent(event, field); });
    DataChange();
    EditingChange();
}

void TzvDbValueCombobox::SetDataField(const QString& name)
{
    m_dataField = name;
    DataChange();
    EditingChange();
}

TField* TzvDbValueCombobox::Field() const
{
    if (!m_dataSet || !m_dataSet->Active() || m_dataField.isEmpty())
        return nullptr;
    // The field is looked up at each call instead of being kept, so no pointer is held across a
    // close and reopen of the dataset.
    return m_dataSet->FindField(m_dataField);
}

void TzvDbValueCombobox::SetReadOnly(bool value)
{
    m_readOnly = value;
    EditingChange();
}

void TzvDbValueCombobox::SetStyle(TComboBoxStyle value)
{
    m_style = value;
    {
        TSettingGuard guard(m_settingDisplay);
        // The simple style has no list of its own here: it is the editable drop-down.
        setEditable(!IsListStyle(value));
        // Typed text must not be added as a new item, as it would have no value at its position.
        if (isEditable())
            setInsertPolicy(QComboBox::NoInsert);
    }
    // Switching to an editable style brings a new line edit, which has to be given the current
    // read-only state.
    EditingChange();
    DataChange();
}

void TzvDbValueCombobox::SetDisplayValue(const QString& code)
{
    TSettingGuard guard(m_settingDisplay);
    const int index = static_cast<int>(m_values.indexOf(code));
    // Codes are matched exactly, case included, and the first of equal ones wins. A value beyond
    // the last item has no text to show and is treated as unknown.
    if (index >= 0 && index < count()) {
        m_unknown = false;
        m_unknownCode.clear();
        setPlaceholderText(QString());
        setCurrentIndex(index);
        if (isEditable())
            setEditText(itemText(index));
        return;
    }
    // A code the list does not know is shown as it is rather than as a blank, so that
    // nobody takes it for "no value".
    m_unknown = true;
    m_unknownCode = code;
    // The index is cleared before the text is set, because changing the index rewrites the edit
    // text.
    setCurrentIndex(-1);
    if (isEditable()) {
        setPlaceholderText(QString());
        setEditText(code);
    } else {
        // A combo box without an edit line shows its placeholder while no entry is selected, which
        // makes the code visible without adding it to the list.
        setPlaceholderText(code);
    }
}

int TzvDbValueCombobox::IndexOfText(const QString& text) const
{
    for (int i = 0; i < count(); ++i)
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TzvDbValueCombobox::GetValueOfText(const QString& text)
{
    int index = currentIndex();
    if (isEditable()) {
        // Typed text is matched without regard to case, and the matching entry becomes the current
        // one: "inativo" selects "Inativo" and returns its code. In the list styles `text` plays
        // no part and the current index decides.
        index = IndexOfText(text);
        if (index >= 0 && index != currentIndex()) {
            TSettingGuard guard(m_settingDisplay);
            setCurrentIndex(index);
        }
    }
    // No match, or an item without a value at its position, gives an empty string.
    return index >= 0 && index < m_values.size() ? m_values.at(index) : QString();
}

QString TzvDbValueCombobox::Text() const
{
    return isEditable() ? lineEdit()->text() : currentText();
}

void TzvDbValueCombobox::DataChange()
{
    // Whatever the operator had entered is given up here, since the screen is about to show the
    // field again.
    m_modified = false;
    if (Field()) {
        SetDisplayValue(Field()->AsString());
        return;
    }
    TSettingGuard guard(m_settingDisplay);
    m_unknown = false;
    m_unknownCode.clear();
    setPlaceholderText(QString());
    setCurrentIndex(-1);
    if (isEditable())
        setEditText(QString());
}

void TzvDbValueCombobox::UpdateData()
{
    TField* field = Field();
    if (!field)
        return;
    const QString text = Text();
    // The index is taken before GetValueOfText runs, so that an unknown code can be kept without
    // touching the field.
    const int index = isEditable() ? IndexOfText(text) : currentIndex();
    // Only a chosen entry replaces a code the list does not know; anything else typed
    // gives way to the code again.
    if (m_unknown && index < 0) {
        DataChange();
        return;
    }
    // When the old code was a known one, or the field was shown from the list, text that matches
    // no entry writes an empty string.
    field->SetAsString(GetValueOfText(text));
}

void TzvDbValueCombobox::UpdateRecord()
{
    // Leaving the control without a change writes nothing, so merely passing through does not
    // rewrite the field.
    if (!m_modified)
        return;
    UpdateData();
    // Not reached when UpdateData throws, so a refused value is not marked as written here.
    m_modified = false;
}

void TzvDbValueCombobox::DataSetEvent(TDataEvent event, TField* field)
{
    switch (event) {
    case TDataEvent::ActiveChanged:
    case TDataEvent::DataSetChanged:
    case TDataEvent::DataSetScrolled:
        DataChange();
        EditingChange();
        break;
    case TDataEvent::RecordChanged:
        // An event without a field concerns the whole record; one that names another field leaves
        // this control alone.
        if (!field || field == Field())
            DataChange();
        break;
    case TDataEvent::StateChanged:
        // The value is not reread here: entering the edit state must not wipe what the operator is
        // changing.
        EditingChange();
        break;
    case TDataEvent::RowsFetched: // the current record is as it was
        break;
    }
}

bool TzvDbValueCombobox::Editing() const
{
    if (m_readOnly || !Field())
        return false;
    const DataSetState state = m_dataSet->State();
    return state == DataSetState::Edit || state == DataSetState::Insert;
}

bool TzvDbValueCombobox::LinkEdit()
{
    if (m_readOnly || !Field())
        return false;
    if (!Editing()) {
        // A dataset that refuses to be edited is reported to the caller as false and not as an
        // error, as this runs inside key and mouse handlers.
        try {
            m_dataSet->Edit();
        } catch (const std::exception&) {
            return false;
        }
    }
    // The state is asked again instead of taking for granted that Edit() led to an edit state.
    return Editing();
}

void TzvDbValueCombobox::EditingChange()
{
    if (isEditable() && lineEdit())
        lineEdit()->setReadOnly(!Editing());
}

void TzvDbValueCombobox::ResetLink()
{
    DataChange();
}

void TzvDbValueCombobox::OperatorChanged()
{
    if (LinkEdit())
        m_modified = true;
    else
        DataChange(); // nothing may change while the dataset cannot be edited
}

void TzvDbValueCombobox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const QString text = event->text();
    const bool command = mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Control codes are left out: Backspace, for one, carries character 8 as its text and is
    // recognised by its key further down.
    const bool printable = !command && text.size() == 1 && text.at(0).unicode() >= 32 && text.at(0) != QChar(127);

    // Checked before LinkEdit, so a refused character does not put the dataset into edit.
    if (printable && Field() && !FieldAcceptsChar(*Field(), text.at(0))) {
        QApplication::beep();
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape && !command && !(mods & Qt::ShiftModifier)) {
        // Esc brings back the field's value. It is accepted below, so it does not climb to the
        // window and press a Cancel button there.
        ResetLink();
        if (lineEdit())
            lineEdit()->selectAll();
        event->accept();
        return;
    }
    // Alt with an arrow opens the list instead of changing the entry; showPopup makes its own
    // check.
    const bool arrow = (key == Qt::Key_Up || key == Qt::Key_Down) && !(mods & Qt::AltModifier);
    // In the list styles these keys choose another entry, too.
    const bool listMove = IsListStyle(m_style) && !command &&
                          (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home ||
                           key == Qt::Key_End);
    const bool cutOrPaste = (mods & Qt::ControlModifier) && (key == Qt::Key_V || key == Qt::Key_X);
    const bool needsEdit = arrow || listMove || printable || cutOrPaste || key == Qt::Key_Backspace ||
                           key == Qt::Key_Delete;
    // When the dataset cannot be edited, keys that would change the entry are swallowed.
    // Backspace, Delete, cut and paste go on to the base class, where the read-only line edit
    // turns them down.
    if (needsEdit && !LinkEdit() && (arrow || listMove || printable)) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TzvDbValueCombobox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // Opening the list or switching windows is not leaving the control.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    try {
        UpdateRecord();
    } catch (const std::exception& e) {
        if (lineEdit())
            lineEdit()->selectAll();
        // The focus is taken back before the message shows, so that the operator returns to the
        // refused value once it is closed.
        setFocus(Qt::OtherFocusReason);
        ShowError(MessageOf(e));
    }
}

void TzvDbValueCombobox::mousePressEvent(QMouseEvent* event)
{
    // A click asks for the edit state before the list opens, so the dataset may enter it even if
    // no other entry is then chosen.
    if (!LinkEdit()) {
        event->accept();
        return;
    }
    QComboBox::mousePressEvent(event);
}

void TzvDbValueCombobox::wheelEvent(QWheelEvent* event)
{
    // The wheel would change the entry at once, so it is swallowed when the dataset cannot be
    // edited.
    if (!LinkEdit()) {
        event->accept();
        return;
    }
    QComboBox::wheelEvent(event);
}

void TzvDbValueCombobox::showPopup()
{
    // Covers the ways to open the list that do not pass through mousePressEvent, such as Alt+Down
    // or a call from code.
    if (!LinkEdit())
        return;
    QComboBox::showPopup();
}

} // namespace ui
