/*
 * Drives a search dialog through a small descendant by key presses and mouse clicks, and checks
 * what the operator would see: focus, default button, status texts, grid rows and result. The
 * fixture puts six known rows in TESTE_PESQUISA, and the expected counts and orders further down
 * are worked out from them. Keys go to the widget that has the focus, so a test must first open
 * the dialog with the focus in the search text. Message boxes block the call that raises them, so
 * a polling timer answers them. Two tests leave the dialog aside and check the grid model and the
 * LIKE pattern directly.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "../data/DataLayerFixture.h"
#include "ControlsTestUtil.h"
#include "RenderToPng.h"
#include "ui/DlgMsgOperador.h"
#include "ui/DataSetModel.h"
#include "ui/DlgPesquisa.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"
#include "data/LocalConfig.h"

namespace {

using namespace core;
using namespace ui;
using controls_test::EnterAsTabGuard;
using controls_test::ShowActive;

// The position in this list is the field index used throughout: by the combo box, by the function
// keys (F2 is 0) and by the expression list in BuildSearchSQL. A new item needs its expression
// there too, or the search falls back to NOME.
const QStringList kCampos{QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Cidade")};

// A small search over TESTE_PESQUISA, as the program's searches are written.
class TfrmDlgPesquisaTeste : public TfrmDlgPesquisa
{
public:
    // Both parameters have defaults for the usual case. Tests pass other items to change the
    // number of fields, or a table that does not exist to make the query fail.
    explicit TfrmDlgPesquisaTeste(const QStringList& items = kCampos,
                                  const QString& from = QStringLiteral("TESTE_PESQUISA"))
        : m_from(from)
    {
        // The reopening test expects the settings key Pesquisas.DlgPesquisaTeste and the file
        // PesquisaTeste.col, both this name with its front part cut off. Check that test when
        // renaming.
        setObjectName(QStringLiteral("frmDlgPesquisaTeste"));
        setWindowTitle(QStringLiteral("Pesquisa de teste"));
        // The items must be in the list before the dialog opens, because the stored or default
        // index has to be selected right after that.
        cboCampo->addItems(items);
    }

    // Counts the calls of SearchFieldChanged. Opening the dialog already causes some, so tests
    // compare against a value read beforehand instead of a fixed number.
    int fieldChanges = 0;
    using TfrmDlgPesquisa::BuildQuery;

protected:
    void SearchFieldChanged() override { ++fieldChanges; }
    void ValidateSearch() override
    {
        // EAbort ends the search without a message box. The comparison is in capitals because the
        // edit turns typed letters into capitals: "aborta" arrives here as "ABORTA".
        if (edtWhat->text() == QStringLiteral("ABORTA"))
            throw platform::EAbort();
    }
    void BuildSearchSQL() override
    {
        // The search matches a text pattern, so the numeric code is cast to text first. With "1"
        // on this field the pattern is "1%", which among the six rows finds code 1.
        static const QStringList fields{QStringLiteral("CAST(CODIGO AS VARCHAR(11))"), QStringLiteral("NOME"),
                                        QStringLiteral("CIDADE")};
        Query1.SelectList = QStringLiteral("CODIGO, NOME, CIDADE");
        Query1.FromClause = m_from;
        // The same Query1 serves one search after another, so the old condition has to go first;
        // otherwise the conditions would pile up and narrow the next result.
        Query1.Conditions.clear();
        // An index outside the list, including -1 for no selection, yields NOME instead of an
        // empty expression.
        Query1.Conditions << BuildQuery(fields.value(cboCampo->currentIndex(), QStringLiteral("NOME")),
                                        edtWhat->text());
    }

private:
    QString m_from;
};

// Runs the action on the operator message box as soon as it is up.
class WhenMessage
{
public:
    // The message box runs its own event loop inside the call that raises it, so code after that
    // call cannot close it, but a timer firing in that loop can. Create the object before the step
    // that may fail. It goes on polling until it is destroyed and can answer several messages.
    explicit WhenMessage(std::function<void(TfrmDlgMsgOperador*)> action) : m_action(std::move(action))
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            // The search dialog is modal as well, so the cast is what tells the message box from
            // it; ticks that find another window, or none, do nothing.
            if (auto* box = qobject_cast<TfrmDlgMsgOperador*>(QApplication::activeModalWidget())) {
                // The action has to close the box. A box left open would be found again by the
                // next tick and counted twice.
                ++count;
                m_action(box);
            }
        });
        m_poll.start();
    }

    int count = 0;

private:
    std::function<void(TfrmDlgMsgOperador*)> m_action;
    // Declared after m_action and therefore destroyed before it, so no tick can call an action
    // that is already gone.
    QTimer m_poll;
};

// Fixture for the tests that need the database. Its static helpers use ASSERT macros, and a
// failure there leaves just the helper, not the test that called it.
class DlgPesquisaTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        StartGlobal();
        // A fatal failure inside the calls above returns from those functions but not from this
        // one. Without this check the insert would run on a setup that is not ready.
        ASSERT_FALSE(HasFatalFailure());
        // One statement per row: a union of literals would pad the names to one length.
        ExecCommitted(QStringLiteral(
            "EXECUTE BLOCK AS BEGIN"
            " INSERT INTO TESTE_PESQUISA (CODIGO, NOME, CIDADE) VALUES (1, 'MARIA SILVA', 'CURITIBA');"
            " INSERT INTO TESTE_PESQUISA (CODIGO, NOME, CIDADE) VALUES (2, 'MARCOS PAULO', 'LONDRINA');"
            " INSERT INTO TESTE_PESQUISA (CODIGO, NOME, CIDADE) VALUES (3, 'ANA MARIA', 'MARINGA');"
            " INSERT INTO TESTE_PESQUISA (CODIGO, NOME, CIDADE) VALUES (4, 'JOAO_PEDRO', 'CURITIBA');"
            " INSERT INTO TESTE_PESQUISA (CODIGO, NOME, CIDADE) VALUES (5, 'JOAOXPEDRO', 'CASCAVEL');"
            " INSERT INTO TESTE_PESQUISA (CODIGO, NOME, CIDADE) VALUES (6, 'PEDRO ALVES', 'MARINGA');"
            " END"));
    }

    static void Open(TfrmDlgPesquisa& dlg)
    {
        // Modal but not run with exec(), so the test keeps control and can send keys and read
        // result() afterwards.
        dlg.setModal(true);
        ASSERT_TRUE(ShowActive(dlg));
        ASSERT_EQ(QApplication::focusWidget(), dlg.edtWhat);
    }

    // A key where the focus is.
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The focus is looked up again at each call, so when one key moves it, the next key goes
        // to the new widget.
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }
    // The widget is taken once for the whole text. Where the first character moves the focus, type
    // it on its own and the rest in a second call.
    static void Type(const QString& text) { controls_test::Type(QApplication::focusWidget(), text); }
    // The dialog active again after a message box, its focus where it was.
    static void Reactivate(TfrmDlgPesquisa& dlg)
    {
        ASSERT_TRUE(ShowActive(dlg));
        ASSERT_EQ(QApplication::focusWidget(), dlg.edtWhat);
    }

    static void ClickTitle(TfrmDlgPesquisa& dlg, int column)
    {
        QHeaderView* header = dlg.DBGrid1->horizontalHeader();
        // The position is relative to the header's viewport, so it stays right when the grid is
        // scrolled sideways. The middle of the section keeps the click away from the edges, where
        // it would resize the column instead of sorting.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                 header->height() / 2));
    }

    static QStringList Column(TfrmDlgPesquisa& dlg, const QString& field)
    {
        QStringList values;
        const int index = dlg.Query1.FieldByName(field).Index();
        // Records are numbered from 1 up to and including RecordCount, unlike the rows of the grid
        // model, which start at 0.
        for (int r = 1; r <= dlg.Query1.RecordCount(); ++r)
            values << dlg.Query1.RecordValue(r, index).toString();
        return values;
    }

    // Rows 1001 to 21000 besides the six of every test.
    void FillMany() const
    {
        // RDB$TYPES serves merely as a source of rows: joined with itself it yields the square of
        // its size, so 142 rows are enough for the 20000 wanted. With the six rows from SetUp the
        // table holds 20006, a total that tests check exactly.
        ExecCommitted(QStringLiteral("INSERT INTO TESTE_PESQUISA (CODIGO, NOME, CIDADE)"
                                     " SELECT FIRST 20000 1000 + ROW_NUMBER() OVER (), 'CLIENTE', 'CIDADE'"
                                     " FROM RDB$TYPES A CROSS JOIN RDB$TYPES B"));
    }

    // Searches the text on the field item the way a test table wants it.
    static void Search(TfrmDlgPesquisa& dlg, int field, const QString& text)
    {
        // Sets the controls directly, so neither the focus nor the current default button matters.
        dlg.cboCampo->setCurrentIndex(field);
        dlg.edtWhat->setText(text);
        dlg.btnPesquisar->Click();
    }
};

TEST_P(DlgPesquisaTest, FindsSortsAndReturnsARowWithTheKeyboard)
{
    EnterAsTabGuard enterAsTab; // the search dialog keeps Enter for its buttons all the same
    TfrmDlgPesquisaTeste dlg;
    Open(dlg);
    EXPECT_EQ(dlg.cboCampo->currentIndex(), 1); // a first opening: the second field, no text
    EXPECT_EQ(dlg.edtWhat->text(), QString());
    EXPECT_FALSE(dlg.btnOk->isEnabled());

    Key(Qt::Key_T, Qt::AltModifier); // "Con&tar registros"
    // A mnemonic presses the check box with an animated click that takes effect when a timer
    // fires, so events have to be processed before the state changes.
    EXPECT_TRUE(dbtest::PumpUntil([&] { return dlg.chkContarRegistros->isChecked(); }, 2000));
    Key(Qt::Key_P, Qt::AltModifier); // "&Procurar por:"
    ASSERT_EQ(QApplication::focusWidget(), dlg.edtWhat);
    Type(QStringLiteral("mar"));
    EXPECT_EQ(dlg.edtWhat->text(), QStringLiteral("MAR"));
    // Typing makes the search button the default one, which is why the Enter below searches
    // instead of confirming.
    EXPECT_TRUE(dlg.btnPesquisar->Default());

    Key(Qt::Key_Return);
    ASSERT_TRUE(dlg.Query1.Active());
    // "MAR" becomes the pattern "MAR%": MARIA SILVA and MARCOS PAULO start with it, while ANA
    // MARIA merely contains it.
    EXPECT_EQ(dlg.Query1.RecordCount(), 2);
    EXPECT_EQ(dlg.StatusText(1), QStringLiteral("Qtd registros: 2"));
    EXPECT_EQ(dlg.StatusText(0), QString());
    EXPECT_EQ(QApplication::focusWidget(), dlg.edtWhat);
    EXPECT_TRUE(dlg.btnOk->isEnabled());
    // With rows found, the default moves from the search button to Ok, so a second Enter confirms
    // even though the focus is still in the search text.
    EXPECT_TRUE(dlg.btnOk->Default());
    EXPECT_FALSE(dlg.btnPesquisar->Default());
    // Override cursors are kept on a stack for the whole application, so a busy cursor not taken
    // back would outlive the search.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    ClickTitle(dlg, 1); // NOME
    EXPECT_EQ(Column(dlg, QStringLiteral("NOME")),
              (QStringList{QStringLiteral("MARCOS PAULO"), QStringLiteral("MARIA SILVA")}));
    EXPECT_EQ(dlg.StatusText(2), QStringLiteral("Ordernado por: NOME"));
    EXPECT_EQ(dlg.StatusText(1), QStringLiteral("Qtd registros: 2")); // counted again
    RenderWidgetToPng(&dlg, QStringLiteral("DlgPesquisa"));

    Key(Qt::Key_Down); // from the search text into the grid
    EXPECT_EQ(QApplication::focusWidget(), dlg.DBGrid1);
    // The one key press both moves the focus and advances a row: the sort left record 1 current,
    // so Down lands on MARIA SILVA.
    EXPECT_EQ(dlg.Query1.RecNo(), 2);
    Key(Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), mrOk);
    // The query stays open after the dialog closes, and its current record is how the caller gets
    // the chosen row.
    EXPECT_EQ(dlg.Query1.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("MARIA SILVA"));
    EXPECT_EQ(dlg.Query1.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 1);
}

TEST_P(DlgPesquisaTest, TitleClicksAlternateAscendingAndDescending)
{
    TfrmDlgPesquisaTeste dlg;
    Open(dlg);
    Key(Qt::Key_F4); // Cidade
    // A lone "%" stays as it is and matches the six rows.
    Type(QStringLiteral("%"));
    Key(Qt::Key_Return);
    ASSERT_EQ(dlg.Query1.RecordCount(), 6);
    EXPECT_EQ(dlg.StatusText(1), QString()); // not counted

    // Expected state after each click in turn on the same title. The third entry repeats the
    // first, to show that the direction flips back and does not stay descending.
    const struct
    {
        QString order;
        QStringList codes;
    } clicks[] = {
        {QStringLiteral("CODIGO"), {"1", "2", "3", "4", "5", "6"}},
        {QStringLiteral("CODIGO DESC"), {"6", "5", "4", "3", "2", "1"}},
        {QStringLiteral("CODIGO"), {"1", "2", "3", "4", "5", "6"}},
    };
    for (const auto& click : clicks) {
        ClickTitle(dlg, 0);
        EXPECT_EQ(dlg.CurrentOrder(), click.order);
        EXPECT_EQ(Column(dlg, QStringLiteral("CODIGO")), click.codes);
        EXPECT_EQ(dlg.StatusText(2), QStringLiteral("Ordernado por: CODIGO"));
        // Sorting again puts the grid back on its first row, whatever the direction.
        EXPECT_EQ(dlg.DBGrid1->currentIndex().row(), 0);
    }
    // This fourth click leaves CODIGO descending, so that the next click proves the direction is
    // not carried over to another column.
    ClickTitle(dlg, 0);
    ClickTitle(dlg, 2); // another column starts ascending
    EXPECT_EQ(dlg.CurrentOrder(), QStringLiteral("CIDADE"));
    EXPECT_EQ(Column(dlg, QStringLiteral("CIDADE")).first(), QStringLiteral("CASCAVEL"));
    EXPECT_EQ(dlg.StatusText(1), QString());

    // A new search keeps the order.
    dlg.edtWhat->setFocus();
    // Without the selection the typed text would be added to the old "%" instead of replacing it.
    dlg.edtWhat->selectAll();
    Type(QStringLiteral("MARINGA"));
    Key(Qt::Key_Return);
    EXPECT_EQ(dlg.Query1.RecordCount(), 2);
    EXPECT_TRUE(dlg.Query1.SQL().Text().contains(QStringLiteral("ORDER BY CIDADE")));
}

TEST_P(DlgPesquisaTest, TheLastSearchAndTheColumnLayoutSurviveReopening)
{
    // The file is checked three times: its name, its absence while the dialog lives, and its
    // presence once the block below has destroyed the dialog.
    const QString layout = m_dir.filePath(QStringLiteral("PesquisaTeste.col"));
    {
        TfrmDlgPesquisaTeste dlg;
        EXPECT_EQ(dlg.GetSettingsKey(), QStringLiteral("Pesquisas.DlgPesquisaTeste"));
        EXPECT_EQ(dlg.ColumnLayoutFile(), layout);
        Open(dlg);
        Key(Qt::Key_F4);
        Type(QStringLiteral("curitiba"));
        Key(Qt::Key_Return);
        ASSERT_EQ(dlg.Query1.RecordCount(), 2);
        dlg.DBGrid1->horizontalHeader()->resizeSection(1, 150);
        // The dialog is cancelled on purpose: the search and the column widths are kept even when
        // no row was chosen.
        Key(Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), mrCancel);
        EXPECT_FALSE(QFile::exists(layout)); // written when the dialog goes
    }
    ASSERT_TRUE(QFile::exists(layout));
    const QString stored = data::LocalConfig()->ReadString(QStringLiteral("Pesquisas.DlgPesquisaTeste"), QString());
    // The setting is the Base64 form of name=value lines ending in CR LF. The field is stored by
    // index, 2 for Cidade, and the text as the edit shows it, in capitals.
    EXPECT_EQ(QByteArray::fromBase64(stored.toLatin1()), QByteArray("campo=2\r\nvalor=CURITIBA\r\n"));
    EXPECT_TRUE(ReadIni().contains("[Pesquisas]"));

    TfrmDlgPesquisaTeste dlg;
    Open(dlg);
    EXPECT_EQ(dlg.cboCampo->currentIndex(), 2);
    EXPECT_EQ(dlg.edtWhat->text(), QStringLiteral("CURITIBA"));
    // The restored text comes up selected, so typing replaces it while Enter repeats the search.
    EXPECT_EQ(dlg.edtWhat->selectedText(), QStringLiteral("CURITIBA"));
    Key(Qt::Key_Return);
    ASSERT_EQ(dlg.Query1.RecordCount(), 2);
    // Checked after the search has brought the columns back. The width of 150 was set in the first
    // dialog and can reach this one through the layout file.
    EXPECT_EQ(dlg.DBGrid1->columnWidth(1), 150);
    EXPECT_EQ(dlg.DBGrid1->ColumnTitle(1), QStringLiteral("NOME"));
    EXPECT_EQ(dlg.DBGrid1->Model()->HasDeclaredColumns(), true);
}

TEST_P(DlgPesquisaTest, StoredSearchesAreReadBackWithSaneDefaults)
{
    const auto encoded = [](const char* lines) { return QString::fromLatin1(QByteArray(lines).toBase64()); };
    // The fallbacks differ. With no setting, or a campo that is not a number, the second field is
    // taken; a number outside the list, such as 7 or -1 with three fields, gives the first, and so
    // does a damaged setting. With a single item there is no second field, so the index is 0. A
    // value is cut at its first "=", so "valor=A=B" gives "A=B".
    const struct
    {
        const char* name;
        QStringList items;
        QString stored; // null: no setting
        int index;
        QString text;
    } cases[] = {
        {"first opening", kCampos, QString(), 1, QString()},
        {"stored search", kCampos, encoded("campo=2\r\nvalor=ANA\r\n"), 2, QStringLiteral("ANA")},
        {"index past the list", kCampos, encoded("campo=7\r\nvalor=X\r\n"), 0, QStringLiteral("X")},
        {"negative index", kCampos, encoded("campo=-1\r\nvalor=\r\n"), 0, QString()},
        {"index not a number", kCampos, encoded("campo=abc\r\nvalor=Y\r\n"), 1, QStringLiteral("Y")},
        {"value with =", kCampos, encoded("valor=A=B\r\ncampo=0\r\n"), 0, QStringLiteral("A=B")},
        {"damaged", kCampos, QStringLiteral("@@ nada disso @@"), 0, QString()},
        {"first opening, one field", {QStringLiteral("Nome")}, QString(), 0, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous dialog stored its own search when it was destroyed, so the setting has to
        // be written anew for each case.
        if (c.stored.isNull())
            data::LocalConfig()->WriteString(QStringLiteral("Pesquisas.DlgPesquisaTeste"), QString());
        else
            data::LocalConfig()->WriteString(QStringLiteral("Pesquisas.DlgPesquisaTeste"), c.stored);
        TfrmDlgPesquisaTeste dlg(c.items);
        Open(dlg);
        EXPECT_EQ(dlg.cboCampo->currentIndex(), c.index);
        EXPECT_EQ(dlg.edtWhat->text(), c.text);
        dlg.reject();
    }
}

TEST_P(DlgPesquisaTest, FunctionKeysChooseTheField)
{
    TfrmDlgPesquisaTeste dlg;
    Open(dlg);
    EXPECT_EQ(dlg.cboCampo->toolTip(),
              QStringLiteral("Campo de Pesquisa. Use as teclas:\n<F2> - Código\n<F3> - Nome\n<F4> - Cidade"));
    // Opening reports the field at least once, so the checks below count from here.
    const int changesAtShow = dlg.fieldChanges;
    EXPECT_GE(changesAtShow, 1);

    // The index is the one expected after the key, so a key that does nothing repeats the index
    // left by the entry before it: 2, from F4. The order of the entries therefore matters.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int index;
        bool acts;
    } keys[] = {
        {Qt::Key_F2, Qt::NoModifier, 0, true},    {Qt::Key_F4, Qt::NoModifier, 2, true},
        {Qt::Key_F5, Qt::NoModifier, 2, false},   {Qt::Key_F8, Qt::NoModifier, 2, false},
        {Qt::Key_F3, Qt::ShiftModifier, 2, false}, {Qt::Key_F3, Qt::ControlModifier, 2, false},
        {Qt::Key_F3, Qt::NoModifier, 1, true},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        // Cleared before each key, so that the check afterwards shows whether this key made the
        // search button the default.
        dlg.btnPesquisar->SetDefault(false);
        const int before = dlg.fieldChanges;
        Key(k.key, k.mods);
        EXPECT_EQ(dlg.cboCampo->currentIndex(), k.index);
        EXPECT_EQ(dlg.fieldChanges, before + (k.acts ? 1 : 0));
        EXPECT_EQ(dlg.btnPesquisar->Default(), k.acts);
    }

    // Nine fields: the hint names F2 to F10, the keys act up to F8.
    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine << QStringLiteral("C%1").arg(i);
    TfrmDlgPesquisaTeste big(nine);
    Open(big);
    EXPECT_TRUE(big.cboCampo->toolTip().endsWith(QStringLiteral("\n<F9> - C8\n<F10> - C9")));
    Key(Qt::Key_F8);
    // F2 stands for index 0, so F8 gives 8 - 2 = 6. F9 and F10 would be 7 and 8, but the index has
    // to stay at 6.
    EXPECT_EQ(big.cboCampo->currentIndex(), 6);
    Key(Qt::Key_F9);
    Key(Qt::Key_F10);
    EXPECT_EQ(big.cboCampo->currentIndex(), 6);
}

TEST_P(DlgPesquisaTest, TabGoesThroughTheControlsInOrder)
{
    TfrmDlgPesquisaTeste dlg;
    Open(dlg);
    Type(QStringLiteral("%"));
    Key(Qt::Key_Return); // rows: Ok takes part
    dlg.cboCampo->setFocus(Qt::TabFocusReason);
    QStringList order;
    // Eight controls take part; the ninth step shows that the circle closes at the first one. The
    // name is noted before Tab is pressed.
    for (int i = 0; i < 9; ++i) {
        order << QApplication::focusWidget()->objectName();
        Key(Qt::Key_Tab);
    }
    EXPECT_EQ(order, (QStringList{"cboCampo", "edtWhat", "btnPesquisar", "chkContarRegistros", "DBGrid1", "btnOk",
                                  "btnCancela", "btnAjuda", "cboCampo"}));
}

TEST_P(DlgPesquisaTest, ASearchWithoutRowsOffersNothingToConfirm)
{
    TfrmDlgPesquisaTeste dlg;
    Open(dlg);
    dlg.chkContarRegistros->setChecked(true);
    Type(QStringLiteral("ZZZ"));
    Key(Qt::Key_Return);
    // An open query without rows is a search that worked, unlike a failed one, which leaves the
    // dialog with a message.
    ASSERT_TRUE(dlg.Query1.Active());
    EXPECT_TRUE(dlg.Query1.IsEmpty());
    // A count of zero is shown as such; the text stays blank only when no count was asked for.
    EXPECT_EQ(dlg.StatusText(1), QStringLiteral("Qtd registros: 0"));
    EXPECT_FALSE(dlg.btnOk->isEnabled());
    EXPECT_FALSE(dlg.btnOk->Default());
    EXPECT_FALSE(dlg.btnPesquisar->Default());

    // A double click, a title click and Enter are tried in turn: with no rows, none of them may
    // close the dialog or set an order.
    QTest::mouseDClick(dlg.DBGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    ClickTitle(dlg, 1);
    Key(Qt::Key_Return); // no default button: Enter does nothing
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.CurrentOrder(), QString());
    EXPECT_EQ(dlg.StatusText(2), QString());
    RenderWidgetToPng(&dlg, QStringLiteral("DlgPesquisaVazia"));
    Key(Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), mrCancel);
}

TEST_P(DlgPesquisaTest, TypingInTheGridStartsANewSearchText)
{
    TfrmDlgPesquisaTeste dlg;
    Open(dlg);
    Type(QStringLiteral("%"));
    Key(Qt::Key_Return);
    ASSERT_EQ(dlg.Query1.RecordCount(), 6);
    // Sent while the focus is still in the search text; the key takes it into the grid.
    Key(Qt::Key_PageDown);
    ASSERT_EQ(QApplication::focusWidget(), dlg.DBGrid1);
    EXPECT_TRUE(dlg.btnOk->Default());

    Type(QStringLiteral("j"));
    EXPECT_EQ(QApplication::focusWidget(), dlg.edtWhat);
    EXPECT_EQ(dlg.edtWhat->text(), QStringLiteral("J"));
    // The cursor stands after the letter with nothing selected, so the characters typed next are
    // added to "J" and do not overwrite it.
    EXPECT_EQ(dlg.edtWhat->cursorPosition(), 1);
    EXPECT_FALSE(dlg.edtWhat->hasSelectedText());
    EXPECT_TRUE(dlg.btnPesquisar->Default());
    EXPECT_FALSE(dlg.btnOk->Default());

    // "_" is no wildcard for the operator: only the name with the underscore matches.
    Type(QStringLiteral("oao_"));
    Key(Qt::Key_Return);
    // The pattern is "JOAO\_%", with the underscore escaped. Unescaped, it would stand for any
    // single character and JOAOXPEDRO would match too.
    EXPECT_EQ(Column(dlg, QStringLiteral("NOME")), QStringList{QStringLiteral("JOAO_PEDRO")});
}

TEST_P(DlgPesquisaTest, TheTypedTextIsBoundNeverPasted)
{
    TfrmDlgPesquisaTeste dlg;
    Open(dlg);
    dlg.chkContarRegistros->setChecked(true);
    // The first two texts would find every row if they were pasted into the SQL; bound as a value
    // they match no name. "%GA" already has a wildcard, so none is added and it finds the cities
    // ending in GA: MARINGA, codes 3 and 6.
    const struct
    {
        QString text;
        int field;
        QStringList codes; // in CODIGO order
    } searches[] = {
        {QStringLiteral("X' OR '1'='1"), 1, {}},
        {QStringLiteral("%' OR NOME LIKE '%"), 1, {}},
        {QStringLiteral("%MAR%"), 1, {"1", "2", "3"}},
        {QStringLiteral("ana"), 1, {"3"}},
        {QStringLiteral("JOAO_"), 1, {"4"}},
        {QStringLiteral("1"), 0, {"1"}},
        {QStringLiteral("%GA"), 2, {"3", "6"}},
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.text.toStdString());
        // Closes a message box should one appear, so that a failing search shows up in the count
        // below instead of leaving the test waiting.
        WhenMessage failure([](TfrmDlgMsgOperador* box) { box->done(mrOk); });
        Search(dlg, s.field, s.text);
        EXPECT_EQ(failure.count, 0);
        ASSERT_TRUE(dlg.Query1.Active());
        QStringList codes = Column(dlg, QStringLiteral("CODIGO"));
        // The search sets no order, so the codes are sorted before comparing. Sorting them as text
        // is enough because they have one digit.
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, s.codes);
        EXPECT_EQ(dlg.StatusText(1), QStringLiteral("Qtd registros: %1").arg(s.codes.size()));
        const QString sql = dlg.Query1.SQL().Text();
        EXPECT_TRUE(sql.contains(QStringLiteral(":TEXTO")));
        // Limited to the texts with a quote, since a short one such as "1" occurs in the SQL
        // anyway, in VARCHAR(11).
        if (s.text.contains(u'\'')) {
            EXPECT_FALSE(sql.contains(s.text));
        }
    }
}

TEST_P(DlgPesquisaTest, ASearchOverAHugeTableShowsItsFirstPageAtOnce)
{
    FillMany();
    TfrmDlgPesquisaTeste dlg;
    Open(dlg);
    Search(dlg, 1, QStringLiteral("%"));
    ASSERT_TRUE(dlg.Query1.Active());
    EXPECT_FALSE(dlg.Query1.FetchedAll());
    EXPECT_LE(dlg.Query1.FetchedCount(), 100) << "a few pages at most";
    // The model reports the rows read so far, not the size of the result, so the grid can open
    // without reading to the end.
    EXPECT_EQ(dlg.DBGrid1->Model()->rowCount(), dlg.Query1.FetchedCount());
    EXPECT_EQ(dlg.StatusText(1), QString()) << "nothing counted";
    EXPECT_TRUE(dlg.btnOk->isEnabled());
    EXPECT_TRUE(dlg.nbNext->isEnabled());
    EXPECT_TRUE(dlg.nbLast->isEnabled());

    // Scrolled to its end, the grid reads the next page.
    const int before = dlg.Query1.FetchedCount();
    QScrollBar* bar = dlg.DBGrid1->verticalScrollBar();
    bar->setValue(bar->maximum());
    // The grid asks for the next page while events are processed, not inside setValue, hence the
    // wait.
    EXPECT_TRUE(dbtest::PumpUntil([&] { return dlg.Query1.FetchedCount() > before; }, 5000));
    EXPECT_EQ(dlg.DBGrid1->Model()->rowCount(), dlg.Query1.FetchedCount());
    EXPECT_FALSE(dlg.Query1.FetchedAll());

    // The navigator's last row is the last of all.
    dlg.nbLast->click();
    EXPECT_TRUE(dlg.Query1.FetchedAll());
    // The 20000 rows added plus the six from SetUp. Going to the last record has to read
    // everything in between.
    EXPECT_EQ(dlg.Query1.RecNo(), 20006);
    EXPECT_EQ(dlg.DBGrid1->Model()->rowCount(), 20006);
    EXPECT_FALSE(dlg.nbNext->isEnabled());
    EXPECT_FALSE(dlg.nbLast->isEnabled());
    EXPECT_TRUE(dlg.nbPrior->isEnabled());
}

TEST_P(DlgPesquisaTest, TheGridModelReadsMoreOnlyWhenAsked)
{
    FillMany();
    platform::TIBDatabase* database = data::Connection().GetDatabase();
    platform::TIBTransaction tr(database);
    platform::TIBQuery q(database, &tr);
    // Rows arrive in blocks of 25, which gives the 25 and 50 expected below.
    q.SetBufferChunks(25);
    q.SQL().SetText(QStringLiteral("select CODIGO, NOME from TESTE_PESQUISA order by CODIGO"));
    TDataSetModel model;
    model.SetDataSet(&q);
    EXPECT_FALSE(model.canFetchMore({}));
    q.Open();
    EXPECT_EQ(model.rowCount(), 25);
    EXPECT_EQ(q.FetchedCount(), 25) << "counting rows reads none";
    EXPECT_TRUE(model.canFetchMore({}));

    // The signal carries parent, first row and last row, with rows counted from 0: the second
    // block of 25 is announced as 25 to 49.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 50);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 25);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 49);
    // Row 49 is the 50th record by code: the six small codes come first, then 44 of the added
    // ones, so 1000 + 44.
    EXPECT_EQ(model.data(model.index(49, 0)).toString(), QStringLiteral("1044"));
    EXPECT_EQ(q.FetchedCount(), 50);

    // The dataset's own moves past the rows read reach the model the same way.
    q.SetRecNo(60);
    // Compared with the query's own count, because how far it reads beyond record 60 is its own
    // affair. Record 60 is row 59 in the model.
    EXPECT_EQ(model.rowCount(), q.FetchedCount());
    EXPECT_EQ(model.CurrentRow(), 59);
    EXPECT_EQ(inserted.count(), 2);

    q.FetchAll();
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.rowCount(), 20006);
    model.fetchMore({}); // nothing left: nothing happens
    EXPECT_EQ(model.rowCount(), 20006);
    q.Close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.canFetchMore({}));
    model.SetDataSet(nullptr);
}

TEST(DlgPesquisaLikePattern, KeepsTheWildcardAndNothingElse)
{
    // A final "%" is added only when the text has none. "_" and the backslash get a backslash in
    // front, which the C++ literals show doubled: "A\\_B%" is A\_B%. A quote stays as it is
    // because the pattern is bound, and an empty text gives "%", which matches any value.
    const struct
    {
        QString text;
        QString pattern;
    } cases[] = {
        {QStringLiteral("MAR"), QStringLiteral("MAR%")},
        {QStringLiteral("%MAR%"), QStringLiteral("%MAR%")},
        {QStringLiteral("%MAR"), QStringLiteral("%MAR")},
        {QStringLiteral("A_B"), QStringLiteral("A\\_B%")},
        {QStringLiteral("C:\\X"), QStringLiteral("C:\\\\X%")},
        {QStringLiteral("O'BRIEN"), QStringLiteral("O'BRIEN%")},
        {QString(), QStringLiteral("%")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TfrmDlgPesquisa::LikePattern(c.text), c.pattern) << c.text.toStdString();
}

TEST_P(DlgPesquisaTest, FailuresReachTheOperatorAndLeaveTheDialogUsable)
{
    TfrmDlgPesquisaTeste broken(kCampos, QStringLiteral("TABELA_QUE_NAO_EXISTE"));
    Open(broken);
    broken.chkContarRegistros->setChecked(true); // the count fails first
    QString message;
    WhenMessage failure([&](TfrmDlgMsgOperador* box) {
        message = box->lblMensagem->text();
        box->done(mrOk);
    });
    Type(QStringLiteral("MAR"));
    Key(Qt::Key_Return);
    // One message, although the search itself would fail on the same table: the failed count ends
    // the attempt.
    EXPECT_EQ(failure.count, 1);
    EXPECT_TRUE(message.contains(QStringLiteral("TABELA_QUE_NAO_EXISTE"))) << message.toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(broken.StatusText(0), QString());
    EXPECT_TRUE(broken.isVisible());
    EXPECT_FALSE(broken.btnOk->isEnabled());
    // Without the count the next Enter fails in the search query itself, so both ways of failing
    // are covered.
    broken.chkContarRegistros->setChecked(false);
    Reactivate(broken);
    Key(Qt::Key_Return);
    EXPECT_EQ(failure.count, 2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    Reactivate(broken);
    broken.reject();

    // A search the descendant refuses ends silently, before any query.
    TfrmDlgPesquisaTeste dlg;
    Open(dlg);
    Type(QStringLiteral("aborta"));
    Key(Qt::Key_Return);
    // The timer object from above is still polling, so an unchanged count shows that no message
    // box came up.
    EXPECT_EQ(failure.count, 2);
    EXPECT_FALSE(dlg.Query1.Active());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(dlg.isVisible());
}

// Tests written with TEST_P run only once they are instantiated with parameters, which is done
// here for the database backends. The LIKE pattern test is a plain TEST and does not depend on
// this line.
PDV_DB_BACKENDS(DlgPesquisaTest);

} // namespace
