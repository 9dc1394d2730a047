// The till facade's card administrators' receivables: the sale's own (salecore), kept under the
// facade's names for its callers.
#include "salecore/CRAdmCartaoVendaCaixa.h"
#include "shell/SistemaPDV.h"

namespace shell {

// Works on a temporary object made for this call, so the facade keeps no state between calls.
// pedido is passed on by non-const reference, so the callee can change the caller's order.
void TSistemaPDV::GerarCRAdmCartao(const QString& descricao, const commerce::TItemsPgto& pagamentos,
                                   const core::Variant& notaId, const core::Variant& clienteId,
                                   records::TBasePedidos& pedido, const core::DateTime& dataHora,
                                   const platform::TDataSet* dadosCartao)
{
    salecore::TCRAdmCartaoVendaCaixa().GerarCRAdmCartao(descricao, pagamentos, notaId, clienteId, pedido, dataHora,
                                                        dadosCartao);
}

// The variant for a sale with no order record: the caller supplies contaContabil in its place.
void TSistemaPDV::GerarCRAdmCartaoSemPedido(const QString& descricao, const commerce::TItemsPgto& pagamentos,
                                            const core::Variant& notaId, const core::Variant& clienteId,
                                            const core::DateTime& dataHora, int contaContabil,
                                            const platform::TDataSet* dadosCartao)
{
    salecore::TCRAdmCartaoVendaCaixa().GerarCRAdmCartaoSemPedido(descricao, pagamentos, notaId, clienteId, dataHora,
                                                                 contaContabil, dadosCartao);
}

// A static call, with no object behind it; the callee's integer goes back to the caller unchanged.
int TSistemaPDV::InserirRecebimentoEletronico(const TDadosMestrePgtoEmCartao& dados)
{
    return salecore::TCRAdmCartaoVendaCaixa::InserirRecebimentoEletronico(dados);
}

// The result comes back through parcelas, which is handed on by reference; the return type carries
// nothing.
void TSistemaPDV::CalcularParcelas(int quantidade, bool residuoPrimeiraParcela, TArrayParcelas& parcelas,
                                   core::Extended total, const QString& metodoArredondamento)
{
    salecore::TCRAdmCartaoVendaCaixa::CalcularParcelas(quantidade, residuoPrimeiraParcela, parcelas, total,
                                                       metodoArredondamento);
}

// No result is returned, so a refusal can reach the caller only as an exception.
void TSistemaPDV::ValidarAdmCartaoPagamentos(const commerce::TItemsPgto& pagamentos)
{
    salecore::TCRAdmCartaoVendaCaixa().ValidarAdmCartaoPagamentos(pagamentos);
}

void TSistemaPDV::ValidarAdmCartaoPOS()
{
    salecore::TCRAdmCartaoVendaCaixa::ValidarAdmCartaoPOS();
}

// Each call makes a new object, shared with nobody but the caller and unrelated to the temporaries
// used by the methods above.
std::shared_ptr<salecore::ICRAdmCartaoVenda> CriarCRAdmCartaoVendaCaixa()
{
    return std::make_shared<salecore::TCRAdmCartaoVendaCaixa>();
}

} // namespace shell
