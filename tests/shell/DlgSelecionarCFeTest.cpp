// The list of this till's issued documents on real databases, driven by key events: which
// rows a period lists and in what order, the filters typed in (quotes, "%" and "_" matched as
// the characters they are), the access-key filter that also finds the cancellation's key, the
// filter kind kept in the station settings, Esc and Cancel while a filter is on, the sort by a
// column title, the chosen row's outputs, OK on an empty list, and a picture of the dialog.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include "../ui/ControlsTestUtil.h"
#include "../salecore/CaixaSessaoFixture.h"
#include "Retrato.h"
#include "ListaDocumentosTeclas.h"
#include "core/Exceptions.h"
#include "data/LocalConfig.h"
#include "salecore/Caixa.h"
#include "shell/DlgSelecionarCFe.h"
#include "shell/FmePeriodo.h"
#include "tests/TestUtil.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"

// Drives the issued-documents dialog and its filter rules. Two plain tests call the filter
// functions with an in-memory row. The others run on a fixture that seeds eight notes, whose ids
// then serve as the expected results. Most of these build the dialog directly with the station
// number, set a period, type or click, and compare the ids left in the dataset; two go through
// Executar, with a callback acting on the modal window from inside its own loop. The stored filter
// kind is shared state between dialogs, so tests that depend on it write it before building one.
// PrintTo makes googletest show a QString as text when a check fails.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace {

using controls_test::MessageBoxCloser;
using controls_test::WhenModal;
using shell::TfrmDlgSelecionarCFe;
using testutil::S;
using listas_test::Filtrar;
using listas_test::Periodo;

// Keys of 44 digits, told apart by their last four.
QString Chave(const char* fim) { return QStringLiteral("3526030000000000000000650010000000010000") + QLatin1String(fim); }

