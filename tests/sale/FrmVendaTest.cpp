// The sale screen's form driven by real key events under the offscreen platform: the status
// panel by till condition, typed lines reaching the controller, consultation mode, the layout
// of narrow screens, the resumption of an interrupted operation, the exit question, the
// registered creator, and a picture of each status.
#include "sale/FrmVenda.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

#include "../ui/ControlsTestUtil.h"
#include "platform/Balanca.h"
#include "sale/CupomFiscal.h"
#include "sale/DialogosAcoesVenda.h"
#include "sale/ServicosVenda.h"
#include "salecore/RecuperacaoVenda.h"
#include "sale/TemaVenda.h"
#include "tests/CapturaLog.h"
#include "tests/RotulosInteiros.h"
#include "tests/sale/MensagensTelaVenda.h"
#include "tests/tef/TefDuplo.h"
#include "ui/MensagensOperadorTela.h"

namespace {

using sale::TfrmVenda;
using salecore::TOperacao;
using sale::TSituacaoCaixaVenda;

// Stands in for the till behind the sale screen. Tests edit its public fields between steps and
// the form reads them through the overrides, so a change of situacao counts from the form's next
// call of Situacao(), with no notice sent to the form. What is read while the form is built, such
// as the picking list and TEF settings in config, has to be set before Criar().
class CaixaFalso : public sale::ICaixaTelaVenda
{
public:
    TSituacaoCaixaVenda situacao;
    salecore::TConfiguracaoVenda config;
    QString operador = QStringLiteral("MARIA CAIXA");
    int tema = 0;
    int fila = 0;
    bool falharEmissao = false;
    // Calls made on the till, in order. Tests compare the whole list, so an extra or repeated call
    // fails them as surely as a missing one.
    QStringList chamadas;
    TSituacaoCaixaVenda Situacao() override { return situacao; }
    int TemaCaixa() override { return tema; }
    QString NomeOperador() override { return operador; }
    salecore::TConfiguracaoVenda Configuracao() override { return config; }
    int QtdeRomaneiosPendentes() override { return fila; }
    // The call is recorded first and the queue shortened last. With falharEmissao set the throw
    // falls between the two, so the attempt shows in chamadas while fila keeps its number, just as
    // a receipt that could not be printed stays pending.
    void EmitirCupomRomaneioPendente() override
    {
        chamadas << QStringLiteral("emitir");
        if (falharEmissao)
            throw std::runtime_error("impressora desligada");
        --fila;
    }
    commerce::IProdutosPtr CriarProdutos() override { return nullptr; }
    void AnexarEventosTef(tef::ITefService&) override { chamadas << QStringLiteral("anexar"); }
    void DesanexarEventosTef(tef::ITefService&) override { chamadas << QStringLiteral("desanexar"); }
};

// Stands in for the service that tells which operation was interrupted. Set pendente before the
// form is shown: the resumption happens on the first show, and a later change is not picked up by
// showing again.
class RetomadaFalsa : public sale::IRetomadaVenda
{
public:
    TOperacao pendente = TOperacao::opNenhuma;
    QStringList chamadas;
    TOperacao OperacaoPendente() override { return pendente; }
    void ContinuarCancelamento() override { chamadas << QStringLiteral("cancelamento"); }
};

// Takes what the form's controller passes on. Confirmed lines are kept in enters and actions in
// acoes; both methods return true, so a routine counts as done unless falhar makes ExecutarAcao
// throw.
class ExecutorFalso : public salecore::IExecutorVenda
{
public:
    QStringList enters;
    std::vector<salecore::TAcaoVenda> acoes;
    bool falhar = false;
    bool ExecutarAcao(salecore::TAcaoVenda acao) override
    {
        // Recorded before the throw, so a refused action is also found in the list.
        acoes.push_back(acao);
        if (falhar)
            throw salecore::EVendaError(QStringLiteral("Venda sem itens"));
        return true;
    }
    bool ExecutarEnter(salecore::TRotinaEnter rotina, const QString& entrada) override
    {
        // Lines confirmed for other routines are accepted without being kept, so enters holds item
        // entry lines and nothing else.
        if (rotina == salecore::TRotinaEnter::NovoItem)
            enters << entrada;
        return true;
    }
};

// A sale open with one item, as item entry leaves it.
void AbrirVendaComItem(TfrmVenda& form)
{
    // Can be called again on the same sale: it opens the document only when the open bit is
    // missing from Estado(), which is a set of flags, and adds the item only to an empty list. A
    // second call therefore leaves one item of 9.00, not two.
    commerce::TzvVenda& venda = form.Venda();
    if (!(venda.Estado() & commerce::TzvDocFiscal::EstadoAberto))
        venda.Abrir();
    if (venda.Itens().Count() == 0) {
        auto item = std::make_unique<commerce::TDFItem>();
        item->SetCodigo(QStringLiteral("789123"));
        item->SetValorUnit(9.0);
        item->SetQuant(1);
        venda.Itens().Adicionar(std::move(item));
    }
}

// The starting point of the tests: a till that is open, not blocked and within its session, since
// the fields not set here keep their defaults. Mode 3 is shown as "NFC-e" and till 12 as "0012".
// Leave to issue picking lists is not granted here; tests that need it set permiteEmissaoRomaneio
// themselves.
TSituacaoCaixaVenda CaixaLivre()
{
    TSituacaoCaixaVenda s;
    s.caixaAberto = true;
    s.dataMovimento = QDateTime::currentDateTime();
    s.numeroLoja = 1;
    s.numeroCaixa = 12;
    s.modoOperacao = 3;
    s.permiteDigitarItem = true;
    return s;
}

class FrmVendaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = InstalarCapturaLog();
        m_caixa = std::make_shared<CaixaFalso>();
        m_caixa->situacao = CaixaLivre();
        m_retomada = std::make_shared<RetomadaFalsa>();
    }
    void TearDown() override
    {
        // The form goes first, while the services it was built with are still registered and the
        // log is still captured. The services are process-wide, so leaving one behind would change
        // the next test, for instance the one that expects no creator at its start.
        m_form.reset();
        core::RemoverServico(sale::kCaixaTelaVenda);
        core::RemoverServico(sale::kRetomadaVenda);
        core::RemoverServico(sale::kCriadorTelaVenda);
        core::RemoverServico(sale::kDlgPagamentoPrazo);
        RemoverCapturaLog(m_log);
    }

    // Builds, shows, sizes and initialises a form, and hands out a reference that is valid until
    // m_form is reset or Criar() is called again. On a repeated call the new form is constructed
    // before the old one is destroyed, because the assignment comes after make_unique; tests that
    // count calls made on destruction reset m_form themselves first.
    TfrmVenda& Criar(QSize tamanho = QSize(1024, 768))
    {
        m_form = std::make_unique<TfrmVenda>(m_caixa, m_retomada);
        // The unique_ptr owns the form. Left on, this attribute would make Qt delete the form on
        // close as well, and tests could not look at it after Fechar().
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form->SetExecutor(&m_executor);
        // Answers the questions in place of the operator. Each is noted as "title|text", and
        // m_respostaSair is read when the question comes, so a test can change the answer after
        // Criar() and ask again.
        testutil::MensagensTeste().responder = [this](const testutil::TMensagemOperador& m) {
            m_perguntas << m.titulo + u'|' + m.texto;
            return m_respostaSair;
        };
        // Showing comes before InicializarPdv(), so whatever the form does on its first show, such
        // as resuming an operation, has already happened when Criar() returns.
        m_form->show();
        // The offscreen platform maximises to its own screen; the test chooses the width.
        m_form->setWindowState(Qt::WindowNoState);
        // The resize takes effect once the maximised state is gone; the events are then processed
        // so that layouts and visibility match the new size before anything is checked.
        m_form->resize(tamanho);
        QApplication::processEvents();
        m_form->InicializarPdv();
        return *m_form;
    }

    // Reads a label by its object name. A missing label is reported as a failure and read as empty
    // text. EXPECT is used because the ASSERT macros need a function that returns void.
    QString Texto(const char* nome) const
    {
        auto* label = m_form->findChild<QLabel*>(QString::fromLatin1(nome));
        EXPECT_NE(label, nullptr) << nome;
        return label ? label->text() : QString();
    }

    void Render(const QString& arquivo)
    {
        // PDV_RENDER_DIR is a string literal given at build time and joined to its neighbour by
        // the compiler. The folder is created when needed, and a picture that cannot be saved
        // fails the test; its contents are not compared with anything.
        QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
        EXPECT_TRUE(m_form->grab().save(QStringLiteral(PDV_RENDER_DIR "/") + arquivo));
    }

    std::shared_ptr<CapturaLog> m_log;
    std::shared_ptr<CaixaFalso> m_caixa;
    std::shared_ptr<RetomadaFalsa> m_retomada;
    // The form is given the address of this object, so it must outlive m_form. It is declared
    // earlier, and members are destroyed in reverse order.
    ExecutorFalso m_executor;
    std::unique_ptr<TfrmVenda> m_form;
    QStringList m_perguntas;
    QStringList m_erros;
    QStringList m_avisos;
    // Holds references to the two lists above, so it has to be declared after them: built later
    // and destroyed sooner. Keep this order when members are added.
    TMensagensTelaVenda m_saidaTela{m_erros, m_avisos, true};
    bool m_respostaSair = false;
};

