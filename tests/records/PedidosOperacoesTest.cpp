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

// The tests compare these texts character by character, so a change of wording, accent,
// punctuation or spacing in the check's messages has to be made here too.
const QString kServicos = QStringLiteral("Erro: Não é possível carregar o Pedido/OS, visto que ele é composto apenas "
                                         "por serviços. Favor, utilize o caixa NF-e/Serviços.");
const QString kCancelados =
    QStringLiteral("Erro: Não é possível carregar o Pedido/OS, visto que todos o itens estão cancelados.");
// 85 dots, used in two places of a message: below each item heading, and between one item's block
// and the next.
const QString kPontos = QString(85, u'.');
// The two leading spaces belong to the message line; each reason stands indented under its item's
// heading.
const QString kTipo7 = QStringLiteral(
    "  - Não é possível emitir cupom fiscal de um produto cujo o tipo é 7-Mercadoria com incidência de IPI.");
const QString kSemNcm = QStringLiteral("  - O código NCM do item não foi informado ou é inválido.");
const QString kSemPis = QStringLiteral("  - O código CST do PIS não foi informado ou é inválido.");
const QString kSemCofins = QStringLiteral("  - O código CST do COFINS não foi informado ou é inválido.");
// One reason spread over seven message lines. The message is split at its line breaks before it is
// compared, so each entry must match one whole line, including the blank that ends the first six.
const QStringList kCstIndustrial{
    QStringLiteral("  - CST (A=1) do ICMS do item inválido para emissão de cupom fiscal. "),
    QStringLiteral("    De acordo com o RIPI/2010, decreto nº 7.212, de 2010, art.407, inciso I, "),
    QStringLiteral("    estabelecimento industrial ou equiparado a ele deverá, quando da saída de "),
    QStringLiteral("    produtos tributados pelo IPI, mesmo que isento ou de alíquota zero, "),
    QStringLiteral("    ou quando imune, obrigatariamente emitir nota fiscal modelo 1 ou 1A "),
    QStringLiteral("    (ou NFe como sua substituta), mesmo quando efetuar vendas a varejo, "),
    QStringLiteral("    inclusive se destinadas a consumidores, não contribuintes.")};

// The operations run on the global connection's default transaction or on one handed to them. The
// helpers here read through the default transaction and so see uncommitted changes, while
// CommittedRows and CommittedCount give the committed state. Comparing both views shows that an
// operation did its work and left the commit to its caller.
class PedidosOperacoesTest : public PedidosFixture
{
protected:
    // Both are asked of the global connection at each call, so a helper works on the same
    // transaction as an operation that was called with nullptr.
    static platform::TIBDatabase* Db() { return data::Connection().GetDatabase(); }
    static platform::TIBTransaction* Tr() { return data::Connection().GetDefaultTransaction(); }

