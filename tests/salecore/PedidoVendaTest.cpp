// The order side of a sale on a real database (embedded, and through the server): the status
// and billed mark when the sale closes, the quantity served, the order id of a document, the
// goods total, and the checks and copies of the billing that loads an order into a sale.
#include <gtest/gtest.h>

#include "ServicosEstoqueFixture.h"
#include "data/Config.h"
#include "platform/DataSet.h"
#include "records/Pedidos.h"
#include "salecore/ContextoVenda.h"
#include "salecore/PedidoVenda.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using testutil::MessageOf;
using testutil::S;

// Each test bills or closes order 40 against committed rows, while the two callbacks the billing
// needs are replaced by recorders. A test then checks both the database and what the billing asked
// for, without a screen or a real sale.
class PedidoVendaTest : public ServicosEstoqueFixture
{
protected:
    void SetUp() override
    {
        ServicosEstoqueFixture::SetUp();
        Empresa();
        Exec(QStringLiteral("insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ACODEMPRESA, TIPO) values (5, 'OPERADOR', "
                            "'01', 'U')"));
        Exec(QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('00', 'DINHEIRO', 5)"));
        Exec(QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('03', 'A PRAZO', 0)"));
        Produto(QStringLiteral("MERC"), {{1, 10}});
        // SERV and SERV3 differ only in the last argument, "2" or "3". Both kinds count as
        // services, so neither may be served or enter the goods total.
        Produto(QStringLiteral("SERV"), {}, QStringLiteral("01"), QStringLiteral("2"));
        Produto(QStringLiteral("SERV3"), {}, QStringLiteral("01"), QStringLiteral("3"));
    }

    // Order 40, number 452, type "P", three items (goods 2 x 10 less 1, two services).
    void PedidoCompleto(const char* faturado = "F")
    {
        Pedido(40, 452, 3, "A", faturado);
        // Runs after the insert to fill in what the tests rely on: value 100, payment form '00'
        // and the name CONSUMIDOR. Tests needing another order change this one with a further
        // update and commit again.
        Exec(QStringLiteral("update pedidos set tipo = 'P', valorpedido = 100, formapgto = '00', nomecliente = "
                            "'CONSUMIDOR' where id = 40"));
        Item(40, QStringLiteral("MERC"), 2);
        Item(40, QStringLiteral("SERV"), 1);
        Item(40, QStringLiteral("SERV3"), 4);
        // There is no where clause, so each line in the table gets price 10 and discount 1. The
        // discount is per line, not per unit: MERC nets 2 x 10 - 1 = 19, SERV 9 and SERV3 39. A
        // total that wrongly included services would be 67.
        Exec(QStringLiteral("update itemspedido set acodempresa = '01', valorunit = 10, vr_desconto = 1"));
        Confirmar();
    }

    // Both callbacks capture the fixture, so the returned value must not outlive the test. The
    // dialog's answer is read from m_dialogoOk when the callback runs, not when this is called.
    salecore::TFaturamentoPedido Servicos()
    {
        salecore::TFaturamentoPedido s;
        s.editarDadosConsumidor = [this](bool obrigatorio) {
            m_dialogos << obrigatorio;
            return m_dialogoOk;
        };
        // An entry joins the order id and the payments flag: "40:1" is order 40 loaded with its
        // payments, "40:0" without them.
        s.carregarPedidoNaVenda = [this](int id, bool pgtos) { m_carregados << QStringLiteral("%1:%2").arg(id).arg(pgtos); };
        return s;
    }

    // Entries pile up over a whole test. An exact comparison therefore also proves that an earlier
    // refused call loaded nothing, and a loop has to clear the list itself.
    QStringList m_carregados;
    QList<bool> m_dialogos;
    bool m_dialogoOk = true;
};

PDV_DB_BACKENDS(PedidoVendaTest);

TEST_P(PedidoVendaTest, ClosingSetsTheStatusTheBilledMarkAndTheQuantityServed)
{
    struct Caso
    {
        bool servicos;
        const char* status;
        int historicosServicos;
    };
    // Without services pending the order ends as "B" with no history row for them; with services
    // it ends as "Y" with exactly one.
    for (const Caso& c : {Caso{false, "B", 0}, Caso{true, "Y", 1}}) {
        SCOPED_TRACE(c.servicos);
        // Each case rebuilds order 40 under the same ids, so the rows of the previous one must go
        // first, those that point at the order before the order itself.
        Exec(QStringLiteral("delete from pedidos_hist"));
        Exec(QStringLiteral("delete from itemspedido"));
        Exec(QStringLiteral("delete from pedidos"));
        PedidoCompleto();

        salecore::BaixarPedido(40, 77, c.servicos, 4);
        Confirmar();

        // One string checks three columns at once, for example "BT77": status B, billed mark T and
        // document 77. In SQL a null in any of them makes the whole result null, so a column left
        // unset fails the check too.
        EXPECT_EQ(S(Valor(QStringLiteral("select status || lfaturado || nota_id from pedidos where id = 40")).toString()),
                  std::string(c.status) + "T77");
        EXPECT_EQ(Contar(QStringLiteral("pedidos_hist where pedido_id = 40 and observacoes = "
                                        "'PEDIDO/OS AG. PAGAMENTO DE SERVIÇOS'")),
                  c.historicosServicos);
        // Goods are served; the two kinds of service are not.
        EXPECT_QTD(Valor(QStringLiteral("select quant_atend from itemspedido where produto_id = 'MERC'")).toDouble(), 2);
        EXPECT_QTD(Valor(QStringLiteral("select quant_atend from itemspedido where produto_id = 'SERV'")).toDouble(), 0);
        EXPECT_QTD(Valor(QStringLiteral("select quant_atend from itemspedido where produto_id = 'SERV3'")).toDouble(), 0);
    }
}

TEST_P(PedidoVendaTest, OrderOfADocumentAndGoodsTotal)
{
    PedidoCompleto();
    Nota(20, QStringLiteral("000000001"), 1, QStringLiteral("null"), QStringLiteral("40"));
    Nota(21, QStringLiteral("000000002"));
    Confirmar();
    EXPECT_EQ(salecore::PedidoIdDocumento(20).toInt(), 40);
    // A document without an order and a document that does not exist give the same null, so
    // callers cannot tell them apart by this result.
    EXPECT_TRUE(salecore::PedidoIdDocumento(21).isNull());
    EXPECT_TRUE(salecore::PedidoIdDocumento(999).isNull());
    // Only the goods: 10 x 2 - 1.
    EXPECT_QTD(salecore::TotalMercadoriasPedido(40), 19);
}

TEST_P(PedidoVendaTest, BillingRefusesAnOrderAlreadyBilledAndChangesNothing)
{
    PedidoCompleto("T");
    salecore::TDadosVenda dados;
    // These values differ from the order's own, whose payment form is '00', so a copy made before
    // the checks would show up below.
    dados.observacoes = QStringLiteral("antes");
    dados.codigoDoPagamento = QStringLiteral("03");
    records::TPedidos pedidos;
    salecore::TCopiasPedido copias;
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { salecore::FaturarPedido(dados, pedidos, 40, true, Servicos(), copias); })),
              "Os itens desse pedido já foram faturados.");
    // Order 41 was never inserted; the missing order is reported as a validation error, like the
    // billed one.
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { salecore::FaturarPedido(dados, pedidos, 41, true, Servicos(), copias); })),
              "Pedido não encontrado");
    EXPECT_EQ(S(dados.observacoes), "antes");
    EXPECT_EQ(S(dados.codigoDoPagamento), "03");
    EXPECT_TRUE(m_carregados.isEmpty());
}

