/*
 * Passes the sale's till calls one for one to the object that Caixa() returns. It keeps no state:
 * Caixa() is asked again on each call, so the balance, the till number and the session id are
 * those the till module holds at that moment. Arguments and results go through unchanged, so
 * checking and booking are left to that module.
 */
#include "salecore/CaixaMovimentosVenda.h"

#include "salecore/Caixa.h"

namespace salecore {

double TCaixaMovimentosVenda::SaldoDinheiro()
{
    return Caixa().GetSaldoDinheiro();
}

int TCaixaMovimentosVenda::NumeroCaixa()
{
    return Caixa().GetNumeroCaixa();
}

core::Variant TCaixaMovimentosVenda::SessaoId()
{
    return Caixa().GetSessaoId();
}

int TCaixaMovimentosVenda::LancarEntrada(const QString& codOperacao, const records::TCodigoPagamento& codPagamento,
                                         const TVinculosMovimento& v, int codUsuario,
                                         const core::DateTime& dataHora, double valor, const QString& descricao)
{
    return Caixa().LancarEntrada(codOperacao, codPagamento, v, codUsuario, dataHora, valor, descricao);
}

int TCaixaMovimentosVenda::LancarSaida(const QString& codOperacao, const records::TCodigoPagamento& codPagamento,
                                       const TVinculosMovimento& v, int codUsuario,
                                       const core::DateTime& dataHora, double valor, const QString& descricao)
{
    return Caixa().LancarSaida(codOperacao, codPagamento, v, codUsuario, dataHora, valor, descricao);
}

// Neither LancarEntrada nor LancarSaida of this class calls this; the amount is forwarded with its
// sign as given.
void TCaixaMovimentosVenda::AtualizarValorEmCaixa(const records::TCodigoPagamento& codPagamento, double valor)
{
    Caixa().AtualizarValorEmCaixa(codPagamento, valor);
}

} // namespace salecore
