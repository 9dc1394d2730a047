// The till report dialogs and the movement list on real databases, driven by keys: the closing
// report dialog refusing a session of another till or none, stepping its date with the arrow and
// page keys, listing a day's sessions of this till and taking the chosen row, a date changed
// without a search; the three report types each reaching its report (a preview that records the
// title and closes at once); the movement list sorted by a title click, its default order kept in
// the user's own settings file, the amounts per payment form and the balance; a till without an
// open session told so; and a picture of each dialog.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "../salecore/CaixaSessaoFixture.h"
#include "../ui/ControlsTestUtil.h"
#include "Retrato.h"
#include "salecore/Caixa.h"
#include "shell/Dm1.h"
#include "shell/DlgListaMovimCx.h"
#include "shell/DlgParamRelFechamentoCaixa.h"
#include "shell/DlgParamTipoRelMovCaixa.h"
#include "shell/RelFechamentoCaixa.h"
#include "shell/RelFechamentoCaixaSintetico.h"
#include "shell/RelMovimCxAnalit.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"
#include "ui/FormPosSaver.h"
#include "ui/ReportPages.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace {

using controls_test::WhenModal;
using shell::TfrmDlgListaMovimCx;
using shell::TfrmDlgParamRelFechamentoCaixa;
using shell::TfrmDlgParamTipoRelMovCaixa;
using shell::TPedidoRelCaixa;

const QString kSintetico = QString::fromUtf8(shell::TqrFechamentoCaixaSintetico::kTitulo);
const QString kAnalitico = QString::fromUtf8(shell::TqrMovimCxAnalit::kTitulo);
const QString kDetalhado = QString::fromUtf8(shell::TqrFechamentoCaixa::kTitulo);

// The report preview of the tests: notes the report's title and closes at once.
class TPreviaFalsa : public ui::TQRPreviewInterface
{
public:
    explicit TPreviaFalsa(QStringList* titulos) : m_titulos(titulos) {}
    QWidget* Show(ui::TReportPages* relatorio) override { return ShowModal(relatorio); }
    QWidget* ShowModal(ui::TReportPages* relatorio) override
    {
        *m_titulos << relatorio->Title();
        relatorio->NotifyPreviewClosed();
        return nullptr;
    }

private:
    QStringList* m_titulos;
};

