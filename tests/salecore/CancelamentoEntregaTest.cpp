// The reversals of a cancelled sale's delivery on real databases with the real till (the
// shell's adapter over TCaixa): the money of an open delivery back in the till, a finished
// one only marked, an already cancelled one refused, the delivery platform told only on
// request (after the engine's commit) and what its answers store, and the order's goods
// check cancelled on the WMS.
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

#include "../records/WmsClientGravador.h"
#include "tests/salecore/CaixaSessaoFixture.h"
#include "core/Exceptions.h"
#include "core/JsonValue.h"
#include "data/Empresas.h"
#include "data/ServiceFactories.h"
#include "salecore/CancelamentoEntrega.h"
#include "salecore/EntregasVendaPadrao.h"
#include "salecore/CaixaMovimentosVenda.h"

namespace {

using core::Variant;

constexpr int kNota = 501;
constexpr int kPedido = 77;
constexpr int kEntrega = 900;
// What the cancel-receipt command passes.
constexpr int kFlags = 0x2D37;

const QString kChaveApi = QStringLiteral("chave-ativmob-7c6b5a");

// The platform client's stand-in: keeps what it was told and answers the reply set.
class AtivMobGravado : public salecore::IAtivMobClient
{
public:
    core::JsonValue resposta;
    QList<std::pair<core::JsonValue, core::JsonValue>> cancelados;
    int pedidos = 0;

    core::JsonValue EnviarPedido(const core::JsonValue&, const core::JsonValue&) override
    {
        ++pedidos;
        return resposta;
    }
    core::JsonValue CancelarPedido(const core::JsonValue& configuracao, const core::JsonValue& cancelamento) override
    {
        cancelados.append({configuracao, cancelamento});
        return resposta;
    }
};

class CancelamentoEntregaTest : public CaixaSessaoFixture
{
protected:
    void SetUp() override
    {
        CaixaSessaoFixture::SetUp();
        ExecCommittedAll({
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('82', 'DELIVERY', 7)",
            "update CADEMP set ACGC = '11222333000181' where ACODEMP = '01'",
            QStringLiteral("update TABPARAM set TEM_INTEGRACAO_ATIVMOB = 'T', END_POINT_ATIVMOB = "
                           "'https://ativmob.exemplo/api', API_KEY_ATIVMOB = '%1', END_POINT_WMS = "
                           "'https://wms.exemplo/api', API_KEY_WMS = 'chave-wms' where ACODEMPRESA = '01'")
                .arg(kChaveApi),
            QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, NUMERO, TIPO, STATUS) values (%1, '01', 123, 'V', "
                           "'F')")
                .arg(kPedido),
            QStringLiteral("insert into NOTAS (ID, DOCUMENTO, MODELO, SERIE, TIPO, ESPECIE, PEDIDO_ID) values "
                           "(%1, '000000123', '65', '001', 'S', 'C', %2)")
                .arg(kNota)
                .arg(kPedido),
            "insert into NOTAS (ID, DOCUMENTO, MODELO, SERIE, TIPO, ESPECIE) values (502, '000000124', '65', "
            "'001', 'S', 'C')",
            QStringLiteral("insert into ENTREGAS (ID, NUMERO, CAIXA_ID, NOTA_ID, PEDIDO_ID, STATUS, VR_TROCO, "
                           "VR_A_RECEBER) values (%1, 1, 3, %2, %3, 'E', 20, 50)")
                .arg(kEntrega)
                .arg(kNota)
                .arg(kPedido),
        });
        // The company's CNPJ and parameters as start-up reads them.
        data::FreeEmpresas();
        data::CreateEmpresas();
        RelerParametros();
        salecore::CreateCaixa().AbrirCaixa(QString(), 0, core::DateTime::encodeDateTime(2026, 3, 9, 8, 0, 0, 0));
        Confirmar();
        m_ativmob = std::make_shared<AtivMobGravado>();
        core::RegistrarServico<salecore::IAtivMobClient>(salecore::kAtivMobClient, m_ativmob);
    }

    void TearDown() override
    {
        core::RemoverServico(salecore::kAtivMobClient);
        testwms::TWmsClientGravador::Remover();
        CaixaSessaoFixture::TearDown();
    }

    static void RelerParametros()
    {
        data::FreeConfig();
        data::CreateConfig(QStringLiteral("01"));
    }

