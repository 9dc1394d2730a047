// The till facade: the picking-list queue, the overdue session on real databases, the sale
// screen it makes for the start-up, and its four TEF handlers (operator messages by flags,
// voucher text and copies on a file printer, the print-error question, the cancellation after
// vouchers that did not print).
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "../data/StationFixture.h"
#include "../salecore/CaixaSessaoFixture.h"
#include "core/Cp1252.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "data/DeviceConfig.h"
#include "data/LocalConfig.h"
#include "platform/DataSet.h"
#include "printing/PosPrinter.h"
#include "sale/TelaVenda.h"
#include "salecore/Caixa.h"
#include "shell/Dm1.h"
#include "shell/ServicosSistemaPDV.h"
#include "shell/SistemaPDV.h"
#include "tef/TefService.h"
#include "tests/tef/TefDuplo.h"
#include "tests/CapturaLog.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"
#include "ui/DlgMsgOperador.h"
#include "ui/zvLabel.h"

namespace {

using core::DateTime;
using shell::TSistemaPDV;
using testutil::S;

// A sale screen that records what the facade asks of it.
class TelaVendaDupla : public QWidget, public sale::ITelaVenda
{
public:
    // The double is itself the window, so the QWidget the facade hands out can be compared
    // directly with m_tela.
    QWidget* Janela() override { return this; }
    void InicializarPdv() override { chamadas << QStringLiteral("InicializarPdv"); }
    bool DocumentoAberto() const override { return false; }
    QString GetTextoAvisos() const override { return avisos; }
    void SetTextoAvisos(const QString& texto) override
    {
        // The text is stored as well as logged, so a test can check either the final notice or the
        // fact that it was set.
        avisos = texto;
        chamadas << QStringLiteral("avisos:") + texto;
    }
    void CancelarCupom() override
    {
        // Recorded before the failure runs, so the call is still visible to a test whose
        // cancellation throws.
        chamadas << QStringLiteral("CancelarCupom");
        if (falhaCancelamento)
            falhaCancelamento();
    }
    void Fechar() override { chamadas << QStringLiteral("Fechar"); }

