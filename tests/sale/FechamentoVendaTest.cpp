// The closing of a sale by real keys on a real database (embedded and through the server):
// the stages in emulator mode with the flags after each commit, the stored document, its
// payment rows and till movement, the later stages' services called once in their stage's
// transaction, the success screen; an NFC-e authorised but not stored cancelled with the
// issue's flags; a failure without the cancellation keeping the sale, which F9 then finishes
// from the stage it stopped at.
#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <utility>

#include "commerce/DocFiscal.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "nfe/AcertoEnvios.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/Notas.h"
#include "nfe/NfeErros.h"
#include "salecore/RecuperacaoVenda.h"
#include "tests/CapturaLog.h"
#include "tests/sale/FechamentoFixture.h"
#include "tests/sale/SefazDuplas.h"
#include "ui/StatusDialog.h"

namespace {

using salecore::TOperacao;

class FechamentoVendaTest : public FechamentoFixture
{
protected:
    void SetUp() override { SetUpFechamento(QStringLiteral("TEF_HABILITADO"), QStringLiteral("'T'")); }
};

PDV_DB_BACKENDS(FechamentoVendaTest);

// The emulator closing: a picking list stored with its payments and movement, every stage
// once, the flags of the cancellation walking as the stages pass.
TEST_P(FechamentoVendaTest, EmulatorClosingWalksTheStagesAndStoresThePickingList)
{
    sale::TfrmVenda& form = Criar();
    VendaPaga();
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    ASSERT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsPagamentoRealizado)
        << m_mensagens.join(u'\n').toStdString();

    QList<int> flags;        // after each stage's commit
    int flagsNoArquivo = -1; // what the file held when stage 1 was about to commit
    QStringList status;
    QImage statusPng;
    core::RegistrarServico(salecore::kAposCommitFechamento, [&](int estagio, bool depois) {
        if (!depois) {
            if (estagio == 1) {
                salecore::TVendaRecuperada lida;
                salecore::LerArquivoRecuperacao(m_caixa->config.arquivoRecuperacao, 0, lida);
                flagsNoArquivo = lida.dados.flagsCancelamento;
            }
            return;
        }
        flags << form.Dados().flagsCancelamento;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<ui::TfrmDlgStatus*>(w); s && s->isVisible()) {
                status << s->Label1->text();
                if (estagio == 5)
                    statusPng = s->grab().toImage();
            }
    });
    Tecla(Qt::Key_F9);
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();

    EXPECT_EQ(flagsNoArquivo, 0x88);
    EXPECT_EQ(flags, (QList<int>{0xC8, 0x2439, 0x2439, 0x2C39, 0x2C39, 0x2C39, 0x2C39, 0x2C3D, 0x2C3F}));
    EXPECT_EQ(status.value(0), "Fechando venda... (1/9)");
    EXPECT_EQ(status.value(8), "Fechando venda... (9/9)");

    ConferirVendaDemoFechada(form.Dados().notaId);
    EXPECT_EQ(Gravado(QStringLiteral("select NUM_NOTA from ULTIMOS_NUMEROS_NFCE")), "1");

    // The success screen; the file is gone, the next sale's timer runs.
    EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
    EXPECT_EQ(Texto("lblMainPanel"), "Obrigado. Volte Sempre");
    EXPECT_TRUE((Texto("lblLinha1") + Texto("lblLinha2")).contains("*** VENDA CONCLUIDA ***"))
        << (Texto("lblLinha1") + u'|' + Texto("lblLinha2")).toStdString();
    EXPECT_TRUE(form.Timer2Ativo());
    EXPECT_EQ(form.Controlador().Operacao(), TOperacao::opNenhuma);

    QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
    EXPECT_FALSE(statusPng.isNull());
    statusPng.save(QStringLiteral(PDV_RENDER_DIR "/fechamento_status.png"));
    EXPECT_TRUE(form.grab().save(QStringLiteral(PDV_RENDER_DIR "/fechamento_venda_concluida.png")));
}

