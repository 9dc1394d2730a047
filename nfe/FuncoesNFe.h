#pragma once
// Small routines the SEFAZ controllers, the QR code and the fiscal note store share: state
// codes, date-time texts with the UTC offset, text cleaning for XML, the layout version, the
// numeric code of the access key, hexadecimal text, the CNPJ check made before an issue and
// the access-key wrapper.
#include <QByteArray>
#include <QString>

#include "core/DateTime.h"
#include "core/Variant.h"

namespace nfe {

// IBGE code of a state ("35" for "SP"); the authorisers VC, VN, AN and CN give "91" and VR
// "43". Any other text gives "".
QString UFParaCodigoIBGE(const QString& uf);

// "yyyy-mm-ddThh:nn:ss" read by position; an offset after the seconds is ignored.
// Raises EConvertError when a position holds no digit or the parts make no date.
core::DateTime IsoParaDataHora(const QString& iso);
// Null stays Null; otherwise the ISO text (first "T" as a blank, 19 characters) as a
// date-time variant.
core::Variant VariantIsoParaDataHora(const core::Variant& iso);

// Cleans a text for an XML element: markup characters escaped, accents and the ordinals
// dropped, line breaks removed, tabs as two blanks, then trimmed; with colapsarBrancos every
// run of blanks becomes one.
QString TratarTextoXml(const QString& texto, bool colapsarBrancos = false);

// 1 "1.10", 2 "2.00", 3 "2.01", 4 "3.10", 5 "4.00", any other "".
QString VersaoLayoutParaTexto(int versao);

// cNF of the access key: CRC-32 of CNPJ + "%.9d%.3d"(nNF, serie), low 25 bits.
int CalcularCodigoNumerico(const QString& cnpj, int nNF, int serie);

// Minutes east of UTC of the system time zone now.
int FusoHorarioMinutos();
// "-03:00", "+05:30": the sign, then the absolute offset as "hh:nn".
QString FusoHorarioTexto();
// "yyyy-mm-ddThh:nn:ss" followed by FusoHorarioTexto.
QString DataHoraComFuso(const core::DateTime& dataHora);
QString DataHoraAtualComFuso();
// Now, in the state's own time and offset as the note's writer gives them, whatever zone the
// computer is kept in: an event written so names the true instant SEFAZ compares with its note.
QString DataHoraAtualComFuso(const QString& uf);

// Each byte as lower-case "%x", with no leading zero.
QString TextoParaHexa(const QByteArray& bytes);

class TValidador
{
public:
    TValidador() = delete;

    // Exactly 14 digits, unmasked, with both check digits right.
    static bool ValidarCNPJ(const QString& cnpj);
};

// One access key (44 digits).
class TChaveAcesso
{
public:
    explicit TChaveAcesso(QString chave) : m_chave(std::move(chave)) {}

    const QString& Chave() const { return m_chave; }
    // Characters 21 and 22: "55" NF-e, "65" NFC-e.
    QString GetModelo() const { return m_chave.mid(20, 2); }

private:
    QString m_chave;
};

} // namespace nfe