    // The first field of the select as the default transaction sees it (Null: no row).
    static core::Variant Ler(const QString& select)
    {
        // Started only when none is active. After an operation under test the transaction is still
        // open, and reading inside it is what makes the uncommitted rows visible. It stays open
        // after the read.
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
        // Reads the balance of one sector, not the product's total in PRODUTOS.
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
        // Rows of type "I" are the opening balances Estoque writes. Leaving them out means an
        // empty result says that nothing moved, and ICONTADOR keeps the order in which the
        // movements were numbered.
        q.SetSQL(QStringLiteral("select acodproduto, setor_id, atipomov, nqtdemov, aobservacao from movestoq "
                                "where atipomov <> 'I' order by icontador"));
        q.ExecQuery();
        QStringList linhas;
        // The quantity goes through double, so the text does not depend on the decimals of the
        // column: 3.5 units give "P1|2|E|3.5|..." and 2 units give "2".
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
        // Three writes keep the stock figures in step: the sector's balance, an opening movement
        // of type "I" and the product's total. The total is added to, so stock in two sectors sums
        // up. Produto must come first, because the last statement updates an existing product row
        // and would otherwise change nothing.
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

    // The rows of the select as the default transaction sees them: fields joined by "|".
    static QStringList Linhas(const QString& select)
    {
        // As in Ler, an open transaction is reused, so rows an operation has not committed are
        // included.
        if (!Tr()->InTransaction())
            Tr()->StartTransaction();
        platform::TIBSQL q(Db(), Tr());
        q.SetSQL(select);
        q.ExecQuery();
        QStringList linhas;
        for (; !q.Eof(); q.Next()) {
            QStringList campos;
            // A null is written as "<null>" to keep it apart from an empty text, which would leave
            // nothing between the bars. The other fields use their own text form, so selects that
            // need fixed decimals cast the number to varchar first.
            for (int i = 0; i < q.FieldCount(); ++i)
                campos << (q.Field(i).isNull() ? QStringLiteral("<null>") : q.Field(i).toString());
            linhas << campos.join(u'|');
        }
        return linhas;
    }

    // Everything a cancellation of order 10 touches, as the default transaction sees it.
    static QStringList Estado()
    {
        // The rows of all the selects go into one flat list without table names. It is meant for
        // comparing a state before with a state after. Each select over several rows is ordered,
        // so equal data gives equal lists. Only the order itself is limited to id 10; the other
        // tables are read whole, which also exposes a change to another order's rows.
        QStringList estado;
        estado << Linhas(QStringLiteral("select status, modify, md5 from pedidos where id = 10"))
               << Linhas(QStringLiteral("select id, status from contasreceber order by id"))
               << Linhas(QStringLiteral("select id, pgto_id from pedidos_pgtos order by id"))
               << Linhas(QStringLiteral("select pedido_id, observacoes, status from pedidos_hist order by id"))
               << Linhas(QStringLiteral("select tipo, observacoes from log_sys order by id"))
               << Linhas(QStringLiteral("select acodproduto, quant from estoq_reserv order by acodproduto"))
               << Linhas(QStringLiteral("select acodproduto, setor_id, cast(nestoqatual as varchar(20)), "
                                        "cast(nestoqreserv as varchar(20)) from produtos_estoque "
                                        "order by acodproduto, setor_id"))
               << Linhas(QStringLiteral("select acodproduto, atipomov, aobservacao from movestoq order by icontador"));
        return estado;
    }

    // Customer 7 with a title of order 10 in each status, one of another order.
    void Titulos()
    {
        // Order 10 gets title 1 in status "A" and title 2 in status "B"; title 3 is open too but
        // belongs to order 11. A cancellation of order 10 may therefore change title 1 alone.
        ExecCommittedAll(
            {QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME) values (7, '01', 'MARIA')"),
             QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, PEDIDO_ID, CLIENTE_ID, STATUS, "
                            "VALOR_NOMINAL, DATA_EMISSAO, DATA_VENCTO) values (1, '01', 'DOC1', 10, 7, 'A', 60, "
                            "'2026-12-01', '2027-01-01')"),
             QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, PEDIDO_ID, CLIENTE_ID, STATUS, "
                            "VALOR_NOMINAL, DATA_EMISSAO, DATA_VENCTO) values (2, '01', 'DOC2', 10, 7, 'B', 40, "
                            "'2026-12-01', '2027-01-01')"),
             QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, PEDIDO_ID, CLIENTE_ID, STATUS, "
                            "VALOR_NOMINAL, DATA_EMISSAO, DATA_VENCTO) values (3, '01', 'DOC3', 11, 7, 'A', 50, "
                            "'2026-12-01', '2027-01-01')")});
    }

    // Payments 1 and 2 belong to order 10, payment 3 to order 11. After order 10 is cancelled,
    // payment 3 must be the one left.
    void Pagamentos()
    {
        ExecCommittedAll({QStringLiteral("insert into PEDIDOS_PGTOS (ID, PEDIDO_ID, PGTO_ID, VALOR, ACODEMPRESA) "
                                         "values (1, 10, '00', 60, '01')"),
                          QStringLiteral("insert into PEDIDOS_PGTOS (ID, PEDIDO_ID, PGTO_ID, VALOR, ACODEMPRESA) "
                                         "values (2, 10, '03', 40, '01')"),
                          QStringLiteral("insert into PEDIDOS_PGTOS (ID, PEDIDO_ID, PGTO_ID, VALOR, ACODEMPRESA) "
                                         "values (3, 11, '00', 50, '01')")});
    }

    static QStringList Validar(int pedidoId)
    {
        // Starts from an empty list, so the result holds just what the check added. Tests of how
        // it treats earlier messages call the operation directly with a filled list.
        QStringList mensagens;
        TPedidos::ValidarPedidoParaCupom(pedidoId, mensagens);
        return mensagens;
    }
};

// TEST_P bodies run only with the parameters an instantiation supplies, and the suite name given
// here has to be the one used by the tests below.
PDV_DB_BACKENDS(PedidosOperacoesTest);

// ---- the pre-sale check -------------------------------------------------------------------

