#pragma once
// A TEF service for tests: no exchange with a payment client; it only keeps the handlers
// the till registers on it.
#include "tef/TefService.h"

class TefDuplo : public tef::ITefService
{
public:
    void Inicializar() override {}
    void Finalizar() override {}
    bool ExisteTransacaoPendente() override { return false; }
    tef::ITransacoesPtr GetTransacoes() override { return nullptr; }
    tef::ISolicitacaoCartaoPtr NovaSolicitacaoCartao(const QString&, const QString&, const QString&, double) override
    {
        return nullptr;
    }
    tef::ITransacaoPtr EnviarSolicitacaoCartao(const tef::ISolicitacaoCartaoPtr&) override { return nullptr; }
    tef::ISolicitacaoAdministrativaPtr NovaSolicitacaoAdministrativa() override { return nullptr; }
    tef::ITransacaoPtr EnviarSolicitacaoAdministrativa(const tef::ISolicitacaoAdministrativaPtr&) override
    {
        return nullptr;
    }
    void ConfirmarTransacao() override {}
    void ConcluirOperacoesPendentes() override {}
    void CancelarTransacoes() override {}
    tef::TOnMensagemAoOperador GetOnMensagemAoOperador() const override { return mensagem; }
    void SetOnMensagemAoOperador(tef::TOnMensagemAoOperador h) override { mensagem = std::move(h); }
    tef::TOnImprimirComprovante GetOnImprimirComprovante() const override { return imprimir; }
    void SetOnImprimirComprovante(tef::TOnImprimirComprovante h) override { imprimir = std::move(h); }
    tef::TOnErroImpressaoComprovante GetOnErroImpressaoComprovante() const override { return erroImpressao; }
    void SetOnErroImpressaoComprovante(tef::TOnErroImpressaoComprovante h) override { erroImpressao = std::move(h); }
    tef::TOnCancelamentoImpressao GetOnCancelamentoImpressao() const override { return cancelamento; }
    void SetOnCancelamentoImpressao(tef::TOnCancelamentoImpressao h) override { cancelamento = std::move(h); }

    tef::TOnMensagemAoOperador mensagem;
    tef::TOnImprimirComprovante imprimir;
    tef::TOnErroImpressaoComprovante erroImpressao;
    tef::TOnCancelamentoImpressao cancelamento;
};
