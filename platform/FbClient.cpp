/*
 * Adapts the Firebird client interface to Qt types. Failures go through Status, whose Check turns
 * a failed status vector into an EDatabaseError by way of ErrorFromStatus. Text goes out through
 * Encode and comes back through Decode, both driven by the character set id that CharsetId finds
 * from a name. EncodeParam is the strict way out: it refuses a text where Encode would put "?".
 */
#include "platform/FbClient.h"

#include <QStringDecoder>

#include "core/Cp1252.h"
#include "core/Exceptions.h"
#include "platform/TextoConexao.h"

namespace platform::fb {

Firebird::IMaster* Master()
{
    // Fetched on first use and kept for the life of the process; initialising a local static is
    // thread-safe.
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
    // The length is capped at the buffer's size, so a longer text is cut and never read past the
    // end.
    QString message = MessageText(QByteArray(buffer, static_cast<int>(qMin<unsigned>(length, sizeof(buffer)))));
    while (message.endsWith(u'\n') || message.endsWith(u'\0'))
        message.chop(1);

    const intptr_t* vector = status->getErrors();
    QList<intptr_t> codes;
    // Items have no common width: most take two slots, a tag and a value, but a counted string
    // takes three, tag, length and pointer. Stepping two over it would read the pointer as a tag.
    // Only engine codes are kept, in the server's order.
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
    // The first code becomes the main one, or 0 when the vector holds none.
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
    // The error is built before init, which clears the vector it reads; after that the same object
    // can serve the next call.
    EDatabaseError error = ErrorFromStatus(this);
    init();
    throw error;
}

// Ignores case and outer blanks. An unknown name returns false and leaves id as it was.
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

// The most bytes one character can take, for turning byte lengths into character counts and back.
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
        // Skips the second half of a pair, so an emoji gives one "?" and not two; a lone surrogate
        // also gives one.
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
    // Latin-1 gives every byte a character, so decoding cannot fail for the remaining sets.
    default:
        return QString::fromLatin1(data, length);
    }
}

QByteArray EncodeParam(const QString& text, unsigned charsetId, const QString& name)
{
    QString recusado;
    const QString guardado = TextoNaConexao(text, charsetId, &recusado);
    if (!recusado.isEmpty())
        throw EValorNaoCabe(
            QStringLiteral("O campo %1 contém caractere não aceito pelo banco de dados: \"%2\"").arg(name, recusado));
    // Encodes the text that TextoNaConexao returned, not the caller's original.
    return Encode(guardado, charsetId);
}

} // namespace platform::fb