TEST(SelecionarCFeFiltro, TheTextIsMatchedLiterallyWithoutRegardToCase)
{
    const QHash<QString, QString> linha = {
        {QStringLiteral("documento"), QStringLiteral("000123")},
        {QStringLiteral("anomecliente"), QStringLiteral("Jose D'Avila 100%_X")},
        {QStringLiteral("acgc"), QStringLiteral("123.456.789-09")},
        {QStringLiteral("chave_acesso"), Chave("0001")},
        {QStringLiteral("chave_acesso_canc"), Chave("9991")},
    };
    // The filter asks for a column by name through this callback, so the rules can be checked with
    // no dataset. The lookup is case-sensitive and gives an empty text for an unknown name, so the
    // matching cases also prove that the lower-case names above are the ones requested.
    const auto valor = [&](const QString& coluna) { return linha.value(coluna); };
    struct Caso
    {
        int campo;
        const char* texto;
        bool passa;
    };
    // Each text is one that SQL or LIKE would read differently. "a_" as a wildcard would match the
    // "a" and blank in "Avila 100", but the name has no "a" followed by an underscore. "%_x" does
    // match the end of "100%_X", ignoring case. "456789" fails because the punctuation of the
    // stored number is not skipped.
    const Caso casos[] = {
        {shell::cfcNomeCliente, "'", true},
        {shell::cfcNomeCliente, "d'a", true},
        {shell::cfcNomeCliente, "' or '1'='1", false},
        {shell::cfcNomeCliente, "%", true},
        {shell::cfcNomeCliente, "%_x", true},
        {shell::cfcNomeCliente, "j%a", false}, // no wildcard
        {shell::cfcNomeCliente, "_", true},
        {shell::cfcNomeCliente, "a_", false},
        {shell::cfcNomeCliente, "   ", true}, // blank: no filter
        {shell::cfcDocumento, "0123", true},
        {shell::cfcDocumento, "124", false},
        {shell::cfcCpfCnpj, "456.789", true},
        {shell::cfcCpfCnpj, "456789", false},
        {shell::cfcChaveAcesso, "0001", true},
        {shell::cfcChaveAcesso, "9991", true}, // the cancellation's key
        {shell::cfcChaveAcesso, "9992", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(shell::PassaFiltroCFe(c.campo, QString::fromUtf8(c.texto), valor), c.passa)
            << c.campo << " [" << c.texto << "]";
    // Kinds run from 0 to 3, so 4 is the first value past the end and must raise an error rather
    // than let every row pass.
    EXPECT_THROW(shell::PassaFiltroCFe(4, QStringLiteral("1"), valor), core::EValidationError);
}

TEST(SelecionarCFeFiltro, EachKindHasItsLengthAndAnotherIsRefused)
{
    EXPECT_EQ(shell::TamanhoMaximoFiltroCFe(0), 9);
    EXPECT_EQ(shell::TamanhoMaximoFiltroCFe(1), 45);
    // 18 is the length of a formatted company number such as 12.345.678/0001-95, and the 44 below
    // is that of a whole access key.
    EXPECT_EQ(shell::TamanhoMaximoFiltroCFe(2), 18);
    EXPECT_EQ(shell::TamanhoMaximoFiltroCFe(3), 44);
    // The same bad kind meets two policies: asking for its length throws, while validating it
    // falls back quietly to kind 0, which suits a value read from settings.
    for (int fora : {-1, 4, 7}) {
        try {
            shell::TamanhoMaximoFiltroCFe(fora);
            // Reached only when the call above did not throw.
            ADD_FAILURE() << fora;
        } catch (const core::EValidationError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Campo de pesquisa inválido"));
        }
        EXPECT_EQ(shell::CampoFiltroValido(fora, 4), 0);
    }
    EXPECT_EQ(shell::CampoFiltroValido(2, 4), 2);
    // The second argument is the number of kinds on offer, so with 3 of them only 0 to 2 are valid
    // and 3 becomes 0.
    EXPECT_EQ(shell::CampoFiltroValido(3, 3), 0) << "a kind the picking lists lack";
}

// Seeds the customers and notes that the database tests share. Expected id lists throughout depend
// on these rows, so a new note inside 9 to 12 March 2026 for the same station changes several
// tests at once.
class DlgSelecionarCFeTest : public CaixaSessaoFixture
{
protected:
    void SetUp() override
    {
        CaixaSessaoFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the inserts would run on a session that failed to start.
        if (HasFatalFailure())
            return;
        // Customer 1 has both addresses and customer 2 has only blanks in EMAIL_NFE; the
        // chosen-row test uses the pair to check which address is handed back.
        ExecCommittedAll({
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, EMAIL_NFE, AEMAIL) values "
            "(1, '01', 'JOSE', 'nfe@jose.com.br', 'jose@jose.com.br')",
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, EMAIL_NFE, AEMAIL) values "
            "(2, '01', 'MARIA', '   ', 'maria@maria.com.br')",
        });
        // Notes 1, 2, 3 and 8 are the ones listed for 10 to 11 March. Note 2 sits on the last
        // second of its day, to catch a period that stops at midnight of its final date.
        Nota(1, 3, "65", "2026-03-10 00:00:00", "000101", "JOSE D'AVILA", "E", 1, "123.456.789-09", Chave("0001"),
             "", 12.5);
        Nota(2, 3, "59", "2026-03-10 23:59:59", "000102", "MARIA 100% LTDA", "C", 2, "12.345.678/0001-95",
             Chave("0002"), Chave("9992"), 1234.56);
        Nota(3, 3, "00", "2026-03-11 12:00:00", "000103", "O'BRIEN", "E", 0, "", "", "", 7);
        // Notes 4 to 7 each miss that list for one reason: model 55, another station, one second
        // before the period, and the first instant after it.
        Nota(4, 3, "55", "2026-03-10 10:00:00", "000104", "NFE", "E", 0, "", "", "", 1);
        Nota(5, 4, "65", "2026-03-10 10:00:00", "000105", "OUTRA ESTACAO", "E", 0, "", "", "", 1);
        Nota(6, 3, "65", "2026-03-09 23:59:59", "000106", "ONTEM", "E", 0, "", "", "", 1);
        Nota(7, 3, "65", "2026-03-12 00:00:00", "000107", "AMANHA", "E", 0, "", "", "", 1);
        Nota(8, 3, "65", "2026-03-11 08:00:00", "000108", "ANA_B", "E", 0, "", "", "", 1);
    }

    // Inserts and commits one note. A cliente of 0 is stored as null, meaning no linked customer.
    void Nota(int id, int estacao, const char* modelo, const char* data, const char* documento, const char* nome,
              const char* status, int cliente, const char* cgc, const QString& chave, const QString& canc,
              double valor)
    {
        QString literalNome = QString::fromUtf8(nome);
        // The name goes into the SQL text itself, so its quotes are doubled: O'BRIEN becomes
        // O''BRIEN.
        literalNome.replace(u'\'', QStringLiteral("''"));
        ExecCommitted(QStringLiteral("insert into NOTAS (ID, SESTACAO, MODELO, DVENDA, DOCUMENTO, ANOMECLIENTE, "
                                     "ASTATUS, ACODCLIENTE, ACGC, CHAVE_ACESSO, CHAVE_ACESSO_CANC, VALOR_CONTABIL, "
                                     "FIN_CUPOM, ACODEMPRESA) values (%1, %2, '%3', '%4', '%5', '%6', '%7', %8, "
                                     "'%9', '%10', '%11', %12, 'F', '01')")
                          .arg(id)
                          .arg(estacao)
                          .arg(QLatin1String(modelo), QLatin1String(data), QLatin1String(documento), literalNome,
                               QLatin1String(status))
                          .arg(cliente ? QString::number(cliente) : QStringLiteral("null"))
                          .arg(QLatin1String(cgc), chave, canc)
                          .arg(valor, 0, 'f', 2));
    }

    static QList<int> Ids(TfrmDlgSelecionarCFe& f) { return listas_test::Ids(f.cdsCFe); }
};

