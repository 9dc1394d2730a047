/*
 * Takes the operator from a typed text to a confirmed row, with the statement assembled from parts
 * that descendants supply. A search runs validation, then closes the old result, lets the
 * descendant fill the parts, rebuilds the statement, binds the values and opens it; a click on a
 * column title runs the same path again without the validation and the descendant's step. The two
 * share the remembered values in m_params and the order in m_order, so binding has to follow every
 * rebuild and come before opening. Whether Query1 holds rows decides if Ok, the title click and
 * the navigator respond.
 */
#include "ui/DlgPesquisa.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolButton>
#include <QToolTip>
#include <QValidator>

#include "core/AppPaths.h"
#include "core/Logger.h"
#include "ui/DlgMsgOperador.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"
#include "data/Connection.h"
#include "data/LocalConfig.h"
#include "platform/DataSet.h"

using namespace core;

namespace ui {

// BuildQuery writes this name into the condition and stores the value under it, so marker and
// value cannot drift apart.
const QString TfrmDlgPesquisa::kTextParam = QStringLiteral("TEXTO");

namespace {

constexpr int kWidth = 620;
constexpr int kHeight = 440;
constexpr int kStatusHeight = 20;
constexpr int kPageRows = 20;

// Upper case for whatever reaches the edit, typed or pasted.
class TUpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Never refuses input: it rewrites the text through the reference and accepts it, so a paste
    // in lower case arrives converted instead of being blocked.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// Builds one navigator button. Buttons are 25 pixels wide, so x goes up in steps of 25 and four of
// them fill the 100 pixels of DBNavigator1. The parent owns the button.
QToolButton* NavButton(QWidget* parent, const char* name, const QString& text, const QString& hint, int x)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus); // the navigator takes no focus: the grid's keys do the same
    b->setGeometry(x, 0, 25, 22);
    return b;
}

