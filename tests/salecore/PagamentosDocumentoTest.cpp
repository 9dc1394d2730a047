// The payments of a sale being closed, on a real database with the real till (the shell's
// adapter over TCaixa): the document's payment rows with the change and the net cash, the
// till movements and running amounts, the delivery form, customer credit rolled back with the
// stage, the order's payment rows, and the sides this build lacks refused before any write.
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

#include "tests/salecore/CaixaSessaoFixture.h"
#include "commerce/DocFiscal.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "data/ServiceFactories.h"
#include "nfe/Notas.h"
#include "payments/ServicosPagamento.h"
#include "salecore/ContextoVenda.h"
#include "salecore/ControladorVenda.h"
#include "salecore/EntregasVenda.h"
#include "salecore/PagamentosDocumento.h"
#include "salecore/RecuperacaoVenda.h"
#include "platform/DataSet.h"
#include "salecore/CaixaMovimentosVenda.h"
#include "tests/salecore/TelaMuda.h"
#include "tests/salecore/CreditosComSaldo.h"
#include "tests/tef/TefDuplo.h"
#include "tef/Transacao.h"

namespace {

using core::Variant;

// Key of the NOTAS row that SetUp inserts. The expected rows below spell it out as 501, so
// changing it means changing those texts too.
constexpr int kNota = 501;
// Key of the PEDIDOS row SetUp inserts. The row exists in every test, but a sale belongs to it
// only where the test sets m_dados.pedidoId; otherwise the movements show PEDIDO_ID as <null>.
constexpr int kPedido = 77;

// The customer-credit ledger of this build is not linked in: this one writes its entries on
// the default transaction, as the real one does, into a table the test makes.
class CreditosNaTransacao : public CreditosComSaldo
{
public:
    // Writes the entry without committing, so the commit or rollback of the stage decides its fate
    // together with the payment rows. The amount is stored negated: a payment of 25.00 becomes
    // -25. The returned id is what the tests look for in CREDITO_LANC_ID.
    int BaixarCredito(const QString& cpf, const QString& op, double valor, const core::DateTime&, int usuario,
                      const Variant& notaId, const Variant&, const Variant& pedidoId, const Variant&) override
    {
        // The margin of one cent keeps floating-point residue from refusing a debit equal to the
        // balance. With a balance of 30, a debit of 40 throws before the insert. The method does
        // not lower saldo, so a test that debits several times is checked against the same balance
        // each time.
        if (valor > saldo + 0.01)
            throw core::EArgumentoInvalido(QStringLiteral("Saldo insuficiente para realizar operação"));
        // Incremented before use, so the first entry is 4001. A database rollback does not give
        // the number back, because the counter lives in this object.
        const int id = ++ultimo;
        data::ExecutarComando(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction(),
                              QStringLiteral("insert into CREDITOS_TESTE (ID, CPF, OP, VALOR, USUARIO, NOTA_ID, "
                                             "PEDIDO_ID) values (:id, :cpf, :op, :valor, :usuario, :nota, :pedido)"),
                              {{QStringLiteral("id"), Variant(id)},
                               {QStringLiteral("cpf"), Variant(cpf)},
                               {QStringLiteral("op"), Variant(op)},
                               {QStringLiteral("valor"), Variant(-valor)},
                               {QStringLiteral("usuario"), Variant(usuario)},
                               {QStringLiteral("nota"), notaId},
                               {QStringLiteral("pedido"), pedidoId}});
        return id;
    }
    // Belongs to the object, so a test that makes its own ledger starts again at 4001, the id the
    // credit test expects.
    int ultimo = 4000;
};

// The delivery record, written on the default transaction like the real one.
class EntregasNaTransacao : public salecore::IEntregasVenda
{
public:
    // The id is fixed at 900, in the insert and in the return alike, so the ENTREGA_ID of the
    // movements can be compared with a constant. A test with several cases has to empty
    // ENTREGAS_TESTE between them to read one record per case.
    int RegistrarEntrega(const Variant& entregador, int notaId, const Variant& pedidoId, double aReceber,
                         double troco, const QString& observacao) override
    {
        data::ExecutarComando(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction(),
                              QStringLiteral("insert into ENTREGAS_TESTE (ID, ENTREGADOR, NOTA_ID, PEDIDO_ID, "
                                             "A_RECEBER, TROCO, OBS) values (900, :e, :n, :p, :a, :t, :o)"),
                              {{QStringLiteral("e"), entregador},
                               {QStringLiteral("n"), Variant(notaId)},
                               {QStringLiteral("p"), pedidoId},
                               {QStringLiteral("a"), Variant(aReceber)},
                               {QStringLiteral("t"), Variant(troco)},
                               {QStringLiteral("o"), Variant(observacao)}});
        return 900;
    }
};

// The ledger side of installation code 4 is a later unit: this one keeps what it was given.
class ContabilidadeGravada : public salecore::IContabilidadeVenda
{
public:
    // Writes into the list of the enclosing object by reference, so the postings can still be read
    // after the transaction object is gone. The enclosing ContabilidadeGravada therefore has to
    // outlive it; the test holds it by shared pointer.
    class Transacao : public salecore::ITransacaoContabilVenda
    {
    public:
        explicit Transacao(QStringList& l) : lancamentos(l) {}
        void Lancar(const QString& debito, const QString& credito, double valor) override
        {
            lancamentos << QStringLiteral("%1>%2:%3").arg(debito, credito).arg(valor, 0, 'f', 2);
        }
        void LancarDaConta(int conta, const QString& credito, double valor) override
        {
            // The leading # marks a posting made by account number, so it cannot pass for one made
            // by account code in a comparison of the list.
            lancamentos << QStringLiteral("#%1>%2:%3").arg(conta).arg(credito).arg(valor, 0, 'f', 2);
        }
        QStringList& lancamentos;
    };
    // Records the description on each call, so asking for a second transaction for the same
    // document would show as a second entry in descricoes.
    salecore::ITransacaoContabilVendaPtr GerarTransacaoContabil(salecore::TContextoVenda&, nfe::TNotas&,
                                                            const QString& descricao) override
    {
        descricoes << descricao;
        return std::make_shared<Transacao>(lancamentos);
    }
    // Null stands for no earlier transaction found under that id.
    salecore::ITransacaoContabilVendaPtr LocalizarTransacaoContabil(int) override { return nullptr; }
    QStringList descricoes;
    QStringList lancamentos;
};

// One approved card answer.
class TransacaoAprovada : public tef::TTransacao
{
public:
    tef::TStatusTransacaoTef GetStatus() const override { return tef::stcPendente; }
    void SetStatus(tef::TStatusTransacaoTef) override {}
    bool GetComprovanteImpresso() const override { return false; }
    QString GetCodigoRetorno() const override { return QStringLiteral("0"); }
    QString GetMensagemOperador() const override { return {}; }
    int GetOperacao() const override { return 1; }
    QString GetRede() const override { return QStringLiteral("CIELO"); }
    QString GetNSU() const override { return QStringLiteral("112233"); }
    // Differs from the authorisation OUTRA that the TEF test puts in the payment data, so the
    // stored value tells which source won.
    QString GetNumeroAutorizacao() const override { return QStringLiteral("AUT9"); }
    QString GetNSUTransacaoCancelada() const override { return {}; }
    int GetTipoCartao() const override { return 1; }
    int GetTipoFinanciamento() const override { return 1; }
    core::DateTime GetData024() const override { return {}; }
    QString GetNomeCartao() const override { return QStringLiteral("VISA"); }
    // Three instalments against the 1 in the payment's bundle, for the same reason.
    int GetQtdeParcelas() const override { return 3; }
    double GetValor() const override { return 30; }
    double GetValorDesconto() const override { return 0; }
    void ObterVias(QString&, QString&) const override {}
};

// Item answers for index 1 alone, the same number the TEF test gives its payment as TransacaoId;
// any other index yields null.
class TransacoesAprovadas : public TransacoesDuplo
{
public:
    TransacoesAprovadas() : TransacoesDuplo(2) {}
    tef::ITransacaoPtr Item(int i) const override { return i == 1 ? std::make_shared<TransacaoAprovada>() : nullptr; }
};

class TefComTransacao : public TefDuplo
{
public:
    // Builds a new list on each call. That is enough here because the transaction keeps no state:
    // its SetStatus does nothing.
    tef::ITransacoesPtr GetTransacoes() override { return std::make_shared<TransacoesAprovadas>(); }
};

struct Pgto
{
    // A number here, two-digit text in the database: 0 is read back as '00' and 3 as '03'.
    int codigo;
    // The amount tendered, before change: 50.00 on a sale of 42.30 ends up as 7.70 of change and
    // 42.30 of cash.
    double valor;
    QString dados; // payment data bundle text
};

// Each test fills m_venda and m_dados, builds a TPagamentosDocumento over m_ctx and compares the
// rows it leaves in the database. The members live for the whole test, so a test that loops over
// cases has to reset by itself the sale, the tables and the data fields a case changed.
class PagamentosDocumentoTest : public CaixaSessaoFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because the inserts, the till and m_notas below need the database
        // it prepares.
        CaixaSessaoFixture::SetUp();
        // The two CREATE TABLE statements serve the ledger and delivery doubles above. The NOTAS
        // row must be committed before Localizar looks for it, and its DOCUMENTO is the number
        // that reappears in the movements' descriptions.
        ExecCommittedAll({
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('03', 'CARTAO DE DEBITO', 21)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('82', 'DELIVERY', 7)",
            "create table CREDITOS_TESTE (ID integer, CPF varchar(20), OP varchar(2), VALOR double precision, "
            "USUARIO integer, NOTA_ID integer, PEDIDO_ID integer)",
            "create table ENTREGAS_TESTE (ID integer, ENTREGADOR integer, NOTA_ID integer, PEDIDO_ID integer, "
            "A_RECEBER double precision, TROCO double precision, OBS varchar(60))",
            QStringLiteral("insert into NOTAS (ID, DOCUMENTO, MODELO, SERIE, TIPO, ESPECIE) values (%1, '000000123', "
                           "'65', '001', 'S', 'C')")
                .arg(kNota),
            QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, NUMERO, TIPO, STATUS) values (%1, '01', 4321, "
                           "'P', 'P')")
                .arg(kPedido),
        });
        salecore::CreateCaixa().AbrirCaixa(QString(), 0, core::DateTime::encodeDateTime(2026, 3, 9, 8, 0, 0, 0));
        // Committing the opening separately keeps it out of reach of the rollbacks in the credit
        // test, which would otherwise undo the open till as well.
        Confirmar();
        m_notas = std::make_unique<NotasTeste>();
        // An ASSERT, because without the document located nothing that follows in a test would
        // mean anything.
        ASSERT_TRUE(m_notas->Localizar(Variant(kNota)));
        m_venda.Abrir();
        m_dados.notaId = kNota;
        m_dados.estagio = 0;
        m_dados.dataHoraVenda = core::DateTime::encodeDateTime(2026, 3, 9, 10, 30, 0, 0);
    }

    // Services are registered by name outside the fixture and would survive into the next test;
    // the one that expects absent services depends on this removal. The removal runs for all four
    // names, whether or not the test registered them.
    void TearDown() override
    {
        core::RemoverServico(payments::kCriadorCreditos);
        core::RemoverServico(salecore::kEntregasVenda);
        core::RemoverServico(salecore::kContabilidadeVenda);
        core::RemoverServico(tef::kTefService);
        // Released before the base tears down the connection it was made over.
        m_notas.reset();
        CaixaSessaoFixture::TearDown();
    }

    // A sale of one item worth `total`, paid as given.
    void Venda(double total, const std::vector<Pgto>& pgtos)
    {
        // Adds to whatever m_venda already holds, so a second sale in the same test needs Limpar
        // and Abrir first. The payments are not checked against the total, which lets a case pay
        // too much on purpose.
        auto item = std::make_unique<commerce::TDFItem>(nullptr);
        item->SetCodigo(QStringLiteral("1"));
        item->SetValorUnit(total);
        item->SetQuant(1);
        m_venda.Itens().Adicionar(std::move(item));
        for (const Pgto& p : pgtos) {
            const core::IBundlePtr b = core::TBundle::Create();
            b->SetInteger(QStringLiteral("Codigo"), p.codigo);
            b->SetString(QStringLiteral("Descricao"), QStringLiteral("FORMA %1").arg(p.codigo));
            b->SetFloat(QStringLiteral("Valor"), p.valor);
            // One instalment and no TransacaoId: these payments are not tied to a TEF transaction.
            // The 1 shows up as QTD_PARC only in rows whose payment carries data.
            b->SetInteger(QStringLiteral("QtdeParcelas"), 1);
            b->SetString(QStringLiteral("DadosPgto"), p.dados);
            // Two payments of one form stay two payments.
            m_venda.Pagamentos().AdicionarDeParametros(b);
        }
    }

    // Stage 1's part of this unit, committed as the stage does.
    double Fechar(salecore::TPagamentosDocumento& pd)
    {
        // The order matters. The movements carry the credit entry's id and the delivery's id, so
        // the payments and the delivery must be recorded before the till. If a step throws,
        // Confirmar is not reached and nothing is committed.
        pd.GravarPagamentos();
        pd.RegistrarEntrega();
        // Cash that stays in the till after change: 20.00 tendered beside a 30.00 card on a sale
        // of 45.00 gives 15.00.
        const double liquido = pd.RegistrarPagamentosCaixa();
        Confirmar();
        return liquido;
    }

    // Reads committed rows, so it shows nothing before Fechar has confirmed. Ordering by ID gives
    // the order of writing, which is why a change row (80) is expected before its cash row. The
    // cast to two decimals keeps the text independent of how a database prints a double.
    QStringList LinhasNota() const
    {
        return CommittedRows(QStringLiteral("select PGTO_ID, cast(cast(VALOR as numeric(15,2)) as varchar(20)), POS_ID, NUM_AUT, NSU, "
                                            "DIG_FIN_CARTAO, REDE_ADQ, QTD_PARC, NSU_VFPE, CREDITO_LANC_ID "
                                            "from NOTAS_PGTOS where NOTA_ID = %1 order by ID")
                                 .arg(kNota));
    }
    // The filter on the document leaves out the till's opening movement, which has no NOTA_ID.
    QStringList Movimentos() const
    {
        return CommittedRows(QStringLiteral("select OPERACAO, COD_OP, PAGAMENTO, cast(cast(NVALORRECEBIDO as "
                                            "numeric(15,2)) as varchar(20)), DESCRICAO, NOTA_ID, PEDIDO_ID, ENTREGA_ID, "
                                            "CREDITO_LANC_ID from MOVCAIXA where NOTA_ID = %1 order by ID")
                                 .arg(kNota));
    }

    // Declaration order is construction order: the controller takes this configuration, and m_ctx
    // takes the members above it, so m_ctx has to stay below them. Tests change m_config and
    // m_dados after m_ctx exists and rely on the change being seen through it.
    salecore::TConfiguracaoVenda m_config;
    salecore::ControladorVenda m_controlador{m_config};
    TelaMuda m_tela;
    commerce::TzvVenda m_venda;
    salecore::TDadosVenda m_dados;
    salecore::TContextoVenda m_ctx{m_controlador, m_tela, m_venda, m_dados, m_config, m_tela, m_tela, nullptr, nullptr};
    // Made once the connection exists.
    std::unique_ptr<NotasTeste> m_notas;
    salecore::TCaixaMovimentosVenda m_caixa;
};