// Supplies the back ends as parameters, so each TEST_P below runs once for each of them.
PDV_DB_BACKENDS(DlgSelecionarCFeTest);

TEST_P(DlgSelecionarCFeTest, OnlyThisTillsDocumentsOfThePeriodNewestFirst)
{
    TfrmDlgSelecionarCFe f(kEstacao);
    ASSERT_TRUE(controls_test::ShowActive(f));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Listagem de Cupons Fiscais "));
    EXPECT_EQ(f.focusWidget(), f.dbgCuponsFiscais);
    EXPECT_EQ(f.fmePeriodo1->edtDataIni->text(), f.fmePeriodo1->edtDataFin->text()) << "today to today";

    Periodo(f, QStringLiteral("10/03/2026"), QStringLiteral("11/03/2026"));
    // Order follows the id and document number, not the time of sale: note 8, sold at 08:00, comes
    // before note 3, sold at 12:00 the same day.
    EXPECT_EQ(Ids(f), (QList<int>{8, 3, 2, 1}));
    Periodo(f, QStringLiteral("10/03/2026"), QStringLiteral("10/03/2026"));
    EXPECT_EQ(Ids(f), (QList<int>{2, 1})) << "the whole last day, to 23:59:59";
    Periodo(f, QStringLiteral("09/03/2026"), QStringLiteral("12/03/2026"));
    // One day more on each side brings in notes 6 and 7, while 4 and 5 stay out because of their
    // model and station, whatever the period.
    EXPECT_EQ(Ids(f), (QList<int>{8, 7, 6, 3, 2, 1}));

    // A period without an end is refused with a message, the rows kept.
    MessageBoxCloser caixa;
    f.fmePeriodo1->edtDataFin->clear();
    QTest::mouseClick(f.btnAtualizar, Qt::LeftButton);
    // Lets pending events run, so that the message box has been answered before its text is read.
    QTest::qWait(20);
    EXPECT_EQ(caixa.text, TfrmDlgSelecionarCFe::kMsgPeriodoIncompleto);
    // Six is the count from the 9 to 12 March search above; a refused search must not empty the
    // list.
    EXPECT_EQ(Ids(f).size(), 6);
}