    QStringList chamadas;
    // Starts non-empty so that a notice left alone can be told from one that was cleared.
    QString avisos = QStringLiteral("aviso anterior");
    // Empty means the cancellation succeeds; otherwise it is called and is expected to throw what
    // the test wants the facade to handle.
    std::function<void()> falhaCancelamento;
};


// The facade with a sale screen double, recorded windows and the TEF double's handlers.
class SistemaPDVTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = InstalarCapturaLog();
        // The operator boxes of the message sink: an information box as "title|modal|font|text",
        // an error as "erro|text", a question as "title|text".
        testutil::MensagensTeste().observar = [this](const testutil::TMensagemOperador& m) {
            EXPECT_NE(m.forma, core::TFormaMensagem::Caixa) << S(m.texto);
            // Questions are tested first because they also carry the type Erro; in the other order
            // they would be recorded with the "erro|" prefix and without their title.
            if (m.pergunta) {
                EXPECT_EQ(m.tipo, core::TTipoMensagem::Erro);
                m_janelas << m.titulo + u'|' + m.texto;
            } else if (m.tipo == core::TTipoMensagem::Erro) {
                EXPECT_EQ(m.titulo, shell::kTituloAplicacao);
                m_janelas << QStringLiteral("erro|") + m.texto;
            } else {
                EXPECT_EQ(m.tipo, core::TTipoMensagem::Informacao);
                const bool grande = m.forma == core::TFormaMensagem::OperadorFonteGrande;
                m_janelas << QStringLiteral("%1|modal|%2|%3")
                                 .arg(m.titulo, grande ? QStringLiteral("grande") : QStringLiteral("normal"), m.texto);
            }
        };
        // The answer is read when the box is shown, so a test may change m_resposta between two
        // questions.
        testutil::MensagensTeste().responder = [this](const testutil::TMensagemOperador&) { return m_resposta; };
        // Each call makes a new double and m_tela follows the latest one. The cast matters because
        // the lambda must return the interface pointer, whose address differs from the QWidget's
        // under multiple inheritance.
        core::RegistrarServico(sale::kCriadorTelaVenda, [this] {
            m_tela = new TelaVendaDupla();
            return static_cast<sale::ITelaVenda*>(m_tela.data());
        });
    }

    void TearDown() override
    {
        // The creator captures this fixture, so it must be gone before the fixture is. The windows
        // are closed while the facade still exists, and the screen is deleted last; m_tela is null
        // if a test already deleted it, which makes the delete do nothing.
        core::RemoverServico(sale::kCriadorTelaVenda);
        FecharJanelasSemBotoes();
        shell::FreeSistemaPDV();
        delete m_tela.data();
        RemoverCapturaLog(m_log);
    }

    // The facade with its sale screen made and the TEF double's handlers set.
    TSistemaPDV& ComTela()
    {
        TSistemaPDV& sistema = shell::CreateSistemaPDV();
        EXPECT_NE(sistema.CriarTelaVenda(), nullptr);
        sistema.AnexarEventosTef(m_tef);
        // Drops the InicializarPdv recorded while the screen was made, so tests see just the calls
        // their own handlers cause.
        m_tela->chamadas.clear();
        return sistema;
    }

    // The facade's own modeless operator windows on screen, as "title|sem botoes|font|text".
    static QStringList JanelasSemBotoes()
    {
        QStringList janelas;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<ui::TfrmDlgMsgOperador*>(w); dlg && dlg->isVisible() && !dlg->isModal())
                janelas << QStringLiteral("%1|sem botoes|%2|%3")
                               .arg(dlg->lblTitulo->Caption(),
                                    dlg->lblMensagem->font().pointSize() == 16 ? QStringLiteral("grande")
                                                                                : QStringLiteral("normal"),
                                    dlg->lblMensagem->text());
        // The order of topLevelWidgets is not defined, so the list is sorted to make comparisons
        // stable.
        janelas.sort();
        return janelas;
    }
    static void FecharJanelasSemBotoes()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<ui::TfrmDlgMsgOperador*>(w); dlg && dlg->isVisible())
                dlg->done(QDialog::Rejected);
        // Lets events queued by the closing be handled here and not in the middle of the next
        // test.
        QApplication::processEvents();
    }

    bool Logado(core::TLogLevel nivel, const QString& trecho) const
    {
        for (const auto& [n, t] : m_log->Linhas())
            if (n == nivel && t.contains(trecho))
                return true;
        return false;
    }

    std::shared_ptr<CapturaLog> m_log;
    QStringList m_janelas;
    // Answer given to every box the sink shows; false unless a test sets it.
    bool m_resposta = false;
    // Becomes null by itself when the widget is deleted, which lets tests delete the screen early
    // to see how the facade copes.
    QPointer<TelaVendaDupla> m_tela;
    TefDuplo m_tef;
};

// ---- the picking-list queue ----

TEST_F(SistemaPDVTest, AFilaDeRomaneiosSaiNaOrdemEmQueEntrou)
{
    shell::TListaRomaneios& fila = shell::CreateSistemaPDV().Romaneios();
    EXPECT_EQ(fila.Count(), 0);
    const DateTime quando = DateTime::encodeDateTime(2026, 3, 4, 9, 30, 0, 0);
    for (int id : {31, 12, 40}) {
        shell::TListaRomaneiosItem& item = fila.Add();
        item.Id = id;
        item.Documento = QStringLiteral("D%1").arg(id);
        item.EstacaoId = 2;
        item.DataEmissao = quando;
    }
    // As the sale closing queues one: id and date only.
    shell::TListaRomaneiosItem& daVenda = fila.Add();
    daVenda.Id = 7;
    daVenda.DataEmissao = quando;

    ASSERT_EQ(fila.Count(), 4);
    // A new item starts with an empty document and station 0, so an entry queued with just id and
    // date carries nothing over from the earlier ones.
    EXPECT_TRUE(fila.Items(3).Documento.isEmpty());
    EXPECT_EQ(fila.Items(3).EstacaoId, 0);
    QList<int> ordem;
    // Consumed from the front: each Delete(0) moves the next item to index 0, giving 31, 12, 40
    // and then 7. The ids are deliberately unsorted, so a queue ordered by id would fail.
    while (fila.Count() > 0) {
        ordem << fila.Items(0).Id;
        fila.Delete(0);
    }
    EXPECT_EQ(ordem, (QList<int>{31, 12, 40, 7}));
    // On an empty queue index 0 is already out of range, so callers have to check Count first.
    EXPECT_THROW(fila.Items(0), core::EListError);
    EXPECT_THROW(fila.Delete(0), core::EListError);
}