TEST_F(FrmVendaTest, CreationMakesAFramelessMainWindowReadyForItems)
{
    TfrmVenda& form = Criar();
    EXPECT_EQ(form.objectName(), "frmVenda");
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.windowTitle(), sale::kTituloTelaVenda);
    EXPECT_EQ(form.Janela(), &form);
    EXPECT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsAdicionandoItem);
    EXPECT_EQ(form.Controlador().WaitState(), salecore::TWaitState::wsNovoItem);
    EXPECT_TRUE(form.Controlador().AcoesHabilitadas());
    EXPECT_EQ(Texto("lblOperador"), "MARIA CAIXA");
    EXPECT_NE(form.findChild<sale::TCupomFiscal*>(QStringLiteral("lbxCupom")), nullptr);
    EXPECT_FALSE(form.DocumentoAberto());
    // The creation steps are logged in their order.
    QStringList passos;
    // Keeps the part after the first " - " of the set-up lines: "Inicialização: configurando PDV -
    // Configurando TEF" gives "Configurando TEF". The plain "Inicializando PDV" line is taken
    // whole, and other log lines are passed over.
    for (const auto& [nivel, texto] : m_log->Linhas())
        if (texto.startsWith(QStringLiteral("Inicialização: configurando PDV - ")))
            passos << texto.section(QStringLiteral(" - "), 1);
        else if (texto == QStringLiteral("Inicializando PDV"))
            passos << texto;
    // The resolution step is left out of the comparison, so neither its position nor the number of
    // times it is logged is fixed by this test.
    passos.removeAll(QStringLiteral("ajustando controles a resolução"));
    EXPECT_EQ(passos, QStringList({"definindo cores do tema", "setando tecla de pesquisa de produto",
                                   "Configurando TEF", "criando objetos", "Inicializando PDV"}));
}

// The rows fix the order of precedence: consultation wins over a blocked till, blocked over
// blocked by the user, that over closed, and closed over an overdue session. The row "bloqueado"
// sets both kinds of block and expects the general one. Adding a condition means placing it in
// this order and adding a row where it meets its neighbours.
TEST_F(FrmVendaTest, StatusPanelFollowsTheTillFirstMatchWins)
{
    struct Caso
    {
        const char* nome;
        bool aberto, bloqueado, porUsuario, vencida, consulta;
        const char* painel;
        // The notice is a separate text with its own rule: an overdue session changes the main
        // panel to "Fechamento Pendente" but leaves the notice at "Adicionando Item".
        const char* avisos;
    };
    const Caso casos[] = {
        {"livre", true, false, false, false, false, "Caixa Livre", "Adicionando Item"},
        {"fechado", false, false, false, false, false, "Caixa Fechado", "Caixa Fechado"},
        {"vencida", true, false, false, true, false, "Fechamento Pendente", "Adicionando Item"},
        {"bloqueado", true, true, true, false, false, "Caixa Bloqueado", "Caixa Bloqueado"},
        {"por usuario", true, false, true, false, false, "Caixa Bloqueado Pelo Usuário", "Bloqueado Pelo Usuário"},
        {"bloqueio antes do fechado", false, false, true, true, false, "Caixa Bloqueado Pelo Usuário",
         "Bloqueado Pelo Usuário"},
        {"fechado antes do vencido", false, false, false, true, false, "Caixa Fechado", "Caixa Fechado"},
        {"consulta vence tudo", false, true, false, true, true, "Modo de Consulta", "Consultando Item"},
    };
    // One form serves all the rows. Each row writes the four till fields and the consultation
    // switch, so nothing of the row before it remains.
    TfrmVenda& form = Criar();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        m_caixa->situacao.caixaAberto = c.aberto;
        m_caixa->situacao.bloqueado = c.bloqueado;
        m_caixa->situacao.bloqueadoPorUsuario = c.porUsuario;
        m_caixa->situacao.sessaoVencida = c.vencida;
        // Consultation mode started on an open till stays on when the till changes afterwards.
        form.Controlador().SetModoConsulta(c.consulta);
        // The till sends no signal; the panel is redrawn from Situacao() when AtualizarStatus()
        // runs.
        form.AtualizarStatus();
        EXPECT_EQ(Texto("lblMainPanel"), QString::fromUtf8(c.painel));
        EXPECT_EQ(Texto("lblAvisos"), QString::fromUtf8(c.avisos));
        EXPECT_EQ(form.GetTextoAvisos(), QString::fromUtf8(c.avisos));
    }
}

TEST_F(FrmVendaTest, StatusPanelNumbersAndOperationMode)
{
    struct Caso
    {
        int modo;
        const char* texto;
    };
    TfrmVenda& form = Criar();
    // Values outside the known ones do not fail, they show "Desconhecido". Both -1 and 2 are
    // tried: one below the range and one in a gap between known modes.
    for (const Caso& c : {Caso{0, "Off-Line"}, Caso{3, "NFC-e"}, Caso{1, "SAT"}, Caso{-1, "Desconhecido"},
                          Caso{2, "Desconhecido"}}) {
        m_caixa->situacao.modoOperacao = c.modo;
        form.AtualizarStatus();
        EXPECT_EQ(Texto("lblModoOperacao"), c.texto);
    }
    // Store and till numbers are filled with zeros to four digits: 1 becomes "0001" and 12 becomes
    // "0012".
    EXPECT_EQ(Texto("lblNumLoja"), "0001");
    EXPECT_EQ(Texto("lblNumCaixa"), "0012");
}

TEST_F(FrmVendaTest, WithASaleOpenOnlyNumbersModeAndStateChange)
{
    TfrmVenda& form = Criar();
    // The panel is brought to "Caixa Livre" before the sale opens; that is the text which must
    // still be there once the till changes underneath.
    form.AtualizarStatus();
    ASSERT_EQ(Texto("lblMainPanel"), "Caixa Livre");
    AbrirVendaComItem(form);
    EXPECT_TRUE(form.DocumentoAberto());
    // Closing the till would turn both texts to "Caixa Fechado" without a sale. With the sale open
    // they stay, while the number changes from "0012" to "0007" and the mode from "NFC-e" to
    // "Off-Line" in the same call.
    m_caixa->situacao.caixaAberto = false;
    m_caixa->situacao.numeroCaixa = 7;
    m_caixa->situacao.modoOperacao = 0;
    form.AtualizarStatus();
    EXPECT_EQ(Texto("lblMainPanel"), "Caixa Livre");
    EXPECT_EQ(Texto("lblAvisos"), "Adicionando Item");
    EXPECT_EQ(Texto("lblNumCaixa"), "0007");
    EXPECT_EQ(Texto("lblModoOperacao"), "Off-Line");
    // Consultation mode still wins with a sale open.
    form.Controlador().SetModoConsulta(true);
    form.AtualizarStatus();
    EXPECT_EQ(Texto("lblMainPanel"), "Modo de Consulta");
}

TEST_F(FrmVendaTest, TypedLineReachesItemEntryAndIsEchoed)
{
    TfrmVenda& form = Criar();
    // Letters are turned into capitals as they are typed: "7891a" is held as "7891A". Backspace
    // then takes off the A, and Return hands "7891" to the executor and empties the entry.
    QTest::keyClicks(&form, QStringLiteral("7891a"));
    EXPECT_EQ(form.Controlador().Entrada(), "7891A");
    // Only the start of the display line is compared, so whatever the form puts after the echoed
    // text is left open.
    EXPECT_TRUE(Texto("lblLinha1").startsWith(QStringLiteral("7891A")));
    QTest::keyClick(&form, Qt::Key_Backspace);
    EXPECT_EQ(form.Controlador().Entrada(), "7891");
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_EQ(m_executor.enters, QStringList({"7891"}));
    EXPECT_TRUE(form.Controlador().Entrada().isEmpty());
    // Typed characters are logged one by one.
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Info, QStringLiteral("KeyPress: 7")));
}

TEST_F(FrmVendaTest, KeysAreIgnoredWhileTheTillIsClosedOrBlocked)
{
    struct Caso
    {
        const char* nome;
        bool aberto, bloqueado;
    };
    TfrmVenda& form = Criar();
    for (const Caso& c : {Caso{"fechado", false, false}, Caso{"bloqueado", true, true}}) {
        SCOPED_TRACE(c.nome);
        // The till changes without AtualizarStatus(), so the keys can be refused only if the form
        // asks the till again when a key arrives. Relying on the text last shown on the panel
        // would let these digits through.
        m_caixa->situacao.caixaAberto = c.aberto;
        m_caixa->situacao.bloqueado = c.bloqueado;
        QTest::keyClicks(&form, QStringLiteral("123"));
        QTest::keyClick(&form, Qt::Key_Return);
        EXPECT_TRUE(form.Controlador().Entrada().isEmpty());
        EXPECT_TRUE(m_executor.enters.isEmpty());
    }
}