bool IsExitReason(Qt::FocusReason reason)
{
    // Another window coming up, or a list opening, is not leaving the control.
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

// Builds the controls first, then the queries, then the connections. The closing calls to
// UpdateNavigator and SetStatusText use the buttons, the panels and Query1, so they have to stay
// after all of these are set up. Nothing is searched here, and the column layout waits for
// AfterConstruction.
TfrmDlgPesquisa::TfrmDlgPesquisa(QWidget* parent) : TfrmDlgOkCancelHelpApp(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisa"));
    setFixedSize(kWidth, kHeight);
    // The buttons keep their distance from the bottom right corner; the status bar
    // takes the bottom line, so they sit higher by its height.
    for (TzvButton* b : {btnOk, btnCancela, btnAjuda})
        b->move(b->x(), b->y() - kStatusHeight - 4);
    btnOk->SetCaption(QStringLiteral("&Ok"));
    btnCancela->SetCaption(QStringLiteral("Ca&ncela"));
    btnAjuda->SetCaption(QStringLiteral("Aj&uda"));
    // Ok closes only when there is a row to return.
    btnOk->SetModalResult(mrNone);

    Label7 = new QLabel(QStringLiteral("&Campo:"), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setGeometry(8, 50, 180, 16);
    cboCampo = new QComboBox(this);
    cboCampo->setObjectName(QStringLiteral("cboCampo"));
    cboCampo->setEditable(false);
    cboCampo->setToolTip(QStringLiteral("Escolha o campo a pesquisar..."));
    cboCampo->setGeometry(8, 67, 180, 23);
    Label7->setBuddy(cboCampo);

    Label8 = new QLabel(QStringLiteral("&Procurar por:"), this);
    Label8->setObjectName(QStringLiteral("Label8"));
    Label8->setGeometry(196, 50, 330, 16);
    edtWhat = new TzvEdit(this);
    edtWhat->setObjectName(QStringLiteral("edtWhat"));
    // The edit is the validator's parent, so the validator is deleted together with it.
    edtWhat->setValidator(new TUpperCaseValidator(edtWhat));
    edtWhat->setToolTip(QStringLiteral("Digite aqui o que você deseja pesquisar.\n"
                                       "DICA: Use o caractere % como um caractere coringa. Com ele é possível "
                                       "pesquisar o conteúdo em qualquer parte. Ex:\n"
                                       "Pesquisando %MAR% você encontraria os registros onde MAR estivesse em "
                                       "qualquer parte (início, meio ou fim)"));
    edtWhat->setGeometry(196, 67, 330, 23);
    Label8->setBuddy(edtWhat);

    btnPesquisar = new TzvButton(this);
    btnPesquisar->setObjectName(QStringLiteral("btnPesquisar"));
    btnPesquisar->SetCaption(QStringLiteral("Pes&quisar"));
    btnPesquisar->setGeometry(kWidth - 86, 66, 75, 25);

    chkContarRegistros = new QCheckBox(QStringLiteral("Con&tar registros"), this);
    chkContarRegistros->setObjectName(QStringLiteral("chkContarRegistros"));
    chkContarRegistros->setToolTip(QStringLiteral(
        "Marque para ver a quantidade de registros encontrados. Desmarque p/ uma pesquisa mais rápida"));
    chkContarRegistros->setGeometry(8, 96, 220, 20);

    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setGeometry(kWidth - 111, 95, 100, 22);
    nbFirst = NavButton(DBNavigator1, "nbFirst", QStringLiteral("|\u25C0"), QStringLiteral("Primeiro"), 0);
    nbPrior = NavButton(DBNavigator1, "nbPrior", QStringLiteral("\u25C0"), QStringLiteral("Anterior"), 25);
    nbNext = NavButton(DBNavigator1, "nbNext", QStringLiteral("\u25B6"), QStringLiteral("Próximo"), 50);
    nbLast = NavButton(DBNavigator1, "nbLast", QStringLiteral("\u25B6|"), QStringLiteral("Último"), 75);

    DBGrid1 = new TzvDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetReadOnly(true);
    // The height is what remains under the top controls: 440 - 122 - 20 - 40 = 258 pixels, with
    // the last 40 left for the buttons above the status bar.
    DBGrid1->setGeometry(8, 122, kWidth - 16, kHeight - 122 - kStatusHeight - 40);
    DBGrid1->SetDataSource(&Query1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, kHeight - kStatusHeight, kWidth, kStatusHeight);
    // Panel 0 gets twice the stretch of the other two, as it shows the progress text.
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(StatusBar1);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        StatusBar1->addWidget(m_panels[i], i == 0 ? 2 : 1);
    }

    setTabOrder(cboCampo, edtWhat);
    setTabOrder(edtWhat, btnPesquisar);
    setTabOrder(btnPesquisar, chkContarRegistros);
    setTabOrder(chkContarRegistros, DBGrid1);

    // Its own read-only transaction on the program's database.
    IBTransaction1.SetParams(data::TransactionParamLines(data::kReadOnlyTransactionParams));
    // Without a global connection m_database stays null and the dialog is still built, with no
    // database behind its queries.
    if (data::ConnectionCreated())
        m_database = data::Connection().SharedDatabase();
    IBTransaction1.SetDefaultDatabase(m_database.get());
    // Both queries share one transaction, so the count and the result are read under the same
    // transaction settings.
    for (data::TzvIBQuery* q : {&Query1, &Query2}) {
        q->SetDatabase(m_database.get());
        q->SetTransaction(&IBTransaction1);
    }
    // A page at a time: the grid asks for more as it scrolls, so a search over a huge
    // table shows its first rows at once.
    Query1.SetBufferChunks(kPageRows);

    // The activated signal comes only from the operator's own choice. Code that calls
    // setCurrentIndex has to call SearchFieldChanged itself, as FormShow and FormKeyDown do.
    connect(cboCampo, &QComboBox::activated, this, [this](int) { SearchFieldChanged(); });
    connect(edtWhat, &TzvCustomEdit::OnEnter, this, [this](TzvCustomEdit*) { SetDefaultButton(btnPesquisar); });
    connect(edtWhat, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Upper case also for a text set by the program.
        const QString upper = text.toUpper();
        // Setting the upper-case text raises textChanged again. That inner call finds nothing to
        // convert and sets the default button, so the outer one returns at once. The caret is put
        // back because setText moves it to the end.
        if (upper != text) {
            const int caret = edtWhat->cursorPosition();
            edtWhat->setText(upper);
            edtWhat->setCursorPosition(caret);
            return;
        }
        // A changed text makes Enter search again instead of confirming a row of the previous
        // result.
        SetDefaultButton(btnPesquisar);
    });
    connect(btnPesquisar, &TzvButton::OnClick, this, [this](TzvButton*) { btnPesquisarClick(); });
    connect(btnOk, &TzvButton::OnClick, this, [this](TzvButton*) { btnOkClick(); });
    connect(nbFirst, &QToolButton::clicked, this, [this] { Navigate(&platform::TDataSet::First); });
    connect(nbPrior, &QToolButton::clicked, this, [this] { Navigate(&platform::TDataSet::Prior); });
    connect(nbNext, &QToolButton::clicked, this, [this] { Navigate(&platform::TDataSet::Next); });
    connect(nbLast, &QToolButton::clicked, this, [this] { Navigate(&platform::TDataSet::Last); });
    connect(DBGrid1->Model(), &TDataSetModel::CurrentRecordChanged, this, &TfrmDlgPesquisa::UpdateNavigator);
    DBGrid1->OnTitleClick = [this](TzvDBGrid*, int column) { DBGrid1TitleClick(column); };
    DBGrid1->OnDblClick = [this](TzvDBGrid*) { btnOkClick(); };
    edtWhat->installEventFilter(this);
    DBGrid1->installEventFilter(this);

    btnOk->setEnabled(false);
    UpdateNavigator();
    SetStatusText(-1, QString());
}