TEST_P(DlgSelecionarCFeTest, FiltersTypedInMatchTheirCharactersLiterally)
{
    // The dialog takes its filter kind from the settings when it is built, so this has to be
    // written before the constructor runs.
    data::LocalConfig()->WriteInteger(TfrmDlgSelecionarCFe::kConfigCampoFiltro, 1);
    TfrmDlgSelecionarCFe f(kEstacao);
    ASSERT_TRUE(controls_test::ShowActive(f));
    Periodo(f, QStringLiteral("10/03/2026"), QStringLiteral("11/03/2026"));
    ASSERT_EQ(f.CampoFiltro(), shell::cfcNomeCliente);

    struct Caso
    {
        const char* texto;
        QList<int> ids;
    };
    // As a wildcard, "%" or "_" would list all four rows; taken literally, "%" finds only MARIA
    // 100% LTDA and "_" only ANA_B. The empty text comes last to show that clearing the filter
    // brings all the rows back.
    const Caso casos[] = {
        {"'", {3, 1}},        {"d'a", {1}},    {"O'B", {3}},     {"%", {2}},
        {"_", {8}},           {"a_b", {8}},    {"' or 1=1 --", {}}, {"", {8, 3, 2, 1}},
    };
    for (const Caso& c : casos) {
        Filtrar(f, QString::fromUtf8(c.texto));
        EXPECT_EQ(Ids(f), c.ids) << c.texto;
        EXPECT_EQ(f.FiltroAtivo(), *c.texto != 0);
        EXPECT_EQ(f.btnCancela->Cancel(), *c.texto == 0) << "Cancel gives up Esc while filtering";
    }

    // F6 and F7 from the filter field: other kinds, the text cleared each time.
    Filtrar(f, QStringLiteral("JOSE"));
    // Keys F4 to F7 choose kinds 0 to 3, so F6 selects kind 2, and the field's length limit
    // changes along with it.
    QTest::keyClick(f.edtFiltro, Qt::Key_F6);
    EXPECT_EQ(f.CampoFiltro(), shell::cfcCpfCnpj);
    EXPECT_EQ(f.edtFiltro->text(), QString());
    EXPECT_EQ(f.edtFiltro->maxLength(), 18);
    Filtrar(f, QStringLiteral("345.678/0001"));
    EXPECT_EQ(Ids(f), (QList<int>{2}));
    QTest::keyClick(f.edtFiltro, Qt::Key_F7);
    EXPECT_EQ(f.CampoFiltro(), shell::cfcChaveAcesso);
    // 9992 ends only the cancellation key of note 2, whose own key ends in 0002.
    Filtrar(f, QStringLiteral("9992"));
    EXPECT_EQ(Ids(f), (QList<int>{2})) << "found by its cancellation's key";
    QTest::keyClick(f.edtFiltro, Qt::Key_F4);
    Filtrar(f, QStringLiteral("103"));
    EXPECT_EQ(Ids(f), (QList<int>{3}));
    // On the grid F5 changes nothing.
    f.dbgCuponsFiscais->setFocus();
    // F5 would choose the customer's name and clear the text if it were handled here, so both the
    // kind and the filtered row are checked.
    QTest::keyClick(f.dbgCuponsFiscais, Qt::Key_F5);
    EXPECT_EQ(f.CampoFiltro(), shell::cfcDocumento);
    EXPECT_EQ(Ids(f), (QList<int>{3}));
}

TEST_P(DlgSelecionarCFeTest, EscClearsAFilterFirstAndCancelWaitsForIt)
{
    data::LocalConfig()->WriteInteger(TfrmDlgSelecionarCFe::kConfigCampoFiltro, 1);
    TfrmDlgSelecionarCFe f(kEstacao);
    ASSERT_TRUE(controls_test::ShowActive(f));
    Periodo(f, QStringLiteral("10/03/2026"), QStringLiteral("11/03/2026"));
    Filtrar(f, QStringLiteral("MARIA"));
    ASSERT_EQ(Ids(f), (QList<int>{2}));

    QTest::mouseClick(f.btnCancela, Qt::LeftButton);
    EXPECT_TRUE(f.isVisible()) << "Cancel does not close while a filter is on";
    f.edtFiltro->setFocus();
    // Esc works in two stages: with text in the field it clears the filter and restores the rows,
    // and only the next one closes the dialog.
    QTest::keyClick(f.edtFiltro, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.edtFiltro->text(), QString());
    EXPECT_EQ(Ids(f), (QList<int>{8, 3, 2, 1}));
    EXPECT_TRUE(f.btnCancela->Cancel());
    QTest::keyClick(f.edtFiltro, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible()) << "a blank filter: Esc closes";
    EXPECT_EQ(f.result(), ui::mrCancel);
}

TEST_P(DlgSelecionarCFeTest, TheFilterKindIsKeptInTheStationSettings)
{
    struct Caso
    {
        int guardado;
        int aberto;
    };
    // Stored values outside 0 to 3 open as kind 0, while valid ones come back unchanged.
    for (const Caso c : {Caso{7, 0}, Caso{-3, 0}, Caso{2, 2}, Caso{3, 3}}) {
        data::LocalConfig()->WriteInteger(TfrmDlgSelecionarCFe::kConfigCampoFiltro, c.guardado);
        TfrmDlgSelecionarCFe f(kEstacao);
        EXPECT_EQ(f.CampoFiltro(), c.aberto) << c.guardado;
        // The entries start with their function key, which is the kind plus 4: kind 2 shows as
        // "F6".
        EXPECT_EQ(f.cboFiltro->currentText().left(2), QStringLiteral("F%1").arg(c.aberto + 4));
    }
    // With no stored value the dialog opens on the customer's name, unlike a bad stored value,
    // which gives kind 0.
    data::LocalConfig()->DeleteKey(TfrmDlgSelecionarCFe::kConfigCampoFiltro);
    {
        TfrmDlgSelecionarCFe f(kEstacao);
        EXPECT_EQ(f.CampoFiltro(), shell::cfcNomeCliente) << "the default";
        ASSERT_TRUE(controls_test::ShowActive(f));
        f.edtFiltro->setFocus();
        QTest::keyClick(f.edtFiltro, Qt::Key_F7);
    }
    // Read after the dialog's scope has ended. The fallback of -1 tells a key that was never
    // written apart from a stored 3.
    EXPECT_EQ(data::LocalConfig()->ReadInteger(TfrmDlgSelecionarCFe::kConfigCampoFiltro, -1), 3);
}

