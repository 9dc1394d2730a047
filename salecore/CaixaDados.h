#pragma once
// How the till's movement list (TCaixa::ObterMovimentos) shows its fields.
#include <QString>

#include "core/Variant.h"

namespace platform {
class TField;
}

namespace salecore {

// The text a field of the movement list shows: "datacaixa" as "dd/mm/yyyy", "hora" as
// "hh:nn:ss", "vr_ent" and "vr_sai" with thousands and two decimals ("1.234,50"), the six
// linked record numbers with at least six digits ("000031"), any other field its text; a
// Null field shows nothing.
QString TextoMovimento(const platform::TField& campo);
// The same for a value of the named field (a grid cell of any row).
QString TextoMovimento(const QString& campo, const core::Variant& valor);
// A linked record's number as the till's lists and reports show it: at least six digits.
QString TextoNumeroMovimento(qint64 numero);

} // namespace salecore
