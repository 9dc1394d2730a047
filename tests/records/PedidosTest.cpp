// The order module on real databases: an order read with its items, item history, cheques
// and payments (the detail modules following the cursor), the customer module following
// the row, settling a DAV with its seal and history, marking an order billed, the payment
// text of the history, the type texts, and two stations changing one order's status.
// Nothing the module does is committed by it: the tests commit.
#include <gtest/gtest.h>

#include "PedidosFixture.h"
#include "commerce/Clientes.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "records/ItemsPedidoHist.h"
#include "records/Pedidos.h"
#include "records/Pedidos_Cheques.h"
#include "records/Pedidos_Items.h"
#include "records/Pedidos_Pgtos.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using records::TPedidos;
using testutil::S;

class PedidosTest : public PedidosFixture
{
protected:
    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }

    // Two orders of the company, each with its own items, item history, cheques and
    // payments (order 1: 2 items, 1 history row, 2 cheques, 3 payments; order 2: 1 of each);
    // an order of another company.
    void DoisPedidos()
    {
        Produto(1, QStringLiteral("P1"), QStringLiteral("REFRIGERANTE"), QStringLiteral("0"),
                QStringLiteral("7890000000011"));
        Produto(2, QStringLiteral("P2"), QStringLiteral("SUCO"), QStringLiteral("0"), QStringLiteral("7890000000028"));
        Pedido(1, QStringLiteral("V"), 10, QStringLiteral("A"), {{"CLIENTE_ID", "7"}});
        Pedido(2, QStringLiteral("V"), 11, QStringLiteral("A"), {{"CLIENTE_ID", "8"}});
        ExecCommitted(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('02', 'OUTRA')"));
        ExecCommitted(QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, TIPO, NUMERO, STATUS) "
                                     "values (3, '02', 'V', 12, 'A')"));
        Item(1, 1, QStringLiteral("P1"), 2);
        Item(1, 2, QStringLiteral("P2"), 1);
        Item(2, 1, QStringLiteral("P2"), 5);
        ExecCommittedAll({
            QStringLiteral("insert into ITEMS_PEDIDO_HIST (PEDIDO_ID, ITEM_ID, ACODEMPRESA, STATUS) values (1, 1, '01', 'E')"),
            QStringLiteral("insert into ITEMS_PEDIDO_HIST (PEDIDO_ID, ITEM_ID, ACODEMPRESA, STATUS) values (2, 1, '01', 'E')"),
            QStringLiteral("insert into PEDIDOS_CHEQUES (PEDIDO_ID, DATA, VALOR, ACODEMPRESA) "
                           "values (1, '2026-12-10', 30, '01')"),
            QStringLiteral("insert into PEDIDOS_CHEQUES (PEDIDO_ID, DATA, VALOR, ACODEMPRESA) "
                           "values (1, '2026-12-20', 40, '01')"),
            QStringLiteral("insert into PEDIDOS_CHEQUES (PEDIDO_ID, DATA, VALOR, ACODEMPRESA) "
                           "values (2, '2026-12-15', 50, '01')"),
            QStringLiteral("insert into PEDIDOS_PGTOS (PEDIDO_ID, PGTO_ID, VALOR, ACODEMPRESA) values (1, '00', 10, '01')"),
            QStringLiteral("insert into PEDIDOS_PGTOS (PEDIDO_ID, PGTO_ID, VALOR, ACODEMPRESA) values (1, '03', 20, '01')"),
            QStringLiteral("insert into PEDIDOS_PGTOS (PEDIDO_ID, PGTO_ID, VALOR, ACODEMPRESA) values (1, '04', 70, '01')"),
            QStringLiteral("insert into PEDIDOS_PGTOS (PEDIDO_ID, PGTO_ID, VALOR, ACODEMPRESA) values (2, '00', 100, '01')"),
        });
    }

    // Rows of each detail module: items, item history, cheques, payments; -1 when closed.
    static std::vector<int> Detalhes(const TPedidos& pedidos)
    {
        std::vector<int> linhas;
        for (data::TDataSetBizObj* detalhe :
             {static_cast<data::TDataSetBizObj*>(&pedidos.Items()), static_cast<data::TDataSetBizObj*>(&pedidos.ItemsHist()),
              static_cast<data::TDataSetBizObj*>(&pedidos.Cheques()), static_cast<data::TDataSetBizObj*>(&pedidos.Pgtos())})
            linhas.push_back(detalhe->GetDataSet().Active() ? detalhe->RecordCount() : -1);
        return linhas;
    }

    void Cliente(int codigo, const QString& nome)
    {
        ExecCommitted(QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME) values (%1, '01', '%2')")
                          .arg(codigo)
                          .arg(nome));
    }

    void Forma(const QString& codigo, const QString& descricao, int flags)
    {
        ExecCommitted(QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('%1', '%2', %3)")
                          .arg(codigo, descricao)
                          .arg(flags));
    }

    // The committed history rows of the order: text and status, rows joined by ";".
    std::string Historico(int pedidoId) const
    {
        return S(CommittedRows(
                     QStringLiteral("select OBSERVACOES, STATUS from PEDIDOS_HIST where PEDIDO_ID = %1 order by ID")
                         .arg(pedidoId))
                     .join(u';'));
    }

    // The committed STATUS and MODIFY of the order ("" when it is gone).
    std::string Estado(int pedidoId) const
    {
        return S(CommittedRows(QStringLiteral("select STATUS, MODIFY from PEDIDOS where ID = %1").arg(pedidoId)).join(u';'));
    }

    // A station: its connection and a session with the program's default transaction lines
    // and the lock time-out given.
    struct Estacao
    {
        std::unique_ptr<data::TConnection> conexao;
        data::IConnectionSessionPtr sessao;
        std::unique_ptr<TPedidos> pedidos;
    };

    Estacao NovaEstacao(int tempoBloqueio) const
    {
        Estacao e;
        e.conexao = OpenOther();
        e.sessao = e.conexao->NewSession(
            data::DefaultTransactionLines(QStringLiteral("read_committed,no_rec_version,wait"), tempoBloqueio)
                .join(u'\n'));
        e.sessao->StartTransaction();
        e.pedidos = std::make_unique<TPedidos>(e.sessao->GetDatabase(), e.sessao->GetTransaction());
        return e;
    }
};

