#pragma once
// The closing of the alternate emission mode (the sale screen's switch off): the same stored,
// resumable stages as the normal closing (one commit and one recovery-file write each, the
// stage kept in the document row), eight of them: the document with its items and payments,
// the NFC-e issue, the movements' text, the stock decremented by product, the sale closed, the
// document regular, a stage without printing and the TEF conclusion. No delivery record,
// commissions, receivables, ledger postings or order status. Only the NFC-e mode is accepted.
//
// A failure before the issue removes the document and keeps the paid sale on the screen; after
// it the document cancellation voids the NFC-e and returns the stock.
#include "salecore/FechamentoVenda.h"

namespace salecore {

class TFechamentoAlternativo
{
public:
    // The screen's closing (its context, screen, till, lists and cancellation).
    explicit TFechamentoAlternativo(TFechamentoVenda& fechamento) : m_fechamento(fechamento) {}

    // Runs or resumes the closing. The run-time operation mode (SetModoOperacaoEstacao of the
    // closing) other than 3 raises core::EValidationError before anything is written; a failure
    // of the stages ends in the failure path and raises platform::EAbort.
    void FecharVenda1();

private:
    TFechamentoVenda& m_fechamento;
};

} // namespace salecore