// Saves the layout while the grid still has its columns, then detaches the grid before the queries
// close. Exceptions are caught here because one that leaves a destructor ends the program.
TfrmDlgPesquisa::~TfrmDlgPesquisa()
{
    // Closing the queries below moves the grid's record: the handlers descendants connected to
    // it must not run any more, their part of the object is gone.
    disconnect(DBGrid1->Model(), nullptr, this, nullptr);
    // The flag is set only once AfterConstruction has got past loading. Without this test, a
    // dialog that never loaded its layout would overwrite the saved file with the default columns.
    if (m_layoutLoaded) {
        try {
            DBGrid1->SaveColumnsToFile(ColumnLayoutFile());
        } catch (const std::exception&) {
            // A folder the station cannot write costs the layout, not the dialog.
        }
    }
    DBGrid1->SetDataSource(nullptr);
    try {
        Query1.Close();
        Query2.Close();
        if (IBTransaction1.InTransaction())
            IBTransaction1.Rollback();
    } catch (const std::exception&) {
        // Nothing was written; a lost connection has nothing left to undo.
    }
}

// ---- settings and layout --------------------------------------------------------------------

QString TfrmDlgPesquisa::GetSettingsKey() const
{
    // For a form named "frmDlgPesquisa" this gives "Pesquisas.DlgPesquisa". The key follows the
    // object name, so renaming a form loses its remembered search.
    return QStringLiteral("Pesquisas.") + objectName().mid(3);
}

QString TfrmDlgPesquisa::ColumnLayoutFile() const
{
    // "frmDlgPesquisa" gives "Pesquisa.col". Two forms whose names differ only in the first six
    // characters would share one file.
    return ProgramFile(objectName().mid(6) + QStringLiteral(".col"));
}

// Runs apart from the constructor because the file name comes from objectName, which a descendant
// sets in its own constructor, after this base's has finished.
void TfrmDlgPesquisa::AfterConstruction()
{
    TfrmDlgOkCancelHelpApp::AfterConstruction();
    const QString file = ColumnLayoutFile();
    if (QFile::exists(file))
        DBGrid1->LoadColumnsFromFile(file);
    m_layoutLoaded = true;
}

