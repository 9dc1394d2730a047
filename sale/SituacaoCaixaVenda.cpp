#include "sale/SituacaoCaixaVenda.h"

namespace sale {

TSituacaoAcoesVenda TSituacaoCaixaVenda::ParaAcoes(bool visivel) const
{
    TSituacaoAcoesVenda a;
    a.caixaAberto = caixaAberto;
    a.sessaoVencida = sessaoVencida;
    a.bloqueado = bloqueado;
    a.bloqueadoPorUsuario = bloqueadoPorUsuario;
    a.nomeUsuarioBloqueio = nomeUsuarioBloqueio;
    a.dataMovimento = dataMovimento.date();
    a.visivel = visivel;
    a.permiteDigitarItem = permiteDigitarItem;
    return a;
}

salecore::ITelaCancelamentosVenda::TSituacao TSituacaoCaixaVenda::ParaCancelamentos(bool visivel) const
{
    salecore::ITelaCancelamentosVenda::TSituacao s;
    s.visivel = visivel;
    s.caixaAberto = caixaAberto;
    s.sessaoVencida = sessaoVencida;
    s.bloqueado = bloqueado;
    s.bloqueadoPorUsuario = bloqueadoPorUsuario;
    s.nomeUsuarioBloqueio = nomeUsuarioBloqueio;
    s.numeroCaixa = numeroCaixa;
    s.permiteDigitarItem = permiteDigitarItem;
    return s;
}

salecore::TSessaoVenda::TSituacaoTurno TSituacaoCaixaVenda::ParaTurno(bool visivel) const
{
    return {caixaAberto, sessaoVencida, bloqueado, bloqueadoPorUsuario, permiteDigitarItem, visivel};
}

TCondicoesModo TSituacaoCaixaVenda::ParaModos(bool visivel, bool vendaAberta) const
{
    TCondicoesModo c;
    c.caixaAberto = caixaAberto;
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