// Station 3 with its open session 7 (today), its closed sessions 5 and 6 of 31/01/2024 and
// session 8 of till 4 on that day; four movements of session 7 and one of session 5; the
// amounts per form of session 7. The user's own settings live in a folder of the test.
class RelatoriosCaixaDialogosTest : public CaixaSessaoFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_usuario.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_usuario.path());
        CaixaSessaoFixture::SetUp();
        if (HasFatalFailure())
            return;
        const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // Active and inactive forms of both lower grids; the session rows make their CAIXA_FP rows.
        ExecCommittedAll({
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('82', 'DESPESAS', 3)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('90', 'JUROS', 2)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('94', 'ENTRADA OPERADOR', 2)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, LINATIVO) values ('91', 'MULTA', 2, 'T')",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, LINATIVO) values ('05', 'VALE', 1, 'T')",
        });
        ExecCommittedAll({
            QStringLiteral("insert into CAIXA (PK_ID, ACODEMPRESA, ID, DATA, DH_ABERTURA, STATUS) values "
                           "(7, '01', 3, '%1', '%1 08:00:00', 1)")
                .arg(hoje),
            QStringLiteral("insert into CAIXA (PK_ID, ACODEMPRESA, ID, DATA, DH_ABERTURA, DATAHORA_FECHAMENTO, STATUS) "
                           "values (5, '01', 3, '2024-01-31', '2024-01-31 08:00:00', '2024-01-31 18:30:15', 2)"),
            QStringLiteral("insert into CAIXA (PK_ID, ACODEMPRESA, ID, DATA, DH_ABERTURA, DATAHORA_FECHAMENTO, STATUS) "
                           "values (6, '01', 3, '2024-01-31', '2024-01-31 19:00:00', '2024-01-31 23:59:59', 2)"),
            QStringLiteral("insert into CAIXA (PK_ID, ACODEMPRESA, ID, DATA, DH_ABERTURA, DATAHORA_FECHAMENTO, STATUS) "
                           "values (8, '01', 4, '2024-01-31', '2024-01-31 09:00:00', '2024-01-31 17:00:00', 2)"),
        });
        Movimento(1, 7, hoje + QStringLiteral(" 08:05:00"), "banana", 'E', 20);
        Movimento(2, 7, hoje + QStringLiteral(" 09:10:00"), "CAJU", 'E', 100);
        Movimento(3, 7, hoje + QStringLiteral(" 10:15:00"), "Abacaxi", 'S', 3);
        Movimento(4, 7, hoje + QStringLiteral(" 11:20:00"), "damasco", 'E', 3);
        Movimento(5, 5, QStringLiteral("2024-01-31 10:00:00"), "OUTRA SESSAO", 'E', 50);
        for (const auto& [forma, valor] : std::vector<std::pair<const char*, const char*>>{
                 {"00", "117"}, {"02", "50"}, {"80", "7"}, {"81", "4"}, {"82", "6"}, {"90", "1.5"}, {"91", "8"},
                 {"94", "9"}, {"97", "2"}})
            ExecCommitted(QStringLiteral("update CAIXA_FP set VALOR_EM_CX = %1 where SESSAO_ID = 7 and PAGAMENTO = '%2'")
                              .arg(QLatin1String(valor), QLatin1String(forma)));
        salecore::CreateCaixa();
        ASSERT_EQ(salecore::Caixa().GetSessaoId().toInt(), 7);

        ui::RegisterPreviewInterface(
            [this] { return std::unique_ptr<ui::TQRPreviewInterface>(std::make_unique<TPreviaFalsa>(&m_titulos)); });
        m_mensagens->observar = [this](const testutil::TMensagemOperador& m) {
            m_avisos << (m.titulo + QStringLiteral(": ") + m.texto);
        };
    }

    void TearDown() override
    {
        ui::RegisterPreviewInterface(nullptr);
        CaixaSessaoFixture::TearDown();
    }

    void Movimento(int id, int sessao, const QString& hora, const char* descricao, char operacao, double valor)
    {
        ExecCommitted(QStringLiteral("insert into MOVCAIXA (ID, ACODEMPRESA, CXID, DATACAIXA, HORA, COD_OP, PAGAMENTO, "
                                     "DESCRICAO, ICODUSUARIO, NVALORRECEBIDO, OPERACAO, SESSAO_ID) values (%1, '01', 3, "
                                     "'%2', '%3', '10', '00', '%4', 5, %5, '%6', %7)")
                          .arg(id)
                          .arg(hora.left(10), hora, QLatin1String(descricao))
                          .arg(valor, 0, 'f', 2)
                          .arg(QLatin1Char(operacao))
                          .arg(sessao));
    }

    static void FecharSessaoAberta()
    {
        data::Connection().GetDefaultTransaction()->CommitRetaining();
        data::ExecutarComando(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction(),
                              QStringLiteral("update CAIXA set STATUS = 2 where PK_ID = 7"));
        data::Connection().GetDefaultTransaction()->CommitRetaining();
        salecore::Caixa().CarregarSessaoAberta();
    }

    // The field's values down the data set, as text.
    static QStringList Coluna(const platform::TDataSet& dados, const char* campo)
    {
        QStringList valores;
        const int indice = dados.FieldByName(QLatin1String(campo)).Index();
        for (int n = 1; n <= dados.RecordCount(); ++n)
            valores << dados.RecordValue(n, indice).toString();
        return valores;
    }

    // The grid's cells of the column, as shown.
    static QStringList Celulas(const ui::TzvDBGrid* grade, int coluna)
    {
        QStringList textos;
        for (int r = 0; r < grade->model()->rowCount(); ++r)
            textos << grade->model()->index(r, coluna).data().toString();
        return textos;
    }

    static void Digitar(QLineEdit* edit, const QString& texto)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, texto);
    }

    static void CtrlEnter(QWidget& janela)
    {
        QWidget* foco = QApplication::focusWidget();
        QTest::keyClick(foco ? foco : &janela, Qt::Key_Return, Qt::ControlModifier);
    }

    QTemporaryDir m_usuario;
    QStringList m_titulos;
    QStringList m_avisos;
    testutil::TMensagensTemporarias m_mensagens;
};

