// The class-level operations of the order module on real databases: the pre-sale check's
// message (services only, all items cancelled, one block per invalid item, a product code
// of two companies counted once), the stock a cancelled billed order gives back (only the
// goods that left), and the cancellation with everything hanging on it, left to the
// caller's commit or rollback.
#include <gtest/gtest.h>

#include "PedidosFixture.h"
#include "core/Exceptions.h"
#include "data/Connection.h"
#include "platform/IBSQL.h"
#include "records/Pedidos.h"
#include "tests/TestUtil.h"

namespace {

using records::TPedidos;
using testutil::S;

const QString kServicos = QStringLiteral("Erro: Não é possível carregar o Pedido/OS, visto que ele é composto apenas "
                                         "por serviços. Favor, utilize o caixa NF-e/Serviços.");
const QString kCancelados =
    QStringLiteral("Erro: Não é possível carregar o Pedido/OS, visto que todos o itens estão cancelados.");
const QString kPontos = QString(85, u'.');
const QString kTipo7 = QStringLiteral(
    "  - Não é possível emitir cupom fiscal de um produto cujo o tipo é 7-Mercadoria com incidência de IPI.");
const QString kSemNcm = QStringLiteral("  - O código NCM do item não foi informado ou é inválido.");
const QString kSemPis = QStringLiteral("  - O código CST do PIS não foi informado ou é inválido.");
const QString kSemCofins = QStringLiteral("  - O código CST do COFINS não foi informado ou é inválido.");
const QStringList kCstIndustrial{
    QStringLiteral("  - CST (A=1) do ICMS do item inválido para emissão de cupom fiscal. "),
    QStringLiteral("    De acordo com o RIPI/2010, decreto nº 7.212, de 2010, art.407, inciso I, "),
    QStringLiteral("    estabelecimento industrial ou equiparado a ele deverá, quando da saída de "),
    QStringLiteral("    produtos tributados pelo IPI, mesmo que isento ou de alíquota zero, "),
    QStringLiteral("    ou quando imune, obrigatariamente emitir nota fiscal modelo 1 ou 1A "),
    QStringLiteral("    (ou NFe como sua substituta), mesmo quando efetuar vendas a varejo, "),
    QStringLiteral("    inclusive se destinadas a consumidores, não contribuintes.")};

class PedidosOperacoesTest : public PedidosFixture
{
protected:
    static platform::TIBDatabase* Db() { return data::Connection().GetDatabase(); }
    static platform::TIBTransaction* Tr() { return data::Connection().GetDefaultTransaction(); }

    // The first field of the select as the default transaction sees it (Null: no row).
    static core::Variant Ler(const QString& select)
    {
        if (!Tr()->InTransaction())
            Tr()->StartTransaction();
        platform::TIBSQL q(Db(), Tr());
        q.SetSQL(select);
        q.ExecQuery();
        return q.Eof() ? core::Variant::null() : q.Field(0);
    }

    static double Quantidade(const QString& select) { return Ler(select).toDouble(); }

    static double EstoqueSetor(const QString& produto, int setor)
    {
        return Quantidade(QStringLiteral("select nestoqatual from produtos_estoque where acodproduto = '%1' and "
                                         "acodempresa = '01' and setor_id = %2")
                              .arg(produto)
                              .arg(setor));
    }

    // The movements of the products after the initial ones: "product|sector|type|quantity|text".
    static QStringList Movimentos()
    {
        if (!Tr()->InTransaction())
            Tr()->StartTransaction();
        platform::TIBSQL q(Db(), Tr());
        q.SetSQL(QStringLiteral("select acodproduto, setor_id, atipomov, nqtdemov, aobservacao from movestoq "
                                "where atipomov <> 'I' order by icontador"));
        q.ExecQuery();
        QStringList linhas;
        for (; !q.Eof(); q.Next())
            linhas << QStringLiteral("%1|%2|%3|%4|%5")
                          .arg(q.Field(0).toString(), q.Field(1).toString(), q.Field(2).toString())
                          .arg(q.Field(3).toDouble())
                          .arg(q.Field(4).toString());
        return linhas;
    }

    // Stock of a product of company "01" in a sector, initialised on 01/03/2024; committed.
    void Estoque(const QString& produto, int setor, double quant)
    {
        ExecCommittedAll(
            {QStringLiteral("insert into produtos_estoque (acodproduto, acodempresa, setor_id, nestoqatual, "
                            "nestoqinicial, dencerramento) values ('%1', '01', %2, %3, %3, '2024-03-01')")
                 .arg(produto)
                 .arg(setor)
                 .arg(quant),
             QStringLiteral("insert into movestoq (dimplantacao, acodempresa, acodproduto, nqtdemov, aobservacao, "
                            "acodusuario, atipomov, setor_id) values ('2024-03-01', '01', '%1', %2, "
                            "'Estoque Inicial', 1, 'I', %3)")
                 .arg(produto)
                 .arg(quant)
                 .arg(setor),
             QStringLiteral("update produtos set nestoqatual = nestoqatual + %2 where acodproduto = '%1' and "
                            "acodempresa = '01'")
                 .arg(produto)
                 .arg(quant)});
    }

