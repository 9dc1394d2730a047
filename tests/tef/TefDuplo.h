/*
 * Answers each call of the service interface with a constant, a null pointer or nothing, so code
 * under test runs without files or waiting. A test steers it through public fields:
 * falharInicializar and qtdeTransacoes go in before the call, chamadas and the stored handlers are
 * read afterwards. No method changes the two input fields, so what a test sets stays in force
 * until the test changes it.
 */
#pragma once
// A TEF service for tests: no exchange with a payment client; it keeps the handlers the till
// registers on it and records its life (set-up, end, cancellations).
#include <QStringList>

#include "tef/TefService.h"

// A list of that many transactions, none of which can be read.
class TransacoesDuplo : public tef::ITransacoes
{
public:
    explicit TransacoesDuplo(int quantidade) : n(quantidade) {}
    int Count() const override { return n; }
    // The index is ignored: with a quantity of 2, Count() gives 2 while Item(0) is still null.
    // Callers that walk the list must cope with null entries.
    tef::ITransacaoPtr Item(int) const override { return nullptr; }
    tef::ITransacaoPtr ItemPorId(int) const override { return nullptr; }
    tef::ITransacaoPtr Ultima() const override { return nullptr; }
    int n;
};

class TefDuplo : public tef::ITefService
{
public:
    void Inicializar() override
    {
        // Noted before the possible throw, so a failed set-up also appears in chamadas.
        chamadas << QStringLiteral("Inicializar");
        if (falharInicializar)
            throw tef::ETefError(QStringLiteral("Pasta do gerenciador padrão não encontrada"));
    }
    // Leaves the handlers and the counters as they are; a test can still inspect them after the
    // end.
    void Finalizar() override { chamadas << QStringLiteral("Finalizar"); }
    // Independent of qtdeTransacoes: with 3 set there, the list counts 3 and this still says
    // false.
    bool ExisteTransacaoPendente() override { return false; }
    // Builds a new list on each call with the count of that moment. A later change to
    // qtdeTransacoes shows in the next list, not in one already handed out.
    tef::ITransacoesPtr GetTransacoes() override { return std::make_shared<TransacoesDuplo>(qtdeTransacoes); }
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
    tef::ISolicitacaoCancelamentoPtr NovaSolicitacaoCancelamento(const tef::ITransacaoPtr&) override { return nullptr; }
    tef::ISolicitacaoConfirmacaoPtr NovaSolicitacaoConfirmacao() override { return nullptr; }
    tef::ISolicitacaoNaoConfirmacaoPtr NovaSolicitacaoNaoConfirmacao() override { return nullptr; }
    tef::ITransacaoPtr EnviarSolicitacaoCheque(const tef::ISolicitacaoChequePtr&) override { return nullptr; }
    tef::ITransacaoPtr EnviarSolicitacaoCancelamento(const tef::ISolicitacaoCancelamentoPtr&) override
    {
        return nullptr;
    }
    void EnviarSolicitacaoConfirmacao(const tef::ISolicitacaoConfirmacaoPtr&) override {}
    void EnviarSolicitacaoNaoConfirmacao(const tef::ISolicitacaoNaoConfirmacaoPtr&) override {}
    void ConfirmarTransacao() override {}
    void NaoConfirmarTransacao() override {}
    tef::ITransacaoPtr CancelarTransacao(const tef::ITransacaoPtr&) override { return nullptr; }
    void ConcluirOperacoesPendentes() override {}
    // Records the call without lowering qtdeTransacoes; a test that expects an empty list
    // afterwards has to set it to 0 itself.
    void CancelarTransacoes() override { chamadas << QStringLiteral("CancelarTransacoes"); }
    bool GerenciadorAtivo() override { return true; }
    bool TentarEnviarSolicitacao(const tef::ISolicitacaoPtr&) override { return true; }
    void IniciarGerenciador() override {}
    tef::TOnMensagemAoOperador GetOnMensagemAoOperador() const override { return mensagem; }
    // Replaces the earlier handler. The test can then call the public field directly to play the
    // service's side of the conversation.
    void SetOnMensagemAoOperador(tef::TOnMensagemAoOperador h) override { mensagem = std::move(h); }
    tef::TOnImprimirComprovante GetOnImprimirComprovante() const override { return imprimir; }
    void SetOnImprimirComprovante(tef::TOnImprimirComprovante h) override { imprimir = std::move(h); }
    tef::TOnErroImpressaoComprovante GetOnErroImpressaoComprovante() const override { return erroImpressao; }
    void SetOnErroImpressaoComprovante(tef::TOnErroImpressaoComprovante h) override { erroImpressao = std::move(h); }
    tef::TOnCancelamentoImpressao GetOnCancelamentoImpressao() const override { return cancelamento; }
    void SetOnCancelamentoImpressao(tef::TOnCancelamentoImpressao h) override { cancelamento = std::move(h); }
    // The four notifications around printing are not stored: their setters drop the handler and
    // their getters return a default-constructed one, so a set followed by a get does not give the
    // handler back.
    tef::TOnNotificacaoTef GetOnAntesImprimirComprovantes() const override { return {}; }
    void SetOnAntesImprimirComprovantes(tef::TOnNotificacaoTef) override {}
    tef::TOnNotificacaoTef GetOnDepoisImprimirComprovantes() const override { return {}; }
    void SetOnDepoisImprimirComprovantes(tef::TOnNotificacaoTef) override {}
    tef::TOnComprovanteTef GetOnAntesImprimirComprovante() const override { return {}; }
    void SetOnAntesImprimirComprovante(tef::TOnComprovanteTef) override {}
    tef::TOnComprovanteTef GetOnDepoisImprimirComprovante() const override { return {}; }
    void SetOnDepoisImprimirComprovante(tef::TOnComprovanteTef) override {}
    tef::TOnBloquearEntrada GetOnBloquearEntrada() const override { return bloquear; }
    void SetOnBloquearEntrada(tef::TOnBloquearEntrada h) override { bloquear = std::move(h); }
    tef::TOnAguardar GetOnAguardar() const override { return aguardar; }
    void SetOnAguardar(tef::TOnAguardar h) override { aguardar = std::move(h); }

    tef::TOnMensagemAoOperador mensagem;
    tef::TOnImprimirComprovante imprimir;
    tef::TOnErroImpressaoComprovante erroImpressao;
    tef::TOnCancelamentoImpressao cancelamento;
    tef::TOnBloquearEntrada bloquear;
    tef::TOnAguardar aguardar;
    // Names in call order, appended by Inicializar, Finalizar and CancelarTransacoes; the other
    // methods leave no trace here.
    QStringList chamadas;
    // Looked at on each Inicializar, so one object can fail first and succeed on a second try.
    bool falharInicializar = false;
    int qtdeTransacoes = 0;
};