// ---- the sale screen and the start-up ----

TEST_F(SistemaPDVTest, OInicioCriaATelaDeVendaPelaFachada)
{
    // The start-up reaches the facade through a registered service, which exists just between
    // CreateSistemaPDV and FreeSistemaPDV; the end of this test checks the other side.
    EXPECT_FALSE(core::ServicoRegistrado(shell::kCriarTelaVenda));
    TSistemaPDV& sistema = shell::CreateSistemaPDV();
    EXPECT_EQ(&TSistemaPDV::Instance(), &sistema);
    EXPECT_EQ(sistema.TelaVenda(), nullptr);

    // The start-up's own call.
    QWidget* janela = shell::CriarTelaVenda();
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(janela, m_tela.data());
    EXPECT_EQ(shell::TelaVenda(), janela);
    EXPECT_EQ(sistema.TelaVenda(), static_cast<sale::ITelaVenda*>(m_tela.data()));
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Emissão de cupons fiscais"));
    EXPECT_EQ(m_tela->chamadas, QStringList{QStringLiteral("InicializarPdv")});

    // Made once.
    EXPECT_EQ(sistema.CriarTelaVenda(), janela);
    EXPECT_EQ(m_tela->chamadas.size(), 1);

    sistema.FecharTelaVenda();
    EXPECT_EQ(m_tela->chamadas.last(), QStringLiteral("Fechar"));

    // The application deletes its forms; the facade does not keep a dangling one.
    delete m_tela.data();
    EXPECT_EQ(sistema.TelaVenda(), nullptr);
    // Flag 4 alone sends the text to the notice label of the sale screen, which is the path that
    // would touch the deleted widget.
    EXPECT_NO_THROW(sistema.ExibirMensagemTef(QStringLiteral("aviso"), 4));
    EXPECT_NO_THROW(sistema.FecharTelaVenda());

    shell::FreeSistemaPDV();
    EXPECT_FALSE(core::ServicoRegistrado(shell::kCriarTelaVenda));
    EXPECT_FALSE(core::ServicoRegistrado(shell::kConfiguracaoInicial));
    EXPECT_FALSE(core::ServicoRegistrado(shell::kValidarAdmCartaoPOS));
    shell::EsquecerTelaVenda();
}

// A missing creator is not an error: the call returns null, and both the facade and the start-up
// report that there is no screen.
TEST_F(SistemaPDVTest, SemTelaDeVendaRegistradaOInicioFicaSemTela)
{
    core::RemoverServico(sale::kCriadorTelaVenda);
    TSistemaPDV& sistema = shell::CreateSistemaPDV();
    EXPECT_EQ(shell::CriarTelaVenda(), nullptr);
    EXPECT_EQ(sistema.TelaVenda(), nullptr);
    EXPECT_EQ(shell::TelaVenda(), nullptr);
}

// The step must return true for the start-up to go on, while the operator gets a warning box and
// the same text goes to the log.
TEST_F(SistemaPDVTest, AConfiguracaoInicialAindaIndisponivelAvisaESegue)
{
    // This test reads its messages from its own collector: the fixture's observer expects
    // Informacao for whatever is neither a question nor an error, so a box of type Aviso would
    // fail there.
    testutil::TMensagensTemporarias mensagens;
    shell::CreateSistemaPDV();
    const bool seguiu = shell::ConfiguracaoInicial();
    EXPECT_TRUE(seguiu);
    EXPECT_EQ(mensagens->Textos(), QStringList{shell::kMsgConfiguracaoInicialIndisponivel});
    ASSERT_EQ(mensagens->Mensagens().size(), 1u);
    EXPECT_EQ(mensagens->Mensagens()[0].tipo, core::TTipoMensagem::Aviso);
    EXPECT_EQ(mensagens->Mensagens()[0].forma, core::TFormaMensagem::Operador);
    EXPECT_EQ(mensagens->Mensagens()[0].titulo, shell::kTituloAplicacao);
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Warn, shell::kMsgConfiguracaoInicialIndisponivel));
}

