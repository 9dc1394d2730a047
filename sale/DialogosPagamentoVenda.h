#pragma once
// The payment dialogs as the till and the sale screen reach them (payments::kDialogosPagamento):
// the payment-form wizard and the POS voucher data; the dialogs of later parts of the system
// say they are not available in this version.
#include "payments/DialogosPagamento.h"

namespace sale {

class TDialogosPagamentoVenda final : public payments::IDialogosPagamento
{
public:
    bool SelecionarCartao(payments::TEscolhaPagamento& escolha, const QString& formaPgtoPedido) override;
    bool SelecionarOutraForma(payments::TEscolhaPagamento& escolha, const QString& formaPgtoPedido, bool flag) override;
    bool ObterDadosPagamentoPOS(const QString& serialPOS, const core::IBundlePtr& dadosCartao, double valor,
                                const commerce::TItemsPgto* pagamentos) override;
    bool PesquisarCliente(core::IBundlePtr& resultado) override;
    bool CadastrarClienteCheque(QString& nome, QString& telefone) override;
    void ConsultarCreditoCliente() override;
    void RecebimentoContas() override;
    void PagamentoContas() override;
    void RecebimentoContasEmLote(bool vendaEmAndamento) override;
    void Adiantamento() override;
    void Ressarcimento() override;
};

} // namespace sale