PDV_DB_BACKENDS(PagamentosDocumentoTest);

// The document's rows, the net cash and the till movements of the sales without delivery.
TEST_P(PagamentosDocumentoTest, LinhasEMovimentosSemEntrega)
{
    // Transacao.Valor has a thousands comma and differs from the payment's own 35.00. The document
    // row is expected to take 1030.00 from this text, while the till movement keeps 35.00.
    const QString cartao = QStringLiteral("Transacao.NumAut=A1B2\r\nTransacao.NSU=998877\r\nAdm.Nome=REDE X\r\n"
                                          "Cartao.UltimosQuatroDigitos=4321\r\nTransacao.Valor=1,030.00");
    struct Caso
    {
        const char* nome;
        double total;
        std::vector<Pgto> pgtos;
        // What Fechar returns: the net cash, 0 when cards pay everything.
        double liquido;
        QStringList linhas;
        QStringList movimentos;
        double dinheiroEmCaixa;
        // Whether the warning about change not being allowed is expected in the log.
        bool avisoTroco;
    };
    // First case: 50.00 - 42.30 = 7.70 of change, and the till receives one net movement of 42.30.
    // Second: 30.00 + 20.00 on 45.00 leaves 5.00 of change, so the cash falls to 15.00. Third: the
    // card exceeds the total by 5.00, but a card gives no change, so the row stays at 45.00, no 80
    // row appears and the warning is logged. Fourth: two payments of form 03 keep separate rows
    // and movements.
    const std::vector<Caso> casos{
        {"dinheiro com troco", 42.30, {{0, 50.00, {}}}, 42.30,
         {"80|7.70|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>",
          "00|42.30|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>"},
         {"E|10|00|42.30|CF 000000123|501|<null>|<null>|<null>"}, 42.30, false},
        {"cartao e dinheiro", 45.00, {{3, 30.00, {}}, {0, 20.00, {}}}, 15.00,
         {"03|30.00|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>",
          "80|5.00|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>",
          "00|15.00|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>"},
         {"E|10|03|30.00|CF 000000123|501|<null>|<null>|<null>", "E|10|00|15.00|CF 000000123|501|<null>|<null>|<null>"},
         15.00, false},
        {"so cartao acima do total", 40.00, {{3, 45.00, {}}}, 0,
         {"03|45.00|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>"},
         {"E|10|03|45.00|CF 000000123|501|<null>|<null>|<null>"}, 0, true},
        {"dois cartoes da mesma forma, um com dados", 60.00, {{3, 25.00, {}}, {3, 35.00, cartao}}, 0,
         {"03|25.00|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>",
          "03|1030.00|<null>|A1B2|998877|4321|REDE X|1|<null>|<null>"},
         {"E|10|03|25.00|CF 000000123|501|<null>|<null>|<null>", "E|10|03|35.00|CF 000000123|501|<null>|<null>|<null>"},
         0, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Removes the previous case's rows and zeroes the amounts per form, so the balances read
        // below come from this case alone. Movements without a document, such as the opening,
        // stay.
        ExecCommittedAll({"delete from NOTAS_PGTOS", "delete from MOVCAIXA where NOTA_ID is not null",
                          "update CAIXA_FP set VALOR_EM_CX = 0"});
        m_venda.Limpar();
        m_venda.Abrir();
        // Without this, the warning of the third case would still be found when the fourth is
        // checked.
        m_log->Limpar();
        Venda(caso.total, caso.pgtos);
        salecore::TPagamentosDocumento pd(m_ctx, *m_notas, m_caixa);
        EXPECT_NEAR(Fechar(pd), caso.liquido, 0.001);
        EXPECT_EQ(J(LinhasNota()), J(caso.linhas));
        EXPECT_EQ(J(Movimentos()), J(caso.movimentos));
        EXPECT_NEAR(ValorEmCaixa(QStringLiteral("00")), caso.dinheiroEmCaixa, 0.001);
        // The document's own text differs from the movements' description, which reads "CF
        // 000000123" for the same number.
        EXPECT_EQ(pd.TextoDocumento(), QStringLiteral("NFCE 000000123"));
        EXPECT_EQ(m_dados.vrDelivery, 0);
        EXPECT_EQ(m_log->Contem(core::LogLevel::Warn, QStringLiteral("[E=0] Troco não é permitido para esta forma de pgto")),
                  caso.avisoTroco);
        // No change ever leaves the till outside a delivery.
        EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where OPERACAO = 'S'")),
                  QStringList{QStringLiteral("0")});
    }
}