    // The delivery as given and the session's totals of cash, delivery and delivery change.
    void Preparar(const QString& status, double troco = 20, double aReceber = 50)
    {
        ExecCommittedAll({
            "delete from MOVCAIXA",
            QStringLiteral("update ENTREGAS set STATUS = '%1', VR_TROCO = %2, VR_A_RECEBER = %3, "
                           "ATIVMOB_TRANSACAO_CANC_ID = null where ID = %4")
                .arg(status)
                .arg(troco)
                .arg(aReceber)
                .arg(kEntrega),
            "update PEDIDOS set ATIVMOB_TRANSACAO_CANC_ID = null",
            "update CAIXA_FP set VALOR_EM_CX = 0",
            "update CAIXA_FP set VALOR_EM_CX = 100 where PAGAMENTO = '00'",
            "update CAIXA_FP set VALOR_EM_CX = 80 where PAGAMENTO = '82'",
            "update CAIXA_FP set VALOR_EM_CX = 30 where PAGAMENTO = '81'",
        });
    }

    QStringList Movimentos() const
    {
        return CommittedRows(QStringLiteral("select OPERACAO, COD_OP, PAGAMENTO, cast(cast(NVALORRECEBIDO as "
                                            "numeric(15,2)) as varchar(20)), DESCRICAO, NOTA_ID, PEDIDO_ID, ENTREGA_ID, "
                                            "ICODUSUARIO, SESSAO_ID from MOVCAIXA order by ID"));
    }
    // Cash, delivery and delivery change of the session, committed.
    QString Totais() const
    {
        return CommittedRows(QStringLiteral("select PAGAMENTO || '=' || cast(cast(VALOR_EM_CX as numeric(15,2)) as "
                                            "varchar(20)) from CAIXA_FP where PAGAMENTO in ('00', '81', '82') "
                                            "order by PAGAMENTO"))
            .join(u' ');
    }
    QString Status() const
    {
        return ValorGravado(QStringLiteral("select STATUS from ENTREGAS where ID = %1").arg(kEntrega));
    }

    salecore::TCaixaMovimentosVenda m_caixa;
    std::shared_ptr<AtivMobGravado> m_ativmob;
};

PDV_DB_BACKENDS(CancelamentoEntregaTest);

// Open deliveries give their change back as cash and leave the delivery forms; finished ones
// only change status. The platform is never told from here, though the integration is on.
TEST_P(CancelamentoEntregaTest, EntregaAbertaDevolveODinheiroEFinalizadaSoMudaOStatus)
{
    const QString sessao = salecore::Caixa().GetSessaoId().toString();
    const QString devolucao =
        QStringLiteral("E|61|00|20.00|DEVOLUÇÃO DE TROCO DELIVERY|<null>|77|900|5|%1").arg(sessao);
    struct Caso
    {
        const char* status;
        double troco, aReceber;
        QStringList movimentos;
        const char* totais;
    };
    const std::vector<Caso> casos{
        {"E", 20, 50, {devolucao}, "00=120.00 81=10.00 82=30.00"},
        {"A", 20, 50, {devolucao}, "00=120.00 81=10.00 82=30.00"},
        // No change carried: no movement, the amount to collect still leaves "82".
        {"E", 0.00004, 50, {}, "00=100.00 81=30.00 82=30.00"},
        {"F", 20, 50, {}, "00=100.00 81=30.00 82=80.00"},
        {"D", 20, 50, {}, "00=100.00 81=30.00 82=80.00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.status) + " troco " + std::to_string(c.troco));
        Preparar(QString::fromLatin1(c.status), c.troco, c.aReceber);
        m_log->Limpar();
        salecore::CancelarEntrega(kNota, kFlags, &m_caixa);
        Confirmar();
        EXPECT_EQ(J(Movimentos()), J(c.movimentos));
        EXPECT_EQ(Totais().toStdString(), c.totais);
        EXPECT_EQ(Status(), QStringLiteral("C"));
        EXPECT_TRUE(m_log->Contem(core::LogLevel::Debug,
                                  QStringLiteral("[E=11575] Cancelando a entrega referente ao documento id 501...")));
        EXPECT_TRUE(m_log->Contem(core::LogLevel::Debug, QStringLiteral("[E=11575] Entrega cancelada com sucesso...")));
    }
    EXPECT_TRUE(m_ativmob->cancelados.isEmpty());
}

// A delivery already cancelled stops the step with nothing changed; a document without
// delivery is nothing to do.
TEST_P(CancelamentoEntregaTest, JaCanceladaRecusaESemEntregaNadaFaz)
{
    Preparar(QStringLiteral("C"));
    EXPECT_EQ(MensagemDe<core::EOperacaoInvalida>([&] { salecore::CancelarEntrega(kNota, kFlags, &m_caixa); }),
              QStringLiteral("Erro: A entrega já encontra-se cancelada"));
    Confirmar();
    EXPECT_EQ(J(Movimentos()), J({}));
    EXPECT_EQ(Totais(), QStringLiteral("00=100.00 81=30.00 82=80.00"));

    Preparar(QStringLiteral("E"));
    EXPECT_EQ(MensagemDe<core::Exception>([&] { salecore::CancelarEntrega(502, kFlags, &m_caixa); }),
              QStringLiteral("<nada>"));
    Confirmar();
    EXPECT_EQ(J(Movimentos()), J({}));
    EXPECT_EQ(Totais(), QStringLiteral("00=100.00 81=30.00 82=80.00"));
    EXPECT_EQ(Status(), QStringLiteral("E"));
}

// Without the till an open delivery's money cannot be booked: refused before any write,
// rather than a cancelled delivery whose money stays in the totals. Without money to move, or
// finished, the status alone changes.
TEST_P(CancelamentoEntregaTest, SemCaixaSoCancelaQuandoNaoHaDinheiroAMover)
{
    struct Caso
    {
        const char* status;
        double troco, aReceber;
        const char* mensagem;
        const char* statusFinal;
    };
    const Caso casos[] = {
        {"E", 20, 50, "O caixa não está disponível para devolver o dinheiro da entrega. Abra o caixa e tente novamente",
         "E"},
        {"E", 0, 50, "O caixa não está disponível para devolver o dinheiro da entrega. Abra o caixa e tente novamente",
         "E"},
        {"E", 0, 0, "<nada>", "C"},
        {"F", 20, 50, "<nada>", "C"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.status) + " " + std::to_string(c.troco) + " " + std::to_string(c.aReceber));
        Preparar(QString::fromLatin1(c.status), c.troco, c.aReceber);
        EXPECT_EQ(MensagemDe<core::Exception>([&] { salecore::CancelarEntrega(kNota, kFlags, nullptr); }),
                  QString::fromUtf8(c.mensagem));
        Confirmar();
        EXPECT_EQ(Status(), QString::fromLatin1(c.statusFinal));
        EXPECT_EQ(J(Movimentos()), J({}));
        EXPECT_EQ(Totais(), QStringLiteral("00=100.00 81=30.00 82=80.00"));
    }
}