PDV_DB_BACKENDS(RelatoriosCaixaDialogosTest);

const QString kAvisoSessao = TfrmDlgParamRelFechamentoCaixa::kTituloMensagens + QStringLiteral(": ") +
                             TfrmDlgParamRelFechamentoCaixa::kMsgSessaoInvalida;

// Typed session ids with each report type: this till's sessions, open or closed, reach their
// report; another till's, an unknown one and 0 are refused before any report.
TEST_P(RelatoriosCaixaDialogosTest, ByIdOnlyThisTillsSessionsReachTheChosenReport)
{
    TfrmDlgParamRelFechamentoCaixa f;
    ASSERT_TRUE(controls_test::ShowActive(f));
    EXPECT_EQ(f.edtSessaoId->text(), QStringLiteral("7")) << "the open session proposed";
    EXPECT_EQ(f.focusWidget(), f.edtSessaoId);
    shelltest::Retratar(f, QStringLiteral("frmDlgParamRelFechamentoCaixa"));

    struct Caso
    {
        const char* sessao;
        int tipo;
        bool detalhes;
        QString titulo; // empty: refused
    };
    const Caso casos[] = {
        {"5", shell::trcSintetico, false, kSintetico},
        {"6", shell::trcAnalitico, false, kAnalitico},
        {"7", shell::trcConferencia, true, kDetalhado},
        {"5", shell::trcConferencia, false, kDetalhado},
        {"8", shell::trcSintetico, false, {}}, // till 4's
        {"999", shell::trcAnalitico, false, {}},
        {"0", shell::trcConferencia, false, {}},
        {"99999999999", shell::trcSintetico, false, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sessao);
        m_titulos.clear();
        m_avisos.clear();
        f.cboTipoRel->setCurrentIndex(c.tipo);
        EXPECT_EQ(f.chkExibirDetalhes->isVisible(), c.tipo == shell::trcConferencia);
        if (f.chkExibirDetalhes->isVisible())
            f.chkExibirDetalhes->setChecked(c.detalhes);
        Digitar(f.edtSessaoId, QString::fromLatin1(c.sessao));
        const auto antes = f.UltimoPedido();
        CtrlEnter(f);
        EXPECT_TRUE(f.isVisible()) << "the dialog stays open";
        if (c.titulo.isEmpty()) {
            EXPECT_EQ(m_titulos, QStringList());
            EXPECT_EQ(m_avisos, QStringList{kAvisoSessao});
            EXPECT_EQ(f.UltimoPedido(), antes);
        } else {
            EXPECT_EQ(m_titulos, QStringList{c.titulo});
            EXPECT_EQ(m_avisos, QStringList());
            EXPECT_EQ(f.UltimoPedido(), (TPedidoRelCaixa{c.tipo, 3, QString::fromLatin1(c.sessao).toInt(), c.detalhes}));
        }
    }
    // The refusal is a warning under the dialog's own caption.
    m_mensagens->observar = {};
    Digitar(f.edtSessaoId, QStringLiteral("8"));
    CtrlEnter(f);
    const auto mensagens = m_mensagens->Mensagens();
    ASSERT_FALSE(mensagens.empty());
    EXPECT_EQ(mensagens.back().tipo, core::TTipoMensagem::Aviso);
}