// An NFC-e that SEFAZ authorised but whose storing failed must be voided there: the flags
// given to the cancellation carry the issued document's bits.
class EmissorAutorizaSemGravar : public nfe::IEmissorNFCe
{
public:
    void Enviar(nfe::TNotas&, int, bool) override
    {
        throw nfe::EPosAutorizacaoNfeError(QStringLiteral("Autorizada, mas a autorização não foi gravada"));
    }
};

TEST_P(FechamentoVendaTest, AnAuthorisedButUnstoredNfceIsCancelledWithTheIssuedFlags)
{
    m_caixa->situacao.modoOperacao = 3;
    core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, std::make_shared<EmissorAutorizaSemGravar>());
    sale::TfrmVenda& form = Criar();
    VendaPaga();
    Tecla(Qt::Key_F9);
    core::RemoverServico(nfe::kEmissorNFCe);

    EXPECT_EQ(m_servicos->cancelamentos, QList<int>{0x2439});
    ASSERT_EQ(m_mensagens.size(), 1);
    EXPECT_TRUE(m_mensagens[0].startsWith(
        "Vendalux - Caixa|Ocorreu um erro tentando fechar a venda:\r\nAutorizada, mas a autorização não foi gravada"))
        << m_mensagens[0].toStdString();
    // The document stays at stage 1 for the cancellation; nothing of stage 4 ran.
    EXPECT_EQ(CommittedRows(QStringLiteral("select MODELO || '|' || ESTAGIO_OPERACAO_VDA_CX from NOTAS")),
              QStringList{"65|1"});
    EXPECT_TRUE(Chamadas().isEmpty());
    // The sale is cleared for the next one.
    EXPECT_EQ(form.Venda().Itens().Count(), 0);
    EXPECT_TRUE(form.Timer2Ativo());
}

// Without a cancellation to call, a failed closing keeps the sale, its flags and its
// file; F9 then goes on from the stage that failed, and nothing done before runs again.
TEST_P(FechamentoVendaTest, AFailureWithoutTheCancellationKeepsTheSaleAndF9FinishesIt)
{
    m_servicos->semCancelamento = true;
    m_servicos->falharEm = QStringLiteral("ContasReceber");
    sale::TfrmVenda& form = Criar();
    form.Fechamento().SetCancelamento(nullptr);
    VendaPaga();
    Tecla(Qt::Key_F9);

    EXPECT_EQ(form.Dados().estagio, 3);
    EXPECT_EQ(form.Dados().flagsCancelamento, 0x2439);
    EXPECT_EQ(form.Controlador().Operacao(), TOperacao::opFechandoCupom);
    EXPECT_EQ(form.Venda().Itens().Count(), 1);
    EXPECT_TRUE(QFile::exists(m_caixa->config.arquivoRecuperacao));
    EXPECT_TRUE(m_erros.contains(QStringLiteral("O cancelamento da venda ainda não está disponível nesta versão.")))
        << m_erros.join(u'\n').toStdString();
    // Stage 4 rolled back whole: the stock decrement written before the failure is gone.
    EXPECT_TRUE(Chamadas().isEmpty());

    m_servicos->falharEm.clear();
    m_erros.clear();
    m_mensagens.clear();
    Tecla(Qt::Key_F9);
    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(form.Dados().estagio, 9);
    EXPECT_EQ(Chamadas(), (QStringList{"BaixarEstoque", "ComissaoCorretor", "ComissaoVendedor", "ConcluirTef",
                                       "ContasReceber"}));
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS")), QStringList{"1"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where NOTA_ID is not null")),
              QStringList{"1"});
    EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
}

// SEFAZ that never answers the first send, then authorises.
class EmissorSemRespostaUmaVez : public nfe::IEmissorNFCe
{
public:
    void Enviar(nfe::TNotas& notas, int notaId, bool consumidor) override
    {
        if (enviados++ == 0)
            throw nfe::ENfeSemRespostaException(
                nfe::ENfeException(QStringLiteral("Não foi possível obter uma resposta válida do servidor")));
        depois.Enviar(notas, notaId, consumidor);
    }
    int enviados = 0;
    EmissorAutoriza depois{kChaveNFCeTeste};
};

