#include "platform/FbClient.h"

#include <QStringDecoder>

#include "core/Cp1252.h"
#include "core/Exceptions.h"

namespace platform::fb {

Firebird::IMaster* Master()
{
    static Firebird::IMaster* const master = Firebird::fb_get_master_interface();
    return master;
}

Firebird::IUtil* Util()
{
    static Firebird::IUtil* const util = Master()->getUtilInterface();
    return util;
}

namespace {
// Server texts are UTF-8 or, for messages carrying data of a single-byte connection,
// Latin-1; the strict decoder tells them apart.
QString MessageText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}
} // namespace

EDatabaseError ErrorFromStatus(Firebird::IStatus* status)
{
    char buffer[4096];
    const unsigned length = Util()->formatStatus(buffer, sizeof(buffer), status);
    QString message = MessageText(QByteArray(buffer, static_cast<int>(qMin<unsigned>(length, sizeof(buffer)))));
    while (message.endsWith(u'\n') || message.endsWith(u'\0'))
        message.chop(1);

    const intptr_t* vector = status->getErrors();
    QList<intptr_t> codes;
    for (const intptr_t* v = vector; *v != isc_arg_end;) {
        switch (*v) {
        case isc_arg_gds:
            codes.append(v[1]);
            v += 2;
            break;
        case isc_arg_cstring:
            v += 3;
            break;
        default:
            v += 2;
            break;
        }
    }
    const int sqlCode = static_cast<int>(isc_sqlcode(reinterpret_cast<const ISC_STATUS*>(vector)));
    return EDatabaseError(message, sqlCode, codes.isEmpty() ? 0 : codes.first(), codes);
}

Status::Status() : Firebird::CheckStatusWrapper(Master()->getStatus()) {}

Status::~Status()
{
    dispose();
}

void Status::Check()
{
    if (!Failed())
        return;
    EDatabaseError error = ErrorFromStatus(this);
    init();
    throw error;
}

bool CharsetId(const QString& name, unsigned& id)
{
    const QString n = name.trimmed().toUpper();
    if (n == u"ISO8859_1" || n == u"LATIN1" || n == u"ISO88591")
        id = CsIso8859_1;
    else if (n == u"UTF8" || n == u"UTF-8")
        id = CsUtf8;
    else if (n == u"UNICODE_FSS")
        id = CsUnicodeFss;
    else if (n == u"WIN1252")
        id = CsWin1252;
    else if (n == u"NONE")
        id = CsNone;
    else if (n == u"ASCII")
        id = CsAscii;
    else
        return false;
    return true;
}

int BytesPerChar(unsigned charsetId)
{
    switch (charsetId) {
    case CsUtf8: return 4;
    case CsUnicodeFss: return 3;
    default: return 1;
    }
}

QByteArray Encode(const QString& text, unsigned charsetId)
{
    switch (charsetId) {
    case CsUtf8:
    case CsUnicodeFss:
        return text.toUtf8();
    case CsWin1252:
        return core::ToCp1252(text);
    default:
        break;
    }
    // Single-byte sets: one "?" for each character they cannot hold (a surrogate pair
    // is one character).
    const char16_t limit = charsetId == CsAscii ? 0x7F : 0xFF;
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c <= limit) {
            out.append(static_cast<char>(c));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        out.append('?');
    }
    return out;
}

QString Decode(const char* data, int length, unsigned charsetId)
{
    switch (charsetId) {
    case CsUtf8:
    case CsUnicodeFss:
        return QString::fromUtf8(data, length);
    case CsWin1252:
        return core::FromCp1252(QByteArray(data, length));
    default:
        return QString::fromLatin1(data, length);
    }
}

namespace {

// Typographic characters that text pasted from word processors, spreadsheets and web pages
// brings along, and what a Latin-1 connection stores instead:
//   U+2010..U+2015 (hyphen, non-breaking hyphen, figure dash, en dash, em dash, horizontal
//   bar) and U+2212 (minus sign)                                  -> "-"
//   U+2018, U+2019, U+201A, U+201B (single quotes)                  -> "'"
//   U+201C, U+201D, U+201E, U+201F (double quotes)                  -> "\""
//   U+2026 (ellipsis)                                               -> "..."
//   U+00A0 (no-break space), U+202F (narrow no-break space)         -> " "
// The no-break space fits in Latin-1, but it looks like a space and a search typed with
// spaces would never find the text that holds it.
const char* PlainEquivalent(char32_t c)
{
    switch (c) {
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
        return "-";
    case 0x2018: case 0x2019: case 0x201A: case 0x201B:
        return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F:
        return "\"";
    case 0x2026:
        return "...";
    case 0x00A0: case 0x202F:
        return " ";
    default:
        return nullptr;
    }
}

bool Carries(unsigned charsetId, char32_t c)
{
    switch (charsetId) {
    case CsUtf8:
    case CsUnicodeFss:
        return true;
    case CsAscii:
        return c <= 0x7F;
    case CsWin1252:
        return c == u'?' || (c <= 0xFFFF && core::ToCp1252(QString(QChar(static_cast<char16_t>(c)))) != "?");
    default:
        return c <= 0xFF;
    }
}

} // namespace

QByteArray EncodeParam(const QString& text, unsigned charsetId, const QString& name)
{
    if (charsetId == CsUtf8 || charsetId == CsUnicodeFss)
        return text.toUtf8();
    const char16_t limit = charsetId == CsAscii ? 0x7F : 0xFF;
    const bool plain = charsetId != CsWin1252; // Windows-1252 holds every listed character
    qsizetype i = 0;
    while (i < text.size() && text.at(i).unicode() <= limit && !(plain && text.at(i).unicode() == 0xA0))
        ++i;
    if (i == text.size())
        return Encode(text, charsetId);

    QString out = text.left(i);
    while (i < text.size()) {
        const char16_t unit = text.at(i).unicode();
        const bool pair = QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()) : unit;
        const qsizetype length = pair ? 2 : 1;
        if (const char* equivalent = plain ? PlainEquivalent(c) : nullptr)
            out += QLatin1String(equivalent);
        else if (Carries(charsetId, c) && !QChar::isSurrogate(c))
            out += text.mid(i, length);
        else
            throw EValorNaoCabe(
                QStringLiteral("O campo %1 contém caractere não aceito pelo banco de dados: \"%2\"")
                    .arg(name, text.mid(i, length)));
        i += length;
    }
    return Encode(out, charsetId);
}

} // namespace platform::fb
