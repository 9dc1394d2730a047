#pragma once
// The installation codes (TABPARAM cod_cliente) that switch behaviour for one customer's
// installation; each is named after what it switches.

namespace data {

enum TCodigoInstalacao : int
{
    ciSemTransmissaoPermitida = 1, // may run the till without fiscal transmission (mode 0)
    ciTabelaPrecoDoVendedor = 2,   // the receipt's seller line shows the order's price table
    ciContabil = 4,                // ledger postings, the chart's own accounts, card-form rules
    ciPrimeiroCodigoLivre = 5,     // a new product takes the first free code
    // the sale screen's F8 and Shift+F8 swapped, coupons issued directly when every item is in
    // stock, no till receipt by default, every payment form issues picking lists
    ciEmissaoDireta = 6,
    ciBarrasPorReferencia = 33,    // a barcode is unique per product reference only
    ciSemExigirEntregador = 39,    // an order for delivery needs no courier
    // no commissions by product class at the closing; a term sale's titles go on the
    // seller's commission invoice instead
    ciSemComissaoPorClasse = 40,
};

} // namespace data