TEST_F(FrmVendaTest, F11SwitchesConsultationModeOnTheStatusPanel)
{
    TfrmVenda& form = Criar();
    form.AtualizarStatus();
    // Something is typed before the switch so that the check for a blank line has text to see
    // removed; on an untouched form it would pass without any clearing.
    QTest::keyClicks(&form, QStringLiteral("78"));
    QTest::keyClick(&form, Qt::Key_F11);
    EXPECT_TRUE(form.Controlador().ModoConsulta());
    EXPECT_EQ(Texto("lblMainPanel"), "Modo de Consulta");
    EXPECT_EQ(Texto("lblAvisos"), "Consultando Item");
    // The display lines are cleared on the switch.
    EXPECT_TRUE(Texto("lblLinha1").trimmed().isEmpty());
    Render(QStringLiteral("frmVenda_consulta.png"));
    // The same key leads back out of consultation, and the panel returns to the till's own
    // condition without a call of AtualizarStatus() here.
    QTest::keyClick(&form, Qt::Key_F11);
    EXPECT_FALSE(form.Controlador().ModoConsulta());
    EXPECT_EQ(Texto("lblMainPanel"), "Caixa Livre");
}

TEST_F(FrmVendaTest, FailureOfAKeyIsShownAndTheFormStaysUsable)
{
    TfrmVenda& form = Criar();
    // ExecutarAcao now throws an EVendaError. The form has to catch it within the key's handling,
    // show its text as an error, and drop the busy mark on this path too; while that mark is set
    // the robot, for one, does not run.
    m_executor.falhar = true;
    // A key the screen's own units leave to the outer executor (F3 is the screen's now).
    QTest::keyClick(&form, Qt::Key_F12, Qt::ControlModifier);
    EXPECT_EQ(m_erros, QStringList({"Venda sem itens"}));
    EXPECT_FALSE(form.Controlador().Ocupado());
    m_executor.falhar = false;
    // A full entry after the failure shows that neither the input line nor the executor was left
    // halfway.
    QTest::keyClicks(&form, QStringLiteral("5"));
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_EQ(m_executor.enters, QStringList({"5"}));
}

// The second after a sale: the typed line waits for the next sale's screen, an action key is
// refused (it was meant for the screen that is gone).
TEST_F(FrmVendaTest, KeysOfTheSecondAfterASaleWaitForTheNextSale)
{
    TfrmVenda& form = Criar();
    // Starts the waiting period. The digit is held back rather than entered, F11 is dropped, and
    // so the count of held keys is one, not two.
    form.IniciarTimer2();
    QTest::keyClicks(&form, QStringLiteral("9"));
    QTest::keyClick(&form, Qt::Key_F11);
    EXPECT_TRUE(form.Controlador().Entrada().isEmpty());
    EXPECT_FALSE(form.Controlador().ModoConsulta());
    EXPECT_EQ(form.TeclasRetidas(), 1);
    // The timer's handler is called directly, so the test does not wait for the time to pass. It
    // replays the held keys into the entry, and what is typed later follows them: "9", then "98".
    form.Timer2Timer();
    EXPECT_EQ(form.Controlador().Entrada(), "9");
    EXPECT_FALSE(form.Controlador().ModoConsulta());
    QTest::keyClicks(&form, QStringLiteral("8"));
    EXPECT_EQ(form.Controlador().Entrada(), "98");
}

TEST_F(FrmVendaTest, RobotEditsShowOnlyWhileTheRobotIsOn)
{
    // Set before Criar(): whether the robot is on at the start comes from this setting, and with
    // the default the robot is off.
    m_caixa->config.permiteRomaneio = true;
    TfrmVenda& form = Criar();
    auto* fila = form.findChild<QWidget*>(QStringLiteral("edtQtdeRomPend"));
    auto* contagem = form.findChild<QWidget*>(QStringLiteral("edtTimerCF"));
    ASSERT_TRUE(fila && contagem);
    EXPECT_TRUE(fila->isVisible());
    EXPECT_TRUE(contagem->isVisible());
    form.SetRoboAtivo(false);
    EXPECT_FALSE(fila->isVisible());
    EXPECT_FALSE(contagem->isVisible());
}

TEST_F(FrmVendaTest, NarrowScreenHidesTheSidePanelAndFitsTheControls)
{
    // Pins the layout for an 800 pixel wide form down to single widths. Changing a margin or a
    // control's size in the form means working these numbers out again.
    TfrmVenda& form = Criar(QSize(800, 600));
    auto* lateral = form.findChild<QWidget*>(QStringLiteral("pnlLateral"));
    auto* cupom = form.findChild<sale::TCupomFiscal*>(QStringLiteral("lbxCupom"));
    ASSERT_TRUE(lateral && cupom);
    ASSERT_EQ(form.width(), 800);
    EXPECT_FALSE(lateral->isVisible());
    EXPECT_EQ(cupom->width(), 387);
    // Agrees with the font rule by width: 387 lies in the lowest band, which ends at 390 and gives
    // size 8.
    EXPECT_EQ(cupom->font().pointSize(), 8);
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lblLinha1"))->width(), 764);
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lblMainPanel"))->width(), 783);
    form.AtualizarStatus();
    Render(QStringLiteral("frmVenda_800px.png"));
    // Going back to a wide form must undo the narrow layout: the side panel returns and the
    // receipt grows beyond its 387 pixels.
    form.resize(1024, 768);
    QApplication::processEvents();
    EXPECT_TRUE(lateral->isVisible());
    EXPECT_GT(cupom->width(), 387);
}

// A display without a window manager leaves the maximised state a wish: the form has taken
// its screen's free area itself.
TEST_F(FrmVendaTest, TheShownFormTakesItsScreenWhereMaximisingIsIgnored)
{
    // Built by hand, because Criar() gives the form a size of its own and that would hide what is
    // checked here.
    m_form = std::make_unique<TfrmVenda>(m_caixa, m_retomada);
    m_form->setAttribute(Qt::WA_DeleteOnClose, false);
    m_form->show();
    QApplication::processEvents();
    // Taking the maximised state away puts a window back to its normal geometry. That geometry
    // equals the free area only if the form set it itself, so the check does not depend on the
    // platform having honoured the maximising.
    m_form->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_EQ(m_form->geometry(), m_form->screen()->availableGeometry());
}

// At the tills' screen sizes every label is whole, the status bar's titles, date and mode
// among them, with long names and the longest mode text; on the narrowest screen only the
// names give way, shortened.
TEST_F(FrmVendaTest, EveryLabelIsWholeAtTheTillsScreenSizes)
{
    // The hardest texts are in place before the sizes are tried: long names with accents, and mode
    // -1, which gives the long "Desconhecido".
    m_caixa->operador = QStringLiteral("MARIA APARECIDA DA CONCEIÇÃO");
    m_caixa->situacao.modoOperacao = -1;
    TfrmVenda& form = Criar();
    form.findChild<QLabel*>(QStringLiteral("lblVendedor"))->setText(QStringLiteral("JOSÉ ROBERTO DE ASSUNÇÃO"));
    form.AtualizarStatus();
    // Guards for the check below: a label with no text, or with a short one, could fit anywhere
    // and prove nothing.
    ASSERT_EQ(Texto("lblModoOperacao"), "Desconhecido");
    ASSERT_FALSE(Texto("lblDataHora").isEmpty());
    struct Caso
    {
        QSize tamanho;
        // Names of labels that may be cut at this size. It is a permission, not a demand: a listed
        // label that happens to fit does not fail the test.
        QStringList cortados;
    };
    const Caso casos[] = {{QSize(1366, 768), {}},
                          {QSize(1024, 768), {}},
                          {QSize(800, 600), {QStringLiteral("lblOperador"), QStringLiteral("lblVendedor")}}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tamanho.width());
        form.resize(c.tamanho);
        QApplication::processEvents();
        QStringList cortados;
        // Each entry starts with the label's object name followed by a colon, and section() takes
        // that name to look it up among the permitted ones. The whole entry is kept for the
        // failure message.
        for (const QString& rotulo : testutil::RotulosCortados(form))
            if (!c.cortados.contains(rotulo.section(u':', 0, 0)))
                cortados << rotulo;
        EXPECT_EQ(cortados.join(QStringLiteral("; ")).toStdString(), "");
        Render(QStringLiteral("frmVenda_%1x%2.png").arg(c.tamanho.width()).arg(c.tamanho.height()));
    }
}

// Needs no form, since the rule is a static function of the width and a second argument.
TEST(FrmVendaFonte, ReceiptFontFollowsItsWidth)
{
    struct Caso
    {
        int largura, esperado;
    };
    // Each band is tried at both ends, and its upper limit belongs to it: 390 gives 8 and 391
    // gives 9, 460 gives 10 and 461 gives 11. From 601 to 650 the result is 6, the number passed
    // as second argument, and from 651 on it is 15.
    const Caso casos[] = {{0, 8},    {390, 8},   {391, 9},   {410, 9},   {411, 10},  {460, 10}, {461, 11},
                          {510, 11}, {511, 12},  {550, 12},  {551, 14},  {600, 14},  {601, 6},  {650, 6},
                          {651, 15}, {1200, 15}};
    for (const Caso& c : casos)
        EXPECT_EQ(TfrmVenda::TamanhoFonteCupom(c.largura, 6), c.esperado) << c.largura;
}