TEST_P(RelatoriosCaixaDialogosTest, TheDateStepsOneDayWithTheArrowsAndTenWithThePageKeys)
{
    TfrmDlgParamRelFechamentoCaixa f;
    ASSERT_TRUE(controls_test::ShowActive(f));
    QTest::keyClick(f.chkPorData, Qt::Key_Space);
    ASSERT_TRUE(f.edtData->isEnabled());
    struct Caso
    {
        const char* antes;
        Qt::Key tecla;
        const char* depois;
    };
    const Caso casos[] = {
        {"31/01/2024", Qt::Key_Up, "01/02/2024"},     {"31/01/2024", Qt::Key_PageDown, "21/01/2024"},
        {"01/03/2024", Qt::Key_Down, "29/02/2024"},   {"25/12/2023", Qt::Key_PageUp, "04/01/2024"},
        {"01/02/2024", Qt::Key_Down, "31/01/2024"},
    };
    for (const Caso& c : casos) {
        Digitar(f.edtData, QString::fromLatin1(c.antes));
        QTest::keyClick(f.edtData, c.tecla);
        EXPECT_EQ(f.edtData->text(), QString::fromLatin1(c.depois)) << c.antes << " " << c.tecla;
    }
    // The hint says how.
    EXPECT_EQ(f.edtData->toolTip(), TfrmDlgParamRelFechamentoCaixa::kDicaData);
}

// The two ways of choosing exclude each other and enable their own controls; the date's Enter
// searches, the detail switch's Enter confirms.
TEST_P(RelatoriosCaixaDialogosTest, BySessionOrByDateEnablesItsOwnControls)
{
    TfrmDlgParamRelFechamentoCaixa f;
    ASSERT_TRUE(controls_test::ShowActive(f));
    const auto estado = [&] {
        return QStringLiteral("sessao %1/%2 data %3/%4/%5/%6")
            .arg(f.chkPorSessao->isChecked())
            .arg(f.edtSessaoId->isEnabled())
            .arg(f.chkPorData->isChecked())
            .arg(f.edtData->isEnabled())
            .arg(f.btnPesquisarPorData->isEnabled())
            .arg(f.dbgSessoes->isEnabled());
    };
    EXPECT_EQ(estado(), QStringLiteral("sessao 1/1 data 0/0/0/0"));
    QTest::keyClick(f.chkPorData, Qt::Key_Space);
    EXPECT_EQ(estado(), QStringLiteral("sessao 0/0 data 1/1/1/1"));
    QTest::keyClick(f.chkPorData, Qt::Key_Space);
    EXPECT_EQ(estado(), QStringLiteral("sessao 1/1 data 0/0/0/0"));
    QTest::keyClick(f.chkPorSessao, Qt::Key_Space);
    EXPECT_EQ(estado(), QStringLiteral("sessao 0/0 data 1/1/1/1"));

    f.edtData->setFocus();
    EXPECT_TRUE(f.btnPesquisarPorData->Default());
    EXPECT_FALSE(f.btnOk->Default());
    f.cboTipoRel->setCurrentIndex(shell::trcConferencia);
    f.chkExibirDetalhes->setFocus();
    EXPECT_FALSE(f.btnPesquisarPorData->Default());
    EXPECT_TRUE(f.btnOk->Default());
    f.cboTipoRel->setCurrentIndex(shell::trcAnalitico);
    EXPECT_FALSE(f.chkExibirDetalhes->isVisible());
}

