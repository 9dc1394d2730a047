// The sale session without a form: the demo sale rung up on the session's own document and
// closed through the session alone stores the same rows, walks the same flags and keeps the same
// recovery file as the closing by keys on the sale screen (FechamentoVendaTest); the session's
// recovery file reads back as the sale it wrote.
#include <QFile>
#include <gtest/gtest.h>

#include "salecore/CancelamentoDocumento.h"
#include "salecore/ItensVenda.h"
#include "salecore/PagamentosVenda.h"
#include "salecore/FechamentoVenda.h"
#include "salecore/RecuperacaoVenda.h"
#include "salecore/SessaoVenda.h"
#include "tests/sale/FechamentoFixture.h"
#include "tests/sale/VisaoSemTela.h"

namespace {

class SessaoVendaTest : public FechamentoFixture
{
protected:
    void SetUp() override { SetUpFechamento(QStringLiteral("TEF_HABILITADO"), QStringLiteral("'T'")); }
    void TearDown() override
    {
        m_sessao.reset();
        FechamentoFixture::TearDown();
    }

    salecore::TSessaoVenda& CriarSessao()
    {
        m_sessao = std::make_unique<salecore::TSessaoVenda>(
            m_caixa->Configuracao(), salecore::TVisoesSessaoVenda{nullptr, nullptr, m_visao, m_visao, m_visao},
            m_caixa->CriarProdutos(), m_caixa->MovimentosCaixa());
        m_sessao->Fechamento().SetPausaFinal(0);
        return *m_sessao;
    }

    // The demo sale as the screen rings it up: one "12" (42,30) paid with 50,00 cash.
    void VendaPaga(salecore::TSessaoVenda& sessao)
    {
        const salecore::TResultadoVenda item = sessao.VenderItem(QStringLiteral("12"));
        ASSERT_TRUE(item.feito) << item.mensagem.toStdString();
        const salecore::TResultadoVenda pago = sessao.Pagar(salecore::TAcaoVenda::actDinheiro, 50);
        ASSERT_TRUE(pago.feito) << pago.mensagem.toStdString();
        // The payment's save is on disk before the file is read or the closing starts.
        sessao.AguardarGravacao();
    }