// The cancelled order's message and what each answer stores: only a registered one writes its
// transaction id, on the delivery and on the order. The key goes to the client, never to the log.
TEST_P(CancelamentoEntregaTest, PlataformaGravaATransacaoSoQuandoRegistrada)
{
    Preparar(QStringLiteral("C"));
    struct Caso
    {
        const char* resposta;
        const char* gravado;
    };
    const Caso casos[] = {
        {"{\"resultCode\":1,\"transaction_id\":555,\"resultMsg\":\"recusado\"}", "<null>"},
        {"{\"resultCode\":0,\"transaction_id\":0}", "<null>"},
        {"{\"transaction_id\":555}", "<null>"},
        {"", "<null>"},
        {"{\"resultCode\":0,\"transaction_id\":555}", "555"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.resposta);
        Preparar(QStringLiteral("C"));
        m_ativmob->resposta = *c.resposta ? core::JsonValue::Parse(QString::fromLatin1(c.resposta)) : core::JsonValue();
        m_ativmob->cancelados.clear();
        salecore::CancelarEntregaAtivmob(kNota);
        Confirmar();
        ASSERT_EQ(m_ativmob->cancelados.size(), 1);
        EXPECT_EQ(ValorGravado(QStringLiteral("select ATIVMOB_TRANSACAO_CANC_ID from ENTREGAS where ID = 900")),
                  QString::fromLatin1(c.gravado));
        EXPECT_EQ(ValorGravado(QStringLiteral("select ATIVMOB_TRANSACAO_CANC_ID from PEDIDOS where ID = 77")),
                  QString::fromLatin1(c.gravado));
    }
    const auto& [configuracao, cancelamento] = m_ativmob->cancelados.first();
    EXPECT_EQ(configuracao.Texto(QStringLiteral("server.end_point")), QStringLiteral("https://ativmob.exemplo/api"));
    EXPECT_EQ(configuracao.Texto(QStringLiteral("server.api_key")), kChaveApi);
    EXPECT_EQ(cancelamento.Texto(QStringLiteral("storeCNPJ")), QStringLiteral("11222333000181"));
    EXPECT_EQ(cancelamento.Texto(QStringLiteral("orderNumber")), QStringLiteral("DAV0000000123"));
    EXPECT_EQ(cancelamento.Inteiro(QStringLiteral("canceledBy")), 2);
    EXPECT_FALSE(cancelamento.Texto(QStringLiteral("cancelDate")).isEmpty());
    for (const auto& linha : m_log->Linhas())
        EXPECT_FALSE(linha.second.contains(kChaveApi)) << linha.second.toStdString();
}