TEST_F(FrmVendaTest, FirstShowResumesTheInterruptedOperation)
{
    struct Caso
    {
        TOperacao pendente;
        const char* chamada;
        const char* log;
    };
    // The closing is the screen's own: it resumes without the resumer (and here, without a
    // till to book on, says so).
    const Caso casos[] = {
        {TOperacao::opFechandoCupom, nullptr, "Continuando o fechamento da venda..."},
        {TOperacao::opCancelandoCupom, "cancelamento", "Continuando o cancelamento do cupom..."},
        {TOperacao::opNenhuma, nullptr, nullptr},
    };
    // Each row gets a new form, because the resumption belongs to a form's first show. The lists
    // and the log are emptied before Criar(), as the calls of interest are made inside it.
    for (const Caso& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.pendente));
        m_retomada->chamadas.clear();
        m_retomada->pendente = c.pendente;
        m_log->Limpar();
        m_erros.clear();
        TfrmVenda& form = Criar();
        const QStringList esperado = c.chamada ? QStringList{QString::fromLatin1(c.chamada)} : QStringList{};
        EXPECT_EQ(m_retomada->chamadas, esperado);
        // The comparison works both ways: the message has to appear for the interrupted closing
        // and must not appear for the other rows.
        EXPECT_EQ(m_erros.contains(QStringLiteral("O caixa não está disponível para o fechamento da venda.")),
                  c.pendente == TOperacao::opFechandoCupom);
        if (c.log) {
            EXPECT_TRUE(m_log->Contem(core::LogLevel::Info, QString::fromLatin1(c.log)));
        }
        // Showing again does not resume a second time.
        form.hide();
        form.show();
        EXPECT_EQ(m_retomada->chamadas, esperado);
    }
}

TEST_F(FrmVendaTest, WithoutAResumerNothingIsPending)
{
    // The form accepts a null resumer and treats it as nothing pending, so it starts in the
    // ordinary item entry state.
    m_retomada.reset();
    TfrmVenda& form = Criar();
    EXPECT_EQ(form.Controlador().Operacao(), TOperacao::opNenhuma);
    EXPECT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsAdicionandoItem);
}

