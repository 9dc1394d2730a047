#pragma once
// The SEFAZ return codes (cStat) with their texts, as the error messages word them.
//
// The table keeps its historical order, repeated codes included (128 and 135 occur
// twice): a lookup takes the last row holding the code, so 135 reads as the NFC-e text.
#include <QString>
#include <array>
#include <cstdint>

namespace nfe {

struct TnfeMensRetorno
{
    int32_t codigo;
    const char* mensagem; // UTF-8
};

inline constexpr int kLinhasMensRetorno = 471;

extern const std::array<TnfeMensRetorno, kLinhasMensRetorno> TabelaMensRetorno;

// The text of the last row with the code; false (and the text untouched) when no row has it.
bool BuscarMensRetorno(int32_t codigo, QString& mensagem);

} // namespace nfe
