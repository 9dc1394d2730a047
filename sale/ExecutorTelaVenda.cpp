/*
 * Offers each action to one handler after another until one takes it: the form's own cases, its
 * two action groups, then the attached external executor. The result tells the caller whether the
 * action was handled.
 */
#include "sale/ExecutorTelaVenda.h"

#include "sale/FrmVenda.h"
#include "sale/OutrasAcoesVenda.h"

namespace sale {

using salecore::TAcaoVenda;
using salecore::TRotinaEnter;

TExecutorTelaVenda::TExecutorTelaVenda(TfrmVenda& form)
    : m_form(form)
{
}

bool TExecutorTelaVenda::ExecutarAcao(TAcaoVenda acao)
{
    if (acao == TAcaoVenda::ModoConsulta) {
        m_form.SetModoConsulta(!m_form.Controlador().ModoConsulta());
        return true;
    }
    if (acao == TAcaoVenda::ModoEmissao) {
        m_form.SetModoEmissao(!m_form.Controlador().ModoEmissao());
        return true;
    }
    // When the menu does not open, the action is not used up here and goes on to the handlers
    // below.
    if (acao == TAcaoVenda::MenuCaixa && m_form.AbrirMenuCaixa())
        return true;
    if (acao == TAcaoVenda::actAjuda) {
        m_form.MostrarAjuda();
        return true;
    }
    if (acao == TAcaoVenda::EmitirCupomRomaneioPendente) {
        m_form.EmitirCupomRomaneioForcado();
        return true;
    }
    if (acao == TAcaoVenda::actDadosDaEntrega) {
        m_form.DadosDaEntrega();
        return true;
    }
    // The sale's own keys are the session's, asked before this executor.
    if (m_form.Acoes().ExecutarAcao(acao))
        return true;
    if (m_form.OutrasAcoes().ExecutarAcao(acao))
        return true;
    return m_externo && m_externo->ExecutarAcao(acao);
}

bool TExecutorTelaVenda::ExecutarEnter(TRotinaEnter rotina, const QString& entrada)
{
    // The screen takes no Enter routine itself; with no external executor attached the answer is
    // false.
    return m_externo && m_externo->ExecutarEnter(rotina, entrada);
}

} // namespace sale