TEST_P(PedidosOperacoesTest, AnOrderOfServicesOnlyGivesTheServicesMessageAlone)
{
    // The three empty arguments are barcode, reference and NCM, all stored as null. Without an NCM
    // a goods item would give three reasons, so their absence shows that services are not
    // examined.
    Produto(1, QStringLiteral("S2"), QStringLiteral("MAO DE OBRA"), QStringLiteral("2"), {}, {}, {});
    Produto(2, QStringLiteral("S3"), QStringLiteral("INSTALACAO"), QStringLiteral("3"), {}, {}, {});
    Pedido(10, QStringLiteral("V"), 1, QStringLiteral("A"));
    Item(10, 1, QStringLiteral("S2"), 1);
    // The second service is cancelled, which makes no difference: what counts is that the order
    // has no goods item at all.
    Item(10, 2, QStringLiteral("S3"), 1, QStringLiteral("C"));

    // An entry already in the list must survive, with the new message added after it.
    QStringList mensagens{QStringLiteral("anterior")};
    TPedidos::ValidarPedidoParaCupom(10, mensagens);
    EXPECT_EQ(mensagens, (QStringList{QStringLiteral("anterior"), kServicos}));

    // Order 999 is not inserted at all, and its count of goods items is zero just as for an order
    // of services.
    EXPECT_EQ(Validar(999), QStringList{kServicos}) << "an order without items has no goods either";
}

TEST_P(PedidosOperacoesTest, GoodsItemsNoneInForceGiveOnlyTheAllCancelledMessage)
{
    Ncm(QStringLiteral("22021000"));
    // An invalid product too: items out of force are never examined.
    Produto(1, QStringLiteral("P1"), QStringLiteral("REFRIGERANTE"));
    // Type "7" would give a reason of its own if this product's item were examined.
    Produto(2, QStringLiteral("P7"), QStringLiteral("MOTOR"), QStringLiteral("7"));
    Produto(3, QStringLiteral("S2"), QStringLiteral("MAO DE OBRA"), QStringLiteral("2"), {}, {}, {});
    Pedido(10, QStringLiteral("V"), 1, QStringLiteral("A"));
    // The goods items have status "C" and "F", and neither counts as in force. The service below
    // is in force with "E" but does not save the order, since only goods are counted for this
    // message.
    Item(10, 1, QStringLiteral("P1"), 1, QStringLiteral("C"));
    Item(10, 2, QStringLiteral("P7"), 1, QStringLiteral("F"));
    Item(10, 3, QStringLiteral("S2"), 1, QStringLiteral("E"));

    EXPECT_EQ(Validar(10), QStringList{kCancelados});
}

TEST_P(PedidosOperacoesTest, AValidOrderGivesNoMessage)
{
    Ncm(QStringLiteral("22021000"));
    Produto(1, QStringLiteral("P1"), QStringLiteral("REFRIGERANTE"));
    // A product that would be refused, made harmless by its item's status "C" below; the service
    // without an NCM is passed over as well. Only P1 is examined, and it passes.
    Produto(2, QStringLiteral("P7"), QStringLiteral("MOTOR"), QStringLiteral("7"));
    Produto(3, QStringLiteral("S2"), QStringLiteral("MAO DE OBRA"), QStringLiteral("2"), {}, {}, {});
    Pedido(10, QStringLiteral("V"), 1, QStringLiteral("A"));
    Item(10, 1, QStringLiteral("P1"), 2);
    Item(10, 2, QStringLiteral("P7"), 1, QStringLiteral("C"));
    Item(10, 3, QStringLiteral("S2"), 1);

    QStringList mensagens{QStringLiteral("anterior")};
    TPedidos::ValidarPedidoParaCupom(10, mensagens);
    // The earlier entry alone remains: a valid order neither clears the list nor adds an empty
    // text.
    EXPECT_EQ(mensagens, QStringList{QStringLiteral("anterior")});
}

TEST_P(PedidosOperacoesTest, TwoInvalidItemsGiveOneMessageWithADottedLineBeforeTheSecondBlock)
{
    Ncm(QStringLiteral("22021000"));
    // P1 has a registered NCM with both CSTs, so type "7" is its one reason. P2 has type "0" but
    // no NCM, which also leaves it without PIS and COFINS codes: three reasons.
    Produto(1, QStringLiteral("P1"), QStringLiteral("REFRIGERANTE"), QStringLiteral("7"), {}, QStringLiteral("R-1"));
    Produto(2, QStringLiteral("P2"), QStringLiteral("PARAFUSO"), QStringLiteral("0"), {}, {}, {});
    Pedido(10, QStringLiteral("V"), 1, QStringLiteral("A"));
    Item(10, 1, QStringLiteral("P1"), 1);
    Item(10, 2, QStringLiteral("P2"), 1);

    const QStringList mensagens = Validar(10);
    // Both items share one list entry. The assertion ends the test here if the list is empty,
    // before its first element is used.
    ASSERT_EQ(mensagens.size(), 1);
    const QStringList linhas = mensagens[0].split(QStringLiteral("\r\n"));
    // Each block is heading, dots and reasons. The third row of dots is neither heading rule but
    // the separator between the blocks. A product without a reference shows "Não informado" in the
    // brackets.
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("Item*: P1 (R-1) REFRIGERANTE"), kPontos, kTipo7, kPontos,
                                   QStringLiteral("Item*: P2 (Não informado) PARAFUSO"), kPontos, kSemNcm, kSemPis,
                                   kSemCofins}));
    EXPECT_FALSE(mensagens[0].startsWith(u'.')) << "the first block has no separator before it";
}

