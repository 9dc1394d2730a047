#pragma once
// Checks of a sale that choose how it closes: whether a payment lets it close as a picking
// list, whether the till's stock covers an item (the picking list then waits for its fiscal
// coupon), and whether every item has stock for the fiscal document itself. Each reads the sale
// as it is in memory and the modules it is given; none writes anything.
#include <QStringList>

#include "commerce/DocFiscal.h"
#include "commerce/Estoque.h"
#include "commerce/Produtos.h"
#include "data/Config.h"
#include "records/FormasPgto.h"

namespace salecore {

// The stock sector the till sells from, read as the available stock.
inline constexpr int kSetorEstoqueCaixa = 1;

// The product codes of the items not cancelled, in the sale's order.
QStringList CodigosEmVigor(const commerce::TDFItems& itens);

// True when a payment of the sale, in order, has a form that may issue a picking list (a form
// not found counts as no).
bool TemPagamentoRomaneio(const commerce::TzvVenda& venda, records::TFormasPgto& formas);

// True when some item not cancelled has a product whose stock in the till's sector holds at
// least the item's quantity; products not found are passed over. Moves the products module.
bool TemItemComEstoqueSetor(const commerce::TzvVenda& venda, commerce::IProdutos& produtos);

// False when the coupon's price table (TABPARAM tabela_preco_cupom) is 1; otherwise true unless
// some item not cancelled, whose product is found, has a quantity beyond its stock in the
// till's sector. Stock used up exactly by the item is enough. Moves the products module.
bool TodosItensComEstoqueFiscal(const commerce::TzvVenda& venda, commerce::IProdutos& produtos,
                                const data::TConfig& config);

} // namespace salecore