    static QStringList Validar(int pedidoId)
    {
        QStringList mensagens;
        TPedidos::ValidarPedidoParaCupom(pedidoId, mensagens);
        return mensagens;
    }
};

PDV_DB_BACKENDS(PedidosOperacoesTest);

// ---- the pre-sale check -------------------------------------------------------------------

TEST_P(PedidosOperacoesTest, AnOrderOfServicesOnlyGivesTheServicesMessageAlone)
{
    Produto(1, QStringLiteral("S2"), QStringLiteral("MAO DE OBRA"), QStringLiteral("2"), {}, {}, {});
    Produto(2, QStringLiteral("S3"), QStringLiteral("INSTALACAO"), QStringLiteral("3"), {}, {}, {});
    Pedido(10, QStringLiteral("V"), 1, QStringLiteral("A"));
    Item(10, 1, QStringLiteral("S2"), 1);
    Item(10, 2, QStringLiteral("S3"), 1, QStringLiteral("C"));

    QStringList mensagens{QStringLiteral("anterior")};
    TPedidos::ValidarPedidoParaCupom(10, mensagens);
    EXPECT_EQ(mensagens, (QStringList{QStringLiteral("anterior"), kServicos}));

    EXPECT_EQ(Validar(999), QStringList{kServicos}) << "an order without items has no goods either";
}

TEST_P(PedidosOperacoesTest, GoodsItemsNoneInForceGiveOnlyTheAllCancelledMessage)
{
    Ncm(QStringLiteral("22021000"));
    // An invalid product too: items out of force are never examined.
    Produto(1, QStringLiteral("P1"), QStringLiteral("REFRIGERANTE"));
    Produto(2, QStringLiteral("P7"), QStringLiteral("MOTOR"), QStringLiteral("7"));
    Produto(3, QStringLiteral("S2"), QStringLiteral("MAO DE OBRA"), QStringLiteral("2"), {}, {}, {});
    Pedido(10, QStringLiteral("V"), 1, QStringLiteral("A"));
    Item(10, 1, QStringLiteral("P1"), 1, QStringLiteral("C"));
    Item(10, 2, QStringLiteral("P7"), 1, QStringLiteral("F"));
    Item(10, 3, QStringLiteral("S2"), 1, QStringLiteral("E"));

    EXPECT_EQ(Validar(10), QStringList{kCancelados});
}

TEST_P(PedidosOperacoesTest, AValidOrderGivesNoMessage)
{
    Ncm(QStringLiteral("22021000"));
    Produto(1, QStringLiteral("P1"), QStringLiteral("REFRIGERANTE"));
    Produto(2, QStringLiteral("P7"), QStringLiteral("MOTOR"), QStringLiteral("7"));
    Produto(3, QStringLiteral("S2"), QStringLiteral("MAO DE OBRA"), QStringLiteral("2"), {}, {}, {});
    Pedido(10, QStringLiteral("V"), 1, QStringLiteral("A"));
    Item(10, 1, QStringLiteral("P1"), 2);
    Item(10, 2, QStringLiteral("P7"), 1, QStringLiteral("C"));
    Item(10, 3, QStringLiteral("S2"), 1);

    QStringList mensagens{QStringLiteral("anterior")};
    TPedidos::ValidarPedidoParaCupom(10, mensagens);
    EXPECT_EQ(mensagens, QStringList{QStringLiteral("anterior")});
}

TEST_P(PedidosOperacoesTest, TwoInvalidItemsGiveOneMessageWithADottedLineBeforeTheSecondBlock)
{
    Ncm(QStringLiteral("22021000"));
    Produto(1, QStringLiteral("P1"), QStringLiteral("REFRIGERANTE"), QStringLiteral("7"), {}, QStringLiteral("R-1"));
    Produto(2, QStringLiteral("P2"), QStringLiteral("PARAFUSO"), QStringLiteral("0"), {}, {}, {});
    Pedido(10, QStringLiteral("V"), 1, QStringLiteral("A"));
    Item(10, 1, QStringLiteral("P1"), 1);
    Item(10, 2, QStringLiteral("P2"), 1);

    const QStringList mensagens = Validar(10);
    ASSERT_EQ(mensagens.size(), 1);
    const QStringList linhas = mensagens[0].split(QStringLiteral("\r\n"));
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("Item*: P1 (R-1) REFRIGERANTE"), kPontos, kTipo7, kPontos,
                                   QStringLiteral("Item*: P2 (Não informado) PARAFUSO"), kPontos, kSemNcm, kSemPis,
                                   kSemCofins}));
    EXPECT_FALSE(mensagens[0].startsWith(u'.')) << "the first block has no separator before it";
}

