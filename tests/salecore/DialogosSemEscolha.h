#pragma once
// The payment dialogs of a test: every dialog closed without a choice; a test's operator
// overrides the dialogs it answers.
#include <QString>

#include "core/Bundle.h"
#include "payments/DialogosPagamento.h"

class DialogosSemEscolha : public payments::IDialogosPagamento
{
public:
    bool SelecionarCartao(payments::TEscolhaPagamento&, const QString&) override { return false; }
    bool SelecionarOutraForma(payments::TEscolhaPagamento&, const QString&, bool) override { return false; }
    bool ObterDadosPagamentoPOS(const QString&, const core::IBundlePtr&, double, const commerce::TItemsPgto*) override
    {
        return false;
    }
    bool PesquisarCliente(core::IBundlePtr&) override { return false; }
    bool CadastrarClienteCheque(QString&, QString&) override { return false; }
    void ConsultarCreditoCliente() override {}
    void RecebimentoContas() override {}
    void PagamentoContas() override {}
    void RecebimentoContasEmLote(bool) override {}
    void Adiantamento() override {}
    void Ressarcimento() override {}
};
