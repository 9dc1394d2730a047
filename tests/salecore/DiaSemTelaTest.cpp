// A whole day at the demo station rung through the sale session alone, in a process with no
// screen at all (a core application): the till opened, a sale by barcodes with an item
// discount, a sale discount and an item cancelled, paid in cash with change; a customer's
// sale paid part from her credit and the rest in cash; a sale paid by card at the till's POS
// terminal, the operator's choices and voucher answered as the wizard would hand them; F9 on
// each; the till closed. Then what the shop's IT person looks at, each amount worked out by
// hand: the till session and its movements, the stock rows, the credit ledger, the card
// administrator's title. The day runs under a server kept on UTC
// and under Brasília's clock.
#include <QApplication>
#include <QDate>
#include <QDir>
#include <gtest/gtest.h>

#include "../nfe_xml/FusoDoProcesso.h"
#include "DemoSemTelaFixture.h"
#include "DialogosSemEscolha.h"
#include "commerce/DocFiscal.h"
#include "payments/DadosPagamentoPOS.h"
#include "payments/ServicosPagamento.h"
#include "tef/TefService.h"
#include "tests/tef/simulador/ConfiguracaoSimulador.h"
#include "tests/tef/simulador/SimuladorTef.h"
#include "salecore/ItensVenda.h"
#include "salecore/PagamentosVenda.h"
#include "tests/MensagensOperadorTeste.h"

namespace {

using semtela::kArroz;
using semtela::kCafe;
using semtela::kFeijao;
using semtela::kRefri;

// The operator at the payment dialogs: the credit card paid at once, VISA, the till's POS
// terminal (none when the card goes through TEF); the voucher's NSU and authorisation typed
// for the whole amount.
class OperadorCartaoPos final : public DialogosSemEscolha
{
public:
    explicit OperadorCartaoPos(int posId = 1) : m_posId(posId) {}
    bool SelecionarCartao(payments::TEscolhaPagamento& escolha, const QString&) override
    {
        escolha.formaPgto = QStringLiteral("02");
        escolha.tipoFinanciamento = 0;
        escolha.parcelas = 1;
        escolha.bandeiraId = 1;
        escolha.codigoBandeira = QStringLiteral("1");
        escolha.nomeBandeira = QStringLiteral("VISA");
        escolha.posId = m_posId;
        return true;
    }
    bool ObterDadosPagamentoPOS(const QString& serial, const core::IBundlePtr& dados, double valor,
                                const commerce::TItemsPgto* pagamentos) override
    {
        payments::PrepararDadosPOS(dados, serial);
        const payments::TDadosDigitadosPOS digitados{QStringLiteral("778899"), QStringLiteral("AUT123"),
                                                     QStringLiteral("MARIA"), QString(), valor};
        payments::ValidarDadosPOS(digitados, pagamentos);
        payments::GravarDadosPOS(dados, digitados);
        return true;
    }

private:
    int m_posId;
};

class DiaSemTelaTest : public DemoSemTelaFixture
{
protected:
    void TearDown() override
    {
        m_sessao.reset();
        m_estacao.reset();
        DemoSemTelaFixture::TearDown();
    }

    void Vender(const QString& entrada)
    {
        const salecore::TResultadoVenda r = m_sessao->VenderItem(entrada);
        ASSERT_TRUE(r.feito) << entrada.toStdString() << ": " << r.mensagem.toStdString();
    }
    void Pagar(salecore::TAcaoVenda forma, double valor)
    {
        const salecore::TResultadoVenda r = m_sessao->Pagar(forma, valor);
        ASSERT_TRUE(r.feito) << valor << ": " << r.mensagem.toStdString();
    }
    // F9, then the sale's stored id.
    QString Fechar()
    {
        const int antes = m_visao.concluidas;
        m_sessao->FecharVenda(0);
        EXPECT_EQ(m_visao.concluidas, antes + 1) << J(testutil::MensagensTeste().Textos()) << J(m_visao.avisos);
        EXPECT_EQ(m_visao.falhas, 0) << J(testutil::MensagensTeste().Textos());
        return QString::number(m_sessao->Dados().notaId);
    }

    void Dia(const char* fuso);

    // The first business day from `dias` days after today on (weekends and the company's
    // holidays skipped), as a title's real due date is moved.
    QString DiaUtil(int dias) const
    {
        const QStringList feriados =
            CommittedRows(QStringLiteral("select cast(cast(DATA as date) as varchar(10)) from FERIADOS"));
        QDate d = QDate::currentDate().addDays(dias);
        while (d.dayOfWeek() > 5 || feriados.contains(d.toString(Qt::ISODate)))
            d = d.addDays(1);
        return d.toString(Qt::ISODate);
    }