// One failing condition at a time: its lines, and only them.
TEST_P(PedidosOperacoesTest, EachFailingConditionGivesItsLines)
{
    Ncm(QStringLiteral("22021000"));
    Ncm(QStringLiteral("11111111"), {}, QStringLiteral("01"));
    Ncm(QStringLiteral("22222222"), QStringLiteral("01"), {});
    Ncm(QStringLiteral("33333333"), QStringLiteral("  "), QStringLiteral("01"));
    struct Caso
    {
        const char* nome;
        QString tipo;
        QString ncm;
        QString situacao;
        QStringList linhas; // none: the item is valid
    };
    const std::vector<Caso> casos{
        {"type 7", QStringLiteral("7"), QStringLiteral("22021000"), QStringLiteral("060"), {kTipo7}},
        {"blank NCM", QStringLiteral("0"), QString(), QStringLiteral("060"), {kSemNcm, kSemPis, kSemCofins}},
        {"NCM not registered", QStringLiteral("0"), QStringLiteral("99999999"), QStringLiteral("060"),
         {kSemPis, kSemCofins}},
        {"blank PIS CST", QStringLiteral("0"), QStringLiteral("11111111"), QStringLiteral("060"), {kSemPis}},
        {"spaces as PIS CST", QStringLiteral("0"), QStringLiteral("33333333"), QStringLiteral("060"), {kSemPis}},
        {"blank COFINS CST", QStringLiteral("0"), QStringLiteral("22222222"), QStringLiteral("060"), {kSemCofins}},
        {"situation 100", QStringLiteral("0"), QStringLiteral("22021000"), QStringLiteral("100"), kCstIndustrial},
        {"situation 160", QStringLiteral("1"), QStringLiteral("22021000"), QStringLiteral("160"), kCstIndustrial},
        {"situation 010", QStringLiteral("0"), QStringLiteral("22021000"), QStringLiteral("010"), {}},
        {"situation 200", QStringLiteral("0"), QStringLiteral("22021000"), QStringLiteral("200"), {}},
        {"type 1", QStringLiteral("1"), QStringLiteral("22021000"), QStringLiteral("060"), {}},
    };
    int id = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++id;
        const QString codigo = QStringLiteral("C%1").arg(id);
        Produto(id, codigo, QStringLiteral("PRODUTO"), c.tipo, {}, QStringLiteral("REF"), c.ncm, c.situacao);
        Pedido(id, QStringLiteral("V"), id, QStringLiteral("A"));
        Item(id, 1, codigo, 1);
        const QStringList mensagens = Validar(id);
        if (c.linhas.isEmpty()) {
            EXPECT_TRUE(mensagens.isEmpty()) << S(mensagens.join(u'|'));
            continue;
        }
        ASSERT_EQ(mensagens.size(), 1);
        EXPECT_EQ(mensagens[0].split(QStringLiteral("\r\n")),
                  QStringList({QStringLiteral("Item*: %1 (REF) PRODUTO").arg(codigo), kPontos}) + c.linhas);
    }
}

// A code of two companies is one product of the item's company: counted and listed once,
// and a service there even when it is goods in the other company.
TEST_P(PedidosOperacoesTest, AProductOfTwoCompaniesIsTheItemCompanysOnce)
{
    Produto(1, QStringLiteral("P1"), QStringLiteral("MOTOR"), QStringLiteral("7"));
    Produto(2, QStringLiteral("S1"), QStringLiteral("MAO DE OBRA"), QStringLiteral("2"), {}, {}, {});
    Ncm(QStringLiteral("22021000"));
    ExecCommittedAll({QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, TIPOPRODUTO, "
                                     "CLASS_FISCAL, ASITUACAOTRIB) values (3, 'P1', '02', 'MOTOR 02', '7', null, '100')"),
                      QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, TIPOPRODUTO, "
                                     "CLASS_FISCAL, ASITUACAOTRIB) values (4, 'S1', '02', 'PECA', '0', null, '060')")});

    Pedido(10, QStringLiteral("V"), 1, QStringLiteral("A"));
    Item(10, 1, QStringLiteral("P1"), 1);
    const QStringList mensagens = Validar(10);
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens[0].split(QStringLiteral("\r\n")),
              (QStringList{QStringLiteral("Item*: P1 (Não informado) MOTOR"), kPontos, kTipo7}));

    Pedido(11, QStringLiteral("V"), 2, QStringLiteral("A"));
    Item(11, 1, QStringLiteral("S1"), 1);
    EXPECT_EQ(Validar(11), QStringList{kServicos});
}

