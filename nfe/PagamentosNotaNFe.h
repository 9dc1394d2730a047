#pragma once
// The billing, payments and additional information of a stored sale issued as NFC-e: what
// the note's payment rows, receivables, cheques and texts become in the NF-e model. Every
// lookup runs on the note's database and transaction, binding its values; nothing is
// written to the database.
#include <QString>

#include "nfe_xml/NFe.h"

namespace nfe {

class TNotas;

// `cobr` and `pag` from the note's payments. `nota` is positioned on the note with its
// payments open, the change row "80" included; `nfe.ide.indIntermed` and
// `nfe.infIntermed.CNPJ` are already filled. A row whose form is not registered is passed
// over. The invoice is one group for the note (its number, the sum of the invoiced rows)
// and the instalments of the sale are listed once, whatever the number of payment rows.
// Raises core::EOperacaoInvalida for a form without payment-means code,
// core::ERecNotFoundError for a TEF card whose administrator is not registered and
// core::EValidationError for an administrator without CNPJ.
void PreencherCobrancaEPagamentos(TNotas& nota, nfe_xml::TNFe& nfe);

// `infAdic`: the tax authority's lines (the note's text for it, then the FCP totals of
// `nfe.total.ICMSTot`, which must be filled already) and the complementary text (the
// approximate-tax line when the note asks for it, then the note's observation).
void PreencherInformacoesAdicionais(TNotas& nota, nfe_xml::TNFe& nfe);

// The brand of a card by the name the TEF gave it, letter case ignored; any other name is
// "99" (others).
nfe_xml::TBandeiraCartao BandeiraDoCartao(const QString& nomeCartao);

} // namespace nfe