PDV_DB_BACKENDS(PedidosTest);

// Opened empty on construction, the details follow the cursor over the company's orders,
// a lookup, a lookup that finds nothing, and close with the orders.
TEST_P(PedidosTest, TheDetailModulesFollowTheCurrentOrder)
{
    DoisPedidos();
    TPedidos pedidos;
    EXPECT_EQ(Detalhes(pedidos), (std::vector<int>{0, 0, 0, 0}));

    ASSERT_TRUE(pedidos.AbrirTodos(QStringLiteral("ignored; drop table pedidos"), 99));
    EXPECT_EQ(pedidos.RecordCount(), 2); // not the other company's
    pedidos.First();
    ASSERT_EQ(pedidos.GetID(), 1);
    EXPECT_EQ(Detalhes(pedidos), (std::vector<int>{2, 1, 2, 3}));
    pedidos.Items().First();
    EXPECT_EQ(S(pedidos.Items().GetACodBarras()), "7890000000011");
    pedidos.Next();
    ASSERT_EQ(pedidos.GetID(), 2);
    EXPECT_EQ(Detalhes(pedidos), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(pedidos.Pgtos().GetPgtoID(), QStringLiteral("00"));

    ASSERT_TRUE(pedidos.Localizar(Variant(1)));
    EXPECT_EQ(pedidos.GetNumero(), 10);
    EXPECT_EQ(S(pedidos.GetNomeCliente()), "CLIENTE TESTE");
    EXPECT_DOUBLE_EQ(pedidos.GetValorPedido(), 100);
    EXPECT_EQ(Detalhes(pedidos), (std::vector<int>{2, 1, 2, 3}));

    EXPECT_FALSE(pedidos.Localizar(Variant(999)));
    EXPECT_EQ(Detalhes(pedidos), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_FALSE(pedidos.Localizar(Variant::null()));
    EXPECT_EQ(Detalhes(pedidos), (std::vector<int>{0, 0, 0, 0}));

    ASSERT_TRUE(pedidos.Localizar(Variant(2)));
    pedidos.Close();
    EXPECT_EQ(Detalhes(pedidos), (std::vector<int>{-1, -1, -1, -1}));
}

TEST_P(PedidosTest, ExistsBindsTheKey)
{
    DoisPedidos();
    TPedidos pedidos;
    ASSERT_TRUE(pedidos.Localizar(Variant(2)));
    struct Caso
    {
        Variant chave;
        bool existe;
    };
    for (const Caso& c : {Caso{Variant(1), true}, Caso{Variant(QStringLiteral("3")), true},
                          Caso{Variant(999), false}, Caso{Variant::null(), false},
                          Caso{Variant(QStringLiteral("1' or '1' = '1")), false}}) {
        SCOPED_TRACE(S(c.chave.toString()));
        EXPECT_EQ(pedidos.Existe(c.chave), c.existe);
    }
    EXPECT_EQ(pedidos.GetID(), 2); // not moved
}

// An order number no key holds is simply not found, by both lookups.
TEST_P(PedidosTest, NumeroQueNaoCabeNaoEAchado)
{
    DoisPedidos();
    TPedidos pedidos;
    for (const auto& [nome, numero] : testutil::NumerosQueNaoCabem()) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(pedidos.Localizar(Variant(numero)));
        EXPECT_TRUE(pedidos.IsEmpty());
        EXPECT_FALSE(pedidos.Existe(Variant(numero)));
    }
    EXPECT_TRUE(pedidos.Localizar(Variant(QString(400, u'0') + u'2')));
}

// Settling: status "B", MODIFY + 1, a new seal of the row as stored, the history row; all
// of it in the caller's unit of work.
TEST_P(PedidosTest, SettlingADav)
{
    DoisPedidos();
    ExecCommitted(QStringLiteral("update PEDIDOS set MODIFY = 4 where ID = 1"));
    TPedidos pedidos;
    ASSERT_TRUE(pedidos.Localizar(Variant(1)));
    const QString seloAntes = pedidos.CalcularMD5();

    pedidos.Baixar();
    EXPECT_EQ(S(pedidos.GetStatus()), "B");
    EXPECT_EQ(Estado(1), "A|4"); // not committed here
    EXPECT_EQ(Historico(1), "");
    Confirmar();

    EXPECT_EQ(Estado(1), "B|5");
    EXPECT_EQ(Historico(1), "DAV (PEDIDO) BAIXADO(A)|B");
    EXPECT_EQ(Estado(2), "A|0");

    TPedidos lido;
    ASSERT_TRUE(lido.Localizar(Variant(1)));
    const QString selo = lido.FieldByName(QStringLiteral("MD5")).AsString();
    EXPECT_EQ(S(selo), S(lido.CalcularMD5()));
    EXPECT_EQ(S(selo), S(TPedidos::CalcularMD5Registro(lido.GetDataSet())));
    EXPECT_NE(S(selo), S(seloAntes));
}

TEST_P(PedidosTest, MarkingAnOrderBilled)
{
    DoisPedidos();
    TPedidos pedidos;
    ASSERT_TRUE(pedidos.Localizar(Variant(1)));
    EXPECT_FALSE(pedidos.GetLFaturado());
    EXPECT_TRUE(pedidos.GetNotaID().isNull());

    pedidos.MarcarFaturado(55);
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select LFATURADO || '|' || coalesce(NOTA_ID, '-') from PEDIDOS where ID = 1"))),
              "F|-");
    Confirmar();

    EXPECT_EQ(S(CommittedRows(QStringLiteral("select LFATURADO, NOTA_ID, STATUS, MODIFY from PEDIDOS where ID = 1"))
                    .join(u';')),
              "T|55|A|0");
    TPedidos lido;
    ASSERT_TRUE(lido.Localizar(Variant(1)));
    EXPECT_TRUE(lido.GetLFaturado());
    EXPECT_EQ(lido.GetNotaID().toInt(), 55);
    EXPECT_EQ(S(lido.FieldByName(QStringLiteral("MD5")).AsString()), S(lido.CalcularMD5()));
}