    VisaoSemTela m_visao;
    std::unique_ptr<salecore::TSessaoVenda> m_sessao;
};

PDV_DB_BACKENDS(SessaoVendaTest);

// The closing by F9 on the screen's expectations, met with no form at all.
TEST_P(SessaoVendaTest, TheDemoSaleClosesFromTheSessionAloneAsItDoesThroughTheForm)
{
    salecore::TSessaoVenda& sessao = CriarSessao();
    VendaPaga(sessao);
    const QString arquivo = m_caixa->config.arquivoRecuperacao;
    ASSERT_TRUE(QFile::exists(arquivo));

    QList<int> flags;
    int flagsNoArquivo = -1;
    core::RegistrarServico(salecore::kAposCommitFechamento, [&](int estagio, bool depois) {
        if (!depois) {
            if (estagio == 1) {
                salecore::TVendaRecuperada lida;
                salecore::LerArquivoRecuperacao(arquivo, 0, lida);
                flagsNoArquivo = lida.dados.flagsCancelamento;
            }
            return;
        }
        flags << sessao.Dados().flagsCancelamento;
    });
    sessao.FecharVenda(0);

    EXPECT_TRUE(m_visao.mensagens.isEmpty()) << m_visao.mensagens.join(u'\n').toStdString();
    EXPECT_FALSE(m_visao.falhou);
    EXPECT_TRUE(m_visao.concluida);
    EXPECT_EQ(flagsNoArquivo, 0x88);
    EXPECT_EQ(flags, (QList<int>{0xC8, 0x2439, 0x2439, 0x2C39, 0x2C39, 0x2C39, 0x2C39, 0x2C3D, 0x2C3F}));
    EXPECT_TRUE(m_visao.status.contains("Fechando venda... (1/9)")) << m_visao.status.join(u'|').toStdString();
    EXPECT_EQ(m_visao.status.last(), "Fechando venda... (9/9)");

    ConferirVendaDemoFechada(sessao.Dados().notaId);
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_EQ(sessao.Controlador().Operacao(), salecore::TOperacao::opNenhuma);
}

// What the session writes is the sale it holds: the file reads back with its item, payment and
// consumer; retiring it leaves nothing behind.
TEST_P(SessaoVendaTest, TheSessionsRecoveryFileReadsBackAsTheSaleItHolds)
{
    salecore::TSessaoVenda& sessao = CriarSessao();
    sessao.Dados().nomeConsumidor = QStringLiteral("MARIA DA SILVA");
    sessao.Dados().cpfCnpjConsumidor = QStringLiteral("52998224725");
    VendaPaga(sessao);

    salecore::TVendaRecuperada lida;
    const auto resultado = salecore::LerArquivoRecuperacao(m_caixa->config.arquivoRecuperacao, 0, lida);
    ASSERT_EQ(resultado.situacao, salecore::TResultadoRecuperacao::Situacao::Lido) << resultado.erro.toStdString();
    ASSERT_EQ(lida.itens.size(), 1u);
    EXPECT_EQ(lida.itens[0].codigo, "12");
    EXPECT_DOUBLE_EQ(lida.itens[0].valorUnit, 42.30);
    ASSERT_EQ(lida.pgtos.size(), 1u);
    EXPECT_EQ(lida.pgtos[0].codigo, "00");
    EXPECT_DOUBLE_EQ(lida.pgtos[0].valor, 50);
    EXPECT_EQ(lida.dados.nomeConsumidor.toString(), "MARIA DA SILVA");
    EXPECT_EQ(lida.dados.cpfCnpjConsumidor.toString(), "52998224725");
    EXPECT_EQ(lida.dados.state, salecore::TfrmVendaState::vsPagamentoRealizado);

    // A new sale's data forgets the consumer; the next save writes no trace of him.
    sessao.ReiniciarDados(0);
    EXPECT_TRUE(sessao.Dados().nomeConsumidor.isEmpty());
    sessao.RestaurarDados(lida.dados);
    EXPECT_EQ(sessao.Dados().nomeConsumidor, "MARIA DA SILVA");

    sessao.ApagarArquivoRecuperacao();
    EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
}

// The cashier's steps without a form: each refusal comes back with what the operator reads and
// leaves the sale as it was; the accepted ones change it.
TEST_P(SessaoVendaTest, TheSessionsStepsTellWhatTheyRefused)
{
    salecore::TSessaoVenda& sessao = CriarSessao();
    using salecore::TAcaoVenda;
    struct Caso
    {
        const char* passo;
        std::function<salecore::TResultadoVenda()> executar;
        bool feito;
        QString mensagem;
        int itens, pagamentos;
    };
    const Caso casos[] = {
        {"cash before any item", [&] { return sessao.Pagar(TAcaoVenda::actDinheiro, 10); }, false,
         salecore::kMsgVendaNaoAberta, 0, 0},
        {"an unknown code", [&] { return sessao.VenderItem(QStringLiteral("99999")); }, false,
         QStringLiteral("PRODUTO NÃO CADASTRADO: 99999"), 0, 0},
        {"a zero quantity", [&] { return sessao.VenderItem(QStringLiteral("0*12")); }, false,
         QStringLiteral("Quantidade do produto 12 inválida. Apenas são permitidas quantidades positivas maiores que "
                        "zero."),
         0, 0},
        {"two of the product", [&] { return sessao.VenderItem(QStringLiteral("2*12")); }, true, QString(), 1, 0},
        {"a key that pays nothing", [&] { return sessao.Pagar(TAcaoVenda::actCancelarItem, 10); }, false,
         QStringLiteral("Escolha a forma e digite valor do pagamento"), 1, 0},
        {"a cheque over what is due", [&] { return sessao.Pagar(TAcaoVenda::actCheque, 100); }, false,
         QStringLiteral("A forma de pagamento selecionada não permite troco. (Forma de pagamento: 08-CHEQUE)"), 1, 0},
        {"part in cash", [&] { return sessao.Pagar(TAcaoVenda::actDinheiro, 50); }, true, QString(), 1, 1},
        {"an item once paying", [&] { return sessao.VenderItem(QStringLiteral("12")); }, false,
         QStringLiteral("Não é possível adicionar novos itens. Cupom totalizado"), 1, 1},
        {"the rest in cash", [&] { return sessao.Pagar(TAcaoVenda::actDinheiro, 40); }, true, QString(), 1, 2},
        {"more once paid", [&] { return sessao.Pagar(TAcaoVenda::actDinheiro, 1); }, false,
         salecore::kMsgPagamentoJaRealizado, 1, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.passo);
        const salecore::TResultadoVenda r = c.executar();
        EXPECT_EQ(r.feito, c.feito);
        EXPECT_EQ(r.mensagem, c.mensagem);
        EXPECT_EQ(sessao.Venda().Itens().Count(), c.itens);
        EXPECT_EQ(sessao.Venda().Pagamentos().Count(), c.pagamentos);
    }
    EXPECT_DOUBLE_EQ(static_cast<double>(sessao.Venda().Itens().GetItem(0)->GetQuant()), 2);
    EXPECT_EQ(sessao.Controlador().State(), salecore::TfrmVendaState::vsPagamentoRealizado);
}

// A restart without a form: the session resumes what its file kept by itself.
TEST_P(SessaoVendaTest, ASessionResumesItsSaleWithNoScreen)
{
    salecore::TSessaoVenda& antes = CriarSessao();
    ASSERT_TRUE(antes.VenderItem(QStringLiteral("2*12")).feito);
    ASSERT_TRUE(antes.Pagar(salecore::TAcaoVenda::actDinheiro, 50).feito);
    antes.AguardarGravacao();
    m_sessao.reset();

    // Items and a partial payment: the same sale, waiting for the rest.
    salecore::TSessaoVenda& depois = CriarSessao();
    depois.Retomar(0);
    ASSERT_EQ(depois.Venda().Itens().Count(), 1);
    EXPECT_EQ(depois.Venda().Itens().GetItem(0)->GetCodigo(), "12");
    EXPECT_DOUBLE_EQ(static_cast<double>(depois.Venda().Itens().GetItem(0)->GetQuant()), 2);
    ASSERT_EQ(depois.Venda().Pagamentos().Count(), 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(depois.Venda().Pagamentos().GetItem(0)->Valor()), 50);
    EXPECT_EQ(depois.Controlador().State(), salecore::TfrmVendaState::vsEmPagamento);
    EXPECT_EQ(depois.Controlador().Operacao(), salecore::TOperacao::opNenhuma);
    const salecore::TResultadoVenda resto = depois.Pagar(salecore::TAcaoVenda::actDinheiro, 34.60);
    EXPECT_TRUE(resto.feito) << resto.mensagem.toStdString();
    EXPECT_EQ(depois.Controlador().State(), salecore::TfrmVendaState::vsPagamentoRealizado);
}

// F9 written to the file and the station gone before its first stage: the next session's
// resumption closes it into one stored sale, and resuming again closes nothing more.
TEST_P(SessaoVendaTest, AClosingLeftUnderWayEndsInOneStoredSale)
{
    salecore::TSessaoVenda& antes = CriarSessao();
    VendaPaga(antes);
    antes.Controlador().SetOperacao(salecore::TOperacao::opFechandoCupom);
    antes.SalvarVendaAgora();
    m_sessao.reset();
    ASSERT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS")), QStringList{"0"});

    salecore::TSessaoVenda& depois = CriarSessao();
    depois.Retomar(0);
    EXPECT_TRUE(m_visao.concluida);
    EXPECT_FALSE(m_visao.falhou);
    EXPECT_TRUE(m_visao.mensagens.isEmpty()) << m_visao.mensagens.join(u'\n').toStdString();
    ConferirVendaDemoFechada(depois.Dados().notaId);
    EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
    EXPECT_EQ(depois.Controlador().Operacao(), salecore::TOperacao::opNenhuma);
    m_sessao.reset();

    CriarSessao().Retomar(0);
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS")), QStringList{"1"});
}

} // namespace