// ---- the stock of a cancelled billed order ----------------------------------------------------

// Order 123 in status "U": the items in force come back, summed per product, in the order's
// station sector; cancelled and waiting items never left.
TEST_P(PedidosOperacoesTest, ABilledOrderWaitingForUnificationReturnsOnlyTheGoodsThatLeft)
{
    ExecCommitted(QStringLiteral("insert into ESTACOES (ID, SETOR_ID) values (3, 2)"));
    Produto(1, QStringLiteral("P1"), QStringLiteral("REFRIGERANTE"));
    Produto(2, QStringLiteral("P2"), QStringLiteral("PARAFUSO"));
    Produto(3, QStringLiteral("P3"), QStringLiteral("PORCA"));
    Produto(4, QStringLiteral("S2"), QStringLiteral("MAO DE OBRA"), QStringLiteral("2"));
    for (const QString& p : {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")})
        Estoque(p, 2, 10);
    Pedido(10, QStringLiteral("V"), 123, QStringLiteral("U"), {{QStringLiteral("ESTACAO_ID"), QStringLiteral("3")},
                                                              {QStringLiteral("LFATURADO"), QStringLiteral("'T'")}});
    Item(10, 1, QStringLiteral("P1"), 2);
    Item(10, 2, QStringLiteral("P1"), 1.5);
    Item(10, 3, QStringLiteral("P1"), 7, QStringLiteral("C"));
    Item(10, 4, QStringLiteral("P2"), 4, QStringLiteral("F"));
    Item(10, 5, QStringLiteral("P3"), 1);
    Item(10, 6, QStringLiteral("P3"), 5, QStringLiteral("C"));
    Item(10, 7, QStringLiteral("S2"), 1);
    Item(10, 8, QStringLiteral("X9"), 1) /* a product that is not there */;

    TPedidos::RetornarEstoquePedido(10, nullptr);

    EXPECT_DOUBLE_EQ(EstoqueSetor(QStringLiteral("P1"), 2), 13.5);
    EXPECT_DOUBLE_EQ(EstoqueSetor(QStringLiteral("P2"), 2), 10);
    EXPECT_DOUBLE_EQ(EstoqueSetor(QStringLiteral("P3"), 2), 11);
    const QString texto = QStringLiteral("CANC. OF. PED. Nº 0000000123");
    EXPECT_EQ(Movimentos(), (QStringList{QStringLiteral("P1|2|E|3.5|") + texto, QStringLiteral("P3|2|E|1|") + texto}));
    EXPECT_EQ(CommittedCount(QStringLiteral("movestoq where atipomov <> 'I'")), 0) << "nothing committed";
}

TEST_P(PedidosOperacoesTest, ANullStationSectorIsThisStationsSector)
{
    // This station (number 1 of the station settings) sells from sector 5.
    ExecCommittedAll({QStringLiteral("insert into ESTACOES (ID, SETOR_ID) values (1, 5)"),
                      QStringLiteral("insert into ESTACOES (ID, SETOR_ID) values (3, null)")});
    Produto(1, QStringLiteral("P1"), QStringLiteral("REFRIGERANTE"));
    Estoque(QStringLiteral("P1"), 5, 10);
    Pedido(10, QStringLiteral("V"), 7, QStringLiteral("U"), {{QStringLiteral("ESTACAO_ID"), QStringLiteral("3")}});
    Item(10, 1, QStringLiteral("P1"), 2);

    TPedidos::RetornarEstoquePedido(10, nullptr);
    EXPECT_DOUBLE_EQ(EstoqueSetor(QStringLiteral("P1"), 5), 12);
    EXPECT_EQ(Movimentos(), QStringList{QStringLiteral("P1|5|E|2|CANC. OF. PED. Nº 0000000007")});
}

TEST_P(PedidosOperacoesTest, AnOrderInAnotherStatusReturnsNothing)
{
    ExecCommitted(QStringLiteral("insert into ESTACOES (ID, SETOR_ID) values (3, 2)"));
    Produto(1, QStringLiteral("P1"), QStringLiteral("REFRIGERANTE"));
    Estoque(QStringLiteral("P1"), 2, 10);
    int id = 10;
    for (const QString& status : {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("Y")}) {
        SCOPED_TRACE(S(status));
        ++id;
        Pedido(id, QStringLiteral("V"), id, status, {{QStringLiteral("ESTACAO_ID"), QStringLiteral("3")},
                                                        {QStringLiteral("LFATURADO"), QStringLiteral("'T'")}});
        Item(id, 1, QStringLiteral("P1"), 2);
        TPedidos::RetornarEstoquePedido(id, nullptr);
        EXPECT_DOUBLE_EQ(EstoqueSetor(QStringLiteral("P1"), 2), 10);
        EXPECT_TRUE(Movimentos().isEmpty());
    }
}

} // namespace