// ---- the TEF handlers ----

TEST_F(SistemaPDVTest, OsQuatroEventosDoTefVaoParaAFachadaESaem)
{
    ComTela();
    // An empty std::function throws when called, so the test stops here if one of the four was not
    // set.
    ASSERT_TRUE(m_tef.mensagem && m_tef.imprimir && m_tef.erroImpressao && m_tef.cancelamento);
    m_tef.mensagem(QStringLiteral("Aguarde"), 4);
    EXPECT_EQ(m_tela->avisos, QStringLiteral("Aguarde"));
    m_tef.cancelamento();
    EXPECT_EQ(m_tela->chamadas.last(), QStringLiteral("CancelarCupom"));

    // Static, so the handlers can be cleared without a facade at hand; all four must end up empty.
    TSistemaPDV::DesanexarEventosTef(m_tef);
    EXPECT_FALSE(m_tef.GetOnMensagemAoOperador());
    EXPECT_FALSE(m_tef.GetOnImprimirComprovante());
    EXPECT_FALSE(m_tef.GetOnErroImpressaoComprovante());
    EXPECT_FALSE(m_tef.GetOnCancelamentoImpressao());
}

struct CasoMensagem
{
    const char* texto;
    // Bit 1 asks for a modal box in the large font, and bit 2 picks the customer title instead of
    // the operator one. Bit 4 counts just when neither of those is set, and sends the text to the
    // notice label: 6 behaves as 2, and 5 as 1. Other bits are ignored, so 8 behaves as 0.
    int flags;
    // Expected additions for this row alone, not the whole set of windows open at that moment.
    QStringList janelas;
    const char* avisos; // the notice label afterwards
};

TEST_F(SistemaPDVTest, MensagemDoTefConformeOsBits)
{
    const QString cliente = QStringLiteral("Mensagem ao Cliente|");
    const QString operador = QStringLiteral("Mensagem ao Operador|");
    const CasoMensagem casos[] = {
        {"INSIRA O CARTAO", 2, {cliente + "sem botoes|normal|INSIRA O CARTAO"}, "aviso anterior"},
        {"RETIRE O CARTAO", 3, {cliente + "modal|grande|RETIRE O CARTAO"}, "aviso anterior"},
        {"SENHA", 6, {cliente + "sem botoes|normal|SENHA"}, "aviso anterior"},
        {"TRANSACAO NEGADA", 1, {operador + "modal|grande|TRANSACAO NEGADA"}, "aviso anterior"},
        {"TRANSACAO NEGADA", 5, {operador + "modal|grande|TRANSACAO NEGADA"}, "aviso anterior"},
        {"PROCESSANDO", 4, {}, "PROCESSANDO"},
        {"AGUARDE", 0, {operador + "sem botoes|grande|AGUARDE"}, "aviso anterior"},
        {"AGUARDE", 8, {operador + "sem botoes|grande|AGUARDE"}, "aviso anterior"},
        // An empty text takes every window away (those above), even when nothing was shown.
        {"", 0, {}, ""},
        {"", 7, {}, ""},
    };
    TSistemaPDV& sistema = ComTela();
    // The rows share one facade and depend on their order: button-less windows pile up until the
    // first empty text, which finds four of them open (INSIRA O CARTAO, SENHA and AGUARDE twice)
    // and must close them all.
    for (const CasoMensagem& c : casos) {
        m_janelas.clear();
        m_tela->avisos = QStringLiteral("aviso anterior");
        const QStringList antes = JanelasSemBotoes();
        m_tef.mensagem(QString::fromUtf8(c.texto), c.flags);
        QApplication::processEvents();
        SCOPED_TRACE(testing::Message() << '"' << c.texto << "\" flags " << c.flags);
        // What this text put on screen: the boxes and the windows it opened.
        QStringList novas = JanelasSemBotoes();
        // Takes out one match per earlier window, so an identical new window still counts. In the
        // row with flags 8 the list holds AGUARDE twice, one is removed, and the other is the
        // window this row opened.
        for (const QString& j : antes)
            novas.removeOne(j);
        EXPECT_EQ(m_janelas + novas, c.janelas) << S((m_janelas + novas).join(u'/'));
        if (!*c.texto)
            EXPECT_TRUE(JanelasSemBotoes().isEmpty()) << S(JanelasSemBotoes().join(u'/'));
        // An empty text also clears the label, whatever the flags; other texts change it just when
        // flags is 4.
        EXPECT_EQ(m_tela->avisos, QString::fromUtf8(c.avisos));
    }

    // Without a sale screen an empty text still closes the windows.
    m_tef.mensagem(QStringLiteral("AGUARDE"), 0);
    QApplication::processEvents();
    ASSERT_EQ(JanelasSemBotoes().size(), 1);
    // With the label gone there is nothing to clear, yet the window opened above must still be
    // closed by the empty text.
    delete m_tela.data();
    m_janelas.clear();
    sistema.ExibirMensagemTef(QString(), 0);
    QApplication::processEvents();
    EXPECT_TRUE(JanelasSemBotoes().isEmpty()) << S(JanelasSemBotoes().join(u'/'));
    EXPECT_TRUE(m_janelas.isEmpty()) << S(m_janelas.join(u'/'));
}

