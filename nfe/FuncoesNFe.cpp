/*
 * Converts values between the program's own types and the forms an NF-e needs: state codes, ISO
 * date-times, text fit for XML, the layout version and the numeric code of the access key. The
 * date writers build on one another, from the system offset in minutes to its text and then to the
 * full date-time; the variant that takes a state leaves the zone to nfe_xml instead. Unknown codes
 * give an empty text, while an unreadable date raises. The functions keep no state between calls
 * apart from a constant CRC table and a compiled pattern.
 */
#include "nfe/FuncoesNFe.h"

#include <QDateTime>
#include <QRegularExpression>
#include <array>

#include "core/DateUtils.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Validadores.h"
#include "nfe_xml/TimeZoneConf.h"

namespace nfe {

// The comparison is exact, so "sp" or "SP " finds nothing and gives "". Real states are looked up
// first, and the authorisers' letters are tried only when none matches.
QString UFParaCodigoIBGE(const QString& uf)
{
    for (const core::TUFRec& estado : core::TUFs::GetUFs())
        if (estado.Sigla == uf)
            return QString::number(estado.Codigo);
    // The national and virtual authorisers answer for states of their own.
    if (uf == u"VC" || uf == u"VN" || uf == u"AN" || uf == u"CN")
        return QStringLiteral("91");
    if (uf == u"VR")
        return QStringLiteral("43");
    return {};
}

core::DateTime IsoParaDataHora(const QString& iso)
{
    return core::StrToDateTimeByPattern(iso, QStringLiteral("YYYY-MM-DD HH:NN:SS"));
}

core::Variant VariantIsoParaDataHora(const core::Variant& iso)
{
    if (iso.isNull())
        return core::Variant::null();
    // The separator is replaced in place and the text cut to 19 characters, the length of
    // "2024-05-01 10:20:30", so "2024-05-01T10:20:30-03:00" loses its offset and keeps the local
    // time written in it.
    QString texto = iso.toString();
    const qsizetype t = texto.indexOf(u'T');
    if (t >= 0)
        texto[t] = u' ';
    texto = texto.left(19);
    // Date "yyyy-m-d" with "-", time "h:n" or "h:n:s" with ":".
    static const QRegularExpression forma(
        QStringLiteral("^(\\d{1,4})-(\\d{1,2})-(\\d{1,2})(?: (\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    // The time is optional in the pattern. For a date alone groups 4 to 6 are empty, toInt gives 0
    // for each, and the result is midnight. The encoding calls then refuse what the pattern lets
    // through, such as month 13.
    const QRegularExpressionMatch m = forma.match(texto);
    core::DateTime data, hora;
    if (!m.hasMatch() || !core::DateTime::tryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(),
                                                        m.captured(3).toInt(), data)
        || !core::DateTime::tryEncodeTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), 0,
                                          hora))
        throw core::EConvertError(QStringLiteral("'%s' não é uma data e hora válida"), texto);
    // Before 30/12/1899 the fraction of the day still counts forward.
    return core::Variant(core::DateTime(data.value() < 0 ? data.value() - hora.value() : data.value() + hora.value()));
}

namespace {

// What a character becomes; null when it stays as it is.
const char* Substituto(char16_t c)
{
    switch (c) {
    case 9: return "  ";
    case 10:
    case 13: return "";
    case u'"': return "&quot;";
    case u'#': return ".";
    case u'&': return "&amp;";
    case u'\'': return "&#39;";
    case u'<': return "&lt;";
    case u'>': return "&gt;";
    case u'\u2013': return "-";
    case u'\u00AA': return "a";
    case u'\u00B0':
    case u'\u00BA': return "o";
    case u'\u00C7': return "C";
    case u'\u00C9':
    case u'\u00CA': return "E";
    case u'\u00CD': return "I";
    case u'\u00E7': return "c";
    case u'\u00E9':
    case u'\u00EA': return "e";
    case u'\u00ED': return "i";
    default: break;
    }
    if (c >= 0xC0 && c <= 0xC3)
        return "A";
    if (c >= 0xD3 && c <= 0xD5)
        return "O";
    if (c >= 0xDA && c <= 0xDC)
        return "U";
    if (c >= 0xE0 && c <= 0xE3)
        return "a";
    if (c >= 0xF3 && c <= 0xF5)
        return "o";
    if (c >= 0xFA && c <= 0xFC)
        return "u";
    return nullptr;
}

} // namespace

