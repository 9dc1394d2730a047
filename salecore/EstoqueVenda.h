#pragma once
// The stock side of a sale: the decrement of a closed document (stage 4 of both closings and
// the receipt made from the last document) and the return of a cancelled one. Everything runs
// on the global connection's default transaction and never commits: the caller's stage or
// cancellation step ends the unit of work.
#include <QString>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Variant.h"

namespace commerce {
class IProdutos;
}
namespace records {
class TDocumentosFiscais;
}

namespace salecore {

struct TFechamentoEmCurso;

// A broken invariant of the sale operations: a record the program takes for granted is gone.
class EFalhaAssercao : public core::Exception
{
public:
    using core::Exception::Exception;
};

// The sector the sale decrements: the picking-list sector when the till records picking lists
// (operation mode 0 with the company's picking lists allowed), else the till's.
inline constexpr int kSetorRomaneio = 1001;
int SetorEstoqueVenda(int modoOperacao, bool permiteEmissaoRomaneio);

// What the decrement of one document needs.
struct TBaixaEstoqueDocumento
{
    int notaId = -1;
    QString documento;                              // the document's number, for the movement text
    core::Variant pedidoId = core::Variant::null(); // the order loaded into the sale
    int setor = 1;
    int estagio = 0; // for the log lines
};

// The document's items in force, summed by product and unit, decremented through the sale's
// products module: "VDA <number>", or "VDA <number> <order label><order number>" with an order
// (whose reservations the movements consume). Each product's last-sale date becomes dataHora.
// A product no longer registered raises EFalhaAssercao. The module's order and sector are put
// back (none, 1) afterwards.
void BaixarEstoqueDocumento(commerce::IProdutos& produtos, const TBaixaEstoqueDocumento& baixa,
                            const core::DateTime& dataHora);
// Stage 4 of the closing: the above for the document being closed.
void BaixarEstoque(TFechamentoEmCurso& f, const core::DateTime& dataHora);

// Stage 4 of the alternate closing: items in force summed by product, sector 1 of the
// per-sector stock. A product short of stock is decremented all the same (with a WARN line):
// leaving it out would let the cancellation add back what was never taken. A product not found
// is logged and passed over.
void BaixarEstoqueAgrupado(int notaId, const QString& documento, const core::DateTime& dataHora);

// The cancellation: the document's items in force back into its sector ("CAN <number>", for
// the document's customer). A product not found raises EFalhaAssercao
// "Erro: Produto: %s não encontrado".
void RetornarEstoque(int notaId, int flagsCancelamento, const core::DateTime& dataHora);
// The same for a complementary receipt positioned in `documento`, per-sector stock only,
// dated at the till's movement day with the current time of day.
void RetornarEstoqueComplementar(records::TDocumentosFiscais& documento, const core::DateTime& dataMovimentoCaixa);

// The receipt made from the last document: each item in force of `documento` decremented in
// sector 1 at the current time; products not found are passed over.
void BaixarEstoqueUltimoDocumento(records::TDocumentosFiscais& documento);

} // namespace salecore
