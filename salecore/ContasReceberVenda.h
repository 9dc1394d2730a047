#pragma once
// The receivables of a sale's closing (stage 4): the sale's term instalments become
// receivable titles (CONTASRECEBER), each with the customer account's credit, the ledger
// posting of installation code 4 and, on installation code 40, the seller's commission on the
// receivables invoice; then the card administrators' receivables through the till side
// (sale/CartoesVenda.h). Everything is written on the default transaction and nothing commits:
// the stage commits or rolls back.
//
// The average term and the term checks are shared with the commissions.
#include <QDate>
#include <QString>
#include <memory>

#include "core/DateTime.h"
#include "core/Variant.h"
#include "records/CodigoPagamento.h"

namespace commerce {
class TItemsPgto;
}
namespace platform {
class TDataSet;
}

namespace salecore {

struct TFechamentoEmCurso;
class ITransacaoContabilVenda;

// Some payment uses a form that is neither cash-equivalent nor customer credit. A
// form not registered raises core::EValidationError "Forma de pagamento não encontrada".
bool TemPagamentoPrazo(const commerce::TItemsPgto& pagamentos);
// The check above, then the last instalment of the list decides: due more than 15 days
// after `hoje`. An empty list leaves the check's own answer.
bool VendaPrazo(const commerce::TItemsPgto& pagamentos, const platform::TDataSet* cheques,
                const QDate& hoje = QDate::currentDate());
// The weighted average term in days of the order's down payment and the instalments, from
// `dataBase` (the order's issue date; today without an order): the down payment weighs its
// value and adds its value, each instalment adds value x days and weighs its value; rounded
// half to even; 0 without instalments or weight.
int PrazoMedioCheques(double valorEntrada, const QDate& dataBase, const platform::TDataSet* cheques);

// What the titles of one sale are made from.
struct TGeracaoContasReceber
{
    core::Variant clienteId = core::Variant::null();
    records::TCodigoPagamento formaPgto; // a credit voucher makes no title
    std::shared_ptr<ITransacaoContabilVenda> transacao; // installation code 4
    QString textoDocumento;  // model's short name and number
    int notaId = -1;
    core::Variant pedidoId = core::Variant::null();
    bool servico = false;    // the revenue account is the services' one
    core::DateTime dataEmissao;
    const platform::TDataSet* cheques = nullptr;
    int numeroCaixa = 0;
    int codigoInstalacao = 0;
    core::Variant vendedorId = core::Variant::null();
    core::DateTime dataHoraVenda;
    int estagio = 0;
};

// One title per instalment row. A customer that is not registered: core::EValidationError
// "Nao pode gerar C/R para cliente não cadastrado"; with credit control, a customer without
// an account: core::ERecNotFoundError "Conta do cliente não encontrada (ID: %d)". The
// holidays come from the payments subsystem (payments::Feriados()).
void GerarContasAReceber(const TGeracaoContasReceber& g);

// Stage 4's receivables: the titles when a term payment exists (the document's customer and
// form kAPrazo without an order; the order's customer, form, kind and issue date with one) and,
// with gerar_cr_adm_cartao, the card receivables.
void GerarContasReceber(TFechamentoEmCurso& f);

// The closing's till number (the station's id without a till).
int NumeroCaixaFechamento(const TFechamentoEmCurso& f);

} // namespace salecore