TEST_F(FrmVendaTest, ExitQuestionKeepsTheFormOnCancel)
{
    TfrmVenda& form = Criar();
    m_respostaSair = false;
    form.Fechar();
    EXPECT_TRUE(form.isVisible());
    // Title and text are checked after the refused exit, when exactly one question has been asked.
    // The second Fechar() asks again, this time answered with yes.
    EXPECT_EQ(m_perguntas, QStringList({"Sair do sistema|Tem certeza que quer sair?"}));
    m_respostaSair = true;
    form.Fechar();
    // The form is closed but still alive, since Criar() turned deletion on close off; that is what
    // makes this check possible.
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FrmVendaTest, ExitQuestionIsAStandardBoxWithPortugueseButtons)
{
    TfrmVenda& form = Criar();
    // Puts the screen's message service in place for this test, so that the question opens a real
    // QMessageBox instead of reaching the responder set by Criar().
    core::TServicoTemporario<core::IMensagensOperador> tela(core::kMensagensOperador,
                                                            std::make_shared<ui::TMensagensOperadorTela>());
    QString titulo, texto;
    QStringList botoes;
    // Has to be set up before Fechar(), which does not return until the box is answered. The
    // action reads the box and presses Esc, which ends the wait.
    controls_test::WhenModal<QMessageBox> caixa([&](QMessageBox* box) {
        titulo = box->windowTitle();
        texto = box->text();
        for (const QAbstractButton* b : box->buttons())
            botoes << b->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    form.Fechar();
    // Confirms that a box really came up; without one the texts gathered above would merely be
    // empty.
    EXPECT_TRUE(caixa.ran);
    EXPECT_EQ(titulo, "Sair do sistema");
    EXPECT_EQ(texto, "Tem certeza que quer sair?");
    // The order of buttons in a message box differs between platforms, so they are sorted before
    // the comparison.
    botoes.sort();
    EXPECT_EQ(botoes, (QStringList{"Cancelar", "OK"}));
    EXPECT_TRUE(form.isVisible()) << "Esc is Cancelar: the form stays";
}

TEST_F(FrmVendaTest, RegisteredCreatorMakesTheScreenWithTheRegisteredTill)
{
    // Without a registered creator the function gives null rather than failing, and callers have
    // to expect that.
    EXPECT_EQ(sale::NovaTelaVenda(), nullptr);
    m_caixa->situacao.caixaAberto = false;
    core::RegistrarServico<sale::ICaixaTelaVenda>(sale::kCaixaTelaVenda, m_caixa);
    // Makes the creator known. The screen it builds finds its till through the service registered
    // just above, not through an argument as in Criar(), and the closed till and the operator's
    // name checked below prove that it is this one.
    sale::RegistrarServicosVenda();
    ASSERT_TRUE(core::ServicoRegistrado(sale::kCriadorTelaVenda));
    // The caller owns the screen. It is held locally and destroyed at the end of the test body,
    // before TearDown() removes the services it was made from.
    std::unique_ptr<sale::ITelaVenda> tela(sale::NovaTelaVenda());
    ASSERT_NE(tela, nullptr);
    QWidget* janela = tela->Janela();
    EXPECT_EQ(janela->objectName(), "frmVenda");
    tela->InicializarPdv();
    EXPECT_EQ(janela->findChild<QLabel*>(QStringLiteral("lblMainPanel"))->text(), "Caixa Fechado");
    EXPECT_EQ(janela->findChild<QLabel*>(QStringLiteral("lblOperador"))->text(), "MARIA CAIXA");
    tela->SetTextoAvisos(QStringLiteral("Imprimindo..."));
    EXPECT_EQ(tela->GetTextoAvisos(), "Imprimindo...");
}

TEST_F(FrmVendaTest, RendersOfTheClosedAndFreeTill)
{
    TfrmVenda& form = Criar();
    m_caixa->situacao.caixaAberto = false;
    form.AtualizarStatus();
    EXPECT_EQ(Texto("lblMainPanel"), "Caixa Fechado");
    Render(QStringLiteral("frmVenda_caixa_fechado.png"));
    m_caixa->situacao.caixaAberto = true;
    form.AtualizarStatus();
    EXPECT_EQ(Texto("lblMainPanel"), "Caixa Livre");
    Render(QStringLiteral("frmVenda_caixa_livre.png"));
}

// ---- theme and mode colours ----

QColor Fundo(const TfrmVenda& form, const QString& nome)
{
    auto* w = form.findChild<QWidget*>(nome);
    return w ? sale::CorFundo(w) : QColor();
}

// Every label of the list that the form has, with its background.
void EsperarCor(const TfrmVenda& form, const QStringList& nomes, const QColor& cor)
{
    // Names the form does not have are skipped, so the number found is counted and has to reach
    // 10. Otherwise renamed labels would leave nothing to compare and the check would still pass.
    int achados = 0;
    for (const QString& nome : nomes) {
        if (!form.findChild<QWidget*>(nome))
            continue;
        ++achados;
        EXPECT_EQ(Fundo(form, nome), cor) << nome.toStdString();
    }
    EXPECT_GE(achados, 10);
}

// The value labels after a mode switch.
void EsperarCorPaineis(const TfrmVenda& form, const QColor& cor)
{
    EsperarCor(form, sale::RotulosCorPaineis(), cor);
}

// The value labels as the theme left them (the total is not among them).
void EsperarCorTema(const TfrmVenda& form, const QColor& cor)
{
    EsperarCor(form, sale::RotulosCorTema(), cor);
}

TEST_F(FrmVendaTest, F11AndCtrlF11ColourThePanelsByEmissionAndConsultation)
{
    const QColor azul(100, 177, 200);
    const QColor consulta(255, 113, 113);
    const QColor alternativa(128, 215, 123);
    struct Passo
    {
        const char* nome;
        bool ctrl;
        bool emissao, consulta;
        // The colour expected after the key: the consultation colour whenever consultation is on,
        // otherwise the theme's in normal emission or the alternative one when emission is
        // switched.
        QColor cor;
    };
    // The steps build on each other and must stay in this order. Ctrl+F11 during consultation does
    // two things, ending the consultation and switching the emission. The fourth step shows that
    // leaving consultation returns to the colour of the current emission, green here, and not to
    // the theme's blue.
    const Passo passos[] = {
        {"F11: consulta", false, true, true, consulta},
        {"Ctrl+F11 em consulta: emissao alternativa, consulta termina", true, false, false, alternativa},
        {"F11 na emissao alternativa", false, false, true, consulta},
        {"F11 sai da consulta", false, false, false, alternativa},
        {"Ctrl+F11 volta a emissao normal", true, true, false, azul},
    };
    m_caixa->tema = 2;
    // CaixaLivre() does not grant this; without it Ctrl+F11 is refused and the second step would
    // fail.
    m_caixa->situacao.permiteEmissaoRomaneio = true;
    TfrmVenda& form = Criar();
    ASSERT_TRUE(form.Controlador().ModoEmissao());
    EsperarCorTema(form, azul);
    // Taken once before the first key and compared after each step, to show that the lower panel
    // stays out of the colouring.
    const QColor inferior = Fundo(form, QStringLiteral("lblWaitState"));
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.nome);
        QTest::keyClick(&form, Qt::Key_F11, p.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(form.Controlador().ModoEmissao(), p.emissao);
        EXPECT_EQ(form.Controlador().ModoConsulta(), p.consulta);
        EsperarCorPaineis(form, p.cor);
        EXPECT_EQ(form.Modos().CorAtual(), p.cor);
        EXPECT_EQ(Texto("lblMainPanel"), p.consulta ? "Modo de Consulta" : "Caixa Livre");
        // Only the value labels change.
        EXPECT_EQ(Fundo(form, QStringLiteral("lblWaitState")), inferior);
    }
    EXPECT_TRUE(m_erros.isEmpty());
    EXPECT_TRUE(m_avisos.isEmpty());
}

TEST_F(FrmVendaTest, ModeKeysRefusedSilentlyKeepSwitchAndColours)
{
    struct Caso
    {
        const char* nome;
        bool ctrl;
        // Brings about the one condition that should refuse the key. It is a plain function
        // pointer, so the lambdas in the table cannot capture and are given the till and the form
        // as arguments.
        void (*preparar)(TSituacaoCaixaVenda&, TfrmVenda&);
    };
    const Caso casos[] = {
        {"Ctrl+F11 com venda aberta", true,
         [](TSituacaoCaixaVenda&, TfrmVenda& f) { AbrirVendaComItem(f); }},
        {"Ctrl+F11 com caixa bloqueado", true, [](TSituacaoCaixaVenda& s, TfrmVenda&) { s.bloqueado = true; }},
        {"Ctrl+F11 com caixa bloqueado pelo usuario", true,
         [](TSituacaoCaixaVenda& s, TfrmVenda&) { s.bloqueadoPorUsuario = true; }},
        {"Ctrl+F11 com sessao vencida", true, [](TSituacaoCaixaVenda& s, TfrmVenda&) { s.sessaoVencida = true; }},
        {"Ctrl+F11 sem romaneio", true,
         [](TSituacaoCaixaVenda& s, TfrmVenda&) { s.permiteEmissaoRomaneio = false; }},
        {"Ctrl+F11 com caixa fechado", true, [](TSituacaoCaixaVenda& s, TfrmVenda&) { s.caixaAberto = false; }},
        {"F11 com caixa fechado", false, [](TSituacaoCaixaVenda& s, TfrmVenda&) { s.caixaAberto = false; }},
        {"F11 com sessao vencida", false, [](TSituacaoCaixaVenda& s, TfrmVenda&) { s.sessaoVencida = true; }},
        {"F11 em pagamento", false,
         [](TSituacaoCaixaVenda&, TfrmVenda& f) { f.Controlador().SetState(salecore::TfrmVendaState::vsEmPagamento); }},
    };
    m_caixa->tema = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The till starts each row free and with leave to issue picking lists, and the form is
        // created in that condition. The refusal can then come only from what preparar changes.
        m_caixa->situacao = CaixaLivre();
        m_caixa->situacao.permiteEmissaoRomaneio = true;
        TfrmVenda& form = Criar();
        c.preparar(m_caixa->situacao, form);
        form.AtualizarStatus();
        // The condition itself may alter the panel, a closed till for example, so the text is read
        // after the refresh and before the key. The key must leave that text as it is.
        const QString painel = Texto("lblMainPanel");
        QTest::keyClick(&form, Qt::Key_F11, c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_TRUE(form.Controlador().ModoEmissao());
        EXPECT_FALSE(form.Controlador().ModoConsulta());
        EsperarCorTema(form, QColor(135, 197, 129));
        EXPECT_EQ(Texto("lblMainPanel"), painel);
        // A refusal is silent: no error and no warning, in contrast to an action that fails.
        EXPECT_TRUE(m_erros.isEmpty());
        EXPECT_TRUE(m_avisos.isEmpty());
    }
}

TEST_F(FrmVendaTest, F11IsAcceptedWhileTheTillIsBlocked)
{
    // The block holds back typed lines and Ctrl+F11 but not F11 alone: looking up a price stays
    // possible, and the consultation text takes the place of "Caixa Bloqueado".
    m_caixa->situacao.bloqueado = true;
    TfrmVenda& form = Criar();
    QTest::keyClick(&form, Qt::Key_F11);
    EXPECT_TRUE(form.Controlador().ModoConsulta());
    EsperarCorPaineis(form, QColor(255, 113, 113));
    EXPECT_EQ(Texto("lblMainPanel"), "Modo de Consulta");
}

TEST_F(FrmVendaTest, EachThemeColoursAndPicturesTheForm)
{
    struct Caso
    {
        int tema;
        QColor painel, texto;
        const char* arquivo;
    };
    const Caso casos[] = {
        {0, QColor(254, 207, 112), QColor(70, 28, 0), "frmVenda_tema0.png"},
        {1, QColor(135, 197, 129), QColor(6, 40, 15), "frmVenda_tema1.png"},
        {2, QColor(100, 177, 200), QColor(6, 15, 34), "frmVenda_tema2.png"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tema);
        m_caixa->tema = c.tema;
        TfrmVenda& form = Criar();
        form.AtualizarStatus();
        EXPECT_EQ(form.Tema(), c.tema);
        EXPECT_EQ(form.Modos().CorTema(), c.painel);
        // Position 2 of the colours kept by Modos() is the theme's panel colour. Code that uses
        // the array by index depends on that position.
        EXPECT_EQ(form.Modos().Cores()[2], c.painel);
        EsperarCorTema(form, c.painel);
        for (const QString& nome : sale::RotulosPainelInferior()) {
            auto* w = form.findChild<QWidget*>(nome);
            ASSERT_NE(w, nullptr) << nome.toStdString();
            EXPECT_EQ(sale::CorFundo(w), c.painel) << nome.toStdString();
            EXPECT_EQ(sale::CorFonte(w), c.texto) << nome.toStdString();
        }
        // Titles are found by their text. "Quant" and "Total Geral" are white in each theme, while
        // "Operador" takes the theme's text colour. The count of 3 makes sure that each was found
        // and that none appears twice.
        int titulos = 0;
        for (QLabel* l : form.findChildren<QLabel*>()) {
            if (l->text() == QStringLiteral("Quant") || l->text() == QStringLiteral("Total Geral")) {
                ++titulos;
                EXPECT_EQ(sale::CorFonte(l), QColor(Qt::white)) << l->text().toStdString();
            } else if (l->text() == QStringLiteral("Operador")) {
                ++titulos;
                EXPECT_EQ(sale::CorFonte(l), c.texto);
            }
        }
        EXPECT_EQ(titulos, 3);
        const sale::TImagensTema& img = sale::ImagensTema(c.tema);
        struct Figura
        {
            const char* nome;
            // A reference into img, which lives until the end of the loop's round; the picture is
            // not copied here.
            const QImage& esperada;
        };
        for (const Figura& f : {Figura{"imgBackGround", img.bg}, Figura{"imgComplementoBackGround", img.compBG},
                                Figura{"imgLogo", img.logo}, Figura{"imgComplementoLogo", img.compLogo},
                                Figura{"imgPainelLateral", img.compBG}}) {
            auto* l = form.findChild<QLabel*>(QString::fromLatin1(f.nome));
            ASSERT_NE(l, nullptr) << f.nome;
            // Two null images compare as equal, so a picture that failed to load must be caught
            // before the comparison.
            ASSERT_FALSE(f.esperada.isNull()) << f.nome;
            // A pixmap may hand its image back in another pixel format, and QImage treats
            // different formats as different images. Both sides are therefore brought to ARGB32.
            // The equality also covers the size, so a scaled picture fails.
            EXPECT_EQ(l->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                      f.esperada.convertToFormat(QImage::Format_ARGB32))
                << f.nome;
        }
        EXPECT_TRUE(m_avisos.isEmpty());
        Render(QString::fromLatin1(c.arquivo));
    }
}

TEST_F(FrmVendaTest, UnknownThemeWarnsAndFallsBackToTheFirst)
{
    // Numbers just past the last theme, well beyond it, and negative. Each gives one warning
    // during creation, which is why the list is emptied before Criar(), and then the colours of
    // theme 0.
    for (int tema : {3, 7, -1}) {
        SCOPED_TRACE(tema);
        m_avisos.clear();
        m_caixa->tema = tema;
        TfrmVenda& form = Criar();
        EXPECT_EQ(m_avisos, QStringList({sale::kTituloAvisoImportante + u'|' + sale::kMsgTemaNaoImplementado}));
        EXPECT_EQ(form.Tema(), 0);
        EXPECT_EQ(form.Modos().CorTema(), QColor(254, 207, 112));
        EsperarCorTema(form, QColor(254, 207, 112));
        EXPECT_EQ(sale::CorFonte(form.findChild<QWidget*>(QStringLiteral("lblOperador"))), QColor(70, 28, 0));
    }
}

} // namespace

namespace {

// The counterpart of Texto() for edit fields: a missing field is reported and read as empty.
QString TextoEdit(QWidget& form, const char* nome)
{
    auto* edit = form.findChild<QLineEdit*>(QString::fromLatin1(nome));
    EXPECT_NE(edit, nullptr) << nome;
    return edit ? edit->text() : QString();
}

} // namespace