TEST_P(PedidosTest, PaymentTextOfTheHistory)
{
    DoisPedidos();
    Forma(QStringLiteral("00"), QStringLiteral("DINHEIRO"), 1 | 4);
    Forma(QStringLiteral("03"), QStringLiteral("CARTAO"), 1 | 16);
    Forma(QStringLiteral("04"), QStringLiteral("DEBITO"), 1 | 32);
    auto resposta = core::TBundle::Create();
    resposta->SetString(QStringLiteral("Resposta.CodigoPagamento"), QStringLiteral("123"));
    resposta->SetString(QStringLiteral("Resposta.CodigoAutorizacao"), QStringLiteral("456"));

    struct Caso
    {
        const char* forma;
        bool comDados;
        const char* texto;
    };
    const Caso casos[] = {
        {"03", true, "PAGTO: 03-CARTAO NSU: 123, AUT: 456"},
        {"03", false, "PAGTO: 03-CARTAO"},
        {"04", true, "PAGTO: 04-DEBITO NSU: 123, AUT: 456"},
        {"00", true, "PAGTO: 00-DINHEIRO"},
    };
    TPedidos pedidos;
    ASSERT_TRUE(pedidos.Localizar(Variant(1)));
    QStringList esperado;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.forma);
        pedidos.ObterTextoPagamento(QLatin1String(c.forma), c.comDados ? resposta : core::IBundlePtr());
        esperado << QString::fromUtf8(c.texto) + QStringLiteral("|A"); // the status as it is
    }
    EXPECT_EQ(S(testutil::MessageOf<core::ERecNotFoundError>([&] { pedidos.ObterTextoPagamento(QStringLiteral("99"), resposta); })),
              "Forma de pagamento (99) não encontrada.");
    Confirmar();
    EXPECT_EQ(Historico(1), S(esperado.join(u';')));
}

