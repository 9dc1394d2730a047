#pragma once
// The payment dialogs the till and the sale screen open: the payment-form choice, the POS
// card data, the customer search, the cheque customer, the credit inquiry and the
// settlement dialogs. Each shows itself modally; true only on OK.
//
// Implemented by the payments subsystem, which registers it; this build declares the
// interface for the callers written against it.
#include <QString>

#include "core/Bundle.h"

namespace commerce {
class TItemsPgto;
}

namespace payments {

// What the payment-form choice hands back.
struct TEscolhaPagamento
{
    QString formaPgto;        // form code
    int tipoFinanciamento = 0; // 0 cash, 1 instalments by the card administrator, 2 by the shop
    int parcelas = 0;
    int bandeiraId = 0;
    QString codigoBandeira;
    QString nomeBandeira;
    int posId = -1;           // set only for forms that do not go through TEF
    QString admCodigo;        // the card administrator
    // "FormaPgto.ECartaoDebito", "Adm.AnteciarCRAuto", "Cartao.PercTaxaAntecipacao",
    // "Cartao.IdBandeira", "Cartao.NomeBandeira", "Adm.Nome", "Adm.QtdeDiasGeracaoCR",
    // "Adm.TipoParcelamento", "Adm.MetodoArredondamentoParcela", "Adm.ResiduoPrimeiraParcela",
    // "Adm.ContaId", "Transacao.NSU", "Transacao.NumAut".
    core::IBundlePtr dados;
};

class IDialogosPagamento
{
public:
    virtual ~IDialogosPagamento() = default;

    // "Escolha a Forma de Pagamento", starting at `escolha.formaPgto`, the order's form
    // given; instalments in and out.
    virtual bool SelecionarCartao(TEscolhaPagamento& escolha, const QString& formaPgtoPedido) = 0;
    // The same dialog's choice of the other forms.
    virtual bool SelecionarOutraForma(TEscolhaPagamento& escolha, const QString& formaPgtoPedido, bool flag) = 0;
    // The data of the POS voucher: the typed card data go into `dadosCartao`, with
    // "Transacao.Valor" ("." as decimal separator) the amount paid at the POS; an NSU or
    // authorisation of one of `pagamentos` is refused.
    virtual bool ObterDadosPagamentoPOS(const QString& serialPOS, const core::IBundlePtr& dadosCartao, double valor,
                                        const commerce::TItemsPgto* pagamentos) = 0;
    // The customer search; on OK the bag holds "codigo" and "cpf_cnpj".
    virtual bool PesquisarCliente(core::IBundlePtr& resultado) = 0;
    // "Cadastro de Clientes de Cheque".
    virtual bool CadastrarClienteCheque(QString& nome, QString& telefone) = 0;
    // "Consulta de crédito do cliente".
    virtual void ConsultarCreditoCliente() = 0;
    // The settlement dialogs.
    virtual void RecebimentoContas() = 0;
    virtual void PagamentoContas() = 0;
    virtual void RecebimentoContasEmLote(bool vendaEmAndamento) = 0;
    virtual void Adiantamento() = 0;
    virtual void Ressarcimento() = 0;
};

} // namespace payments