// A day's sessions of this till only, by id, with their times; Enter in the date searches, the
// grid takes the focus on the first row, Down and Ctrl+Enter print the second. A day without
// sessions says so, and OK then refuses. A date changed without a search lists its own sessions
// and asks for a choice before anything prints.
TEST_P(RelatoriosCaixaDialogosTest, ByDateTheChosenSessionOfTheListedDayIsPrinted)
{
    TfrmDlgParamRelFechamentoCaixa f;
    ASSERT_TRUE(controls_test::ShowActive(f));
    EXPECT_EQ(Coluna(f.cdsSessoes, "sessao_id"), QStringList{QStringLiteral("7")}) << "today's sessions proposed";
    EXPECT_EQ(f.edtData->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));

    QTest::keyClick(f.chkPorData, Qt::Key_Space);
    Digitar(f.edtData, QStringLiteral("31/01/2024"));
    QTest::keyClick(f.edtData, Qt::Key_Return);
    EXPECT_EQ(m_avisos, QStringList());
    EXPECT_EQ(Coluna(f.cdsSessoes, "sessao_id"), (QStringList{QStringLiteral("5"), QStringLiteral("6")}));
    EXPECT_EQ(Celulas(f.dbgSessoes, 1), (QStringList{QStringLiteral("31/01/2024 08:00:00"),
                                                     QStringLiteral("31/01/2024 19:00:00")}));
    EXPECT_EQ(Celulas(f.dbgSessoes, 2), (QStringList{QStringLiteral("31/01/2024 18:30:15"),
                                                     QStringLiteral("31/01/2024 23:59:59")}));
    EXPECT_EQ(f.focusWidget(), f.dbgSessoes);
    EXPECT_EQ(f.cdsSessoes.RecNo(), 1);
    shelltest::Retratar(f, QStringLiteral("frmDlgParamRelFechamentoCaixa_por_data"));

    f.cboTipoRel->setCurrentIndex(shell::trcConferencia);
    f.chkExibirDetalhes->setChecked(true);
    f.dbgSessoes->setFocus();
    QTest::keyClick(f.dbgSessoes, Qt::Key_Down);
    QTest::keyClick(f.dbgSessoes, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(m_titulos, QStringList{kDetalhado});
    EXPECT_EQ(f.UltimoPedido(), (TPedidoRelCaixa{shell::trcConferencia, 3, 6, true}));
    // Enter alone in the grid moves on.
    f.dbgSessoes->setFocus();
    QTest::keyClick(f.dbgSessoes, Qt::Key_Return);
    EXPECT_EQ(f.focusWidget(), f.cboTipoRel);
    EXPECT_EQ(m_titulos.size(), 1);

    // A day without sessions.
    m_titulos.clear();
    Digitar(f.edtData, QStringLiteral("01/01/2024"));
    QTest::keyClick(f.edtData, Qt::Key_Return);
    EXPECT_EQ(m_avisos, QStringList{shell::kTituloAplicacao + QStringLiteral(": ") +
                                    TfrmDlgParamRelFechamentoCaixa::kMsgNenhumRegistro});
    EXPECT_EQ(f.cdsSessoes.RecordCount(), 0);
    m_avisos.clear();
    CtrlEnter(f);
    EXPECT_EQ(m_avisos, QStringList{kAvisoSessao});
    EXPECT_EQ(m_titulos, QStringList());

    // Back to the day with sessions by the arrows, no search: OK lists them and asks.
    m_avisos.clear();
    Digitar(f.edtData, QStringLiteral("30/01/2024"));
    QTest::keyClick(f.edtData, Qt::Key_Up);
    f.cboTipoRel->setFocus();
    CtrlEnter(f);
    EXPECT_EQ(m_titulos, QStringList()) << "nothing of the old date printed";
    EXPECT_EQ(m_avisos, QStringList{TfrmDlgParamRelFechamentoCaixa::kTituloMensagens + QStringLiteral(": ") +
                                    TfrmDlgParamRelFechamentoCaixa::kMsgSelecioneSessao});
    EXPECT_EQ(Coluna(f.cdsSessoes, "sessao_id"), (QStringList{QStringLiteral("5"), QStringLiteral("6")}));
    CtrlEnter(f);
    EXPECT_EQ(m_titulos, QStringList{kDetalhado});
    EXPECT_EQ(f.UltimoPedido(), (TPedidoRelCaixa{shell::trcConferencia, 3, 5, true}));
}