// Paid partly on delivery: the delivery row, the card row with its data, the delivery form on
// the till, the change the courier takes out and the delivery record.
TEST_P(PagamentosDocumentoTest, EntregaLancaAFormaDeliveryEOTrocoDoEntregador)
{
    // Registered before any TPagamentosDocumento is built; a delivery sale without this service is
    // refused, as the last test shows.
    core::RegistrarServico<salecore::IEntregasVenda>(salecore::kEntregasVenda, std::make_shared<EntregasNaTransacao>());
    const QString cartao = QStringLiteral("Transacao.NumAut=77\r\nTransacao.NSU=55\r\nAdm.Nome=REDE Y");
    struct Caso
    {
        const char* nome;
        std::vector<Pgto> pgtos;
        QStringList linhas;
        QStringList movimentos;
        // In order: the delivery amount net of change, the change, the expected balance of form 00
        // and the expected balance of form 81.
        double delivery, troco, dinheiro, trocoEntrega;
    };
    // Without change, 100.00 + 20.00 covers the 120.00, and the delivery movement is written with
    // 0.00 although form 82 still rises by 100.00. With 150.00 on delivery the payments reach
    // 170.00, so 50.00 is change: the delivery row drops to 100.00, 50.00 leaves the cash as an S
    // movement, form 00 ends at -50.00 from its zeroed start and form 81 at 50.00.
    const std::vector<Caso> casos{
        {"sem troco", {{82, 100.00, {}}, {3, 20.00, cartao}},
         {"82|100.00|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>",
          "03|20.00|<null>|77|55|<null>|REDE Y|1|<null>|<null>"},
         {"S|13|82|0.00|ENTREGA SEM TROCO DELIVERY|501|<null>|900|<null>",
          "E|10|03|20.00|CF 000000123|501|<null>|900|<null>"},
         100.00, 0, 0, 0},
        {"com troco para 150", {{82, 150.00, {}}, {3, 20.00, {}}},
         {"80|50.00|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>",
          "82|100.00|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>",
          "03|20.00|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>"},
         {"S|11|00|50.00|SAÍDA P/ TROCO DELIVERY|501|<null>|900|<null>",
          "E|10|03|20.00|CF 000000123|501|<null>|900|<null>"},
         100.00, 50.00, -50.00, 50.00},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ExecCommittedAll({"delete from NOTAS_PGTOS", "delete from MOVCAIXA where NOTA_ID is not null",
                          "delete from ENTREGAS_TESTE", "update CAIXA_FP set VALOR_EM_CX = 0"});
        m_venda.Limpar();
        m_venda.Abrir();
        m_dados.delivery = true;
        m_dados.codEntregador = Variant(12);
        m_dados.observacaoEntrega = QStringLiteral("PORTAO AZUL");
        // Back to null, so the 900 checked below can only come from this case.
        m_dados.entregaId = Variant::null();
        // Starts with bits already set to show they are kept: recording the delivery adds 0x100,
        // and 0x88 becomes 0x188. It is set again for each case because the previous one left the
        // new bit on.
        m_dados.flagsCancelamento = 0x88;
        Venda(120.00, caso.pgtos);
        salecore::TPagamentosDocumento pd(m_ctx, *m_notas, m_caixa);
        // No cash payment in either case, so the net cash is 0 even when change goes out with the
        // courier.
        EXPECT_EQ(Fechar(pd), 0);
        EXPECT_NEAR(m_dados.vrDelivery, caso.delivery, 0.001);
        EXPECT_EQ(J(LinhasNota()), J(caso.linhas));
        EXPECT_EQ(J(Movimentos()), J(caso.movimentos));
        EXPECT_NEAR(ValorEmCaixa(QStringLiteral("82")), caso.delivery, 0.001);
        EXPECT_NEAR(ValorEmCaixa(QStringLiteral("00")), caso.dinheiro, 0.001);
        EXPECT_NEAR(ValorEmCaixa(QStringLiteral("81")), caso.trocoEntrega, 0.001);
        EXPECT_NEAR(ValorEmCaixa(QStringLiteral("03")), 20.00, 0.001);
        EXPECT_EQ(m_dados.entregaId.toInt(), 900);
        EXPECT_EQ(m_dados.flagsCancelamento, 0x188);
        // A_RECEBER is the amount net of change, 100.00 in both cases; the change has its own
        // column, 0.00 or 50.00.
        EXPECT_EQ(J(CommittedRows(QStringLiteral("select ENTREGADOR, NOTA_ID, cast(cast(A_RECEBER as numeric(15,2)) as varchar(20)), "
                                                 "cast(cast(TROCO as numeric(15,2)) as varchar(20)), OBS from ENTREGAS_TESTE"))),
                  J({QStringLiteral("12|501|%1|%2|PORTAO AZUL")
                         .arg(caso.delivery, 0, 'f', 2)
                         .arg(caso.troco, 0, 'f', 2)}));
    }
}