// The customer module follows the row: the current order's customer, the next order's, a
// change of the customer in the row, an order without one, the orders closed.
TEST_P(PedidosTest, TheCustomerFollowsTheOrder)
{
    DoisPedidos();
    Cliente(7, QStringLiteral("JOSE"));
    Cliente(8, QStringLiteral("MARIA"));
    ExecCommitted(QStringLiteral("update PEDIDOS set CLIENTE_ID = null where ID = 2"));
    Pedido(4, QStringLiteral("V"), 13, QStringLiteral("A"), {{"CLIENTE_ID", "8"}});

    TPedidos pedidos;
    ASSERT_TRUE(pedidos.Localizar(Variant(1)));
    commerce::TClientes& cliente = pedidos.GetCliente();
    EXPECT_EQ(&cliente, &pedidos.GetCliente());
    EXPECT_EQ(cliente.GetCodigo().toInt(), 7);
    EXPECT_EQ(S(cliente.GetNome()), "JOSE");

    ASSERT_TRUE(pedidos.Localizar(Variant(4)));
    EXPECT_EQ(S(cliente.GetNome()), "MARIA");

    pedidos.Edit();
    pedidos.GetDataSet().FieldByName(QStringLiteral("CLIENTE_ID")).SetValue(Variant(7));
    EXPECT_EQ(S(cliente.GetNome()), "JOSE");
    pedidos.Cancel();

    ASSERT_TRUE(pedidos.Localizar(Variant(2)));
    EXPECT_TRUE(cliente.IsEmpty());

    pedidos.Close();
    EXPECT_FALSE(cliente.GetDataSet().Active());
}