// Reads back what SaveSearchSettings wrote: Base64 over UTF-8 lines of the form name=value.
// Decoding stops at the first invalid character, and then, as after an exception, the edit keeps
// its text and the field changes only if none was chosen.
void TfrmDlgPesquisa::LoadSearchSettings()
{
    bool read = false;
    int campo = 1;
    QString valor;
    try {
        const QString stored = data::LocalConfig()->ReadString(GetSettingsKey(), QString());
        const auto decoded = QByteArray::fromBase64Encoding(stored.trimmed().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) {
            QHash<QString, QString> values;
            static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
            for (const QString& line : QString::fromUtf8(*decoded).split(lineBreak, Qt::SkipEmptyParts)) {
                // Splits at the first equals sign only, so a search text may contain more of them:
                // "valor=A=B" restores "A=B". A line that starts with the sign has no name and is
                // dropped.
                const qsizetype eq = line.indexOf(u'=');
                if (eq > 0)
                    values.insert(line.left(eq).toLower(), line.mid(eq + 1));
            }
            bool ok = false;
            const int n = values.value(QStringLiteral("campo")).toInt(&ok);
            // A missing or non-numeric entry falls back to 1, the second item, while a number
            // outside the list falls back to item 0 further down.
            campo = ok ? n : 1;
            valor = values.value(QStringLiteral("valor"));
            read = true;
        }
    } catch (const std::exception&) {
        // A damaged or unreadable setting restores nothing.
    }
    if (read) {
        // The list may have changed since the search was saved. With 4 items a stored 9 selects
        // item 0, and an empty list selects nothing (-1).
        cboCampo->setCurrentIndex(campo >= 0 && campo < cboCampo->count() ? campo : (cboCampo->count() > 0 ? 0 : -1));
        edtWhat->setText(valor);
    } else if (cboCampo->currentIndex() < 0 && cboCampo->count() > 0) {
        cboCampo->setCurrentIndex(0);
    }
    edtWhat->selectAll();
}

// Writes, for example, "campo=2" and "valor=MAR" on two lines, encoded as Base64 so that accents
// and line breaks fit in a single plain setting. The field is stored by position, so reordering
// the items of cboCampo changes what an old setting selects.
void TfrmDlgPesquisa::SaveSearchSettings()
{
    const QString lines = QStringLiteral("campo=") + QString::number(cboCampo->currentIndex()) +
                          QStringLiteral("\r\nvalor=") + edtWhat->text() + QStringLiteral("\r\n");
    try {
        data::LocalConfig()->WriteString(GetSettingsKey(), QString::fromLatin1(lines.toUtf8().toBase64()));
    } catch (const std::exception&) {
        // The dialog closes all the same; only the remembered search is lost.
    }
}

// ---- form handlers --------------------------------------------------------------------------

void TfrmDlgPesquisa::showEvent(QShowEvent* event)
{
    TfrmDlgOkCancelHelpApp::showEvent(event);
    FormShow();
}

// Runs at every show event, so the remembered search is loaded again each time. The settings come
// before SearchFieldChanged, which lets a descendant's override see the restored field and text.
void TfrmDlgPesquisa::FormShow()
{
    LoadSearchSettings();
    QString hint = QStringLiteral("Campo de Pesquisa. Use as teclas:");
    // Item 0 is listed as F2, the same offset FormKeyDown uses to turn a key into an item.
    for (int i = 0; i < cboCampo->count(); ++i)
        hint += QStringLiteral("\n<F%1> - %2").arg(i + 2).arg(cboCampo->itemText(i));
    cboCampo->setToolTip(hint);
    QToolTip::showText(cboCampo->mapToGlobal(QPoint(2, 2)), hint, cboCampo);
    edtWhat->setFocus(Qt::OtherFocusReason);
    SearchFieldChanged();
    // Selected again after SearchFieldChanged, whose override may touch the edit, so that the
    // first key typed replaces the remembered text.
    edtWhat->selectAll();
}

void TfrmDlgPesquisa::done(int result)
{
    // Saved before the base closes the dialog, while the controls still hold the operator's last
    // choice.
    SaveSearchSettings();
    TfrmDlgOkCancelHelpApp::done(result);
}

// Works only without modifiers, so Alt+F4 does not choose a field. F4 alone chooses item 2; a key
// beyond the last item is left untouched for the caller.
void TfrmDlgPesquisa::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return;
    if (key < Qt::Key_F2 || key > Qt::Key_F8)
        return;
    const int item = key - Qt::Key_F2;
    if (item >= cboCampo->count())
        return;
    cboCampo->setCurrentIndex(item);
    SearchFieldChanged();
    SetDefaultButton(btnPesquisar);
    // The zero goes back to the caller through the reference, so the key is no longer seen as F2
    // to F8.
    key = 0;
}