// Customer credit: the entry is written in the stage's transaction and its id goes on the row
// and the movement; a rollback of the stage takes all of it away, and a balance too small
// leaves nothing behind.
TEST_P(PagamentosDocumentoTest, CreditoDoClienteVoltaComOEstagio)
{
    auto creditos = std::make_shared<CreditosNaTransacao>();
    // Enough for the first sale's 25.00 and too little for the 40.00 of the second.
    creditos->saldo = 30;
    // The factory ignores the database and transaction it is given and returns the same ledger
    // each time, so the test can set its balance and its numbering continues across calls.
    core::RegistrarServico(payments::kCriadorCreditos,
                           [creditos](platform::TIBDatabase*, platform::TIBTransaction*) { return creditos; });
    m_dados.cpfCnpjConsumidor = QStringLiteral("12345678909");
    Venda(50.00, {{97, 25.00, {}}, {0, 25.00, {}}});

    salecore::TPagamentosDocumento pd(m_ctx, *m_notas, m_caixa);
    // Called one by one instead of through Fechar, which would commit and leave the rollback
    // nothing to undo.
    pd.GravarPagamentos();
    pd.RegistrarPagamentosCaixa();
    auto& transacao = *data::Connection().GetDefaultTransaction();
    // Ler sees the rows while they are still uncommitted, which is what lets the test check them
    // before the rollback.
    EXPECT_EQ(Ler(QStringLiteral("select CREDITO_LANC_ID from NOTAS_PGTOS where PGTO_ID = '97'")),
              QStringLiteral("4001"));
    // The entry's id is padded to ten digits in the description: 4001 becomes 0000004001.
    EXPECT_EQ(Ler(QStringLiteral("select DESCRICAO || '|' || CREDITO_LANC_ID from MOVCAIXA where PAGAMENTO = '97'")),
              QStringLiteral("CF 000000123 CRED NSU 0000004001|4001"));
    EXPECT_EQ(Ler(QStringLiteral("select CPF || '|' || OP || '|' || cast(VALOR as integer) || '|' || NOTA_ID from CREDITOS_TESTE")),
              QStringLiteral("12345678909|00|-25|501"));
    // Undoes the work but keeps the transaction usable, so the reads below and the second sale can
    // go on with it.
    transacao.RollbackRetaining();
    EXPECT_EQ(Ler(QStringLiteral("select count(*) from CREDITOS_TESTE")), QStringLiteral("0"));
    EXPECT_EQ(Ler(QStringLiteral("select count(*) from NOTAS_PGTOS")), QStringLiteral("0"));
    EXPECT_EQ(Ler(QStringLiteral("select count(*) from MOVCAIXA where NOTA_ID is not null")), QStringLiteral("0"));

    // Not enough credit: the ledger's message, and the stage's rollback leaves nothing.
    m_venda.Limpar();
    m_venda.Abrir();
    // The card comes before the credit, so the failure arises on the second payment, and the check
    // after the rollback covers the first one too.
    Venda(50.00, {{3, 10.00, {}}, {97, 40.00, {}}});
    salecore::TPagamentosDocumento semSaldo(m_ctx, *m_notas, m_caixa);
    try {
        semSaldo.GravarPagamentos();
        // Reached only if no exception came; without it a debit beyond the balance would pass
        // unnoticed.
        ADD_FAILURE() << "sem erro";
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Saldo insuficiente para realizar operação"));
    }
    transacao.RollbackRetaining();
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS_PGTOS")), QStringList{QStringLiteral("0")});
}