TEST_F(SistemaPDVTest, JanelasSemBotoesFicamAteOTextoVazio)
{
    // No sale screen is made here: the button-less windows belong to the facade and work without
    // one.
    TSistemaPDV& sistema = shell::CreateSistemaPDV();
    const auto abertas = [] {
        QStringList textos;
        // Unlike the fixture's helper this takes modal dialogs too, so the empty list at the end
        // means that no operator dialog of either kind is left.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<ui::TfrmDlgMsgOperador*>(w); dlg && dlg->isVisible())
                textos << dlg->lblMensagem->text();
        textos.sort();
        return textos;
    };
    sistema.ExibirMensagemTef(QStringLiteral("PASSE O CARTAO"), 2);
    sistema.ExibirMensagemTef(QStringLiteral("AGUARDE A SENHA"), 0);
    QApplication::processEvents();
    EXPECT_EQ(abertas(), (QStringList{QStringLiteral("AGUARDE A SENHA"), QStringLiteral("PASSE O CARTAO")}));

    // The flags of an empty text do not select what is closed: with 2, the customer bit, the
    // operator window goes away as well.
    sistema.ExibirMensagemTef(QString(), 2);
    QApplication::processEvents();
    EXPECT_TRUE(abertas().isEmpty()) << S(abertas().join(u'/'));
}

TEST_F(SistemaPDVTest, ErroDeImpressaoPerguntaSeTentaDeNovo)
{
    ComTela();
    for (const bool resposta : {true, false}) {
        m_janelas.clear();
        m_resposta = resposta;
        // Starts as the opposite of the answer, so the check fails if the handler leaves the flag
        // untouched.
        bool tentar = !resposta;
        // The first argument is null, so the question must be built from the exception's message
        // alone.
        m_tef.erroImpressao(nullptr, core::Exception(QStringLiteral("Impressora sem papel")), tentar);
        EXPECT_EQ(tentar, resposta);
        EXPECT_EQ(m_janelas, QStringList{QStringLiteral("Erro|Ocorreu um erro durante a impressão: \r\n"
                                                        "Impressora sem papel\r\n Deseja tentar novamente?")});
    }
}

struct CasoCancelamento
{
    const char* nome;
    std::function<void()> falha;
    // The screen is deleted before the handler runs, which must be reported like a failed
    // cancellation and not pass silently.
    bool semTela;
    const char* erro; // shown and logged; null when nothing is
};