// Lets the operator work in the edit and the grid without Tab: movement keys go from the edit to
// the grid, and printable characters go from the grid to the edit. Anything not handled here
// reaches the base filter.
bool TfrmDlgPesquisa::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtWhat && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            // Moving through the result from the search text: the grid takes the key.
            DBGrid1->setFocus(Qt::OtherFocusReason);
            // A new event is sent because the original belongs to the edit. It carries no text, so
            // the typing test for the grid, which sees this event too, lets it through.
            QKeyEvent press(QEvent::KeyPress, key->key(), key->modifiers());
            QCoreApplication::sendEvent(DBGrid1, &press);
            QKeyEvent release(QEvent::KeyRelease, key->key(), key->modifiers());
            QCoreApplication::sendEvent(DBGrid1, &release);
            return true;
        }
        default:
            break;
        }
    } else if (watched == DBGrid1) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Takes one printable character: control codes, Delete (127) and shortcuts with Ctrl,
            // Alt or Meta stay with the grid. Shift is allowed, for capitals and symbols.
            if (text.size() == 1 && text.at(0).unicode() >= 32 && text.at(0) != QChar(127) &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                // Typing in the grid starts a new search text.
                edtWhat->setFocus(Qt::OtherFocusReason);
                edtWhat->setText(text);
                // Puts the caret after the character without selecting it, so the next key typed
                // adds to the text instead of replacing it.
                edtWhat->end(false);
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            // With the grid focused, Enter confirms the current row instead of repeating the
            // search.
            SetDefaultButton(btnOk);
            break;
        case QEvent::FocusOut:
            if (IsExitReason(static_cast<QFocusEvent*>(event)->reason()))
                btnOk->SetDefault(false);
            break;
        default:
            break;
        }
    }
    return TfrmDlgOkCancelHelpApp::eventFilter(watched, event);
}

void TfrmDlgPesquisa::SetDefaultButton(TzvButton* button)
{
    // One default button at a time: two would both answer Enter.
    btnPesquisar->SetDefault(button == btnPesquisar);
    btnOk->SetDefault(button == btnOk);
}

// Runs after a successful search. With rows, a second Enter confirms the current one; with none,
// neither button is the default until the text changes or a focus change sets one.
void TfrmDlgPesquisa::UpdateDefaultButtons()
{
    btnPesquisar->SetDefault(false);
    btnOk->SetDefault(HasRows());
}

bool TfrmDlgPesquisa::HasRows() const
{
    return Query1.Active() && !Query1.IsEmpty();
}

void TfrmDlgPesquisa::btnOkClick()
{
    // The double click on the grid also ends here and does not pass through the button's enabled
    // state, so the rows are checked again.
    if (HasRows())
        done(mrOk);
}

void TfrmDlgPesquisa::ShowQueryError(const std::exception& error)
{
    TfrmDlgMsgOperador::Execute(ExceptionMessage(error), QStringLiteral("Erro"), mtError, mbOK);
}

// ---- searching ------------------------------------------------------------------------------

void TfrmDlgPesquisa::btnPesquisarClick()
{
    try {
        // Validation runs before the wait cursor is set, so a message shown by an override has the
        // normal cursor.
        ValidateSearch();
    } catch (const platform::EAbort&) {
        return;
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return;
    }
    // Override cursors form a stack. This one covers the whole search and Query1BeforeOpen adds a
    // second, so each exit below restores exactly one, and does so before an error box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        ExecuteSearch();
    } catch (const platform::EAbort&) {
        QApplication::restoreOverrideCursor();
        return;
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        ShowQueryError(e);
        return;
    }
    QApplication::restoreOverrideCursor();
    UpdateDefaultButtons();
}