// A loaded order gets one payment row per payment with the card data, and the net cash.
TEST_P(PagamentosDocumentoTest, PagamentosDoPedido)
{
    // Linking the sale to the order is what brings the PEDIDOS_PGTOS rows and puts 77 in the
    // movements.
    m_dados.pedidoId = Variant(kPedido);
    // This data has no Transacao.Valor, so the row keeps the payment's 30.00.
    const QString cartao = QStringLiteral("Transacao.NumAut=X9\r\nCartao.DigitosIniciais=411111\r\n"
                                          "Cartao.NomeProprietario=ANA\r\nCartao.DataExpiracao=12/29");
    Venda(45.00, {{3, 30.00, cartao}, {0, 20.00, {}}});
    salecore::TPagamentosDocumento pd(m_ctx, *m_notas, m_caixa);
    EXPECT_NEAR(Fechar(pd), 15.00, 0.001);
    // The cash row is 20.00 - 5.00 = 15.00, and the order gets no row for the change. MD5 is
    // checked for presence only, not for its value.
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select PEDIDO_ID, PGTO_ID, cast(cast(VALOR as numeric(15,2)) as varchar(20)), NUM_AUT, "
                                             "DIG_INI_CARTAO, DONO_CARTAO, DATA_EXPIRACAO, MD5 is not null from "
                                             "PEDIDOS_PGTOS order by ID"))),
              J({QStringLiteral("77|03|30.00|X9|411111|ANA|12/29|True"),
                 QStringLiteral("77|00|15.00|<null>|<null>|<null>|<null>|True")}));
    EXPECT_EQ(J(Movimentos()), J({QStringLiteral("E|10|03|30.00|CF 000000123|501|77|<null>|<null>"),
                                  QStringLiteral("E|10|00|15.00|CF 000000123|501|77|<null>|<null>")}));
}