// One failing condition at a time: its lines, and only them.
TEST_P(PedidosOperacoesTest, EachFailingConditionGivesItsLines)
{
    Ncm(QStringLiteral("22021000"));
    // Empty arguments become null through Literal: this code lacks the PIS situation and the next
    // one the COFINS situation.
    Ncm(QStringLiteral("11111111"), {}, QStringLiteral("01"));
    Ncm(QStringLiteral("22222222"), QStringLiteral("01"), {});
    // Two spaces are not empty to Literal, so they are stored as text rather than null. The check
    // has to treat such a value as not informed too.
    Ncm(QStringLiteral("33333333"), QStringLiteral("  "), QStringLiteral("01"));
    struct Caso
    {
        const char* nome;
        QString tipo;
        QString ncm;
        QString situacao;
        QStringList linhas; // none: the item is valid
    };
    // An NCM that is filled in but not registered gives no NCM reason, only the two CST reasons
    // that depend on its row. Of the tax situations, 100 and 160 are refused while 010, 200 and
    // 060 pass, so the first digit 1 decides. The last case shows that type "1" is valid by
    // itself, so "situation 160" fails for its situation and not for its type.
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
    // Cases count up from 101, each with its own product, order and order number. The rows are
    // committed and stay for the rest of the loop, so reused ids would mix the cases.
    int id = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++id;
        const QString codigo = QStringLiteral("C%1").arg(id);
        Produto(id, codigo, QStringLiteral("PRODUTO"), c.tipo, {}, QStringLiteral("REF"), c.ncm, c.situacao);
        Pedido(id, QStringLiteral("V"), id, QStringLiteral("A"));
        Item(id, 1, codigo, 1);
        const QStringList mensagens = Validar(id);
        // A valid item must leave the list empty, so there is no first message to split and the
        // case ends here.
        if (c.linhas.isEmpty()) {
            EXPECT_TRUE(mensagens.isEmpty()) << S(mensagens.join(u'|'));
            continue;
        }
        ASSERT_EQ(mensagens.size(), 1);
        // Appending the case's lines to the heading and the dots makes the comparison cover the
        // whole block: a missing reason fails, and so does an additional one.
        EXPECT_EQ(mensagens[0].split(QStringLiteral("\r\n")),
                  QStringList({QStringLiteral("Item*: %1 (REF) PRODUTO").arg(codigo), kPontos}) + c.linhas);
    }
}

// A code of two companies is one product of the item's company: counted and listed once,
// and a service there even when it is goods in the other company.
TEST_P(PedidosOperacoesTest, AProductOfTwoCompaniesIsTheItemCompanysOnce)
{
    // Company "02" gets the same code with no NCM and situation 100. If the check matched products
    // by code alone, a second block with those reasons would appear.
    Produto(1, QStringLiteral("P1"), QStringLiteral("MOTOR"), QStringLiteral("7"));
    Produto(2, QStringLiteral("S1"), QStringLiteral("MAO DE OBRA"), QStringLiteral("2"), {}, {}, {});
    Ncm(QStringLiteral("22021000"));
    // Written directly because Produto puts its rows in company "01".
    ExecCommittedAll({QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, TIPOPRODUTO, "
                                     "CLASS_FISCAL, ASITUACAOTRIB) values (3, 'P1', '02', 'MOTOR 02', '7', null, '100')"),
                      QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, TIPOPRODUTO, "
                                     "CLASS_FISCAL, ASITUACAOTRIB) values (4, 'S1', '02', 'PECA', '0', null, '060')")});

    Pedido(10, QStringLiteral("V"), 1, QStringLiteral("A"));
    Item(10, 1, QStringLiteral("P1"), 1);
    const QStringList mensagens = Validar(10);
    ASSERT_EQ(mensagens.size(), 1);
    // The heading must read MOTOR and not MOTOR 02, and type "7" is the only reason, as the NCM of
    // company "01" is registered.
    EXPECT_EQ(mensagens[0].split(QStringLiteral("\r\n")),
              (QStringList{QStringLiteral("Item*: P1 (Não informado) MOTOR"), kPontos, kTipo7}));

    Pedido(11, QStringLiteral("V"), 2, QStringLiteral("A"));
    Item(11, 1, QStringLiteral("S1"), 1);
    // S1 is type "2" in the item's company and type "0" in the other. Counting the other company's
    // row would make it goods and lead to NCM reasons instead of this message.
    EXPECT_EQ(Validar(11), QStringList{kServicos});
}

