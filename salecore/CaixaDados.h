#pragma once
// How the till's movement list (TCaixa::ObterMovimentos) shows its fields.
#include <QString>

namespace platform {
class TField;
}

namespace salecore {

// The text a field of the movement list shows: "datacaixa" as "dd/mm/yyyy", "hora" as
// "hh:nn:ss", "vr_ent" and "vr_sai" with thousands and two decimals ("1.234,50"), the six
// linked record numbers with at least six digits ("000031"), any other field its text; a
// Null field shows nothing.
QString TextoMovimento(const platform::TField& campo);

} // namespace salecore