// Installation code 4: the document's transaction named by the document text, the credit
// posting with the voucher's new balance against the revenue of the order's type, counted once.
TEST_P(PagamentosDocumentoTest, ContabilidadeDaInstalacao4)
{
    auto creditos = std::make_shared<CreditosNaTransacao>();
    // Covers the 40.00 of both cases, since the ledger double does not reduce its balance.
    creditos->saldo = 100;
    core::RegistrarServico(payments::kCriadorCreditos,
                           [creditos](platform::TIBDatabase*, platform::TIBTransaction*) { return creditos; });
    auto contabilidade = std::make_shared<ContabilidadeGravada>();
    core::RegistrarServico<salecore::IContabilidadeVenda>(salecore::kContabilidadeVenda, contabilidade);
    // Declared outside the loop because SetVales receives its address: it has to outlive each
    // TPagamentosDocumento that uses it.
    platform::TDataSet vales;
    salecore::DefinirCamposVales(vales);
    vales.Open();
    vales.Append();
    vales.FieldByName(QStringLiteral("Id")).SetAsInteger(1);
    vales.FieldByName(QStringLiteral("Saldo")).SetAsFloat(100);
    // 100 less the 40.00 paid with credit. The posting is expected with this new balance, 60.00,
    // not with the amount used.
    vales.FieldByName(QStringLiteral("SaldoNovo")).SetAsFloat(60);
    vales.Post();
    m_config.codigoInstalacao = 4;
    m_dados.cpfCnpjConsumidor = QStringLiteral("12345678909");
    // Set once, before the loop, on purpose for the check below: the first case turns 0x88 into
    // 0x1088, and the second starts from 0x1088 and must end there. Adding 0x1000 again instead of
    // setting the bit would give 0x2088.
    m_dados.flagsCancelamento = 0x88;

    struct Caso
    {
        const char* nome;
        const char* tipoPedido;
        QString receita;
    };
    // Only the order's type changes between the cases, and with it the revenue account credited.
    for (const Caso& caso : {Caso{"pre-venda", "P", QStringLiteral("4.1.02")},
                             Caso{"ordem de servico", "S", QStringLiteral("4.1.03")}}) {
        SCOPED_TRACE(caso.nome);
        ExecCommitted(QStringLiteral("update PEDIDOS set TIPO = '%1'").arg(QLatin1String(caso.tipoPedido)));
        // Both cases share the one registered object, so its lists are emptied to count one
        // description and one posting per case.
        contabilidade->descricoes.clear();
        contabilidade->lancamentos.clear();
        m_dados.pedidoId = Variant(kPedido);
        m_venda.Limpar();
        m_venda.Abrir();
        Venda(50.00, {{97, 40.00, {}}, {3, 10.00, {}}});
        salecore::TPagamentosDocumento pd(m_ctx, *m_notas, m_caixa);
        pd.SetVales(&vales);
        Fechar(pd);
        EXPECT_EQ(contabilidade->descricoes, QStringList{QStringLiteral("NFCE 000000123")});
        EXPECT_EQ(contabilidade->lancamentos, QStringList{QStringLiteral("1.1.01.06>%1:60.00").arg(caso.receita)});
        EXPECT_EQ(m_dados.flagsCancelamento, 0x1088);
        EXPECT_NE(pd.TransacaoContabil(), nullptr);
    }
}

