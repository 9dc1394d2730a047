#pragma once
// The commissions of a sale's closing (stage 4): the seller's (own percentage, the discount
// and term range, the company's global percentage), the broker's (own percentage and range)
// and those of the product groups. Each is written either as entries of the participant's
// commission invoice (usar_fatura_comissoes) or as credits on the participant's account,
// with the per-item values kept in the document's lines. Everything is written on the
// default transaction; nothing commits.
//
// The seller's and broker's steps check the participant, its account and the account's type
// before they write anything, so a refusal leaves no part of the commission behind.
#include <QString>

namespace nfe {
class TNotas;
}

namespace salecore {

struct TFechamentoEmCurso;

// "CMS CX/CF %.3d/%s (%% %s: %f%%, BC: %.2f), %s": till, the document's number, the kind
// ("VND", "FAIXA", "GBL", "CORR", "GRP (...)"), percentage, base and the document's customer
// name, or "CONSUMIDOR" when it is blank.
QString DescricaoComissao(int numeroCaixa, nfe::TNotas& documentos, const QString& tipo, double percentual,
                          double base);

// Each stored line of the sale's items gets V x (p1 + p2 + p3) / 100, plus its product group's
// own percentage when the item carries one; items without a stored line are passed over.
void CalcularComissaoVendedorItens(TFechamentoEmCurso& f, double p1, double p2, double p3);
void CalcularComissaoCorretorItens(TFechamentoEmCurso& f, double p1, double p2, double p3);

// The commission details of the sale: {"perc_desc_venda":..,"prazo_medio":..,"venda_prazo":..}.
QString DetalhesComissao(double percDesconto, int prazoMedio, bool vendaPrazo);

// Stage 4, when registrar_comissoes is on and the installation code is not 40: the
// commissions of the product groups of the document's lines, for the seller and the broker;
// NVALORCOMISSAO becomes their sum.
void LancarComissoesPorClasse(TFechamentoEmCurso& f);
// Stage 4: nothing without a broker; with registrar_comissoes off a system-log line; else
// RegistrarComissaoCorretor.
void LancarComissaoCorretor(TFechamentoEmCurso& f);
void RegistrarComissaoCorretor(TFechamentoEmCurso& f);
// Stage 4: the seller's commission, the same way.
void LancarComissaoVendedor(TFechamentoEmCurso& f);

} // namespace salecore