// The report type for the open session: each type its report, the detail switch only with
// "P/ Conferência"; OK leaves the dialog open. Without an open session it says so.
TEST_P(RelatoriosCaixaDialogosTest, TheTypeDialogRunsEachReportForTheOpenSession)
{
    TfrmDlgParamTipoRelMovCaixa f;
    ASSERT_TRUE(controls_test::ShowActive(f));
    EXPECT_FALSE(f.btnAjuda->isVisible());
    EXPECT_EQ(f.TipoRel(), shell::trcSintetico);
    EXPECT_FALSE(f.chkExibirDetalhes->isVisible());
    shelltest::Retratar(f, QStringLiteral("frmDlgParamTipoRelMovCaixa"));

    struct Caso
    {
        QRadioButton* TfrmDlgParamTipoRelMovCaixa::*item;
        bool detalhes;
        QString titulo;
        TPedidoRelCaixa pedido;
    };
    const Caso casos[] = {
        {&TfrmDlgParamTipoRelMovCaixa::rbAnalitico, true, kAnalitico, {shell::trcAnalitico, 3, 7, false}},
        {&TfrmDlgParamTipoRelMovCaixa::rbConferencia, true, kDetalhado, {shell::trcConferencia, 3, 7, true}},
        {&TfrmDlgParamTipoRelMovCaixa::rbConferencia, false, kDetalhado, {shell::trcConferencia, 3, 7, false}},
        {&TfrmDlgParamTipoRelMovCaixa::rbSintetico, true, kSintetico, {shell::trcSintetico, 3, 7, false}},
    };
    for (const Caso& c : casos) {
        m_titulos.clear();
        QTest::mouseClick(f.*c.item, Qt::LeftButton);
        EXPECT_EQ(f.chkExibirDetalhes->isVisible(), c.pedido.tipo == shell::trcConferencia);
        f.chkExibirDetalhes->setChecked(c.detalhes);
        QTest::keyClick(f.*c.item, Qt::Key_Return);
        EXPECT_EQ(m_titulos, QStringList{c.titulo});
        EXPECT_EQ(f.UltimoPedido(), c.pedido);
        EXPECT_TRUE(f.isVisible());
    }
    EXPECT_EQ(m_avisos, QStringList());

    FecharSessaoAberta();
    m_titulos.clear();
    QTest::keyClick(f.rbSintetico, Qt::Key_Return);
    EXPECT_EQ(m_titulos, QStringList()) << "never a session 0";
    EXPECT_EQ(m_avisos, QStringList{shell::kTituloMovimentoCaixa + QStringLiteral(": ") + shell::kMsgSemSessaoAberta});
}

