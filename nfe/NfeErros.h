#pragma once
// The errors the fiscal note store raises of its own.
//
// EPosAutorizacaoNfeError: SEFAZ authorised the document but a later local step (storing
// the authorisation) failed. The class is the application core's (core/VarConst.h), so
// code that cannot see nfe/ catches the same type; it is named here for the store's users.
#include "core/VarConst.h"

namespace nfe {

using EPosAutorizacaoNfeError = core::EPosAutorizacaoNfeError;

} // namespace nfe
