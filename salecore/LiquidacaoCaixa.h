#pragma once
// How the till's settlement dialogs take their money (a title received, a batch, an advance,
// a payable paid): payments held in memory until OK; a card by TEF runs at once and stays
// pending, a card from a POS terminal takes the voucher's data; OK writes the document's own
// rows, the payment rows, the till movements, the customer-credit postings and the card
// receivables in the default transaction, commits, and only then confirms the TEF
// transactions. A failure rolls back and undoes them.
//
// The commit comes before the TEF confirmation so that a stop between the two leaves a
// settled title with a pending card, which the next start confirms (the settlement's journal
// says the rows committed); the other order would leave a charged card with no settlement.
//
// No widgets: the dialogs show the grid and the totals and feed the operator's choices in.
// Messages reach the operator through core::MensagensOperador().
#include <QString>
#include <memory>
#include <vector>

#include "core/DateTime.h"
#include "core/JsonValue.h"
#include "core/Variant.h"
#include "salecore/MovimentosCaixa.h"

namespace commerce {
class TItemsPgto;
}

namespace salecore {

// A payment form the dialog's combo offers.
struct TFormaLiquidacao
{
    QString codigo; // two digits
    QString descricao;
};

// One row of the payment grid: the form and the amount taken.
struct TLancamentoLiquidacao
{
    QString codigo;
    QString descricao;
    double valor = 0;
};

// What the remaining-amount box shows: "Restante", "Troco" or "Adiantamento" and its amount
// (never negative).
struct TRestanteLiquidacao
{
    QString rotulo;
    double valor = 0;
};

// What differs between the settlement dialogs. Implemented by each dialog's unit of work.
class IDocumentoLiquidacao
{
public:
    virtual ~IDocumentoLiquidacao() = default;

    // The forms offered, cash first when present.
    virtual std::vector<TFormaLiquidacao> FormasOferecidas() = 0;
    // The amount due (the title's amount to pay).
    virtual double ValorDevido() const = 0;
    // The customer's CPF/CNPJ (digits) and code; Null code when there is none.
    virtual QString CpfCnpj() const = 0;
    virtual core::Variant ClienteId() const = 0;
    // Document and split joined by "/": the TEF request's document text.
    virtual QString TextoDocumento() const = 0;
    // The till operation code of the movements (TOperacaoCaixa::kRecebimento for a receipt)
    // and their description ("RECB TITULO 123/1"); the history of the card receivables
    // ("RECB CONTA: 123/1").
    virtual QString CodigoOperacao() const = 0;
    virtual QString DescricaoMovimento() const = 0;
    virtual QString HistoricoCRCartao() const = 0;
    // The link a movement of this settlement carries (recebimentoId for a receipt).
    virtual TVinculosMovimento Vinculos(int id) const = 0;
    // Interest and fine, booked to the till totals of interest and fine received.
    virtual double Juros() const { return 0; }
    virtual double Multa() const { return 0; }
    // The payment rows' table and its link column ("caixa_sessao_rec_pgtos", "recebimento_id"):
    // only the settlement tables the pattern knows are accepted (EOperacaoInvalida otherwise).
    virtual QString TabelaPagamentos() const = 0;
    virtual QString ColunaDocumentoPagamentos() const = 0;
    // The title of the dialog's questions ("Recebimento de contas").
    virtual QString Titulo() const = 0;
    // What the steps' log lines start with ("[PNF] " for payables).
    virtual QString PrefixoLog() const { return QStringLiteral("[RNF] "); }

    // OK's first step: the dialog's own checks, before anything is written.
    virtual void Validar() = 0;
    // OK's document rows in the default transaction; returns the settlement's id, which the
    // payment rows, movements and postings carry.
    virtual int Gravar(const core::DateTime& dataHoraPgto) = 0;
    // The receipt's own keys on top of the common ones (after the commit).
    virtual void CompletarComprovante(int id, core::JsonValue& documento) = 0;
    // Builds and prints the receipt document.
    virtual void ImprimirComprovante(int id, const core::JsonValue& documento) = 0;
};

class TLiquidacaoCaixa
{
public:
    explicit TLiquidacaoCaixa(IDocumentoLiquidacao& documento);
    ~TLiquidacaoCaixa();
    TLiquidacaoCaixa(const TLiquidacaoCaixa&) = delete;
    TLiquidacaoCaixa& operator=(const TLiquidacaoCaixa&) = delete;

    // Enters one payment of the form with the typed value: checks, the card choice (wizard, for
    // every card form, TEF ones too; cancelling it ends the entry), the TEF transaction or the
    // POS voucher, the customer credit. Raises the refusals; false when the entry ended without
    // a payment after its own message (or silently). The grid row, the totals and the rows
    // written at OK carry the amount taken (the TEF approval's, the POS voucher's).
    bool Lancar(const QString& codigo, double valor);

    // The grid's rows, one per payment in entry order.
    std::vector<TLancamentoLiquidacao> Lancamentos() const;
    const commerce::TItemsPgto& Pagamentos() const;
    double TotalLancado() const;
    TRestanteLiquidacao Restante() const;
    // Nothing remains to pay: no payment, discount or option change until the payments go.
    bool Bloqueado() const;

    // "Converter o valor excedente em crédito": once a non-cash payment was taken with it,
    // it can no longer be unticked.
    bool ConverterExcedente() const;
    void SetConverterExcedente(bool converter);
    bool PodeAlterarConverterExcedente() const;

    // "Limpar (Del)" and clearing: the TEF transactions undone, every payment removed. When
    // the undoing fails, the payments stay and the error is raised.
    void DeletarPgtos();
    // Closing the dialog: the TEF transactions undone and the card payments they carried
    // dropped; the other payments stay.
    void CancelarTef();

    // OK: everything in one transaction, committed, then the TEF transactions concluded;
    // returns the settlement's id and leaves no payment behind. A failure before the commit
    // (the commit's own included) rolls back, undoes the TEF transactions, drops the card
    // payments they carried and raises. A conclusion that fails after the commit cannot undo
    // the settlement: the operator is told, and the journal keeps the settlement's id, so the
    // next start (or the next settlement's first TEF request) concludes its transactions.
    int Confirmar();
    core::DateTime DataHoraPgto() const;

    // After the commit: the common receipt keys, the document's own, printed. Raises what the
    // printing raised; the settlement stays.
    void ImprimirComprovante(int id);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// At start-up, after the TEF service: a settlement the program stopped in the middle of
// leaves its journal (the payment table, its link column and the id drawn, only known
// table names accepted); its TEF transactions are confirmed when its payment rows
// committed, undone otherwise.
void RecuperarLiquidacaoTef();
// The journal, "liquidacao_tef.dat" in the program folder beside the sale's recovery file.
QString CaminhoDiarioLiquidacaoTef();

} // namespace salecore