// The movements of the open session only, in the saved default order; the lower grids and the
// balance; a title clicked three times sorts up, down, up (numbers as numbers, empty first),
// another title starts up again.
TEST_P(RelatoriosCaixaDialogosTest, TheListSortsByTitleAndShowsTheAmountsPerForm)
{
    TfrmDlgListaMovimCx f;
    ASSERT_TRUE(controls_test::ShowActive(f));
    EXPECT_GE(f.width(), 800);
    EXPECT_EQ(f.minimumSize(), QSize(800, 500));
    const QStringList porHora{QStringLiteral("banana"), QStringLiteral("CAJU"), QStringLiteral("Abacaxi"),
                              QStringLiteral("damasco")};
    EXPECT_EQ(Coluna(f.cdsMovimentos, "descricao"), porHora);
    EXPECT_TRUE(f.rbCrescente->isChecked());

    EXPECT_EQ(Celulas(f.dbgSangriaReforco, 0), (QStringList{QStringLiteral("TROCO ENTREGA"), QStringLiteral("DESPESAS"),
                                                             QStringLiteral("JUROS"), QStringLiteral("ENTRADA OPERADOR")}));
    EXPECT_EQ(Celulas(f.dbgSangriaReforco, 1),
              (QStringList{QStringLiteral("4,00"), QStringLiteral("6,00"), QStringLiteral("1,50"), QStringLiteral("9,00")}));
    EXPECT_EQ(Celulas(f.dbgStatusCaixa, 0),
              (QStringList{QStringLiteral("DINHEIRO"), QStringLiteral("CARTAO DE CREDITO"), QStringLiteral("TROCO ENTREGA"),
                           QStringLiteral("DESPESAS"), QStringLiteral("CREDITO DO CLIENTE")}));
    EXPECT_EQ(Celulas(f.dbgStatusCaixa, 1), (QStringList{QStringLiteral("117,00"), QStringLiteral("50,00"),
                                                         QStringLiteral("4,00"), QStringLiteral("6,00"), QStringLiteral("2,00")}));
    EXPECT_DOUBLE_EQ(f.edtSaldo->GetAsFloat(), 179.0);
    EXPECT_TRUE(f.edtSaldo->isReadOnly());
    shelltest::Retratar(f, QStringLiteral("frmDlgListaMovimCx"));

    const auto clicar = [&](int coluna) {
        QHeaderView* titulos = f.dbgMovCaixa->horizontalHeader();
        const QPoint ponto(titulos->sectionViewportPosition(coluna) + 5, titulos->height() / 2);
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, Qt::NoModifier, ponto);
    };
    const int descricao = 2;
    const int entradas = 3;
    ASSERT_EQ(f.dbgMovCaixa->ColumnFieldName(descricao), QStringLiteral("descricao"));
    ASSERT_EQ(f.dbgMovCaixa->ColumnFieldName(entradas), QStringLiteral("vr_ent"));
    const QStringList alfabetica{QStringLiteral("Abacaxi"), QStringLiteral("banana"), QStringLiteral("CAJU"),
                                 QStringLiteral("damasco")};
    QStringList inversa = alfabetica;
    std::reverse(inversa.begin(), inversa.end());
    struct Caso
    {
        int coluna;
        QString indice;
        Qt::SortOrder marcador;
        QStringList ordem;
    };
    const Caso cliques[] = {
        {descricao, QStringLiteral("idx_descricao"), Qt::AscendingOrder, alfabetica},
        {descricao, QStringLiteral("idx_descricao$Desc"), Qt::DescendingOrder, inversa},
        {descricao, QStringLiteral("idx_descricao"), Qt::AscendingOrder, alfabetica},
        // 3 < 20 < 100, the exit without an entry first.
        {entradas, QStringLiteral("idx_vr_ent"), Qt::AscendingOrder,
         {QStringLiteral("Abacaxi"), QStringLiteral("damasco"), QStringLiteral("banana"), QStringLiteral("CAJU")}},
        {entradas, QStringLiteral("idx_vr_ent$Desc"), Qt::DescendingOrder,
         {QStringLiteral("CAJU"), QStringLiteral("banana"), QStringLiteral("damasco"), QStringLiteral("Abacaxi")}},
        {descricao, QStringLiteral("idx_descricao"), Qt::AscendingOrder, alfabetica},
    };
    for (const Caso& c : cliques) {
        clicar(c.coluna);
        EXPECT_EQ(f.IndiceAtual(), c.indice);
        EXPECT_EQ(Coluna(f.cdsMovimentos, "descricao"), c.ordem) << c.indice.toStdString();
        EXPECT_TRUE(f.dbgMovCaixa->horizontalHeader()->isSortIndicatorShown());
        EXPECT_EQ(f.dbgMovCaixa->horizontalHeader()->sortIndicatorSection(), c.coluna);
        EXPECT_EQ(f.dbgMovCaixa->horizontalHeader()->sortIndicatorOrder(), c.marcador);
    }

    // The default order chosen reloads the list in it, the title sort gone.
    QTest::mouseClick(f.rbDecrescente, Qt::LeftButton);
    EXPECT_EQ(f.IndiceAtual(), QString());
    EXPECT_FALSE(f.dbgMovCaixa->horizontalHeader()->isSortIndicatorShown());
    QStringList porHoraInversa = porHora;
    std::reverse(porHoraInversa.begin(), porHoraInversa.end());
    EXPECT_EQ(Coluna(f.cdsMovimentos, "descricao"), porHoraInversa);
    EXPECT_EQ(m_avisos, QStringList());

    // Ctrl+Tab leaves the grid, where Tab walks the cells.
    f.dbgMovCaixa->setFocus();
    QTest::keyClick(f.dbgMovCaixa, Qt::Key_Tab);
    EXPECT_EQ(f.focusWidget(), f.dbgMovCaixa);
    QTest::keyClick(f.dbgMovCaixa, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(f.focusWidget(), f.dbgMovCaixa);
}