// SEFAZ away: the paid sale stays on the screen and in its file with its stored document, its
// number and its till movement at stage 1, and the box says what became of it; F9 resumes at
// the issue, which settles that number first (the issuer's part), and closes the sale under it.
TEST_P(FechamentoVendaTest, AnUnansweredIssueKeepsTheSaleWithItsNumberAndF9ClosesIt)
{
    m_caixa->situacao.modoOperacao = 3;
    m_servicos->semCancelamento = true;
    auto emissor = std::make_shared<EmissorSemRespostaUmaVez>();
    core::TServicoTemporario<nfe::IEmissorNFCe> registro(nfe::kEmissorNFCe, emissor);
    sale::TfrmVenda& form = Criar();
    VendaPaga();
    Tecla(Qt::Key_F9);

    ASSERT_EQ(m_mensagens.size(), 1) << m_mensagens.join(u'\n').toStdString();
    EXPECT_TRUE(m_mensagens[0].startsWith(QStringLiteral(
        "Vendalux - Caixa|Ocorreu um erro tentando fechar a venda:\r\n"
        "Não foi possível obter uma resposta válida do servidor\r\n\r\nA SEFAZ não respondeu. A venda continua na "
        "tela com a NFC-e nº 1: pressione F9")))
        << m_mensagens[0].toStdString();
    EXPECT_TRUE(m_servicos->cancelamentos.isEmpty());
    EXPECT_EQ(form.Venda().Itens().Count(), 1);
    EXPECT_EQ(form.Dados().estagio, 1);
    EXPECT_GT(form.Dados().notaId, 0);
    EXPECT_EQ(form.Controlador().Operacao(), TOperacao::opFechandoCupom);
    EXPECT_FALSE(form.Timer2Ativo());
    ASSERT_TRUE(QFile::exists(m_caixa->config.arquivoRecuperacao));
    salecore::TVendaRecuperada lida;
    salecore::LerArquivoRecuperacao(m_caixa->config.arquivoRecuperacao, 0, lida);
    EXPECT_EQ(lida.dados.estagio, 1);
    EXPECT_EQ(lida.itens.size(), 1u);
    EXPECT_EQ(CommittedRows(QStringLiteral("select DOCUMENTO || '|' || ESTAGIO_OPERACAO_VDA_CX from NOTAS")),
              QStringList{"000000001|1"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where NOTA_ID is not null")),
              QStringList{"1"});

    m_mensagens.clear();
    Tecla(Qt::Key_F9);
    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(emissor->enviados, 2);
    EXPECT_EQ(CommittedRows(QStringLiteral("select MODELO || '|' || DOCUMENTO || '|' || ASTATUS || '|' || "
                                           "ESTAGIO_OPERACAO_VDA_CX from NOTAS")),
              QStringList{"65|000000001|E|9"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where NOTA_ID is not null")),
              QStringList{"1"});
    EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
}

// SEFAZ that never answers.
class EmissorSemResposta : public nfe::IEmissorNFCe
{
public:
    void Enviar(nfe::TNotas&, int, bool) override
    {
        throw nfe::ENfeSemRespostaException(nfe::ENfeException(QStringLiteral("A SEFAZ não respondeu.")));
    }
};

// F2 (a supervisor's code) on a sale kept after SEFAZ's silence cancels its stored document: the document, its
// payments and its till movement go. With TEF on and its service missing the cancellation
// cannot tell the card client, so it rolls back whole and the sale stays at stage 1 with its
// file, for F9 or another F2: never a stored document with nothing left to resume.
TEST_P(FechamentoVendaTest, F2CancelsAKeptSaleAndACancellationThatCannotFinishKeepsIt)
{
    m_caixa->situacao.modoOperacao = 3;
    core::TServicoTemporario<nfe::IEmissorNFCe> registro(nfe::kEmissorNFCe, std::make_shared<EmissorSemResposta>());
    sale::TfrmVenda& form = Criar();
    VendaPaga();
    Tecla(Qt::Key_F9);
    ASSERT_EQ(form.Dados().estagio, 1);
    const int notaId = static_cast<int>(form.Dados().notaId);
    ASSERT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where NOTA_ID is not null")),
              QStringList{"1"});

    m_mensagens.clear();
    Tecla(Qt::Key_F2);
    Digitar(QStringLiteral("011234"));
    ASSERT_EQ(m_mensagens.size(), 1) << m_mensagens.join(u'\n').toStdString();
    EXPECT_TRUE(m_mensagens[0].endsWith(QStringLiteral("TEF não inicializado"))) << m_mensagens[0].toStdString();
    EXPECT_EQ(form.Venda().Itens().Count(), 1);
    EXPECT_EQ(form.Dados().estagio, 1);
    EXPECT_EQ(form.Dados().notaId, notaId);
    EXPECT_EQ(form.Controlador().Operacao(), TOperacao::opFechandoCupom);
    EXPECT_TRUE(QFile::exists(m_caixa->config.arquivoRecuperacao));
    EXPECT_EQ(CommittedRows(QStringLiteral("select ESTAGIO_OPERACAO_VDA_CX from NOTAS")), QStringList{"1"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where NOTA_ID is not null")),
              QStringList{"1"});

    ExecCommitted(QStringLiteral("update TABPARAM set TEF_HABILITADO = 'F'"));
    data::Config().Recarregar();
    m_mensagens.clear();
    Tecla(Qt::Key_F2);
    Digitar(QStringLiteral("011234"));
    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(form.Venda().Itens().Count(), 0);
    EXPECT_EQ(form.Controlador().Operacao(), TOperacao::opNenhuma);
    EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS")), QStringList{"0"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where NOTA_ID is not null")),
              QStringList{"0"});
    // The number goes with the document and waits, written down, for the settling to void it.
    const QStringList envios = CommittedRows(QStringLiteral(
        "select NOTA_ID || '|' || ASTATUS || '|' || coalesce(ACERTO, '-') || '|' || CHAVE_ACESSO from NOTAS_ENVIOS"));
    ASSERT_EQ(envios.size(), 1) << envios.join(u'\n').toStdString();
    EXPECT_TRUE(envios[0].startsWith(QStringLiteral("%1|A|-|").arg(notaId))) << envios[0].toStdString();
    const QString chave = envios[0].section(u'|', 3);
    EXPECT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.mid(20, 2), QStringLiteral("65"));
    EXPECT_EQ(chave.mid(25, 9), QStringLiteral("000000001"));
    EXPECT_TRUE(nfe::AcertoEnviosPendente());
}