// Closing comes first, which also clears the status panels and disables Ok. The parts are filled
// next, then the statement is rebuilt from them, and only then do its parameters exist to be
// bound.
void TfrmDlgPesquisa::ExecuteSearch()
{
    CloseQuery1();
    Query1.SQL().Clear();
    BuildSearchSQL();
    // Applied after BuildSearchSQL, so an order chosen by a title click overrides one set by the
    // descendant and lasts through later searches.
    if (!m_order.isEmpty())
        Query1.OrderByClause = m_order;
    Query1.BuildSQL();
    BindParams(Query1);
    OpenQuery1();
}

// Examples: "MAR" becomes "MAR%", "%MAR%" stays as it is, and "A_1" becomes "A\_1%". An empty text
// becomes "%", which matches every value that is not null.
QString TfrmDlgPesquisa::LikePattern(const QString& text)
{
    QString pattern;
    pattern.reserve(text.size() + 1);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'_')
            pattern += u'\\';
        pattern += c;
    }
    if (!text.contains(u'%'))
        pattern += u'%';
    return pattern;
}

QString TfrmDlgPesquisa::BuildQuery(const QString& field, const QString& text)
{
    // There is one value under this name, so a second call before the search replaces the first
    // one's text. Conditions on different texts need their own names through SetSearchParam.
    SetSearchParam(kTextParam, LikePattern(text));
    return field + QStringLiteral(" LIKE :") + kTextParam + QStringLiteral(" ESCAPE '\\'");
}

void TfrmDlgPesquisa::SetSearchParam(const QString& name, const Variant& value)
{
    // The key is put in upper case here and again at lookup, so the case of a marker in the SQL
    // does not matter. Values stay until replaced, which is what lets a title click bind them
    // again.
    m_params.insert(name.toUpper(), value);
}

// Goes through the statement's parameters, not the stored values: a value left from an earlier
// search with no marker now is ignored, and a marker with no stored value is left as it is.
void TfrmDlgPesquisa::BindParams(data::TzvIBQuery& query) const
{
    for (int i = 0; i < query.Params().Count(); ++i) {
        platform::TParam& param = query.Params()[i];
        const auto it = m_params.constFind(param.Name().toUpper());
        if (it != m_params.constEnd())
            param.SetValue(it.value());
    }
}

void TfrmDlgPesquisa::OpenQuery1()
{
    // Stays outside the try block because Query1BeforeOpen undoes its own cursor and status on
    // failure. Inside it, the cursor would be restored twice.
    Query1BeforeOpen();
    try {
        Query1.Open();
    } catch (...) {
        SetStatusText(0, QString());
        QApplication::restoreOverrideCursor();
        throw;
    }
    Query1AfterOpen();
}

void TfrmDlgPesquisa::CloseQuery1()
{
    if (!Query1.Active())
        return;
    // The after-close step runs only when a result was really open, so a first search does not go
    // through it.
    Query1.Close();
    Query1AfterClose();
}