TEST_P(PedidoVendaTest, TermOrderWithoutInstalmentsIsRefusedOnlyWhenPaymentsAreMade)
{
    PedidoCompleto();
    // Form '03' makes this a term order. Of the value of 100, 20 is set as the down payment,
    // leaving the 80 that the two instalments inserted further down add up to.
    Exec(QStringLiteral("update pedidos set formapgto = '03', nvalor_ent = 20 where id = 40"));
    Confirmar();
    salecore::TDadosVenda dados;
    records::TPedidos pedidos;
    salecore::TCopiasPedido copias;
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { salecore::FaturarPedido(dados, pedidos, 40, true, Servicos(), copias); })),
              S(salecore::kMsgSemParcelamento));
    EXPECT_TRUE(m_carregados.isEmpty());

    // The same order passes once payments are not asked for: the flag switches off the instalment
    // check and reaches the loader unchanged, hence "40:0".
    salecore::FaturarPedido(dados, pedidos, 40, false, Servicos(), copias);
    EXPECT_EQ(m_carregados, QStringList({"40:0"}));

    // With the instalments generated the order passes, and its total is kept.
    Exec(QStringLiteral("insert into pedidos_cheques (pedido_id, valor) values (40, 30)"));
    Exec(QStringLiteral("insert into pedidos_cheques (pedido_id, valor) values (40, 50)"));
    Confirmar();
    salecore::FaturarPedido(dados, pedidos, 40, true, Servicos(), copias);
    EXPECT_QTD(copias.totalParcelas, 80);
    // Only the last entry is compared, because the list still holds "40:0" from the call without
    // payments.
    EXPECT_EQ(m_carregados.last(), QStringLiteral("40:1"));
}