TEST_F(SistemaPDVTest, CancelamentoQueFalhaEMostradoERegistrado)
{
    // The rows separate three kinds of exception: the application's own and any other
    // std::exception are shown and logged, while EAbort, raised when the operator gives up, ends
    // the handler with neither a box nor an error line.
    const CasoCancelamento casos[] = {
        {"sucesso", nullptr, false, nullptr},
        {"falha", [] { throw core::EOperationError(QStringLiteral("NFC-e rejeitada pela SEFAZ")); }, false,
         "NFC-e rejeitada pela SEFAZ"},
        {"falha fora da aplicacao", [] { throw std::runtime_error("sem memoria"); }, false, "sem memoria"},
        {"abandonado pelo operador", [] { throw platform::EAbort(); }, false, nullptr},
        {"sem tela de venda", nullptr, true, "A tela de venda não está disponível"},
    };
    for (const CasoCancelamento& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each row gets a fresh facade and screen; both are released at the end of the loop body,
        // since m_tela would otherwise lose track of the old double.
        ComTela();
        m_janelas.clear();
        m_log->Limpar();
        m_tela->falhaCancelamento = c.falha;
        if (c.semTela)
            delete m_tela.data();
        // The handler has to contain every failure itself, because the caller is the TEF service
        // and not code that expects a cancellation error.
        EXPECT_NO_THROW(m_tef.cancelamento());
        // m_tela is null in the row without a screen and must not be dereferenced.
        if (!c.semTela) {
            EXPECT_EQ(m_tela->chamadas, QStringList{QStringLiteral("CancelarCupom")});
        }
        if (c.erro) {
            const QString erro = QString::fromUtf8(c.erro);
            EXPECT_EQ(m_janelas, QStringList{QStringLiteral("erro|Os comprovantes do TEF não foram impressos e o "
                                                            "último cupom não pôde ser cancelado:\r\n") +
                                             erro + QStringLiteral("\r\nVerifique o cupom antes de continuar.")})
                << S(m_janelas.join(u'/'));
            EXPECT_TRUE(Logado(core::LogLevel::Error, erro));
        } else {
            EXPECT_TRUE(m_janelas.isEmpty()) << S(m_janelas.join(u'/'));
            for (const auto& [nivel, texto] : m_log->Linhas())
                EXPECT_NE(nivel, core::LogLevel::Error) << S(texto);
        }
        shell::FreeSistemaPDV();
        delete m_tela.data();
    }
}

// ---- the vouchers on the station's till printer ----

class ComprovantesTefTest : public StationFixture
{
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        m_saida = m_dir.filePath(QStringLiteral("saida"));
        ASSERT_TRUE(QDir().mkpath(m_saida));
    }
    void TearDown() override
    {
        shell::FreeSistemaPDV();
        StationFixture::TearDown();
    }

    // Rewrites the station's settings for a file printer and loads them again. A negative vias
    // leaves QtdeVias out, which exercises the default.
    void Estacao(int vias)
    {
        QByteArray ini = "[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nModelo=1\r\nDiretorioImpressaoArquivo=" +
                         m_saida.toUtf8() + "/\r\n";
        if (vias >= 0)
            ini += "QtdeVias=" + QByteArray::number(vias) + "\r\n";
        // The old settings object is dropped before the ini changes and a new one is created last,
        // once the path is set, so each table row runs with its own number of copies.
        data::FreeLocalConfig();
        WriteIni(ini);
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
    }
    QString Arquivo() const { return m_saida + QStringLiteral("/ImpressoraCaixa.prn"); }
    QByteArray Impresso() const
    {
        QFile f(Arquivo());
        // A file that cannot be opened gives the same empty result as an empty one, so tests that
        // expect no printing check for the file itself.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The printer bytes of one copy of the text.
    static QByteArray UmaVia(const QString& texto)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // Uses the station's current printer settings, so Estacao must have run. As the expected
        // bytes come from the same printing code, comparisons against them check the facade's text
        // and copies, not the printer commands.
        printing::PrintTextToStream(data::LocalConfig()->ImpressoraCaixa().GetConfiguracaoDispositivo(), texto,
                                    buffer);
        return buffer.data();
    }

    QString m_saida;
};

struct CasoComprovante
{
    const char* nome;
    const char* via1;
    const char* via2;
    int vias; // -1: not in the settings
    const char* texto;
    // Number of times the text is expected in the output; 0 means that not even the file may be
    // created.
    int copias;
};