// ---- the stock of a cancelled billed order ----------------------------------------------------

// Order 123 in status "U": the items in force come back, summed per product, in the order's
// station sector; cancelled and waiting items never left.
TEST_P(PedidosOperacoesTest, ABilledOrderWaitingForUnificationReturnsOnlyTheGoodsThatLeft)
{
    // The order names station 3, and this row leads from it to sector 2, where the goods must come
    // back.
    ExecCommitted(QStringLiteral("insert into ESTACOES (ID, SETOR_ID) values (3, 2)"));
    Produto(1, QStringLiteral("P1"), QStringLiteral("REFRIGERANTE"));
    Produto(2, QStringLiteral("P2"), QStringLiteral("PARAFUSO"));
    Produto(3, QStringLiteral("P3"), QStringLiteral("PORCA"));
    Produto(4, QStringLiteral("S2"), QStringLiteral("MAO DE OBRA"), QStringLiteral("2"));
    for (const QString& p : {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")})
        Estoque(p, 2, 10);
    Pedido(10, QStringLiteral("V"), 123, QStringLiteral("U"), {{QStringLiteral("ESTACAO_ID"), QStringLiteral("3")},
                                                              {QStringLiteral("LFATURADO"), QStringLiteral("'T'")}});
    // P1 has 2 + 1.5 = 3.5 units in force. The 7 units of the cancelled item stay out, so its
    // stock goes from 10 to 13.5.
    Item(10, 1, QStringLiteral("P1"), 2);
    Item(10, 2, QStringLiteral("P1"), 1.5);
    Item(10, 3, QStringLiteral("P1"), 7, QStringLiteral("C"));
    // The only item of P2 waits with status "F", so P2 stays at 10 and gets no movement.
    Item(10, 4, QStringLiteral("P2"), 4, QStringLiteral("F"));
    Item(10, 5, QStringLiteral("P3"), 1);
    Item(10, 6, QStringLiteral("P3"), 5, QStringLiteral("C"));
    // Neither the service nor the item whose product does not exist may give a movement or stop
    // the return of the others.
    Item(10, 7, QStringLiteral("S2"), 1);
    Item(10, 8, QStringLiteral("X9"), 1) /* a product that is not there */;

    // With nullptr the work is done on the default transaction, which is why the helpers below can
    // see it before any commit.
    TPedidos::RetornarEstoquePedido(10, nullptr);

    EXPECT_DOUBLE_EQ(EstoqueSetor(QStringLiteral("P1"), 2), 13.5);
    EXPECT_DOUBLE_EQ(EstoqueSetor(QStringLiteral("P2"), 2), 10);
    EXPECT_DOUBLE_EQ(EstoqueSetor(QStringLiteral("P3"), 2), 11);
    // The order number is filled with zeros to ten digits: 123 becomes 0000000123.
    const QString texto = QStringLiteral("CANC. OF. PED. Nº 0000000123");
    // One entry per product, not per item: the two P1 items in force appear as a single movement
    // of 3.5.
    EXPECT_EQ(Movimentos(), (QStringList{QStringLiteral("P1|2|E|3.5|") + texto, QStringLiteral("P3|2|E|1|") + texto}));
    EXPECT_EQ(CommittedCount(QStringLiteral("movestoq where atipomov <> 'I'")), 0) << "nothing committed";
}

TEST_P(PedidosOperacoesTest, ANullStationSectorIsThisStationsSector)
{
    // This station (number 1 of the station settings) sells from sector 5.
    ExecCommittedAll({QStringLiteral("insert into ESTACOES (ID, SETOR_ID) values (1, 5)"),
                      QStringLiteral("insert into ESTACOES (ID, SETOR_ID) values (3, null)")});
    Produto(1, QStringLiteral("P1"), QStringLiteral("REFRIGERANTE"));
    // Stock exists in sector 5 alone. The order's station 3 has a row but no sector, so the 2
    // units must land here and make 12.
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
    // The orders are all marked as billed with LFATURADO 'T', so it is the status and not that
    // flag that keeps the goods from coming back.
    for (const QString& status : {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("Y")}) {
        SCOPED_TRACE(S(status));
        ++id;
        Pedido(id, QStringLiteral("V"), id, status, {{QStringLiteral("ESTACAO_ID"), QStringLiteral("3")},
                                                        {QStringLiteral("LFATURADO"), QStringLiteral("'T'")}});
        Item(id, 1, QStringLiteral("P1"), 2);
        TPedidos::RetornarEstoquePedido(id, nullptr);
        // The stock is checked after each order, so the trace names the status that returned goods
        // by mistake.
        EXPECT_DOUBLE_EQ(EstoqueSetor(QStringLiteral("P1"), 2), 10);
        EXPECT_TRUE(Movimentos().isEmpty());
    }
}

// ---- cancelling an order ------------------------------------------------------------------------

// The checks in their order, each refusing before anything is touched.
TEST_P(PedidosOperacoesTest, ACancellationIsRefusedByTheChecksInTheirOrder)
{
    // The second argument is the order type and the last one the status, so "C" means purchase
    // order in one place and cancelled in the other. Each type has its own name in the messages.
    Pedido(1, QStringLiteral("V"), 1, QStringLiteral("B"));
    Pedido(2, QStringLiteral("C"), 1, QStringLiteral("A"));
    Pedido(3, QStringLiteral("C"), 2, QStringLiteral("B"));
    Pedido(4, QStringLiteral("V"), 2, QStringLiteral("C"));
    Pedido(5, QStringLiteral("C"), 3, QStringLiteral("C"));
    Pedido(6, QStringLiteral("S"), 1, QStringLiteral("C"));
    struct Caso
    {
        int id;
        bool permitirBaixado;
        QString mensagem;
    };
    // The order of the checks shows in the orders that fail more than one. Order 3 is a settled
    // purchase: it is refused as settled first, and as a purchase once settled orders are allowed.
    // Order 5 is a cancelled purchase and gets the purchase message, so that check comes before
    // the one for cancelled orders.
    const QString compra = QStringLiteral("Cancelamento de Pedido de Compra não implementado");
    const std::vector<Caso> casos{
        {1, false, QStringLiteral("Não é possível Cancelar um(a) DAV (Pedido) já baixado(a)")},
        {2, false, compra},
        {3, false, QStringLiteral("Não é possível Cancelar um(a) Pedido de Compra já baixado(a)")},
        {3, true, compra},
        {4, false, QStringLiteral("Este(a) DAV (Pedido) já está cancelado(a).")},
        {4, true, QStringLiteral("Este(a) DAV (Pedido) já está cancelado(a).")},
        {5, false, compra},
        {6, false, QStringLiteral("Este(a) Ordem de Serviço (Pedido) já está cancelado(a).")},
    };
    // There is no order 10 in this test, so this snapshot covers the related tables only. The six
    // orders are compared on their own further down.
    const QStringList antes = Estado();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(MensagemDe<core::EValidationError>([&] { TPedidos::CancelarPedido(c.id, c.permitirBaixado, nullptr); }),
                  c.mensagem);
    }
    // An order that does not exist raises a different exception type from the refusals above, with
    // its id in the text.
    EXPECT_EQ(MensagemDe<core::ERecNotFoundError>([] { TPedidos::CancelarPedido(999, true, nullptr); }),
              "Pedido/OS (Id: 999) não cadastrado(a)!");
    // MODIFY is still 0 on each order: a refusal must not even count as a change.
    EXPECT_EQ(Linhas(QStringLiteral("select id, status, modify from pedidos order by id")),
              (QStringList{"1|B|0", "2|A|0", "3|B|0", "4|C|0", "5|C|0", "6|C|0"}));
    EXPECT_EQ(Estado(), antes);
}

// An unbilled DAV: its open titles cancelled, its reservations released, status "C" and
// MODIFY + 1, its payments gone, the history and the log rows; nothing committed, and the
// caller's rollback brings every one of them back.
TEST_P(PedidosOperacoesTest, ACancellationIsTheCallersUnitOfWork)
{
    Produto(1, QStringLiteral("P1"), QStringLiteral("REFRIGERANTE"));
    // The ten units are divided below into 7 in stock and 3 reserved. Those updates have no where
    // clause, so they rely on P1 being the only product in this test.
    Estoque(QStringLiteral("P1"), 1, 10);
    // MODIFY starts at 4 so that the step to 5 can be told from a reset to 1.
    Pedido(10, QStringLiteral("V"), 55, QStringLiteral("A"), {{QStringLiteral("MODIFY"), QStringLiteral("4")}});
    Pedido(11, QStringLiteral("V"), 56, QStringLiteral("A"));
    // Pedido writes a fixed value of 100; this amount brings a thousands separator and a decimal
    // part into the log text.
    ExecCommitted(QStringLiteral("update pedidos set valorpedido = 1234.5 where id = 10"));
    Item(10, 1, QStringLiteral("P1"), 3);
    // Order 10 holds 3 units of P1 reserved in sector 1.
    ExecCommittedAll({QStringLiteral("update produtos_estoque set nestoqatual = 7, nestoqreserv = 3"),
                      QStringLiteral("update produtos set nestoqatual = 7, nestoqreserv = 3"),
                      QStringLiteral("insert into estoq_reserv (acodempresa, acodproduto, sestacao, quant, pedido_id) "
                                     "values ('01', 'P1', 1, 3, 10)")});
    Titulos();
    Pagamentos();
    // Two snapshots are taken, one of the committed rows and one through the default transaction.
    // The first must still hold after the cancellation, the second only after the rollback.
    const QStringList gravado = CommittedRows(QStringLiteral("select status, modify from pedidos order by id"));
    const QStringList antes = Estado();

    TPedidos::CancelarPedido(10, false, nullptr);

    EXPECT_EQ(Linhas(QStringLiteral("select status, modify from pedidos where id = 10")), QStringList{"C|5"});
    // Pedido writes no MD5, so a value here comes from the cancellation.
    EXPECT_NE(Linhas(QStringLiteral("select md5 from pedidos where id = 10")), QStringList{"<null>"}) << "sealed";
    // Title 1 was open and is cancelled, title 2 keeps its "B", and title 3 of order 11 is
    // untouched.
    EXPECT_EQ(Linhas(QStringLiteral("select id, status from contasreceber order by id")),
              (QStringList{"1|C", "2|B", "3|A"}));
    EXPECT_EQ(Linhas(QStringLiteral("select id from pedidos_pgtos order by id")), QStringList{"3"});
    EXPECT_EQ(Linhas(QStringLiteral("select pedido_id, observacoes, status from pedidos_hist")),
              QStringList{"10|DAV (PEDIDO) CANCELADO(A)|C"});
    // The prefix picks out the cancellation's own entry, whatever else LOG_SYS may hold.
    const QStringList log = Linhas(QStringLiteral("select tipo, observacoes from log_sys where observacoes "
                                                  "starting with 'DAV' order by id"));
    // The id and the number are both filled to ten digits, the number after its prefix: 55 gives
    // DAV0000000055. The date is written day first, and 1234.5 becomes 1.234,50.
    EXPECT_EQ(log, QStringList{QStringLiteral("06|DAV (Pedido) Cancelado: ID: 0000000010  /  Numero:DAV0000000055  /  "
                                              "Cliente: CLIENTE TESTE  /  Emissão: 01/12/2026  /  Valor: 1.234,50")});
    EXPECT_TRUE(Linhas(QStringLiteral("select pedido_id from estoq_reserv")).isEmpty());
    // Releasing the reservation moves its 3 units back: 7 + 3 = 10 in stock and 3 - 3 = 0
    // reserved. The casts fix the text at three decimals.
    EXPECT_EQ(Linhas(QStringLiteral("select cast(nestoqatual as varchar(20)), cast(nestoqreserv as varchar(20)) "
                                    "from produtos_estoque")),
              QStringList{"10.000|0.000"});
    EXPECT_TRUE(Linhas(QStringLiteral("select icontador from movestoq where atipomov <> 'I'")).isEmpty())
        << "an unbilled order's goods never left";

    // From here on the committed state is read: the old statuses, no history or log, all three
    // payments, no cancelled title and the reservation still in place.
    EXPECT_EQ(CommittedRows(QStringLiteral("select status, modify from pedidos order by id")), gravado);
    EXPECT_EQ(CommittedCount(QStringLiteral("pedidos_hist")), 0);
    EXPECT_EQ(CommittedCount(QStringLiteral("log_sys")), 0);
    EXPECT_EQ(CommittedCount(QStringLiteral("pedidos_pgtos")), 3);
    EXPECT_EQ(CommittedCount(QStringLiteral("contasreceber where status = 'C'")), 0);
    EXPECT_EQ(CommittedCount(QStringLiteral("estoq_reserv")), 1);

    // Ends the transaction that carried the cancellation; Estado then starts a new one and must
    // find the first snapshot again, MD5 included.
    Tr()->Rollback();
    EXPECT_EQ(Estado(), antes);
}

// A billed order in status "U" on the transaction given: only the goods that left come
// back, and nothing is committed.
TEST_P(PedidosOperacoesTest, CancellingABilledOrderReturnsItsStockInTheTransactionGiven)
{
    ExecCommitted(QStringLiteral("insert into ESTACOES (ID, SETOR_ID) values (3, 2)"));
    Produto(1, QStringLiteral("P1"), QStringLiteral("REFRIGERANTE"));
    Estoque(QStringLiteral("P1"), 2, 10);
    Pedido(10, QStringLiteral("V"), 123, QStringLiteral("U"), {{QStringLiteral("ESTACAO_ID"), QStringLiteral("3")},
                                                              {QStringLiteral("LFATURADO"), QStringLiteral("'T'")}});
    Item(10, 1, QStringLiteral("P1"), 2);
    // A cancelled item of the same product: only the 2 units above may come back, not 7.
    Item(10, 2, QStringLiteral("P1"), 5, QStringLiteral("C"));
    // A session with its own transaction, apart from the default one. Ler and Linhas would not see
    // its uncommitted changes, so the results are read with a query on this session.
    auto sessao = data::Connection().NewSession();
    sessao->StartTransaction();
    TPedidos::CancelarPedido(10, false, sessao->GetTransaction());
    // Outside the session the order still has status "U", although the cancellation has already
    // run.
    EXPECT_EQ(CommittedRows(QStringLiteral("select status from pedidos")), QStringList{"U"});

    platform::TIBSQL q(sessao->GetDatabase(), sessao->GetTransaction());
    // The two tables are joined without a condition, which gives one row because the test has one
    // order and one stock row. The inner list would string several texts together, so the single
    // text expected below also means a single returning movement.
    q.SetSQL(QStringLiteral("select p.status, e.nestoqatual, (select list(m.aobservacao) from movestoq m "
                            "where m.atipomov = 'E') from pedidos p, produtos_estoque e where p.id = 10"));
    q.ExecQuery();
    EXPECT_EQ(S(q.Field(0).toString()), "C");
    // 10 in stock plus the 2 units in force.
    EXPECT_DOUBLE_EQ(q.Field(1).toDouble(), 12);
    EXPECT_EQ(S(q.Field(2).toString()), "CANC. OF. PED. Nº 0000000123");
    // The query is closed before the transaction it reads in comes to its end.
    q.Close();
    sessao->Rollback();
    EXPECT_EQ(CommittedCount(QStringLiteral("movestoq where atipomov <> 'I'")), 0);
    EXPECT_EQ(CommittedCount(QStringLiteral("pedidos_hist")), 0);
}

// A settled order is cancelled when allowed; being billed in another status returns nothing.
TEST_P(PedidosOperacoesTest, ASettledOrderIsCancelledWhenAllowed)
{
    ExecCommitted(QStringLiteral("insert into ESTACOES (ID, SETOR_ID) values (3, 2)"));
    Produto(1, QStringLiteral("P1"), QStringLiteral("REFRIGERANTE"));
    Estoque(QStringLiteral("P1"), 2, 10);
    // Status "B" needs the permission passed below. The order also has a station with a sector and
    // is marked as billed, so nothing but its status keeps the stock where it is.
    Pedido(10, QStringLiteral("T"), 9, QStringLiteral("B"), {{QStringLiteral("ESTACAO_ID"), QStringLiteral("3")},
                                                            {QStringLiteral("LFATURADO"), QStringLiteral("'T'")}});
    Item(10, 1, QStringLiteral("P1"), 2);

    TPedidos::CancelarPedido(10, true, nullptr);
    // Pedido leaves MODIFY unset, so the count goes from 0 to 1.
    EXPECT_EQ(Linhas(QStringLiteral("select status, modify from pedidos")), QStringList{"C|1"});
    // Type "T" is named DAT in the history, where type "V" is named DAV.
    EXPECT_EQ(Linhas(QStringLiteral("select observacoes, status from pedidos_hist")),
              QStringList{"DAT (PEDIDO) CANCELADO(A)|C"});
    EXPECT_DOUBLE_EQ(EstoqueSetor(QStringLiteral("P1"), 2), 10);
    EXPECT_TRUE(Movimentos().isEmpty());
    // Discards the cancellation, which is still open on the default transaction of the global
    // connection.
    Tr()->Rollback();
}

} // namespace