// Shows progress and, if asked, counts the records before the result opens. On success it leaves
// its wait cursor on: Query1AfterOpen or the error path of OpenQuery1 takes it off.
void TfrmDlgPesquisa::Query1BeforeOpen()
{
    SetStatusText(0, QStringLiteral("Aguarde, processando..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!chkContarRegistros->isChecked())
        return;
    try {
        Query2.Close();
        // The count uses the same tables and conditions as Query1 but not its order, which cannot
        // change the number of records.
        Query2.SelectList = QStringLiteral("Count(*)");
        Query2.FromClause = Query1.FromClause;
        Query2.Conditions = Query1.Conditions;
        Query2.BuildSQL();
        // The count sees the same parameter values as the result.
        for (int i = 0; i < Query2.Params().Count(); ++i) {
            platform::TParam& param = Query2.Params()[i];
            if (platform::TParam* source = Query1.Params().FindParam(param.Name()))
                param.SetValue(source->Value());
        }
        Query2.Open();
        SetStatusText(1, QStringLiteral("Qtd registros: ") + Query2.Fields()[0].AsString());
        Query2.Close();
    } catch (...) {
        Query2.Close();
        SetStatusText(0, QString());
        QApplication::restoreOverrideCursor();
        // Passed on after the cleanup, so a failed count also stops the result from opening.
        throw;
    }
}

void TfrmDlgPesquisa::Query1AfterOpen()
{
    btnOk->setEnabled(HasRows());
    SetStatusText(0, QString());
    QApplication::restoreOverrideCursor();
}

void TfrmDlgPesquisa::Query1AfterClose()
{
    btnOk->setEnabled(false);
    SetStatusText(-1, QString());
}

// ---- ordering -------------------------------------------------------------------------------

TzvEdit* TfrmDlgPesquisa::CampoDoRegistro(const char* nome, const QRect& area)
{
    auto* edit = new TzvEdit(this);
    edit->setObjectName(QString::fromLatin1(nome));
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setGeometry(area.x(), area.y() + 17, area.width(), 22);
    return edit;
}

QString TfrmDlgPesquisa::GetOrderFieldName(int column)
{
    // The query's own name for the field, never a text from the layout file.
    const platform::TField* field = DBGrid1->Model()->ColumnField(column);
    return field ? field->FieldName() : QString();
}

// Clicks on NOME give "NOME", then "NOME DESC", then "NOME" again, because the stored text with
// DESC no longer equals the bare field name. Another column starts ascending.
void TfrmDlgPesquisa::ToggleOrderBy(int column)
{
    const QString field = GetOrderFieldName(column);
    if (field.toUpper() != m_order.toUpper())
        m_order = field;
    else
        m_order = field + QStringLiteral(" DESC");
}

void TfrmDlgPesquisa::DBGrid1TitleClick(int column)
{
    // Checked before toggling: a column without a field would otherwise leave an empty name or a
    // bare " DESC" in m_order.
    if (!HasRows() || GetOrderFieldName(column).isEmpty())
        return;
    ToggleOrderBy(column);
    const QString title = DBGrid1->ColumnTitle(column);
    // The grid is held still while the query closes and opens again. Both ways out must enable it
    // once, and the error path does so before its box appears.
    Query1.DisableControls();
    try {
        CloseQuery1();
        Query1.OrderByClause = m_order;
        Query1.BuildSQL();
        // Binds the values of the last search, not the text now in the edit, so a title click
        // reorders the same conditions.
        BindParams(Query1);
        OpenQuery1();
        // Set after the reopening because closing the query clears all three panels.
        SetStatusText(2, QStringLiteral("Ordernado por: ") + title);
    } catch (const std::exception& e) {
        Query1.EnableControls();
        ShowQueryError(e);
        return;
    }
    Query1.EnableControls();
}

// ---- status bar and navigator ---------------------------------------------------------------

void TfrmDlgPesquisa::SetStatusText(int panel, const QString& text)
{
    if (panel == -1) {
        for (QLabel* p : m_panels)
            p->setText(text);
    } else if (panel >= 0 && panel < 3) {
        m_panels[panel]->setText(text);
    }
    // Painted at once because the query call that usually follows blocks the event loop, and the
    // progress text would otherwise appear only when the work is over.
    StatusBar1->repaint();
}

QString TfrmDlgPesquisa::StatusText(int panel) const
{
    return panel >= 0 && panel < 3 ? m_panels[panel]->text() : QString();
}

// Record numbers start at 1, so First and Prior need a number above 1. With 20 rows fetched and
// the current one the 20th, Next stays enabled until the query reports that everything was
// fetched.
void TfrmDlgPesquisa::UpdateNavigator()
{
    const bool rows = HasRows();
    const int recNo = rows ? Query1.RecNo() : 0;
    // Rows not read yet count as more to come: the count would read them all.
    const bool more = rows && (recNo < Query1.FetchedCount() || !Query1.FetchedAll());
    nbFirst->setEnabled(rows && recNo > 1);
    nbPrior->setEnabled(rows && recNo > 1);
    nbNext->setEnabled(more);
    nbLast->setEnabled(more);
}

// Takes the move as a pointer to member, so the four buttons share one check and one error path. A
// move may need more rows from the database and fail, and the error is shown here instead of
// escaping into Qt's event loop.
void TfrmDlgPesquisa::Navigate(void (platform::TDataSet::*move)())
{
    if (!Query1.Active())
        return;
    try {
        (Query1.*move)();
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

} // namespace ui