TEST_F(ComprovantesTefTest, TextoECopiasDosComprovantes)
{
    // The layout is one "<fa>" at the start, then for each voucher its text, three line ends,
    // "<gui>" and three more line ends. A voucher of blanks alone is skipped, but one that is kept
    // is not trimmed: " CLIENTE " keeps both spaces. Without QtdeVias one copy is printed.
    const CasoComprovante casos[] = {
        {"duas vias", "CLIENTE\r\nVALOR 10,00", "LOJA", 1,
         "<fa>CLIENTE\r\nVALOR 10,00\r\n\r\n\r\n<gui>\r\n\r\n\r\nLOJA\r\n\r\n\r\n<gui>\r\n\r\n\r\n", 1},
        {"primeira vazia", "", "LOJA", 1, "<fa>LOJA\r\n\r\n\r\n<gui>\r\n\r\n\r\n", 1},
        {"segunda so com brancos", " CLIENTE ", " \r\n\t ", -1, "<fa> CLIENTE \r\n\r\n\r\n<gui>\r\n\r\n\r\n", 1},
        {"duas copias", "CLIENTE", "LOJA", 2,
         "<fa>CLIENTE\r\n\r\n\r\n<gui>\r\n\r\n\r\nLOJA\r\n\r\n\r\n<gui>\r\n\r\n\r\n", 2},
        {"so brancos", "  ", "\r\n", 2, "", 0},
        {"ambas vazias", "", "", 1, "", 0},
    };
    for (const CasoComprovante& c : casos) {
        SCOPED_TRACE(c.nome);
        // Output left by the previous row would upset both the byte comparison and the check that
        // nothing was printed.
        QFile::remove(Arquivo());
        Estacao(c.vias);
        const QString via1 = QString::fromUtf8(c.via1);
        const QString via2 = QString::fromUtf8(c.via2);
        const QString esperado = QString::fromUtf8(c.texto);
        EXPECT_EQ(TSistemaPDV::TextoComprovantesTef(via1, via2), esperado);

        shell::SistemaPDV().TefImprimirComprovantes(via1, via2);
        if (c.copias == 0) {
            EXPECT_FALSE(QFile::exists(Arquivo()));
            continue;
        }
        const QByteArray impresso = Impresso();
        // Copies repeat the whole text, so two copies come out as CLIENTE, LOJA, CLIENTE, LOJA and
        // not as each voucher twice in a row. Hex keeps a mismatch readable, since the bytes
        // include control codes.
        EXPECT_EQ(impresso.toHex(' '), UmaVia(esperado).repeated(c.copias).toHex(' '));
        // One cut per voucher and copy.
        const int cortes = (via1.trimmed().isEmpty() ? 0 : 1) + (via2.trimmed().isEmpty() ? 0 : 1);
        EXPECT_EQ(impresso.count(QByteArray("\x1D\x56\x31")), cortes * c.copias);
    }
}

// The payment client's text is outside data: every character of it prints as it came, tag
// look-alikes and accents included, through the handler the TEF service calls.
TEST_F(ComprovantesTefTest, TextoDoClienteImpressoComoVeio)
{
    Estacao(1);
    TefDuplo tef;
    shell::SistemaPDV().AnexarEventosTef(tef);
    // The lines mix lone angle brackets, complete tags, a closing tag without its opening, doubled
    // brackets and an unfinished tag at a line end, each of which a tag parser could swallow or
    // act on.
    const QStringList linhas{QStringLiteral("VALOR < 10,00 > 5,00"), QStringLiteral("<n>NÃO NEGRITO</n>"),
                             QStringLiteral("</ac>CARTÃO DÉBITO AUTORIZAÇÃO"), QStringLiteral("<<gui>> <fa"),
                             QStringLiteral("VIA DO CLIENTE: <")};
    tef.imprimir(linhas.join(QStringLiteral("\r\n")), QStringLiteral("LOJA <c>ÇÁ</c>"));
    shell::SistemaPDV().DesanexarEventosTef(tef);

    const QByteArray impresso = Impresso();
    // Each line is looked for on its own, in the printer's Windows-1252 bytes, because the facade
    // puts its own layout around the text.
    for (const QString& linha : linhas + QStringList{QStringLiteral("LOJA <c>ÇÁ</c>")})
        EXPECT_TRUE(impresso.contains(core::ToCp1252(linha))) << linha.toStdString() << "\n" << impresso.toStdString();
    // Only the two cuts of the vouchers themselves: the "<gui>" of the text cut nothing.
    EXPECT_EQ(impresso.count(QByteArray("\x1D\x56\x31")), 2);
}