TEST_P(DlgSelecionarCFeTest, AColumnTitleSortsAndTogglesKeepingTheCurrentDocument)
{
    TfrmDlgSelecionarCFe f(kEstacao);
    ASSERT_TRUE(controls_test::ShowActive(f));
    Periodo(f, QStringLiteral("10/03/2026"), QStringLiteral("11/03/2026"));
    // In the opening order 8, 3, 2, 1 the third record is note 2. Sorting must keep that document
    // current even when its position changes.
    f.cdsCFe.SetRecNo(3); // id 2
    QHeaderView* titulos = f.dbgCuponsFiscais->horizontalHeader();
    const int coluna = 4; // the customer's name
    ASSERT_EQ(f.dbgCuponsFiscais->ColumnFieldName(coluna).toUpper(), QStringLiteral("ANOMECLIENTE"));
    // Ten pixels in keeps the click on the title itself, away from the section's edge, where a
    // press could start a resize.
    const QPoint ponto(titulos->sectionViewportPosition(coluna) + 10, titulos->height() / 2);
    QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {}, ponto);
    // By name: ANA_B, JOSE D'AVILA, MARIA 100% LTDA, O'BRIEN.
    EXPECT_EQ(Ids(f), (QList<int>{8, 1, 2, 3}));
    EXPECT_EQ(f.IndiceAtual(), QStringLiteral("idx_ANOMECLIENTE"));
    EXPECT_EQ(f.cdsCFe.FieldByName(QStringLiteral("id")).AsInteger(), 2);
    EXPECT_EQ(titulos->sortIndicatorSection(), coluna);
    QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {}, ponto);
    EXPECT_EQ(Ids(f), (QList<int>{3, 2, 1, 8}));
    EXPECT_EQ(f.IndiceAtual(), QStringLiteral("idx_ANOMECLIENTE$Desc"));
    EXPECT_EQ(titulos->sortIndicatorOrder(), Qt::DescendingOrder);

    // By amount, a number column: 1 < 7 < 12,50 < 1234,56, not as texts.
    const int valor = 6;
    ASSERT_EQ(f.dbgCuponsFiscais->ColumnFieldName(valor).toUpper(), QStringLiteral("VALOR_CONTABIL"));
    f.OrdenarPorColuna(valor);
    // A newly chosen column starts ascending, even though the previous one was left descending.
    EXPECT_EQ(Ids(f), (QList<int>{8, 3, 1, 2}));
}