TEST_F(FrmVendaTest, RobotCountsDownWorksOffTheQueueAndStartsAgain)
{
    m_caixa->config.permiteRomaneio = true;
    m_caixa->config.intervaloRobo = 20;
    m_caixa->fila = 2;
    // The clock handed to the controller, in milliseconds. The test moves it forward itself, so 20
    // seconds pass without waiting.
    int64_t agora = 1'000'000;
    TfrmVenda& form = Criar();
    // The clock is exchanged after Criar(), when the robot may already be counting from the
    // earlier clock. Stopping and starting it below takes a new start time from this one; without
    // that the difference would mix two clocks.
    form.Controlador().SetRelogio([&agora] { return agora; });
    // Counting starts from the moment the robot is (re)started.
    form.AtualizarRobo(false);
    form.AtualizarRobo(true);
    ASSERT_TRUE(form.RoboRodando());
    form.Timer1Timer();
    EXPECT_EQ(TextoEdit(form, "edtQtdeRomPend"), "2");
    EXPECT_EQ(TextoEdit(form, "edtTimerCF"), "20s");
    // After 5.4 seconds, 14.6 of the 20 are left and the display says "15s", not 14. The further
    // 14.6 seconds make exactly 20, which gives "0s".
    agora += 5'400;
    form.Timer1Timer();
    EXPECT_EQ(TextoEdit(form, "edtTimerCF"), "15s");
    // A state change while it runs keeps its count.
    form.VendaStateChange();
    form.Timer1Timer();
    EXPECT_EQ(TextoEdit(form, "edtTimerCF"), "15s");
    agora += 14'600;
    form.Timer1Timer();
    EXPECT_EQ(TextoEdit(form, "edtTimerCF"), "0s");

    // Called directly, as the timer's tick only updates the two fields here. Issuing takes one off
    // the queue, from 2 to 1, and starts the count again at the full 20 seconds although the clock
    // has not moved.
    form.EmitirCupomRomaneio();
    EXPECT_EQ(m_caixa->chamadas, QStringList{"emitir"});
    EXPECT_TRUE(form.RoboRodando());
    form.Timer1Timer();
    EXPECT_EQ(TextoEdit(form, "edtQtdeRomPend"), "1");
    EXPECT_EQ(TextoEdit(form, "edtTimerCF"), "20s");

    // A failed issue does not stop the robot.
    m_caixa->falharEmissao = true;
    agora += 20'000;
    form.EmitirCupomRomaneio();
    EXPECT_TRUE(form.RoboRodando());
    EXPECT_EQ(m_caixa->fila, 1);
    form.Timer1Timer();
    EXPECT_EQ(TextoEdit(form, "edtTimerCF"), "20s");
}

TEST_F(FrmVendaTest, RobotRunsOnlyWhenNothingElseCanNeedTheTill)
{
    struct Caso
    {
        const char* nome;
        bool vendaAberta, bloqueado, porUsuario, ocupado, roboAtivo, oculto;
        bool roda;
    };
    // The first row meets every condition, and each later row breaks one of them and expects the
    // robot to stand still. A new condition for running needs a column and a row of this kind.
    const Caso casos[] = {
        {"livre", false, false, false, false, true, false, true},
        {"venda aberta", true, false, false, false, true, false, false},
        {"bloqueado", false, true, false, false, true, false, false},
        {"bloqueado pelo usuario", false, false, true, false, true, false, false},
        {"ocupado", false, false, false, true, true, false, false},
        {"robo desligado", false, false, false, false, false, false, false},
        {"tela oculta", false, false, false, false, true, true, false},
    };
    m_caixa->config.permiteRomaneio = true;
    TfrmVenda& form = Criar();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        m_caixa->situacao.bloqueado = c.bloqueado;
        m_caixa->situacao.bloqueadoPorUsuario = c.porUsuario;
        // The form is shared by the rows, so the sale is emptied again when a row does not want
        // one, and the window is shown again after being hidden.
        if (c.vendaAberta)
            AbrirVendaComItem(form);
        else
            form.Venda().Limpar();
        if (c.oculto)
            form.hide();
        else
            form.show();
        form.SetRoboAtivo(c.roboAtivo);
        form.Controlador().SetOcupado(c.ocupado);
        EXPECT_EQ(form.RoboRodando(), c.roda);
        // Released after the check, so that the next row is set up on a controller that is not
        // busy.
        form.Controlador().SetOcupado(false);
    }
}

TEST_F(FrmVendaTest, RobotStaysOffWithoutPickingLists)
{
    // The default configuration does not allow picking lists, so the robot is off from the start
    // rather than merely waiting.
    TfrmVenda& form = Criar();
    EXPECT_FALSE(form.Controlador().RoboAtivo());
    EXPECT_FALSE(form.RoboRodando());
}

TEST_F(FrmVendaTest, PaymentCreditAndPhotoLabelsFollowTheState)
{
    TfrmVenda& form = Criar();
    auto visivel = [&](const char* nome) {
        auto* w = form.findChild<QWidget*>(QString::fromLatin1(nome));
        EXPECT_NE(w, nullptr) << nome;
        // isVisible() also takes the parents into account, so a label inside a hidden panel counts
        // as not visible.
        return w && w->isVisible();
    };
    const char* pagamento[] = {"lblTituloRecebido", "lblRecebido", "lblTituloTroco",
                               "lblRestante",       "lblTituloTrocoPara", "lblTrocoPara"};
    const char* credito[] = {"lblTituloCreditoDisponivel", "lblCreditoDisponivel"};
    struct Caso
    {
        salecore::TfrmVendaState state;
        bool cliente, pagando, foto;
    };
    // The credit labels need both a customer and a payment in progress or done: the first row has
    // a customer but no payment, the second a payment but no customer. Rows two and three share
    // the same state, so the labels must also follow a customer that arrives during payment. The
    // photo shows while items are added, not while one is being cancelled.
    const Caso casos[] = {
        {salecore::TfrmVendaState::vsAdicionandoItem, true, false, true},
        {salecore::TfrmVendaState::vsEmPagamento, false, true, false},
        {salecore::TfrmVendaState::vsEmPagamento, true, true, false},
        {salecore::TfrmVendaState::vsPagamentoRealizado, true, true, false},
        {salecore::TfrmVendaState::vsCancelandoItem, true, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.state));
        form.SetClienteId(c.cliente ? std::optional<int>(42) : std::nullopt);
        form.Controlador().SetState(c.state);
        for (const char* nome : pagamento)
            EXPECT_EQ(visivel(nome), c.pagando) << nome;
        for (const char* nome : credito)
            EXPECT_EQ(visivel(nome), c.pagando && c.cliente) << nome;
        EXPECT_EQ(visivel("imgFotoProduto"), c.foto);
    }
}

TEST_F(FrmVendaTest, CancellationIsResumedWhateverTheEmissionMode)
{
    m_retomada->pendente = TOperacao::opCancelandoCupom;
    auto form = std::make_unique<TfrmVenda>(m_caixa, m_retomada);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    // The emission has to be switched before the first show, since the resumption happens there.
    // Criar() shows the form at once, so this one is built by hand, and InicializarPdv() is not
    // needed for the resumption to run.
    form->Controlador().SetModoEmissao(false);
    form->show();
    EXPECT_EQ(m_retomada->chamadas, QStringList{"cancelamento"});
}

// Adds card payment to the fixture: the configuration enables it and m_tef takes the place of the
// service. The creator is not registered in SetUp(), which lets a test run without one.
class FrmVendaTefTest : public FrmVendaTest
{
protected:
    void SetUp() override
    {
        FrmVendaTest::SetUp();
        m_caixa->config.tefHabilitado = true;
        m_caixa->config.registroTef = QStringLiteral("48213");
        m_tef = std::make_shared<TefDuplo>();
    }
    void TearDown() override
    {
        // The reverse of SetUp(): the base destroys the form first, because the form detaches and
        // finishes the TEF service on its way out. The registrations are removed after that.
        FrmVendaTest::TearDown();
        core::RemoverServico(tef::kCriadorTefService);
        core::RemoverServico(tef::kTefService);
    }
    void RegistrarCriador()
    {
        // Hands out the same double each time, so its record of calls spans several forms, and
        // keeps the configuration it was asked for. The lambda captures the fixture, so it must
        // not stay registered after TearDown().
        core::RegistrarServico(tef::kCriadorTefService, [this](const core::IBundlePtr& cfg) -> tef::ITefServicePtr {
            m_configRecebida = cfg;
            return m_tef;
        });
    }
    std::shared_ptr<TefDuplo> m_tef;
    core::IBundlePtr m_configRecebida;
};

TEST_F(FrmVendaTefTest, SetUpAttachesInitialisesAndReleasesAtTheEnd)
{
    RegistrarCriador();
    TfrmVenda& form = Criar();
    EXPECT_TRUE(form.TefDisponivel());
    EXPECT_TRUE(tef::ExisteTefService());
    // The till's events are attached and the service is initialised once each during creation.
    EXPECT_EQ(m_caixa->chamadas, QStringList{"anexar"});
    EXPECT_EQ(m_tef->chamadas, QStringList{"Inicializar"});
    ASSERT_TRUE(m_configRecebida);
    EXPECT_EQ(m_configRecebida->GetString(QStringLiteral("tef.cfg.pasta_gp")), "/opt/tef_dial");
    EXPECT_EQ(m_configRecebida->GetString(QStringLiteral("tef.cfg.nome_automacao")), "VENDALUX");
    EXPECT_EQ(m_configRecebida->GetInteger(QStringLiteral("tef.cfg.capacidades_automacao")), 207);
    EXPECT_EQ(m_configRecebida->GetString(QStringLiteral("tef.cfg.registro_certificacao")), "48213");
    EXPECT_TRUE(m_avisos.isEmpty());
    // The registration never reaches the log.
    for (const auto& linha : m_log->Linhas())
        EXPECT_FALSE(linha.second.contains(QStringLiteral("48213"))) << linha.second.toStdString();
    // Destroyed here rather than in TearDown() so that the closing calls can be checked: events
    // detached, service finished, and the registration gone.
    m_form.reset();
    EXPECT_EQ(m_caixa->chamadas, QStringList({"anexar", "desanexar"}));
    EXPECT_EQ(m_tef->chamadas, QStringList({"Inicializar", "Finalizar"}));
    EXPECT_FALSE(tef::ExisteTefService());
}