TEST_P(PedidoVendaTest, ConsumerOrderCopiesTheOrderAndLeavesTheNameEmpty)
{
    PedidoCompleto();
    Exec(QStringLiteral("update pedidos set observacao = 'ENTREGAR CEDO', vr_troco_para = 150, tipo_frete = '1', "
                        "vr_frete = 7.5 where id = 40"));
    Confirmar();
    salecore::TDadosVenda dados;
    // Values left over from an earlier consumer, to prove that the billing clears them rather than
    // just leaving empty fields alone.
    dados.nomeConsumidor = QStringLiteral("FULANO");
    dados.enderecoConsumidor = QStringLiteral("RUA A");
    records::TPedidos pedidos;
    salecore::TCopiasPedido copias;

    salecore::FaturarPedido(dados, pedidos, 40, true, Servicos(), copias);

    EXPECT_EQ(S(dados.nomeConsumidor), "");
    EXPECT_EQ(S(dados.enderecoConsumidor), ""); // the company does not require the consumer
    EXPECT_EQ(S(dados.ufConsumidor), "CE");
    EXPECT_EQ(S(dados.codigoDoPagamento), "00");
    // The order's own note comes first, then a line break and "PV" with the number padded to ten
    // digits, 452 becoming 0000000452. The two trailing spaces are part of the expected text.
    EXPECT_EQ(S(dados.observacoes), "ENTREGAR CEDO\r\nPV0000000452  ");
    EXPECT_QTD(dados.vrTrocoPara, 150);
    EXPECT_EQ(S(copias.tipoPedido), "P");
    EXPECT_QTD(copias.vrFrete, 7.5);
    EXPECT_EQ(m_carregados, QStringList({"40:1"}));
    EXPECT_TRUE(m_dialogos.isEmpty());
}