// A TEF payment's row takes NSU, authorisation, network, card name and instalments from its
// transaction, over the payment data.
TEST_P(PagamentosDocumentoTest, DadosDaTransacaoTef)
{
    core::RegistrarServico<tef::ITefService>(tef::kTefService, std::make_shared<TefComTransacao>());
    // The item alone; the payment is built by hand below because Venda does not set a TransacaoId.
    Venda(30.00, {});
    const core::IBundlePtr b = core::TBundle::Create();
    b->SetInteger(QStringLiteral("Codigo"), 3);
    b->SetString(QStringLiteral("Descricao"), QStringLiteral("CARTAO"));
    b->SetFloat(QStringLiteral("Valor"), 30);
    b->SetInteger(QStringLiteral("QtdeParcelas"), 1);
    b->SetInteger(QStringLiteral("TransacaoId"), 1);
    // The two keys show both sides of the merge: OUTRA gives way to the transaction's AUT9, while
    // the last four digits, which the transaction does not offer, are kept from here.
    b->SetString(QStringLiteral("DadosPgto"), QStringLiteral("Transacao.NumAut=OUTRA\r\nCartao.UltimosQuatroDigitos=9876"));
    m_venda.Pagamentos().AdicionarDeParametros(b);
    salecore::TPagamentosDocumento pd(m_ctx, *m_notas, m_caixa);
    Fechar(pd);
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select NSU, NUM_AUT, REDE_ADQ, NOME_CARTAO, QTD_PARC, DIG_FIN_CARTAO "
                                             "from NOTAS_PGTOS"))),
              "112233|AUT9|CIELO|VISA|3|9876");
}

