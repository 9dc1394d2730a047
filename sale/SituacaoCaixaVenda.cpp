/*
 * Turns one set of till facts into the argument types that the different parts of the sale take.
 * Each conversion builds a new value and leaves this object unchanged, and those that need the
 * shared base facts get them through Caixa.
 */
#include "sale/SituacaoCaixaVenda.h"

namespace sale {

salecore::TSituacaoCaixa TSituacaoCaixaVenda::Caixa(bool visivel) const
{
    // Copies only the base part, so the flag is replaced in the copy and the fields added here
    // stay behind.
    salecore::TSituacaoCaixa c = *this;
    c.visivel = visivel;
    return c;
}

TSituacaoAcoesVenda TSituacaoCaixaVenda::ParaAcoes(bool visivel) const
{
    return {Caixa(visivel), dataMovimento.date()};
}

salecore::ITelaCancelamentosVenda::TSituacao TSituacaoCaixaVenda::ParaCancelamentos(bool visivel) const
{
    return {Caixa(visivel), numeroCaixa};
}

salecore::TSessaoVenda::TSituacaoTurno TSituacaoCaixaVenda::ParaTurno(bool visivel) const
{
    return Caixa(visivel);
}

TCondicoesModo TSituacaoCaixaVenda::ParaModos(bool visivel, bool vendaAberta) const
{
    TCondicoesModo c;
    c.caixaAberto = caixaAberto;
    // Either block counts as blocked here; ParaNovaVenda keeps the two apart, along with the
    // user's name.
    c.caixaBloqueado = bloqueado || bloqueadoPorUsuario;
    c.sessaoVencida = sessaoVencida;
    c.visivel = visivel;
    c.vendaAberta = vendaAberta;
    c.permiteRomaneio = permiteEmissaoRomaneio;
    return c;
}

salecore::TSituacaoCupomUltimo TSituacaoCaixaVenda::ParaCupomUltimo() const
{
    return {numeroCaixa, modoOperacao, permiteEmissaoRomaneio};
}

TCaixaNovaVenda TSituacaoCaixaVenda::ParaNovaVenda() const
{
    TCaixaNovaVenda c;
    c.caixaAberto = caixaAberto;
    c.dataMovimento = dataMovimento;
    c.bloqueadoVenda = bloqueado;
    c.bloqueadoUsuario = bloqueadoPorUsuario;
    c.nomeUsuarioBloqueio = nomeUsuarioBloqueio;
    return c;
}

} // namespace sale
