/*
 * Routes each payment dialog request either to the form that handles it or to Indisponivel, which
 * throws. The object keeps no state: choices travel through the reference arguments, and the
 * forms' boolean answers are returned unchanged.
 */
#include "sale/DialogosPagamentoVenda.h"

#include "data/ServiceFactories.h"
#include "sale/DlgCadCliCheque.h"
#include "sale/DlgObterDadosPagamentoPOS.h"
#include "sale/DlgPagamento.h"
#include "sale/DlgRecebimentoContas.h"

namespace sale {

namespace {

// Declared noreturn because it always throws, which lets PesquisarCliente end without returning a
// value. The name is read as UTF-8, since callers pass accented literals.
[[noreturn]] void Indisponivel(const char* dialogo)
{
    throw data::EServicoIndisponivel(QString::fromUtf8(dialogo) +
                                     QStringLiteral(" não está disponível nesta versão do programa"));
}

} // namespace

bool TDialogosPagamentoVenda::SelecionarCartao(payments::TEscolhaPagamento& escolha, const QString& formaPgtoPedido)
{
    return TfrmDlgPagamento::Selecionar(escolha, formaPgtoPedido);
}

bool TDialogosPagamentoVenda::SelecionarOutraForma(payments::TEscolhaPagamento& escolha,
                                                   const QString& formaPgtoPedido, bool)
{
    // Limits the selection to payments::mofOutras; the last argument has no influence here.
    return TfrmDlgPagamento::SelecionarFormaPgto(escolha, payments::mofOutras, formaPgtoPedido);
}

bool TDialogosPagamentoVenda::ObterDadosPagamentoPOS(const QString& serialPOS, const core::IBundlePtr& dadosCartao,
                                                     double valor, const commerce::TItemsPgto* pagamentos)
{
    // A local copy is handed over, so whatever the dialog does to this variable, the caller's own
    // pointer keeps its value.
    core::IBundlePtr dados = dadosCartao;
    return TfrmObterDadosPagamentoPOS::ObterDados(serialPOS, 1, valor, dados, pagamentos);
}

bool TDialogosPagamentoVenda::PesquisarCliente(core::IBundlePtr&)
{
    Indisponivel("A pesquisa de clientes");
}

bool TDialogosPagamentoVenda::CadastrarClienteCheque(QString& nome, QString& telefone)
{
    return TfrmDlgCadCliCheque::Executar(nome, telefone);
}

void TDialogosPagamentoVenda::ConsultarCreditoCliente()
{
    Indisponivel("A consulta de crédito do cliente");
}

void TDialogosPagamentoVenda::RecebimentoContas()
{
    TfrmDlgRecebimentoContas::Executar();
}

void TDialogosPagamentoVenda::PagamentoContas()
{
    Indisponivel("O pagamento de contas");
}

void TDialogosPagamentoVenda::RecebimentoContasEmLote(bool)
{
    // Refused alike with or without a sale in progress.
    Indisponivel("O recebimento de contas em lote");
}

void TDialogosPagamentoVenda::Adiantamento()
{
    Indisponivel("O adiantamento de cliente");
}

void TDialogosPagamentoVenda::Ressarcimento()
{
    Indisponivel("O ressarcimento de crédito");
}

} // namespace sale