// The default order is kept in the user's own settings file, beside the forms' places; a
// user who never chose one gets "&Crescente".
TEST_P(RelatoriosCaixaDialogosTest, TheDefaultOrderIsKeptForTheNextOpening)
{
    {
        TfrmDlgListaMovimCx f;
        ASSERT_TRUE(controls_test::ShowActive(f));
        EXPECT_TRUE(f.rbCrescente->isChecked()) << "never saved";
        EXPECT_EQ(f.Ordem(), 0);
        f.rbDecrescente->setFocus();
        QTest::keyClick(f.rbDecrescente, Qt::Key_Space);
        EXPECT_EQ(f.Ordem(), 1);
        f.close();
    }
    {
        TfrmDlgListaMovimCx f;
        EXPECT_TRUE(f.rbDecrescente->isChecked());
        EXPECT_EQ(Coluna(f.cdsMovimentos, "descricao"),
                  (QStringList{QStringLiteral("damasco"), QStringLiteral("Abacaxi"), QStringLiteral("CAJU"),
                               QStringLiteral("banana")}));
        QTest::mouseClick(f.rbCrescente, Qt::LeftButton);
    }
    {
        TfrmDlgListaMovimCx f;
        EXPECT_TRUE(f.rbCrescente->isChecked());
    }
    // The same file the forms' places are kept in.
    {
        QWidget janela;
        janela.setObjectName(QStringLiteral("frmLugar"));
        auto* lugar = new ui::TFormPosSaver(&janela);
        janela.setGeometry(10, 20, 300, 200);
        lugar->SavePosition();
    }
    QSettings arquivo(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("pdv"),
                      QCoreApplication::applicationName());
    EXPECT_TRUE(arquivo.fileName().startsWith(m_usuario.path()));
    EXPECT_TRUE(arquivo.contains(QStringLiteral("Forms/frmLugar/Width")));
    EXPECT_EQ(arquivo.value(TfrmDlgListaMovimCx::kChaveOrdem).toInt(), 0);
    arquivo.setValue(TfrmDlgListaMovimCx::kChaveOrdem, QStringLiteral("x"));
    arquivo.sync();
    EXPECT_EQ(shell::LerOrdemListaMovimCx(), 0) << "an unreadable value is ascending";
}

// "Im&primir" opens the report type; without an open session the list does not open and says so.
TEST_P(RelatoriosCaixaDialogosTest, TheListPrintsThroughTheTypeDialogAndNeedsAnOpenSession)
{
    {
        TfrmDlgListaMovimCx f;
        ASSERT_TRUE(controls_test::ShowActive(f));
        EXPECT_EQ(f.btnAjuda->Caption(), QStringLiteral("Im&primir"));
        WhenModal<TfrmDlgParamTipoRelMovCaixa> tipo([](TfrmDlgParamTipoRelMovCaixa* d) {
            QTest::mouseClick(d->rbAnalitico, Qt::LeftButton);
            QTest::keyClick(d->rbAnalitico, Qt::Key_Return);
            QTest::keyClick(d->rbAnalitico, Qt::Key_Escape);
        });
        QTest::keyClick(f.dbgMovCaixa, Qt::Key_P, Qt::AltModifier);
        EXPECT_TRUE(tipo.ran);
        EXPECT_FALSE(tipo.timedOut);
        EXPECT_EQ(m_titulos, QStringList{kAnalitico});
    }

    FecharSessaoAberta();
    WhenModal<TfrmDlgListaMovimCx> lista([](TfrmDlgListaMovimCx* d) { d->done(ui::mrCancel); });
    TfrmDlgListaMovimCx::Executar();
    QTest::qWait(20);
    EXPECT_FALSE(lista.ran);
    EXPECT_EQ(m_avisos, QStringList{shell::kTituloMovimentoCaixa + QStringLiteral(": ") + shell::kMsgSemSessaoAberta});
}

} // namespace