    semtela::VisaoRobo m_visao;
    std::unique_ptr<semtela::Estacao> m_estacao;
    std::unique_ptr<salecore::TSessaoVenda> m_sessao;
};

void DiaSemTelaTest::Dia(const char* fuso)
{
    const testutil::TFusoDoProcesso relogio(fuso);
    // Nothing of the day may make a widget: the process has no widget application.
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    ASSERT_EQ(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    // Maria (CPF 529.982.247-25, customer 1) holds 50,00 of credit, 20,00 of it refundable.
    ExecCommittedAll({
        "insert into CREDITOS (ID, CPF_CNPJ, VR_SALDO, VR_RESSARCIVEL) "
        "values (next value for GEN_CREDITOS_ID, '52998224725', 50, 20)",
        "insert into CREDITOS_LANC (ID, CREDITO_ID, COD_OP, ACODEMPRESA, DH_LANC, VALOR, VR_RESSARCIVEL) "
        "select next value for GEN_CREDITOS_LANC_ID, ID, '03', '01', current_timestamp, 50, 20 from CREDITOS",
    });
    const QStringList estoqueAntes{Estoque(kArroz), Estoque(kFeijao), Estoque(kCafe), Estoque(kRefri)};
    ASSERT_EQ(J(estoqueAntes), J({"40.000", "60.000", "25.000", "48.000"})) << "the demo's stock";

    m_estacao = std::make_unique<semtela::Estacao>();
    salecore::Caixa().AbrirCaixaEmEstagios(core::Variant(semtela::kContaCaixa), 100);
    ASSERT_TRUE(salecore::Caixa().GetCaixaAberto());
    m_sessao = m_estacao->NovaSessao(m_visao);
    salecore::TSessaoVenda& sessao = *m_sessao;

    // Sale 1: two rice (49,80) less 2,00 on the line, the beans (8,49), the coffee (17,99)
    // cancelled, 0,29 off the sale: 56,00; 100,00 in cash, 44,00 change.
    Vender(QStringLiteral("2*") + kArroz);
    Vender(kFeijao);
    Vender(kCafe);
    sessao.Itens().DarDescontoItem(0, false, false, 2.00);
    ASSERT_TRUE(sessao.Itens().CancelarItemPorNumero(3));
    sessao.Itens().DarDescontoSubtotalValor(0.29);
    EXPECT_DOUBLE_EQ(static_cast<double>(sessao.Venda().GetTotal()), 56.00);
    Pagar(salecore::TAcaoVenda::actDinheiro, 100);
    const QString venda1 = Fechar();

    // Sale 2: three colas (29,97) for Maria: 20,00 from her credit, 9,97 in cash.
    Vender(QStringLiteral("3*") + kRefri);
    salecore::TDadosVenda& dados = sessao.Dados();
    dados.clienteId = core::Variant(1);
    dados.cpfCnpjConsumidor = QStringLiteral("52998224725");
    dados.nomeConsumidor = QStringLiteral("MARIA");
    dados.creditoDisponivel = 50;
    sessao.SalvarVenda();
    Pagar(salecore::TAcaoVenda::actValeCredito, 20);
    Pagar(salecore::TAcaoVenda::actDinheiro, 9.97);
    const QString venda2 = Fechar();

    // Sale 3: the coffee (17,99) by credit card at the till's POS terminal.
    {
        const core::TServicoTemporario<payments::IDialogosPagamento> operador(payments::kDialogosPagamento,
                                                                              std::make_shared<OperadorCartaoPos>());
        Vender(kCafe);
        Pagar(salecore::TAcaoVenda::actCartao, 17.99);
    }
    const QString venda3 = Fechar();

    // The drawer holds 100,00 + 56,00 + 9,97: the till closed with it into the cash account.
    EXPECT_DOUBLE_EQ(salecore::Caixa().GetSaldoDinheiro(), 165.97);
    salecore::Caixa().FecharCaixaEmEstagios(core::Variant(semtela::kContaCaixa), 165.97);
    EXPECT_FALSE(salecore::Caixa().GetCaixaAberto());
    m_sessao.reset();
    m_estacao.reset();

    EXPECT_EQ(J(testutil::MensagensTeste().Textos()), J({}));
    // Sale 1: 2 x 24,90 + 8,49 = 58,29 gross (the coffee cancelled), 2,00 off the rice's line and
    // 0,29 off the sale. Sale 2: 3 x 9,99 = 29,97, Maria's.
    auto dinheiro = [](const char* coluna) {
        return QStringLiteral("cast(cast(coalesce(%1, 0) as numeric(15,2)) as varchar(20))").arg(QLatin1String(coluna));
    };
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select ID, %1, %2, %3, coalesce(ACODCLIENTE, '-') from NOTAS order by ID")
                                  .arg(dinheiro("NTOTAL"), dinheiro("NTOTDESCIT"), dinheiro("NVALORDESC")))),
              J({venda1 + QStringLiteral("|58.29|2.00|0.29|-"), venda2 + QStringLiteral("|29.97|0.00|0.00|1"),
                 venda3 + QStringLiteral("|17.99|0.00|0.00|-")}));
    // The cash of sale 1 is the 56,00 it kept and the 44,00 handed back as change (form 80).
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select NOTA_ID, PGTO_ID, cast(cast(VALOR as numeric(15,2)) as "
                                             "varchar(20)) from NOTAS_PGTOS order by NOTA_ID, ID"))),
              J({venda1 + QStringLiteral("|80|44.00"), venda1 + QStringLiteral("|00|56.00"),
                 venda2 + QStringLiteral("|97|20.00"), venda2 + QStringLiteral("|00|9.97"),
                 venda3 + QStringLiteral("|02|17.99")}));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select NSU, NUM_AUT, POS_ID, DONO_CARTAO from NOTAS_PGTOS where PGTO_ID = '02'"))),
              J({QStringLiteral("778899|AUT123|1|MARIA")}));
    // The administrator's title: 17,99 less its 3,2 % (0,57568), 17,41, due the next business day.
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select TIPO_DOC || '|' || CLIENTE_ID || '|' || VENDA_ID || '|' || "
                  "cast(cast(VALOR_NOMINAL as numeric(15,2)) as varchar(20)) || '|' || "
                  "cast(cast(DATA_VENCTO_REAL as date) as varchar(10)) || '|' || CRT_NSU || '|' || CRT_NUM_AUTZ "
                  "from CONTASRECEBER where VENDA_ID is not null"))),
              J({QStringLiteral("T|3|%1|17.41|%2|778899|AUT123").arg(venda3, DiaUtil(1))}));
    // Opened with 100,00, sold 56,00 + 29,97 + 17,99 = 103,96, closed with the 165,97 in the drawer.
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select ID, STATUS, cast(cast(SALDO_INICIAL as numeric(15,2)) as varchar(20)), COD_OPERADOR, "
                  "iif(DATAHORA_FECHAMENTO is null, 'aberto', 'fechado'), "
                  "cast(cast(VR_VENDA_BRUTA as numeric(15,2)) as varchar(20)), "
                  "cast(cast(VR_FECHAMENTO as numeric(15,2)) as varchar(20)) from CAIXA"))),
              J({QStringLiteral("1|0|100.00|1|fechado|103.96|165.97")}));
    // The till's movements: the opening's 100,00; each payment of each sale as it was kept;
    // the closing takes out all the till held, 100 + 56 + 20 + 9,97 + 17,99 = 203,96.
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select COD_OP, PAGAMENTO, OPERACAO, cast(cast(NVALORRECEBIDO as numeric(15,2)) as varchar(20)), "
                  "coalesce(NOTA_ID, 0) from MOVCAIXA order by ID"))),
              J({QStringLiteral("01|92|E|100.00|0"), QStringLiteral("10|00|E|56.00|") + venda1,
                 QStringLiteral("10|97|E|20.00|") + venda2, QStringLiteral("10|00|E|9.97|") + venda2,
                 QStringLiteral("10|02|E|17.99|") + venda3, QStringLiteral("98|93|S|203.96|0")}));
    // The stock: two rice, one beans, three colas and the card sale's coffee left the shelf; the
    // cancelled coffee did not.
    EXPECT_EQ(J({Estoque(kArroz), Estoque(kFeijao), Estoque(kCafe), Estoque(kRefri)}),
              J({"38.000", "59.000", "24.000", "45.000"}));
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select ACODPRODUTO, cast(cast(NQTDEMOV as numeric(15,3)) as varchar(20)), ATIPOMOV, "
                  "coalesce(ANUMNOTA, '-') from MOVESTOQ where ATIPOMOV <> 'I' order by ICONTADOR"))),
              J({QStringLiteral("000001|-2.000|S|") + venda1, QStringLiteral("000002|-1.000|S|") + venda1,
                 QStringLiteral("000004|-3.000|S|") + venda2, QStringLiteral("000003|-1.000|S|") + venda3}));
    // Maria's credit: one use of 20,00 for the second sale, the refundable part first.
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select coalesce(NOTA_ID, 0), cast(cast(VALOR as numeric(15,2)) as varchar(20)), "
                  "cast(cast(VR_RESSARCIVEL as numeric(15,2)) as varchar(20)) from CREDITOS_LANC order by ID"))),
              J({QStringLiteral("0|50.00|20.00"), venda2 + QStringLiteral("|-20.00|-20.00")}));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select cast(cast(VR_SALDO as numeric(15,2)) as varchar(20)) || '|' || "
                                             "cast(cast(VR_RESSARCIVEL as numeric(15,2)) as varchar(20)) from CREDITOS"))),
              J({QStringLiteral("30.00|0.00")}));
}

