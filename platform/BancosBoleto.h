#pragma once
// Each bank's own part of a slip: the barcode's 25-digit free field, the width of the slip
// number and how the bank prints it, and the "Agência / Código do Beneficiário" box.
#include <QString>

#include "platform/Boleto.h"

namespace platform::bancos {

// What a bank's rules read; `nossoNumero` is already checked and padded to the bank's width.
struct TDadosBoleto
{
    const TCedenteBoleto& cedente;
    const TTituloBoleto& titulo;
    QString nossoNumero;
};

struct TRegrasBanco
{
    TBancoBoleto banco;
    const char* numero;
    const char* digito;  // printed beside the number; not one rule for every bank (104-0, 748-X)
    const char* nome;
    int (*largura)(const TCedenteBoleto&);
    QString (*campoLivre)(const TDadosBoleto&);
    QString (*nossoNumeroImpresso)(const TDadosBoleto&);
    QString (*agenciaCodigo)(const TCedenteBoleto&);
};

// The rules of a bank; nullptr for Nenhum.
const TRegrasBanco* Regras(TBancoBoleto banco);

// `valor` trimmed, digits only, no longer than `largura`, left-padded with zeros. Raises
// core::EValidationError naming `campo` when it is blank, has a non-digit or is too long.
QString Numerico(const QString& valor, int largura, const QString& campo);

} // namespace platform::bancos