TEST_F(FrmVendaTefTest, FailedSetUpLeavesTefUnavailableAndTheScreenUsable)
{
    struct Caso
    {
        const char* nome;
        bool criador, falhaInicializar;
        const char* mensagem;
        QStringList caixa;
    };
    // The list in the last column shows how far the set-up went. Without a creator the till is
    // never touched; when initialising fails the events were already attached, so they have to be
    // detached again.
    const Caso casos[] = {
        {"sem modulo de TEF", false, false, "O serviço de TEF não está disponível nesta instalação", {}},
        {"inicializacao falha", true, true, "Pasta do gerenciador padrão não encontrada", {"anexar", "desanexar"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        m_avisos.clear();
        m_caixa->chamadas.clear();
        m_tef->falharInicializar = c.falhaInicializar;
        if (c.criador)
            RegistrarCriador();
        else
            core::RemoverServico(tef::kCriadorTefService);
        TfrmVenda& form = Criar();
        EXPECT_FALSE(form.TefDisponivel());
        EXPECT_FALSE(tef::ExisteTefService());
        // The reason is shown as a warning, not as an error, and the screen goes on to item entry
        // without card payment.
        EXPECT_EQ(m_avisos, QStringList{QStringLiteral("Vendalux - Caixa|") + QString::fromUtf8(c.mensagem)});
        EXPECT_EQ(m_caixa->chamadas, c.caixa);
        EXPECT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsAdicionandoItem);
        // Reset within the row, so that the check below covers the form's destruction and the next
        // row starts without an earlier form.
        m_form.reset();
        // Nothing was set up, so nothing is finished at the end.
        EXPECT_FALSE(m_tef->chamadas.contains(QStringLiteral("Finalizar")));
        m_tef->chamadas.clear();
    }
}

TEST_F(FrmVendaTefTest, FirstShowCancelsCardTransactionsOfASaleThatNeverClosed)
{
    struct Caso
    {
        const char* nome;
        int transacoes, estagio;
        TOperacao pendente;
        bool cancela;
    };
    // Transactions are cancelled when there are some, no closing stage was recorded and no closing
    // is being resumed. Each of the other rows changes one of these and expects them to be kept:
    // with stage 3 recorded, or with the closing taken up again, the payments still belong to the
    // sale.
    const Caso casos[] = {
        {"transacoes sem estagio", 2, 0, TOperacao::opNenhuma, true},
        {"sem transacoes", 0, 0, TOperacao::opNenhuma, false},
        {"estagio registrado", 2, 3, TOperacao::opNenhuma, false},
        {"fechamento retomado", 2, 0, TOperacao::opFechandoCupom, false},
    };
    RegistrarCriador();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        m_tef->chamadas.clear();
        m_tef->qtdeTransacoes = c.transacoes;
        // The stage recorded comes with the rebuilt sale.
        QTemporaryDir pasta;
        m_caixa->config.arquivoRecuperacao.clear();
        // Stage 0 is the same as having no file, so a file is written only for a recorded stage.
        // It must exist before Criar(), because the form rebuilds the sale from it.
        if (c.estagio > 0) {
            salecore::TDadosRecuperacaoVenda d;
            d.estagio = c.estagio;
            m_caixa->config.arquivoRecuperacao = pasta.filePath(QStringLiteral("venda_bck.dat"));
            salecore::GravarArquivoAtomico(m_caixa->config.arquivoRecuperacao,
                                       salecore::MontarJsonRecuperacao(d, 0).toUtf8());
        }
        m_retomada->pendente = c.pendente;
        Criar();
        EXPECT_EQ(m_tef->chamadas.contains(QStringLiteral("CancelarTransacoes")), c.cancela);
        // The form goes before the temporary folder, which is deleted with its contents at the end
        // of the row.
        m_form.reset();
    }
}

TEST(TefVendaConfiguracao, TefConfFileIsMergedOverTheProgramsKeys)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    salecore::TConfiguracaoVenda config;
    config.pastaTef = QStringLiteral("/srv/tef");
    const QString arquivo = pasta.filePath(QStringLiteral("tef.conf"));
    {
        // Writes a configuration file with one key the program also sets and one it does not, to
        // tell replacing from adding.
        auto conf = core::TConfiguration::Create();
        conf->SetString(QStringLiteral("tef.cfg.pasta_gp"), QStringLiteral("/opt/gp"));
        conf->SetString(QStringLiteral("tef.cfg.versao_interface"), QStringLiteral("2.0"));
        conf->SaveToFile(arquivo);
    }
    struct Caso
    {
        const char* nome;
        QString arquivo, versao, pasta;
    };
    const Caso casos[] = {
        {"sem arquivo", pasta.filePath(QStringLiteral("nao_existe.conf")), QStringLiteral("3.7.2.15"),
         QStringLiteral("/srv/tef")},
        {"com arquivo", arquivo, QStringLiteral("3.7"), QStringLiteral("/opt/gp")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const core::IBundlePtr cfg = sale::TTefVenda::Configuracao(config, c.versao, c.arquivo);
        EXPECT_EQ(cfg->GetString(QStringLiteral("tef.cfg.pasta_gp")), c.pasta);
        EXPECT_EQ(cfg->GetString(QStringLiteral("tef.cfg.versao_automacao")), "3.7");
        EXPECT_EQ(cfg->Contains(QStringLiteral("tef.cfg.versao_interface")), c.arquivo == arquivo);
    }
}

namespace {

// A scale that notes its activation and release in a list owned by the test. The list is held by
// reference, so it must outlive the scale, and thereby the form that holds it.
class BalancaFalsa : public platform::IBalanca
{
public:
    explicit BalancaFalsa(QStringList& chamadas, bool falhar) : m_chamadas(chamadas), m_falhar(falhar) {}
    void SetPorta(const QString& porta) override { m_porta = porta; }
    QString GetPorta() const override { return m_porta; }
    void SetBaudRate(int baud) override { m_baud = baud; }
    int GetBaudRate() const override { return m_baud; }
    void SetModelo(platform::TModeloBalanca modelo) override { m_modelo = modelo; }
    platform::TModeloBalanca GetModelo() const override { return m_modelo; }
    void Ativar() override
    {
        // Port, speed and model go into the entry as they stand at this moment, so a setting made
        // after the activation would be missing from it. The entry is written before the throw and
        // therefore also appears when activation fails.
        m_chamadas << QStringLiteral("Ativar %1 %2 %3").arg(m_porta).arg(m_baud).arg(platform::NomeModeloBalanca(m_modelo));
        if (m_falhar)
            throw platform::EBalancaError(QStringLiteral("Não foi possível abrir a porta COM3"));
        m_ativa = true;
    }
    void Desativar() override
    {
        m_chamadas << QStringLiteral("Desativar");
        m_ativa = false;
    }
    bool Ativa() const override { return m_ativa; }
    double LerPeso(int) override { return 1.25; }

private:
    QStringList& m_chamadas;
    bool m_falhar;
    QString m_porta;
    int m_baud = 0;
    platform::TModeloBalanca m_modelo{};
    bool m_ativa = false;
};

} // namespace