TEST_F(ComprovantesTefTest, FalhaDaImpressoraVoltaAoServico)
{
    // The output path runs through folders that do not exist, so the print file cannot be created.
    QByteArray ini = "[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nModelo=1\r\nDiretorioImpressaoArquivo=" +
                     m_saida.toUtf8() + "/nao/existe/caixa.prn\r\n";
    WriteIni(ini);
    core::SetArquivoConfigLocal(IniPath());
    data::CreateLocalConfig();
    // The exception has to leave this method, unlike the cancellation handler's: the TEF service
    // needs it to learn that the voucher did not print and to ask about trying again.
    EXPECT_ANY_THROW(shell::SistemaPDV().TefImprimirComprovantes(QStringLiteral("CLIENTE"), QString()));
}

// ---- the overdue session ----

class SessaoVencidaTest : public CaixaSessaoFixture
{
protected:
    void TearDown() override
    {
        // Removes the fixed clock so that later tests do not run at this test's time.
        core::RemoverServico(shell::kRelogioSistemaPDV);
        shell::FreeSistemaPDV();
        CaixaSessaoFixture::TearDown();
    }
    bool VencidaEm(const DateTime& agora)
    {
        // Registered again on each call so that one test can move through several moments. The
        // time is captured by value because the service outlives this call.
        core::RegistrarServico(shell::kRelogioSistemaPDV, [agora] { return agora; });
        return shell::SistemaPDV().SessaoCaixaVencida();
    }
};

PDV_DB_BACKENDS(SessaoVencidaTest);

// A session opened on 4 March falls due on 5 March at 02:00, whatever the hour it was opened. The
// limit itself still passes: 02:00:00 is not overdue, 02:00:01 is.
TEST_P(SessaoVencidaTest, AbertaVenceAsDuasHorasDoDiaSeguinte)
{
    // With no session there is nothing to be overdue, however late the clock is.
    EXPECT_FALSE(VencidaEm(DateTime::encodeDateTime(2030, 1, 1, 0, 0, 0, 0))) << "sem caixa";
    // The row must be committed before CreateCaixa, which is expected to find the session already
    // open. DATA and DH_ABERTURA fall on the same day, so the test does not tell which of them the
    // limit is counted from.
    ExecCommitted("insert into CAIXA (PK_ID, ACODEMPRESA, ID, DATA, DH_ABERTURA, STATUS) "
                  "values (43, '01', 3, '2026-03-04', '2026-03-04 08:00:00', 1)");
    salecore::CreateCaixa();
    ASSERT_TRUE(salecore::Caixa().GetCaixaAberto());

    const struct
    {
        DateTime agora;
        bool vencida;
    } casos[] = {
        {DateTime::encodeDateTime(2026, 3, 4, 8, 0, 0, 0), false},
        {DateTime::encodeDateTime(2026, 3, 5, 1, 59, 59, 999), false},
        {DateTime::encodeDateTime(2026, 3, 5, 2, 0, 0, 0), false},
        {DateTime::encodeDateTime(2026, 3, 5, 2, 0, 1, 0), true},
        {DateTime::encodeDateTime(2026, 3, 9, 10, 0, 0, 0), true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(VencidaEm(c.agora), c.vencida) << c.agora.value();

    ExecCommitted("update CAIXA set STATUS = 0, DATAHORA_FECHAMENTO = '2026-03-09 10:00:00' where PK_ID = 43");
    // The session was closed straight in the database, so the till object has to read its state
    // again before it reports closed.
    salecore::Caixa().AtualizarSituacao();
    ASSERT_FALSE(salecore::Caixa().GetCaixaAberto());
    // Both moments were overdue while the session was open, so the false results come from the
    // closing and not from the clock.
    EXPECT_FALSE(VencidaEm(DateTime::encodeDateTime(2026, 3, 9, 10, 0, 0, 0)));
    EXPECT_FALSE(VencidaEm(DateTime::encodeDateTime(2026, 3, 5, 2, 0, 1, 0)));
}

} // namespace
