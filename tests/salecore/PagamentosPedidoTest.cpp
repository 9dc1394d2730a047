// Stage 4's payment texts of the order a sale came from, through the closing's service as the
// program has it, on a real database: one history row per payment of the sale, the card
// answer's NSU and authorisation only for a card form whose payment carries data, the order's
// status kept; nothing without an order; an unknown form or order refused with its message.
#include <gtest/gtest.h>

#include "core/Bundle.h"
#include "records/Pedidos.h"
#include "salecore/FechamentoVenda.h"
#include "tests/salecore/ReceberFixture.h"

namespace {

using receber::J;

constexpr int kPedido = 31;

class PagamentosPedidoTest : public ReceberFixture
{
protected:
    void SetUp() override
    {
        ReceberFixture::SetUp();
        ExecCommittedAll({
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('02', 'CARTAO DE CREDITO', 21)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('03', 'CARTAO DE DEBITO', 53)",
            QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, NUMERO, TIPO, STATUS, CLIENTE_ID, NOMECLIENTE) "
                           "values (%1, '01', 12, 'V', 'X', 7, 'MARIA')")
                .arg(kPedido),
        });
        m_dados.pedidoId = core::Variant(kPedido);
    }

    // A payment of the sale; `resposta` ("NSU|AUT") becomes its card answer.
    void Pago(int codigo, double valor, const char* resposta = nullptr)
    {
        Pagamento(codigo, valor);
        if (!resposta)
            return;
        const QStringList partes = QString::fromLatin1(resposta).split(u'|');
        const core::IBundlePtr dados = core::TBundle::Create();
        dados->SetString(QStringLiteral("Resposta.CodigoPagamento"), partes.value(0));
        dados->SetString(QStringLiteral("Resposta.CodigoAutorizacao"), partes.value(1));
        dados->SetString(QStringLiteral("Cartao.UltimosQuatroDigitos"), QStringLiteral("4321"));
        m_venda.Pagamentos().Last()->SetDadosPgto(dados->GetText());
    }

    QStringList Historico() const
    {
        return CommittedRows(QStringLiteral("select OBSERVACOES, STATUS, USUARIO_ID from PEDIDOS_HIST "
                                            "where PEDIDO_ID = %1 order by ID")
                                 .arg(kPedido));
    }

    // The closing's service as the program uses it (none registered over it).
    void Atualizar()
    {
        salecore::TFechamentoEmCurso f = EmCurso();
        salecore::ServicosFechamentoVenda().AtualizarPagamentosPedido(f);
    }
};

PDV_DB_BACKENDS(PagamentosPedidoTest);

TEST_P(PagamentosPedidoTest, OneTextPerPaymentWithTheCardAnswerOnlyForCardForms)
{
    Pago(0, 10);
    Pago(8, 20);
    Pago(2, 30, "123|456");
    Pago(2, 5);
    Pago(3, 15, "000777|A88");
    Pago(6, 40, "999|111"); // data on a form that is no card: code and description only
    Atualizar();
    Confirmar();
    EXPECT_EQ(J(Historico()), J({"PAGTO: 00-DINHEIRO|X|5", "PAGTO: 08-CHEQUE|X|5",
                                 "PAGTO: 02-CARTAO DE CREDITO NSU: 123, AUT: 456|X|5",
                                 "PAGTO: 02-CARTAO DE CREDITO|X|5",
                                 "PAGTO: 03-CARTAO DE DEBITO NSU: 000777, AUT: A88|X|5", "PAGTO: 06-A PRAZO|X|5"}));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select STATUS, coalesce(MODIFY, 0) from PEDIDOS"))), J({"X|0"}))
        << "the order itself is left as it was";
}

TEST_P(PagamentosPedidoTest, WithoutAnOrderNothingIsWritten)
{
    m_dados.pedidoId = core::Variant::null();
    Pago(0, 10);
    Atualizar();
    Confirmar();
    EXPECT_EQ(CommittedCount(QStringLiteral("PEDIDOS_HIST")), 0);
}

TEST_P(PagamentosPedidoTest, AnUnknownFormOrOrderIsRefusedWithItsMessage)
{
    Pago(0, 10);
    Pago(55, 10);
    EXPECT_EQ(Erro([this] { Atualizar(); }), "Forma de pagamento (55) não encontrada.");
    Desfazer();
    m_dados.pedidoId = core::Variant(kPedido + 1);
    EXPECT_EQ(Erro([this] { Atualizar(); }), records::TBasePedidos::kMsgPedidoNaoEncontrado.toStdString());
    Desfazer();
    EXPECT_EQ(CommittedCount(QStringLiteral("PEDIDOS_HIST")), 0);
}

} // namespace