TEST_F(FrmVendaTest, ScaleIsActivatedWithTheStationSettingsOrLeftOutWithAMessage)
{
    struct Caso
    {
        const char* nome;
        bool usar, falhar;
        QStringList chamadas; // until the form goes
        bool disponivel;
        int avisos;
    };
    // A scale that fails to activate is still released once and is not kept: Balanca() gives null
    // and one warning tells the operator. With the scale switched off in the settings nothing is
    // called and nothing is said.
    const Caso casos[] = {
        {"sem balanca", false, false, {}, false, 0},
        {"ativada", true, false, {"Ativar COM3 9600 TOLEDO", "Desativar"}, true, 0},
        {"falha ao ativar", true, true, {"Ativar COM3 9600 TOLEDO", "Desativar"}, false, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QStringList chamadas;
        m_avisos.clear();
        // Registered again for each row, because the lambda refers to that row's list and case.
        core::RegistrarServico(sale::kCriadorBalanca,
                               [&] { return std::make_unique<BalancaFalsa>(chamadas, c.falhar); });
        m_caixa->config.usarBalanca = c.usar;
        m_caixa->config.portaBalanca = QStringLiteral("COM3");
        m_caixa->config.baudBalanca = 9600;
        // The model is configured by name in small letters, while the expected entry has the name
        // in capitals, so the setting is matched without regard to case.
        m_caixa->config.modeloBalanca = QStringLiteral("toledo");
        TfrmVenda& form = Criar();
        EXPECT_EQ(form.Balanca() != nullptr, c.disponivel);
        ASSERT_EQ(m_avisos.size(), c.avisos);
        if (c.avisos) {
            EXPECT_EQ(m_avisos.first(), QStringLiteral("Vendalux - Caixa|") + sale::kMsgBalancaIndisponivel +
                                            QStringLiteral("Não foi possível abrir a porta COM3"));
        }
        // The release happens when the form is destroyed, so it is destroyed before the calls are
        // compared and while the list still exists.
        m_form.reset();
        EXPECT_EQ(chamadas, c.chamadas);
    }
    core::RemoverServico(sale::kCriadorBalanca);
}

TEST_F(FrmVendaTest, F1ShowsTheShortcutKeysWindow)
{
    // Chooses the key labels of one installation, among them "F8 - Fiado", and has to be set
    // before the form is created.
    m_caixa->config.codigoInstalacao = 6;
    TfrmVenda& form = Criar();
    QTest::keyClick(&form, Qt::Key_F1);
    QWidget* ajuda = nullptr;
    // The help window is found among the form's descendants by its title, which also shows that it
    // belongs to the form and goes away with it.
    for (QWidget* w : form.findChildren<QWidget*>())
        if (w->windowTitle() == QStringLiteral("Ajuda"))
            ajuda = w;
    ASSERT_NE(ajuda, nullptr);
    EXPECT_TRUE(ajuda->isVisible());
    // The installation's own key labels.
    bool fiado = false;
    for (QLabel* l : ajuda->findChildren<QLabel*>())
        fiado = fiado || l->text() == QStringLiteral("F8 - Fiado");
    EXPECT_TRUE(fiado);
    ajuda->close();
}

TEST_F(FrmVendaTest, TheSaleIsSavedToItsRecoveryFileAndNowhereWithoutOne)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QStringLiteral("venda_bck.dat"));
    // Without a file named the sale is kept in memory only.
    TfrmVenda& semArquivo = Criar();
    AbrirVendaComItem(semArquivo);
    semArquivo.Sessao().SalvarVenda();
    // Saving may still be under way when SalvarVenda() returns. Waiting here makes sure that the
    // empty folder means nothing was written, not that the writing is late.
    semArquivo.Sessao().AguardarGravacao();
    EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files).isEmpty());
    m_form.reset();

    // The file's name is set after the first form is gone and before the next one is created, as
    // each form takes its configuration from the till.
    m_caixa->config.arquivoRecuperacao = arquivo;
    TfrmVenda& form = Criar();
    AbrirVendaComItem(form);
    form.Dados().cpfCnpjConsumidor = QStringLiteral("12345678909");
    form.Dados().tipoTabelaPrecos = core::TTipoTabelaPrecos::ttpPrecoB;
    form.Sessao().SalvarVenda();
    form.Sessao().AguardarGravacao();
    salecore::TVendaRecuperada lida;
    // Stops the test when the file could not be read, since the items examined next would not be
    // there.
    ASSERT_EQ(salecore::LerArquivoRecuperacao(arquivo, 0, lida).situacao, salecore::TResultadoRecuperacao::Situacao::Lido);
    ASSERT_EQ(lida.itens.size(), 1u);
    EXPECT_EQ(lida.itens[0].codigo, "789123");
    EXPECT_DOUBLE_EQ(lida.itens[0].valorUnit, 9.0);
    EXPECT_EQ(lida.dados.cpfCnpjConsumidor.toString(), "12345678909");
    EXPECT_EQ(lida.dados.tipoTabelaPrecos, core::TTipoTabelaPrecos::ttpPrecoB);
    EXPECT_EQ(lida.dados.state, salecore::TfrmVendaState::vsAdicionandoItem);
    // While the sale is rebuilt from the file, the file is left alone.
    const QByteArray antes = [&] { QFile f(arquivo); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    form.Dados().recuperando = true;
    // A changed value is needed here: if the save did run, the file would differ. With unchanged
    // data a rewrite could go unnoticed.
    form.Dados().cpfCnpjConsumidor = QStringLiteral("00000000000");
    form.Sessao().SalvarVenda();
    form.Sessao().AguardarGravacao();
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), antes);
}

// What the closing reads of the sale beyond its items (consumer, links, delivery, the document
// being closed) comes back whole in the screen made after a stop.
TEST_F(FrmVendaTest, TheClosingDataComeBackFromTheRecoveryFile)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    m_caixa->config.arquivoRecuperacao = pasta.filePath(QStringLiteral("venda_bck.dat"));
    {
        TfrmVenda& form = Criar();
        AbrirVendaComItem(form);
        salecore::TDadosVenda& d = form.Dados();
        // The values are chosen to show losses on the way through the file: leading zeros in
        // "061234567" and "000123", which a number would drop, and a line break inside the
        // remarks. The identifiers differ from one another, so two fields exchanged by mistake
        // would be noticed.
        d.foneConsumidor = QStringLiteral("8532221100");
        d.cgfConsumidor = QStringLiteral("061234567");
        d.observacoes = QStringLiteral("LINHA 1\r\nLINHA 2");
        d.corretorId = core::Variant(7);
        d.transportadoraId = core::Variant(8);
        d.enderecoEntregaId = core::Variant(9);
        d.notaManual = true;
        d.numeroNotaManual = core::Variant(QStringLiteral("000123"));
        d.delivery = true;
        d.codEntregador = core::Variant(3);
        d.observacaoEntrega = QStringLiteral("PORTAO AZUL");
        d.entregaId = core::Variant(44);
        d.vrDelivery = 100;
        d.notaId = 1234;
        d.modelo = QStringLiteral("65");
        d.chaveAcesso = QStringLiteral("23261212345678000190650010000001231000001234");
        form.Sessao().SalvarVenda();
        form.Sessao().AguardarGravacao();
        // The first form is gone before the second is built, as after a stop of the program, so
        // what the second one holds can come only from the file.
        m_form.reset();
    }
    TfrmVenda& form = Criar();
    const salecore::TDadosVenda& d = form.Dados();
    EXPECT_EQ(d.foneConsumidor, "8532221100");
    EXPECT_EQ(d.cgfConsumidor, "061234567");
    EXPECT_EQ(d.observacoes, "LINHA 1\r\nLINHA 2");
    EXPECT_EQ(d.corretorId.toInt(), 7);
    EXPECT_EQ(d.transportadoraId.toInt(), 8);
    EXPECT_EQ(d.enderecoEntregaId.toInt(), 9);
    EXPECT_TRUE(d.notaManual);
    EXPECT_EQ(d.numeroNotaManual.toString(), "000123");
    EXPECT_TRUE(d.delivery);
    EXPECT_EQ(d.codEntregador.toInt(), 3);
    EXPECT_EQ(d.observacaoEntrega, "PORTAO AZUL");
    EXPECT_EQ(d.entregaId.toInt(), 44);
    EXPECT_DOUBLE_EQ(d.vrDelivery, 100);
    EXPECT_EQ(d.notaId, 1234);
    EXPECT_EQ(d.modelo, "65");
    EXPECT_EQ(d.chaveAcesso, "23261212345678000190650010000001231000001234");
}

namespace {

// Counts the events of one kind a widget receives.
class ContaEventos : public QObject
{
public:
    explicit ContaEventos(QEvent::Type tipo) : m_tipo(tipo) {}
    int vezes = 0;
    // Returns false so that the event goes on to the widget: counting must not change the
    // behaviour being counted.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == m_tipo)
            ++vezes;
        return false;
    }

private:
    QEvent::Type m_tipo;
};

} // namespace

// A closing and each scan clear the values panel's texts and picture and write the notice: what
// is already empty, or already shows, must not lay the panel out or paint again (each layout
// repaints what the panel covers).
TEST_F(FrmVendaTest, EmptyLabelsClearedAndARepeatedNoticeLeaveThePanelAlone)
{
    TfrmVenda& form = Criar();
    auto* painel = form.findChild<QWidget*>(QStringLiteral("pnlValores"));
    auto* avisos = form.findChild<QLabel*>(QStringLiteral("lblAvisos"));
    ASSERT_NE(painel, nullptr);
    ASSERT_NE(avisos, nullptr);
    // Events still waiting from the creation are worked off before the counters are installed;
    // otherwise they would be counted against the calls below.
    QApplication::processEvents();
    ContaEventos layouts(QEvent::LayoutRequest);
    ContaEventos pinturas(QEvent::Paint);
    painel->installEventFilter(&layouts);
    avisos->installEventFilter(&pinturas);

    // Three clearings of things that are already empty. Layout requests are posted and arrive with
    // the event loop, so the count is read after the events are processed.
    form.LimparFormaPgtoPedido();
    form.MostrarFotoProduto({});
    form.FechamentoFalhou(false);
    QApplication::processEvents();
    EXPECT_EQ(layouts.vezes, 0);

    form.MostrarAvisoFechamento(QStringLiteral("Fechando venda..."));
    EXPECT_EQ(pinturas.vezes, 1); // painted at once, before the work holds the loop
    form.MostrarAvisoFechamento(QStringLiteral("Fechando venda..."));
    EXPECT_EQ(pinturas.vezes, 1);
    EXPECT_EQ(Texto("lblAvisos"), QStringLiteral("Fechando venda..."));

    // A form of payment shown, then cleared: the panel follows each change.
    QApplication::processEvents();
    // The notice may have asked for a layout of its own. Those events have just been processed and
    // the count starts again from zero.
    layouts.vezes = 0;
    form.MostrarFormaPagamento(QStringLiteral("30/60 DIAS"));
    QApplication::processEvents();
    // Exactly one layout for the text shown and one more for clearing it. This is the other half
    // of the test: skipping needless updates must not skip the needed ones.
    EXPECT_EQ(layouts.vezes, 1);
    form.LimparFormaPgtoPedido();
    QApplication::processEvents();
    EXPECT_EQ(layouts.vezes, 2);
    EXPECT_EQ(Texto("lblFormaPgtoPedido"), QString());
}