TEST_P(PedidosTest, TypeTexts)
{
    struct Caso
    {
        const char* tipo;
        const char* descricao;
        const char* sigla;
    };
    const Caso casos[] = {
        {"V", "DAV (Pedido)", "DAV"},
        {"T", "DAT (Pedido)", "DAT"},
        {"P", "Pré-venda (Pedido)", "PV"},
        {"S", "Ordem de Serviço (Pedido)", "DAV-OS"},
        {"O", "Orçamento (Pedido)", "DAV-ORC"},
        {"R", "Ordem de Serviço (Service)", "SERV-OS"},
        {"X", "Orçamento (Service)", "SERV-ORC"},
        {"C", "Pedido de Compra", "<antes>"},
        {"Z", "<antes>", "<antes>"},
    };
    int id = 0;
    for (const Caso& c : casos) {
        ++id;
        Pedido(id, QLatin1String(c.tipo), id, QStringLiteral("A"));
    }
    TPedidos pedidos;
    id = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        ASSERT_TRUE(pedidos.Localizar(Variant(++id)));
        QString descricao = QStringLiteral("<antes>");
        QString sigla = QStringLiteral("<antes>");
        pedidos.GetDescricaoTipo(descricao);
        pedidos.GetSiglaTipo(sigla);
        EXPECT_EQ(S(descricao), c.descricao);
        EXPECT_EQ(S(sigla), c.sigla);
    }
}

// Both stations read the order; station 1 changes it (its status, or removes the order)
// and commits; station 2's change is refused and the stored row stays station 1's.
TEST_P(PedidosTest, AStatusChangeMeetingAnotherStationsCommittedChangeIsRefused)
{
    struct Caso
    {
        const char* nome;
        const char* mudanca; // station 1's statement, or none: AlterarStatus("X")
        const char* depois;
    };
    const Caso casos[] = {
        {"status", nullptr, "X|1"},
        {"MODIFY only", "update PEDIDOS set MODIFY = MODIFY + 1 where ID = 1", "A|1"},
        {"removed", "delete from PEDIDOS where ID = 1", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ExecCommittedAll({QStringLiteral("delete from PEDIDOS"), QStringLiteral("delete from PEDIDOS_HIST")});
        Pedido(1, QStringLiteral("V"), 10, QStringLiteral("A"));
        Estacao e1 = NovaEstacao(10);
        Estacao e2 = NovaEstacao(10);
        ASSERT_TRUE(e1.pedidos->Localizar(Variant(1)));
        ASSERT_TRUE(e2.pedidos->Localizar(Variant(1)));

        if (c.mudanca) {
            e1.pedidos.reset();
            ExecCommitted(QLatin1String(c.mudanca));
        } else {
            e1.pedidos->AlterarStatus(QStringLiteral("X"));
            e1.sessao->Commit();
        }
        EXPECT_EQ(S(testutil::MessageOf<core::EOperacaoInvalida>([&] { e2.pedidos->AlterarStatus(QStringLiteral("B")); })),
                  S(TPedidos::kMsgStatusNaoAtualizado));
        EXPECT_EQ(e2.pedidos->GetDataSet().State(), core::DataSetState::Browse);
        e2.sessao->Commit();
        EXPECT_EQ(Estado(1), c.depois);
    }
}

// Station 1 changed the status and has not committed; station 2, waiting for the row with
// a short lock time-out, is refused; station 1's change then commits as made.
TEST_P(PedidosTest, AStatusChangeMeetingAnUncommittedChangeIsRefused)
{
    Pedido(1, QStringLiteral("V"), 10, QStringLiteral("A"));
    Estacao e1 = NovaEstacao(10);
    Estacao e2 = NovaEstacao(1);
    ASSERT_TRUE(e1.pedidos->Localizar(Variant(1)));
    ASSERT_TRUE(e2.pedidos->Localizar(Variant(1)));

    e1.pedidos->AlterarStatus(QStringLiteral("X"));
    EXPECT_EQ(S(testutil::MessageOf<core::EOperacaoInvalida>([&] { e2.pedidos->AlterarStatus(QStringLiteral("B")); })),
              S(TPedidos::kMsgStatusNaoAtualizado));
    e2.sessao->Rollback();
    e1.sessao->Commit();
    EXPECT_EQ(Estado(1), "X|1");
}

} // namespace