// A value the database refuses fails stage 1, which stores nothing: the paid sale stays as it
// was before F9, with its file, and once the value is corrected F9 closes it.
TEST_P(FechamentoVendaTest, AValueTheDatabaseRefusesKeepsThePaidSaleForF9)
{
    sale::TfrmVenda& form = Criar();
    VendaPaga();
    form.Dados().nomeConsumidor = QStringLiteral("TESTE ☕");
    Tecla(Qt::Key_F9);
    ASSERT_EQ(m_mensagens.size(), 1) << m_mensagens.join(u'\n').toStdString();
    EXPECT_TRUE(m_mensagens[0].contains(QStringLiteral("A venda continua na tela com os seus pagamentos")))
        << m_mensagens[0].toStdString();
    EXPECT_TRUE(m_servicos->cancelamentos.isEmpty());
    EXPECT_EQ(form.Venda().Itens().Count(), 1);
    EXPECT_EQ(form.Dados().estagio, 0);
    EXPECT_EQ(form.Dados().notaId, -1);
    EXPECT_EQ(form.Controlador().Operacao(), TOperacao::opNenhuma);
    EXPECT_TRUE(QFile::exists(m_caixa->config.arquivoRecuperacao));
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS")), QStringList{"0"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where NOTA_ID is not null")),
              QStringList{"0"});

    form.Dados().nomeConsumidor = QStringLiteral("TESTE CAFÉ");
    m_mensagens.clear();
    Tecla(Qt::Key_F9);
    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(CommittedRows(QStringLiteral("select DOCUMENTO || '|' || ANOMECLIENTE || '|' || ESTAGIO_OPERACAO_VDA_CX "
                                           "from NOTAS")),
              QStringList{"000000001|TESTE CAFÉ|9"});
    EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
}

