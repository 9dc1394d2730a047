#pragma once
// Registry checks the NF-e writer applies to the values it writes, and the small text
// utilities around them. None raises: a failed check is an alert "Conteúdo inválido" in the
// writer, never a stop.
#include <QDate>
#include <QString>
#include <QStringView>
#include <functional>

namespace nfe_xml {

// Today's date for the year checks of the import, export and drawback numbers. An empty
// clock reads the system's date at each call.
using TRelogioDfe = std::function<QDate()>;

// `Modulo11`: weights from the rightmost character leftwards, starting at `pesoInicial`, one
// more per character and back to `pesoInicial` after `pesoFinal`. A character weighs its code
// minus 48, so "A".."Z" count 17..42 (alphanumeric CNPJ). Remainder 0 or 1 gives 0, else 11 - r.
int Modulo11(QStringView texto, int pesoInicial = 2, int pesoFinal = 9);

// `TextoNumerico`: not empty and only "0".."9".
bool TextoNumerico(QStringView texto);

// The characters "0".."9" of a text, in order.
QString SoDigitos(QStringView texto);

// `ValidarCodigoUF`: the 27 IBGE state codes and the national 90 and 91.
bool ValidarCodigoUF(int codigo);
// `ValidarUF`: one of the 27 abbreviations or "EX", exact case.
bool ValidarUF(const QString& uf);
// `ValidarMunicipio`: 9999999 (abroad), the listed codes without a check digit, or seven
// digits of a valid state, not "0000" in digits 3-6, with the IBGE check digit.
bool ValidarMunicipio(int codigo);
// `ValidarCodigoPais`: the four-digit form (last four of a longer code) in the list of
// codes without a check digit, or its fourth digit the modulo 11 of the first three.
bool ValidarCodigoPais(int codigo);
// `ValidarAAMM`: four digits, the last two a month.
bool ValidarAAMM(const QString& aamm);
// `ValidarModeloReferenciado`: model 1 or 2 from layout 4.00 on, only 1 before it.
bool ValidarModeloReferenciado(int modelo, double versaoLayout);

// The year checks compare the number's two-digit year with this year's last two digits.
// `ValidarNumeroDI`: 12 digits, year within one of this year's.
bool ValidarNumeroDI(const QString& numero, const TRelogioDfe& relogio = {});
// `ValidarNumeroDIComDigito`: 11 or 12 digits, "2" or "4" first, year within one, check digit.
bool ValidarNumeroDIComDigito(const QString& numero, const TRelogioDfe& relogio = {});
// `ValidarNumeroRE`: empty or twelve zeros, or 12 digits, year within one, digits 10-12 from 1.
bool ValidarNumeroRE(const QString& numero, const TRelogioDfe& relogio = {});
// `ValidarNumeroDrawback`: 9 digits (of 11, the last 9), year within two, check digit.
bool ValidarNumeroDrawback(const QString& numero, const TRelogioDfe& relogio = {});
// `ValidarNumeroRECOPI`: 20 digits with two check digits.
bool ValidarNumeroRECOPI(const QString& numero);
// `ValidarNVE`: two letters and four digits.
bool ValidarNVE(const QString& nve);

// `ValidarCNPJ`: without ".", "/" and "-", upper case, 14 letters or digits, not all zeros,
// both check digits right. Empty is invalid.
bool ValidarCNPJ(const QString& cnpj);
// `ValidarCPF`: the same cleaning, 11 digits, not all equal, both check digits right.
bool ValidarCPF(const QString& cpf);

// `CalcularHashCSRT`: Base64 of the SHA-1 of the CSRT followed by the access key (28 characters).
QString CalcularHashCSRT(const QString& csrt, const QString& chave);
// `XmlContemAssinatura`: the text carries a signature element.
bool XmlContemAssinatura(const QString& xml);
// `AjustarNumeroEndereco`: the trimmed street number; when adjusting, an all-digit number
// of one or two digits is zero-filled to three.
QString AjustarNumeroEndereco(bool ajustar, const QString& numero);

} // namespace nfe_xml