TEST_P(DlgSelecionarCFeTest, TheChosenRowIsHandedBackByEnterCtrlEnterOrDoubleClick)
{
    salecore::CreateCaixa();
    // Executar takes no station argument, so the till created here must carry the same number as
    // the seeded notes.
    ASSERT_EQ(salecore::Caixa().GetNumeroCaixa(), kEstacao);
    enum Modo { Enter, CtrlEnter, DuploClique };
    struct Caso
    {
        Modo modo;
        int linha;
        int id;
        const char* modelo;
        const char* status;
        const char* email;
    };
    const Caso casos[] = {
        {Enter, 4, 1, "65", "E", "nfe@jose.com.br"},
        {CtrlEnter, 3, 2, "59", "C", "maria@maria.com.br"}, // a blank NF-e address gives way
        {DuploClique, 2, 3, "00", "E", ""},
    };
    for (const Caso& c : casos) {
        // Executar does not return until its dialog closes, so the callback that works the dialog
        // has to be in place before the call.
        WhenModal<TfrmDlgSelecionarCFe> lista([&](TfrmDlgSelecionarCFe* f) {
            // Focus moves the default button, and a window not yet active takes no focus.
            EXPECT_TRUE(QTest::qWaitForWindowActive(f));
            Periodo(*f, QStringLiteral("10/03/2026"), QStringLiteral("11/03/2026"));
            f->dbgCuponsFiscais->setFocus();
            f->cdsCFe.SetRecNo(c.linha);
            QTest::qWait(10);
            switch (c.modo) {
            case Enter:
                EXPECT_TRUE(f->btnOk->Default()) << "OK is the default on the grid";
                QTest::keyClick(f->dbgCuponsFiscais, Qt::Key_Return);
                break;
            case CtrlEnter:
                QTest::keyClick(f->dbgCuponsFiscais, Qt::Key_Return, Qt::ControlModifier);
                break;
            case DuploClique: {
                // Record numbers start at 1 and model rows at 0, hence the subtraction.
                const QRect celula = f->dbgCuponsFiscais->visualRect(f->dbgCuponsFiscais->model()->index(c.linha - 1, 0));
                QTest::mouseDClick(f->dbgCuponsFiscais->viewport(), Qt::LeftButton, {}, celula.center());
                break;
            }
            }
            // A key that did not close the list fails the case instead of leaving it open.
            if (f->isVisible()) {
                ADD_FAILURE() << "the list stayed open";
                f->reject();
            }
        });
        // Starts with a marker because note 3 has no access key: the output must be overwritten
        // with an empty text, not left as it was.
        QString chave = QStringLiteral("x");
        QString modelo, status, fin, email;
        int id = -1;
        ASSERT_TRUE(TfrmDlgSelecionarCFe::Executar(chave, modelo, status, fin, email, id)) << c.id;
        // Shows that the callback really drove the dialog.
        EXPECT_TRUE(lista.ran);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(modelo, QLatin1String(c.modelo));
        EXPECT_EQ(status, QLatin1String(c.status));
        EXPECT_EQ(email, QLatin1String(c.email));
        EXPECT_EQ(fin, QStringLiteral("F"));
        EXPECT_EQ(chave, c.id == 1 ? Chave("0001") : c.id == 2 ? Chave("0002") : QString());
    }
}

TEST_P(DlgSelecionarCFeTest, OkOnAnEmptyListSaysSoAndCancelLeavesTheOutputsAlone)
{
    salecore::CreateCaixa();
    WhenModal<TfrmDlgSelecionarCFe> lista([&](TfrmDlgSelecionarCFe* f) {
        // No seeded note is this old, so the list is empty whatever the filter kind.
        Periodo(*f, QStringLiteral("01/01/2020"), QStringLiteral("02/01/2020"));
        EXPECT_TRUE(Ids(*f).isEmpty());
        f->dbgCuponsFiscais->setFocus();
        {
            MessageBoxCloser caixa;
            // Accepting needs a current row; without one the dialog shows a message and stays
            // open.
            QTest::keyClick(f->dbgCuponsFiscais, Qt::Key_Return, Qt::ControlModifier);
            QTest::qWait(30);
            EXPECT_EQ(caixa.text, TfrmDlgSelecionarCFe::kMsgNenhumDocumento);
        }
        EXPECT_TRUE(f->isVisible());
        // Focus goes back to the grid after the message. With no filter typed, the Esc that
        // follows closes the dialog at once.
        f->dbgCuponsFiscais->setFocus();
        QTest::keyClick(f->dbgCuponsFiscais, Qt::Key_Escape);
    });
    // Recognisable starting values, so that a cancelled dialog writing to its outputs would show
    // up below.
    QString chave = QStringLiteral("antes");
    QString modelo, status, fin, email;
    int id = 42;
    EXPECT_FALSE(TfrmDlgSelecionarCFe::Executar(chave, modelo, status, fin, email, id));
    EXPECT_TRUE(lista.ran);
    EXPECT_FALSE(lista.timedOut);
    EXPECT_EQ(chave, QStringLiteral("antes"));
    EXPECT_EQ(id, 42);
}

TEST_P(DlgSelecionarCFeTest, TheListIsRenderedToAPicture)
{
    // Both back ends would write the same file at once.
    if (IsServer())
        GTEST_SKIP() << "one picture is enough";
    TfrmDlgSelecionarCFe f(kEstacao);
    ASSERT_TRUE(controls_test::ShowActive(f));
    // The widest period used here, so that the picture shows six rows.
    Periodo(f, QStringLiteral("09/03/2026"), QStringLiteral("12/03/2026"));
    f.dbgCuponsFiscais->setFocus();
    QTest::qWait(20);
    shelltest::Retratar(f, f.objectName());
}

} // namespace