// Emulator mode: a failure at stage 2's commit keeps the stored document and its number at
// stage 1 and F9 finishes it under that number; F2 instead marks it cancelled with its till
// reversal, the number kept: the numbers have no silent gap either way.
TEST_P(FechamentoVendaTest, EmulatorFailureAfterStageOneKeepsTheNumber)
{
    for (const bool cancelar : {false, true}) {
        SCOPED_TRACE(cancelar ? "F2" : "F9");
        ExecCommittedAll({"delete from MOVCAIXA", "delete from NOTAS_PGTOS", "delete from NOTAS_ITEMS",
                          "delete from NOTAS", "update ULTIMOS_NUMEROS_NFCE set NUM_NOTA = 0"});
        ExecCommitted(QStringLiteral("update TABPARAM set TEF_HABILITADO = 'F'"));
        data::Config().Recarregar();
        sale::TfrmVenda& form = Criar();
        VendaPaga();
        bool falhar = true;
        core::TServicoTemporario<salecore::TFechamentoVenda::TAposCommit> gancho(
            salecore::kAposCommitFechamento,
            std::make_shared<salecore::TFechamentoVenda::TAposCommit>([&falhar](int estagio, bool depois) {
                if (estagio == 2 && !depois && std::exchange(falhar, false))
                    throw core::Exception(QStringLiteral("Falha simulada no commit do estágio 2"));
            }));
        Tecla(Qt::Key_F9);
        ASSERT_EQ(m_mensagens.size(), 1) << m_mensagens.join(u'\n').toStdString();
        EXPECT_EQ(form.Dados().estagio, 1);
        EXPECT_EQ(form.Controlador().Operacao(), TOperacao::opFechandoCupom);
        EXPECT_EQ(CommittedRows(QStringLiteral("select DOCUMENTO || '|' || ESTAGIO_OPERACAO_VDA_CX from NOTAS")),
                  QStringList{"000000001|1"});
        m_mensagens.clear();
        if (cancelar) {
            Tecla(Qt::Key_F2);
            Digitar(QStringLiteral("011234"));
            ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
            EXPECT_EQ(form.Venda().Itens().Count(), 0);
            EXPECT_EQ(CommittedRows(QStringLiteral("select DOCUMENTO || '|' || ASTATUS from NOTAS")),
                      QStringList{"000000001|C"});
            EXPECT_EQ(CommittedRows(QStringLiteral("select OPERACAO || '|' || cast(NVALORRECEBIDO as numeric(15, 2)) from MOVCAIXA where NOTA_ID is not "
                                                   "null order by ID")),
                      (QStringList{"E|42.30", "S|42.30"}));
        } else {
            Tecla(Qt::Key_F9);
            ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
            EXPECT_EQ(CommittedRows(QStringLiteral("select DOCUMENTO || '|' || ESTAGIO_OPERACAO_VDA_CX from NOTAS")),
                      QStringList{"000000001|9"});
        }
        EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
        m_form.reset();
        m_servicos->cancelamentos.clear();
    }
}