// A document without order goes as "0000000000" and only the delivery keeps the id; a
// document without delivery is the platform's "no data" error.
TEST_P(CancelamentoEntregaTest, PlataformaSemPedidoESemEntrega)
{
    ExecCommittedAll({"update NOTAS set PEDIDO_ID = null where ID = 501", "update ENTREGAS set PEDIDO_ID = null"});
    Preparar(QStringLiteral("C"));
    m_ativmob->resposta = core::JsonValue::Parse(QStringLiteral("{\"resultCode\":0,\"transaction_id\":31}"));
    salecore::CancelarEntregaAtivmob(kNota);
    Confirmar();
    ASSERT_EQ(m_ativmob->cancelados.size(), 1);
    EXPECT_EQ(m_ativmob->cancelados.first().second.Texto(QStringLiteral("orderNumber")), QStringLiteral("0000000000"));
    EXPECT_EQ(ValorGravado(QStringLiteral("select ATIVMOB_TRANSACAO_CANC_ID from ENTREGAS where ID = 900")),
              QStringLiteral("31"));
    EXPECT_EQ(ValorGravado(QStringLiteral("select ATIVMOB_TRANSACAO_CANC_ID from PEDIDOS where ID = 77")),
              QStringLiteral("<null>"));

    EXPECT_EQ(MensagemDe<core::ERecNotFoundError>([] { salecore::CancelarEntregaAtivmob(502); }),
              QStringLiteral("Erro: Não foi possível enviar a entrega pro Ativmob. Nenhum dado pra entrega foi localizado"));
    EXPECT_EQ(m_ativmob->cancelados.size(), 1);
}

// After the engine's commit: the platform is told only with the integration on and a
// cancelled delivery it has not registered yet.
TEST_P(CancelamentoEntregaTest, AvisoAposOCommitSoParaEntregaCanceladaAindaNaoAvisada)
{
    m_ativmob->resposta = core::JsonValue::Parse(QStringLiteral("{\"resultCode\":0,\"transaction_id\":555}"));
    struct Caso
    {
        const char* nome;
        const char* integracao;
        const char* status;
        const char* cancId;
        int nota;
        bool avisa;
    };
    const Caso casos[] = {
        {"integracao desligada", "F", "C", "null", kNota, false},
        {"entrega nao cancelada", "T", "E", "null", kNota, false},
        {"ja avisada", "T", "C", "'99'", kNota, false},
        {"sem entrega", "T", "C", "null", 502, false},
        {"cancelada e nao avisada", "T", "C", "null", kNota, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Preparar(QString::fromLatin1(c.status));
        ExecCommittedAll({QStringLiteral("update TABPARAM set TEM_INTEGRACAO_ATIVMOB = '%1'").arg(c.integracao),
                          QStringLiteral("update ENTREGAS set ATIVMOB_TRANSACAO_CANC_ID = %1").arg(c.cancId)});
        RelerParametros();
        m_ativmob->cancelados.clear();
        EXPECT_EQ(salecore::AvisarCancelamentoEntregaAtivmob(c.nota), c.avisa);
        Confirmar();
        EXPECT_EQ(m_ativmob->cancelados.size(), c.avisa ? 1 : 0);
        if (c.avisa) {
            EXPECT_EQ(ValorGravado(QStringLiteral("select ATIVMOB_TRANSACAO_CANC_ID from ENTREGAS where ID = 900")),
                      QStringLiteral("555"));
        }
    }
}

// A document without order (or unknown) asks nothing of the WMS, not even for its client.
TEST_P(CancelamentoEntregaTest, ConferenciaWmsSemPedidoNadaFaz)
{
    QStringList status;
    for (int nota : {502, 9999}) {
        SCOPED_TRACE(nota);
        EXPECT_EQ(MensagemDe<core::Exception>(
                      [&] { salecore::CancelarConferenciaWms(nota, [&](const QString& s) { status << s; }); }),
                  QStringLiteral("<nada>"));
    }
    EXPECT_TRUE(status.isEmpty());
}

// With an order: the window's text first, then the service's progress, and the order unlocked
// and cancelled on the WMS; without a WMS client the factory's message reaches the caller.
TEST_P(CancelamentoEntregaTest, ConferenciaWmsCancelaOPedidoDoDocumento)
{
    EXPECT_EQ(MensagemDe<data::EServicoIndisponivel>([] { salecore::CancelarConferenciaWms(kNota, {}); }),
              QStringLiteral("O cliente do servidor WMS (Fotos, Separação e Conferência) não está disponível nesta "
                             "versão do programa"));

    auto wms = testwms::TWmsClientGravador::Registrar();
    QStringList status;
    salecore::CancelarConferenciaWms(kNota, [&](const QString& s) { status << s; });
    EXPECT_EQ(wms->Operacoes(), (QStringList{"DesbloquearPedidoPorNumero", "CancelarPedidoPorNumero"}));
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.first(), QStringLiteral("Cancelando a conferência do pedido de mercadorias no servidor WMS..."));
    EXPECT_GT(status.size(), 1);
    EXPECT_EQ(wms->settings->GetStringDef(QStringLiteral("server.api_key"), QString()), QStringLiteral("chave-wms"));
}

} // namespace