// A sale needing a side this build lacks is refused before anything is written.
TEST_P(PagamentosDocumentoTest, ServicoAusenteRecusaAntesDeGravar)
{
    // No service is registered in this test, so each case needs just one thing that is absent.
    struct Caso
    {
        const char* nome;
        std::function<void()> preparar;
        std::vector<Pgto> pgtos;
        QString mensagem;
    };
    // In the credit case a card payment comes first: checking for the ledger only on reaching the
    // second payment would already have written a row.
    const std::vector<Caso> casos{
        {"entrega", [this] { m_dados.delivery = true; }, {{3, 10.00, {}}}, salecore::kMsgEntregasIndisponivel},
        {"contabilidade", [this] { m_config.codigoInstalacao = 4; }, {{3, 10.00, {}}},
         salecore::kMsgContabilidadeIndisponivel},
        {"credito", [] {}, {{3, 5.00, {}}, {97, 5.00, {}}},
         QStringLiteral("O controle de crédito de clientes não está disponível nesta versão do programa")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Undoes what the previous case prepared; otherwise its delivery flag or installation code
        // would still be on and could raise another message. It has to run before preparar.
        m_dados.delivery = false;
        m_config.codigoInstalacao = 0;
        m_venda.Limpar();
        m_venda.Abrir();
        caso.preparar();
        Venda(10.00, caso.pgtos);
        salecore::TPagamentosDocumento pd(m_ctx, *m_notas, m_caixa);
        try {
            // Only EServicoIndisponivel is caught; any other exception leaves the test body and
            // fails it.
            pd.GravarPagamentos();
            ADD_FAILURE() << "sem erro";
        } catch (const data::EServicoIndisponivel& e) {
            EXPECT_EQ(e.message(), caso.mensagem);
        }
        // Read inside the open transaction with no rollback before it, so a row written and not
        // committed would be counted. That proves the refusal came before the first write.
        EXPECT_EQ(Ler(QStringLiteral("select count(*) from NOTAS_PGTOS")), QStringLiteral("0"));
    }
}

} // namespace
