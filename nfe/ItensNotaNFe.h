#pragma once
// The items and totals of a stored sale turned into an NF-e model: one `det`
// per stored line with its product line, its ICMS by the company's tax regime,
// PIS, COFINS or ISS, the texts added to the line's additional information and
// the tax-reform groups; then the note's totals. Everything is read from the
// stored rows and the registers; nothing is written.
#include <QDate>
#include <QString>

namespace nfe_xml {
struct TNFe;
}

namespace nfe {

class TNotas;

struct TOpcoesItensNFe
{
    // The customer asked for no product reference in the document.
    bool naoDestacarReferencia = false;
    // Today's date: the reform groups depend on its year.
    QDate hoje;
};

// Fills `nfe.det` and the totals from the note the store is positioned on, its
// lines open. `nfe` must already hold emit.CRT, ide.tpAmb and dest.IE. Every
// refusal is raised before any XML exists; a fiscal description over 500
// characters is put to the operator, and a refusal ends the filling with
// core::EOperacaoInvalida naming the product.
void PreencherItensETotais(TNotas& nota, nfe_xml::TNFe& nfe, const TOpcoesItensNFe& opcoes);

// The part of the fiscal description that goes to the line's additional
// information: what follows the description when the fiscal one repeats it
// (letter case aside), else the whole, trimmed; line breaks made blanks,
// wrapped at 120 columns, cut to 500 characters with the breaks counted, and
// joined again.
QString InformacaoAdicionalDaDescricao(const QString& descricao, const QString& descricaoFiscal);

} // namespace nfe