// A broker's commission that fails no longer skips the seller's, and what it wrote before
// failing is undone: each failure goes to the system log and the closing goes on.
TEST_P(FechamentoVendaTest, EachCommissionFailsOnItsOwn)
{
    m_servicos->falharEm = QStringLiteral("ComissaoCorretor");
    m_servicos->gravarAntesDeFalhar = true;
    Criar();
    VendaPaga();
    Tecla(Qt::Key_F9);
    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(Chamadas(), (QStringList{"BaixarEstoque", "ComissaoVendedor", "ConcluirTef", "ContasReceber"}));
    const QStringList log = CommittedRows(QStringLiteral("select OBSERVACOES from LOG_SYS"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains("Falha simulada em ComissaoCorretor")) << log[0].toStdString();
}

// Commits the other station's work when the closing logs that its wait for it ran out: the
// stage has then been rolled back and is not yet run again, whatever the machine's load.
class LiberarNoConflito : public core::IAppender
{
public:
    explicit LiberarNoConflito(std::function<void()> liberar) : m_liberar(std::move(liberar)) {}
    void Configure(const core::IConfigurationPtr&) override {}
    void SetThreshold(core::TLogLevel) override {}
    void DoAppend(const core::ILoggingEventPtr& event) override
    {
        if (event->GetLevel() != core::LogLevel::Warn ||
            !event->GetMessage().contains(QStringLiteral("Conflito com outra estação")))
            return;
        std::function<void()> liberar;
        {
            std::lock_guard lock(m_lock);
            liberar = std::exchange(m_liberar, {});
        }
        if (liberar)
            liberar();
    }

private:
    std::mutex m_lock;
    std::function<void()> m_liberar;
};

// A station whose lock wait runs out after a second, and another station that holds a row
// until that wait has run out.
class FechamentoConflitoTest : public FechamentoFixture
{
protected:
    void SetUp() override
    {
        AddSettings("[Transaction]\r\nLockTimeout=1\r\n");
        SetUpFechamento(QStringLiteral("TEF_HABILITADO"), QStringLiteral("'T'"));
        m_log = InstalarCapturaLog();
    }

    void TearDown() override
    {
        if (m_liberar)
            core::Logger()->GetAppenders().Remove(m_liberar);
        RemoverCapturaLog(m_log);
        m_sessao.reset();
        m_outra.reset();
        FechamentoFixture::TearDown();
    }

    // The other station changes a row and commits once this station's first wait for it has
    // run out.
    void Segurar(const QString& sql)
    {
        m_outra = OpenOther();
        m_sessao = m_outra->NewSession();
        m_sessao->StartTransaction();
        auto q = m_sessao->NewConsulta();
        q->GetSQL().SetText(sql);
        q->Execute();
        m_liberar = std::make_shared<LiberarNoConflito>([this] { m_sessao->Commit(); });
        core::Logger()->GetAppenders().Add(m_liberar);
    }

    // The closing's warning of the repeated stage: the wait that ran out, once; the stage's
    // next run finds the row free.
    void ConferirRepeticoes(const QString& prefixo)
    {
        QStringList avisos;
        for (const auto& [nivel, texto] : m_log->Linhas())
            if (nivel == core::LogLevel::Warn && texto.contains(QStringLiteral("Conflito com outra estação")))
                avisos << texto;
        ASSERT_EQ(avisos.size(), 1) << avisos.join(u'\n').toStdString();
        EXPECT_TRUE(avisos[0].startsWith(prefixo + QStringLiteral(" (tentativa 1 de 3), estágio desfeito e repetido: ")))
            << avisos[0].toStdString();
    }

    std::shared_ptr<CapturaLog> m_log;
    std::unique_ptr<data::TConnection> m_outra;
    std::shared_ptr<data::IConnectionSession> m_sessao;
    std::shared_ptr<LiberarNoConflito> m_liberar;
};

PDV_DB_BACKENDS(FechamentoConflitoTest);

// Another station holds the series' counter when F9 is pressed: stage 1 meets the lock
// time-out drawing the number, is rolled back with everything it wrote and runs again; the sale
// is stored once, with the number after the other station's.
TEST_P(FechamentoConflitoTest, StageOneThatMeetsAnotherStationsCounterRunsAgainAndStoresTheSaleOnce)
{
    ExecCommitted(QStringLiteral("insert into ULTIMOS_NUMEROS_NFCE (AMBIENTE, NUM_SERIE, NUM_NOTA) values (2, 1, 0)"));
    sale::TfrmVenda& form = Criar();
    VendaPaga();
    Segurar(QStringLiteral("update ULTIMOS_NUMEROS_NFCE set NUM_NOTA = NUM_NOTA + 1 where AMBIENTE = 2 and NUM_SERIE = 1"));
    Tecla(Qt::Key_F9);

    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    const QString id = QString::number(form.Dados().notaId);
    EXPECT_EQ(CommittedRows(QStringLiteral("select ID || '|' || ASTATUS || '|' || DOCUMENTO || '|' || "
                                           "ESTAGIO_OPERACAO_VDA_CX from NOTAS")),
              QStringList{id + "|E|000000002|9"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select NOTA_ID || '|' || PGTO_ID from NOTAS_PGTOS order by ID")),
              (QStringList{id + "|80", id + "|00"}));
    EXPECT_EQ(CommittedRows(QStringLiteral("select NOTA_ID || '|' || DESCRICAO from MOVCAIXA where NOTA_ID is not null")),
              QStringList{id + "|CF 000000002"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS_ITEMS")), QStringList{"1"});
    EXPECT_EQ(Chamadas(), (QStringList{"BaixarEstoque", "ComissaoCorretor", "ComissaoVendedor", "ConcluirTef",
                                       "ContasReceber"}));
    EXPECT_EQ(Gravado(QStringLiteral("select NOTA_ID from ESTACOES where ID = 1")), "<null>");
    ConferirRepeticoes(QStringLiteral("[E=0] Conflito com outra estação no estágio 1"));
}

// Another station holds the sale's customer while stage 4 needs that row: the stage is rolled
// back and run again, and the sale is posted once, with both stations' changes of the customer.
TEST_P(FechamentoConflitoTest, StageFourThatMeetsAnotherStationsLockRunsAgainAndPostsTheSaleOnce)
{
    ExecCommitted(QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME) values (7, '01', 'MARIA')"));
    sale::TfrmVenda& form = Criar();
    VendaPaga();
    form.SetClienteId(7);
    core::RegistrarServico(salecore::kAposCommitFechamento, [this](int estagio, bool depois) {
        if (estagio == 3 && depois)
            Segurar(QStringLiteral("update CLIENTE set ANOME = 'MARIA SILVA' where ACODCLIENTE = 7"));
    });
    Tecla(Qt::Key_F9);

    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(CommittedRows(QStringLiteral("select ASTATUS || '|' || ESTAGIO_OPERACAO_VDA_CX from NOTAS")),
              QStringList{"E|9"});
    EXPECT_EQ(Chamadas(), (QStringList{"BaixarEstoque", "ComissaoCorretor", "ComissaoVendedor", "ConcluirTef",
                                       "ContasReceber"}));
    EXPECT_EQ(CommittedRows(QStringLiteral("select ANOME || '|' || iif(DDATAULTIMACOMPRA is null, 'sem', 'com') "
                                           "from CLIENTE where ACODCLIENTE = 7")),
              QStringList{"MARIA SILVA|com"});
    ConferirRepeticoes(QStringLiteral("[E=3] Conflito com outra estação no estágio 4"));
}

// The print setting: 0 asks, 1 prints, anything else neither; a failed print is told and the
// sale completes.
TEST_P(FechamentoVendaTest, PrintSettingAsksPrintsOrSkipsAndAFailedPrintDoesNotStopTheClosing)
{
    struct Caso
    {
        int ajuste;
        bool pergunta, imprime, falha;
    };
    for (const Caso c : {Caso{0, true, true, false}, Caso{1, false, true, false}, Caso{2, false, false, false},
                         Caso{1, false, false, true}}) {
        SCOPED_TRACE(c.ajuste);
        data::LocalConfig()->WriteInteger(QStringLiteral("Miscelaneas.ImprimirCupomCaixa"), c.ajuste);
        m_servicos->falharEm = c.falha ? QStringLiteral("Imprimir") : QString();
        m_perguntas.clear();
        m_erros.clear();
        ExecCommitted(QStringLiteral("delete from FECHAMENTO_CHAMADAS"));
        Criar();
        VendaPaga();
        Tecla(Qt::Key_F9);
        EXPECT_EQ(m_perguntas.contains(QStringLiteral("Deseja imprimir?")), c.pergunta);
        EXPECT_EQ(Chamadas().contains(QStringLiteral("Imprimir")), c.imprime);
        EXPECT_EQ(m_erros.contains(QStringLiteral("Ocorreu um erro tentando imprimir o cupom: Falha simulada em Imprimir")),
                  c.falha);
        EXPECT_EQ(m_form->Dados().estagio, 9);
        m_form.reset();
    }
}

} // namespace

namespace {

// A picking list whose item the till's sector holds waits for its fiscal coupon: series "F"
// and the till's queue; without that stock it stays "G" and out of the queue.
TEST_P(FechamentoVendaTest, APickingListWithSectorStockIsQueuedForItsCoupon)
{
    for (const bool comEstoque : {true, false}) {
        SCOPED_TRACE(comEstoque);
        ExecCommitted(QStringLiteral("delete from PRODUTOS_ESTOQUE"));
        if (comEstoque)
            ExecCommitted(QStringLiteral("insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, "
                                         "NESTOQATUAL) values ('12', '01', 1, 5)"));
        m_caixa->romaneios.clear();
        sale::TfrmVenda& form = Criar();
        VendaPaga();
        Tecla(Qt::Key_F9);
        ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
        const int id = static_cast<int>(form.Dados().notaId);
        EXPECT_EQ(Gravado(QStringLiteral("select SERIE from NOTAS where ID = %1").arg(id)), comEstoque ? "F" : "G");
        ASSERT_EQ(m_caixa->romaneios.size(), comEstoque ? 1 : 0);
        if (comEstoque) {
            EXPECT_EQ(m_caixa->romaneios[0], id);
        }
        m_form.reset();
    }
}

} // namespace

namespace {

// The receipts after the stages (here the bank slips of an order paid by slip) failing to
// print are told; the stored, posted sale still completes and leaves nothing behind.
TEST_P(FechamentoVendaTest, AReceiptThatFailsAfterTheStagesIsToldAndTheSaleCompletes)
{
    data::LocalConfig()->WriteBool(QStringLiteral("Dispositivos.ImprimirBoletosAuto"), true);
    m_servicos->falharEm = QStringLiteral("Comprovantes");
    sale::TfrmVenda& form = Criar();
    VendaPaga();
    form.Dados().formaPgtoPedido = QStringLiteral("04");
    Tecla(Qt::Key_F9);
    EXPECT_EQ(m_erros, QStringList{QStringLiteral("Falha simulada em Comprovantes")});
    EXPECT_EQ(form.Dados().estagio, 9);
    EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
    EXPECT_EQ(Texto("lblMainPanel"), "Obrigado. Volte Sempre");
    EXPECT_TRUE(form.Timer2Ativo());
}

} // namespace

namespace {

// The next sale starts from nothing: its closing runs every stage and stores its own
// document, whatever the last one left (stage, flags, document, consumer).
TEST_P(FechamentoVendaTest, TheNextSaleIsClosedWholeAfterTheLast)
{
    sale::TfrmVenda& form = Criar();
    form.Dados().cpfCnpjConsumidor = QStringLiteral("12345678909");
    VendaPaga();
    Tecla(Qt::Key_F9);
    ASSERT_EQ(form.Dados().estagio, 9);
    const int64_t primeira = form.Dados().notaId;
    // The second of silence, then the screen is ready for the next sale.
    QTRY_VERIFY_WITH_TIMEOUT(!form.Timer2Ativo(), 3000);
    EXPECT_EQ(form.Dados().estagio, 0);
    EXPECT_EQ(form.Dados().flagsCancelamento, 0);
    EXPECT_EQ(form.Dados().notaId, -1);
    EXPECT_TRUE(form.Dados().cpfCnpjConsumidor.isEmpty());
    EXPECT_EQ(form.Dados().ufConsumidor, "CE");

    VendaPaga(QStringLiteral("42,30"));
    Tecla(Qt::Key_F9);
    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(form.Dados().estagio, 9);
    EXPECT_NE(form.Dados().notaId, primeira);
    EXPECT_EQ(CommittedRows(QStringLiteral("select DOCUMENTO || '|' || ESTAGIO_OPERACAO_VDA_CX from NOTAS order by ID")),
              (QStringList{"000000001|9", "000000002|9"}));
    EXPECT_EQ(CommittedRows(QStringLiteral("select PGTO_ID || '|' || cast(VALOR as numeric(15,2)) from NOTAS_PGTOS "
                                           "where NOTA_ID = %1")
                                .arg(form.Dados().notaId)),
              QStringList{"00|42.30"});
}

} // namespace