TEST_P(PedidoVendaTest, ConsumerIsAskedForByTheOrdersValueWhenTheCompanyRequiresIt)
{
    Exec(QStringLiteral("update tabparam set exigir_cpf_cnpj_no_cf = 'T', limite_min_cpf_cnpj_no_cf = 200"));
    Confirmar();
    // The configuration is rebuilt after the commit so that the new parameters are in force; the
    // one already created would not be expected to pick up the update.
    data::FreeConfig();
    data::CreateConfig(QStringLiteral("01"));
    PedidoCompleto();
    struct Caso
    {
        double valor;
        bool responde;   // the answer to "Deseja identificar o cliente?"
        bool dialogoOk;
        int perguntas;
        QList<bool> dialogos; // the mandatory flag of each dialog shown
        bool aborta;
    };
    // The limit of 200 is inclusive. At 100 the operator is asked first, and "no" loads the order
    // without a dialog; at 200 or 250 the question is skipped and the dialog opens at once, so the
    // prepared answer plays no part. Whenever the dialog opens it is mandatory, even after a
    // voluntary "yes", and cancelling it aborts the billing.
    const std::vector<Caso> casos = {
        {100, false, true, 1, {}, false},
        {100, true, true, 1, {true}, false},
        {100, true, false, 1, {true}, true},
        {200, false, true, 0, {true}, false},
        {250, false, false, 0, {true}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        // The same order is billed in all five cases with only its value changed. That works
        // because FaturarPedido leaves the billed mark alone; BaixarPedido is what sets it.
        Exec(QStringLiteral("update pedidos set valorpedido = %1 where id = 40").arg(c.valor));
        Confirmar();
        // Created anew in each pass, so the questions counted below belong to this case only. It
        // has to stay alive while the billing runs.
        testutil::TMensagensTemporarias mensagens;
        mensagens->respostaPadrao = c.responde;
        m_dialogos.clear();
        m_carregados.clear();
        m_dialogoOk = c.dialogoOk;
        salecore::TFaturamentoPedido s = Servicos();
        salecore::TDadosVenda dados;
        records::TPedidos pedidos;
        salecore::TCopiasPedido copias;
        bool abortou = false;
        try {
            // A cancelled dialog surfaces as EAbort, not as a validation message. Only that type
            // is caught, so any other exception fails the test.
            salecore::FaturarPedido(dados, pedidos, 40, false, s, copias);
        } catch (const platform::EAbort&) {
            abortou = true;
        }
        EXPECT_EQ(abortou, c.aborta);
        const auto perguntas = mensagens->Mensagens();
        EXPECT_EQ(static_cast<int>(perguntas.size()), c.perguntas);
        for (const testutil::TMensagemOperador& m : perguntas) {
            EXPECT_TRUE(m.pergunta);
            EXPECT_EQ(m.tipo, core::TTipoMensagem::Pergunta);
            EXPECT_EQ(S(m.titulo), "Dados do cliente");
            EXPECT_EQ(S(m.texto), "Deseja identificar o cliente?");
        }
        EXPECT_EQ(m_dialogos, c.dialogos);
        // A cancelled dialog loads nothing.
        EXPECT_EQ(m_carregados.size(), c.aborta ? 0 : 1);
    }
}

TEST_P(PedidoVendaTest, CustomerOrderTakesTheCustomersAddressAndTaxNumber)
{
    PedidoCompleto();
    // The CPF is empty and the CGC filled, so the single tax number field of the sale must take
    // its value from the CGC.
    Exec(QStringLiteral("insert into cliente (acodcliente, acodempresa, anome, atipo, acpf, acgc, acgf, aendereco, nnumero, "
                        "abairro, acidade, auf, acep, cod_municipio, afone) values (9, '01', 'JOSE', 'J', '', "
                        "'12345678000199', '061234567', 'RUA B', 45, 'CENTRO', 'FORTALEZA', 'CE', '60000000', '2304400', "
                        "'85999990000')"));
    Exec(QStringLiteral("update pedidos set cliente_id = 9, nomecliente = 'JOSE' where id = 40"));
    Confirmar();
    salecore::TDadosVenda dados;
    records::TPedidos pedidos;
    salecore::TCopiasPedido copias;

    salecore::FaturarPedido(dados, pedidos, 40, false, Servicos(), copias);

    EXPECT_EQ(dados.clienteId.toInt(), 9);
    EXPECT_EQ(S(dados.nomeConsumidor), "JOSE");
    // Joining the fields into one text pins each value to its place: two swapped fields would
    // fail, and the message shows the whole address.
    EXPECT_EQ(S(QStringList({dados.enderecoConsumidor, QString::number(dados.numeroConsumidor), dados.bairroConsumidor,
                             dados.cidadeConsumidor, dados.ufConsumidor, dados.cepConsumidor, dados.codMunicipioConsumidor,
                             dados.foneConsumidor, dados.cpfCnpjConsumidor, dados.cgfConsumidor})
                    .join(u'|')),
              "RUA B|45|CENTRO|FORTALEZA|CE|60000000|2304400|85999990000|12345678000199|061234567");
    EXPECT_TRUE(m_dialogos.isEmpty());
}

TEST_P(PedidoVendaTest, WithoutItsLoaderTheBillingSaysSo)
{
    PedidoCompleto();
    salecore::TDadosVenda dados;
    records::TPedidos pedidos;
    salecore::TCopiasPedido copias;
    salecore::TFaturamentoPedido s = Servicos();
    // Only the loader is removed. The failure is an EOperacaoInvalida, kept apart from the
    // EValidationError used for orders that may not be billed.
    s.carregarPedidoNaVenda = nullptr;
    EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([&] { salecore::FaturarPedido(dados, pedidos, 40, false, s, copias); })),
              S(salecore::kMsgCarregarPedidoIndisponivel));
}

} // namespace