// Replaces in a single pass over the original characters, so the "&" of an entity just written is
// not escaped again. A text that already holds "&amp;" does become "&amp;amp;", so this must be
// applied once only.
QString TratarTextoXml(const QString& texto, bool colapsarBrancos)
{
    QString saida;
    saida.reserve(texto.size());
    for (QChar c : texto) {
        if (const char* s = Substituto(c.unicode()))
            saida.append(QLatin1StringView(s));
        else
            saida.append(c);
    }
    // Trimmed after the replacement, since a tab at either end has become two blanks by now.
    saida = core::Trim(saida);
    if (colapsarBrancos)
        while (saida.contains(QLatin1StringView("  ")))
            saida.replace(QLatin1StringView("  "), QLatin1StringView(" "));
    return saida;
}

QString VersaoLayoutParaTexto(int versao)
{
    switch (versao) {
    case 1: return QStringLiteral("1.10");
    case 2: return QStringLiteral("2.00");
    case 3: return QStringLiteral("2.01");
    case 4: return QStringLiteral("3.10");
    case 5: return QStringLiteral("4.00");
    default: return {};
    }
}

namespace {

// CRC-32 as zip writes it: reflected polynomial, all-ones start and final inversion.
uint32_t Crc32(const QByteArray& dados)
{
    // Built on the first call and then shared; entry i is the remainder of byte i after eight
    // shifts.
    static const std::array<uint32_t, 256> tabela = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    // The cast to uint8_t matters where char is signed: a byte above 127 would otherwise be
    // widened with ones in its upper bits.
    for (char b : dados)
        crc = tabela[(crc ^ static_cast<uint8_t>(b)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

} // namespace

// The same CNPJ, number and series give the same code each time, so a note built again keeps its
// key. Number 123 of series 1 adds "000000123001" to the CNPJ before the CRC.
int CalcularCodigoNumerico(const QString& cnpj, int nNF, int serie)
{
    const QString texto = cnpj + core::Format(QStringLiteral("%.9d%.3d"), nNF, serie);
    // Eight digits at most: the code takes 8 positions of the key.
    return static_cast<int>(Crc32(texto.toUtf8()) & 0x1FFFFFFu);
}

int FusoHorarioMinutos()
{
    return QDateTime::currentDateTime().offsetFromUtc() / 60;
}

QString FusoHorarioTexto()
{
    const int minutos = FusoHorarioMinutos();
    // The sign is taken off before dividing, because the remainder of a negative number is
    // negative: -210 minutes gives 210, then 3 and 30, written "-03:30".
    const int absoluto = minutos < 0 ? -minutos : minutos;
    return core::Format(QStringLiteral("%s%.2d:%.2d"), minutos < 0 ? "-" : "+", absoluto / 60, absoluto % 60);
}

QString DataHoraComFuso(const core::DateTime& dataHora)
{
    return core::FormatDateTime(QStringLiteral("yyyy-mm-dd'T'hh:nn:ss"), dataHora) + FusoHorarioTexto();
}

QString DataHoraAtualComFuso()
{
    // The real sign and minutes of the offset, not always "-" with whole hours.
    return DataHoraComFuso(core::DateTime::now());
}

QString DataHoraAtualComFuso(const QString& uf)
{
    return nfe_xml::DataHoraComFuso(QDateTime::currentDateTimeUtc(), uf, nfe_xml::TTimeZoneConf{});
}

QString TextoParaHexa(const QByteArray& bytes)
{
    QString saida;
    saida.reserve(bytes.size() * 2);
    for (char b : bytes)
        saida += QString::number(static_cast<uint8_t>(b), 16);
    return saida;
}

bool TValidador::ValidarCNPJ(const QString& cnpj)
{
    // Length and digits are checked first, since the arithmetic below subtracts '0' from each
    // character and indexes fixed positions of the mask.
    if (cnpj.size() != 14)
        return false;
    for (QChar c : cnpj)
        if (c < u'0' || c > u'9')
            return false;
    const QString mascarado = core::FormatMaskText(QStringLiteral("99.999.999/9999-99;0; "), cnpj);

    // Weighted sum of the digits before position 'ate', from the right, weights 2..9 cycling.
    const auto digito = [&mascarado](qsizetype ate) {
        // The separators are skipped without moving the weight on. A sum of 102 leaves 3 and gives
        // the digit 8; a sum of 100 leaves 1 and gives 0, as remainders 0 and 1 both do.
        int soma = 0;
        int peso = 2;
        for (qsizetype i = ate - 1; i >= 0; --i) {
            const QChar c = mascarado.at(i);
            if (c == u'-' || c == u'.' || c == u'/')
                continue;
            soma += (c.unicode() - u'0') * peso;
            peso = peso == 9 ? 2 : peso + 1;
        }
        const int resto = soma % 11;
        return QChar(u'0' + (resto < 2 ? 0 : 11 - resto));
    };
    // In the masked text the dash is at 15 and the check digits at 16 and 17. The first is worked
    // out from the twelve digits before the dash, the second from those twelve and the first check
    // digit.
    return digito(15) == mascarado.at(16) && digito(17) == mascarado.at(17);
}

} // namespace nfe