PDV_DB_BACKENDS(DiaSemTelaTest);

TEST_P(DiaSemTelaTest, AWholeDayThroughTheSessionUnderUtc)
{
    Dia("UTC");
}

TEST_P(DiaSemTelaTest, AWholeDayThroughTheSessionUnderBrasiliasClock)
{
    Dia("America/Sao_Paulo");
}

// TEF switched on as a shop's IT person does (the company's flag, the credit card form
// through TEF, the acquirer's nickname the network's name the client answers with) and the
// card service made over the simulated payment client as the screen makes it: the rice
// (24,90) by credit card, the client approves, F9 confirms the approval once; the payment
// row keeps the approval's NSU and network; the acquirer's title is 24,90 less its 3,2 %
// (0,7968), 24,10, due in its 30 days moved off the weekend.
TEST_P(DiaSemTelaTest, ATefCardSaleThroughTheSessionAgainstTheSimulatedClient)
{
    simulador_tef::SimuladorTef sim(QStringLiteral("acoes=aprovar\n"));
    ExecCommittedAll({
        "update TABPARAM set TEF_HABILITADO = 'T' where ACODEMPRESA = '01'",
        "update FORMAS_PGTO set PERMITE_TEF = 'T' where CODIGO = '02'",
        "update CLIENTE set AAPELIDO = 'REDE TESTE' where ACODCLIENTE = 3",
    });
    // The program folder's TEF folder, as the installer makes it.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("tef")));
    ASSERT_TRUE(sim.Iniciar());
    ASSERT_EQ(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    m_estacao = std::make_unique<semtela::Estacao>();
    salecore::Caixa().AbrirCaixaEmEstagios(core::Variant(semtela::kContaCaixa), 100);
    m_sessao = m_estacao->NovaSessao(m_visao);
    ASSERT_TRUE(m_sessao->Config().tefHabilitado);

    const core::IConfigurationPtr configuracao = ConfiguracaoTefSimulador(sim.Pasta(), 10);
    const tef::ITefServicePtr tef = tef::CriarTefService(configuracao);
    tef->Inicializar();
    m_sessao->Pagamentos().servicoTef = [tef] { return tef; };
    {
        const core::TServicoTemporario<payments::IDialogosPagamento> operador(payments::kDialogosPagamento,
                                                                              std::make_shared<OperadorCartaoPos>(-1));
        Vender(kArroz);
        Pagar(salecore::TAcaoVenda::actCartao, 24.90);
    }
    const QString nota = Fechar();
    salecore::Caixa().FecharCaixaEmEstagios(core::Variant(semtela::kContaCaixa), 100);
    m_sessao.reset();
    tef->Finalizar();
    core::RemoverServico(tef::kTefService);
    m_estacao.reset();

    EXPECT_EQ(J(testutil::MensagensTeste().Textos()), J({}));
    const QStringList respostas = sim.Eventos(QStringLiteral("RESPOSTA"));
    ASSERT_EQ(respostas.size(), 1);
    const QString nsu = simulador_tef::Campo(respostas[0], QStringLiteral("nsu"));
    ASSERT_TRUE(sim.EsperarEvento(QStringLiteral("CONFIRMADA")));
    EXPECT_EQ(sim.Eventos(QStringLiteral("CONFIRMADA")).size(), 1);
    EXPECT_TRUE(sim.Eventos(QStringLiteral("DESFEITA")).isEmpty());
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select NOTA_ID, PGTO_ID, cast(cast(VALOR as numeric(15,2)) as "
                                             "varchar(20)), NSU, REDE_ADQ, coalesce(POS_ID, 0) from NOTAS_PGTOS"))),
              J({QStringLiteral("%1|02|24.90|%2|REDE TESTE|0").arg(nota, nsu)}));
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select COD_OP, PAGAMENTO, OPERACAO, cast(cast(NVALORRECEBIDO as numeric(15,2)) as varchar(20)), "
                  "coalesce(NOTA_ID, 0) from MOVCAIXA where NOTA_ID is not null"))),
              J({QStringLiteral("10|02|E|24.90|") + nota}));
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select TIPO_DOC || '|' || CLIENTE_ID || '|' || VENDA_ID || '|' || "
                  "cast(cast(VALOR_NOMINAL as numeric(15,2)) as varchar(20)) || '|' || "
                  "cast(cast(DATA_VENCTO_REAL as date) as varchar(10)) || '|' || CRT_REDE_ADQ || '|' || CRT_NSU "
                  "from CONTASRECEBER where VENDA_ID is not null"))),
              J({QStringLiteral("T|3|%1|24.10|%2|REDE TESTE|%3").arg(nota, DiaUtil(30), nsu)}));
    EXPECT_EQ(Estoque(kArroz).toStdString(), "39.000");
}

} // namespace
