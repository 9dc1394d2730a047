/*
 * Converts text taken from XML into typed variants and cuts an NFe element out of a larger
 * document. TextToValue picks the conversion by a numeric code and relies on DecodeEntities for
 * text, Field for fixed-position dates and times and ReadNumber for decimals. DecodeEntities in
 * turn uses HexToChars and HexToInt for character references. ExtractNFe and SaveToFile work on
 * whole documents and share no state with the rest.
 */
#include "core/XMLUtils.h"

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>

#include "core/Cp1252.h"
#include "core/DateTime.h"
#include "core/Format.h"
#include "core/FormatSettings.h"

namespace core {

namespace {

const QString kNFeNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// A fixed-position field (1-based) read with the strict integer conversion.
int Field(const QString& text, int position, int length)
{
    // mid counts from 0, hence the minus one: position 6, length 2 of "2024-03-15" gives "03".
    // Past the end of the text it yields an empty string rather than failing.
    return StrToInt(text.mid(position - 1, length));
}

Variant ReadNumber(const QString& text, const QString& tag)
{
    // An absent or empty element reads as 0; anything else must be a number.
    if (core::Trim(text).isEmpty())
        return Variant(0.0);
    long double value = 0;
    // Uses the invariant settings, not the default ones that Variant::toFloat relies on. The tag
    // serves only the error message.
    if (!TryStrToFloat(text, value, FormatSettings::invariant())) {
        if (tag.isEmpty())
            throw EConvertError(QStringLiteral("Valor numérico inválido '%s'"), text);
        throw EConvertError(QStringLiteral("Valor numérico inválido '%s' na tag <%s>"), text, tag);
    }
    return Variant(static_cast<double>(value));
}

} // namespace

int HexToInt(const QString& hex)
{
    // ok turns false when the number exceeds an int, so 7FFFFFFF is the largest value accepted.
    bool ok = false;
    const int value = hex.toInt(&ok, 16);
    // toInt would also take a sign or a "0x" prefix; only hex digits are hex here.
    const bool digitsOnly = !hex.isEmpty() && std::all_of(hex.cbegin(), hex.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
    if (!ok || !digitsOnly)
        throw EConvertError(QStringLiteral("'%s' is not a valid integer value"), QStringLiteral("$") + hex);
    return value;
}

QString HexToChars(const QString& hex)
{
    QByteArray bytes;
    bytes.reserve(hex.size() / 2 + 1);
    // Takes two digits per byte from the left, so "4142" gives "AB". With an odd count the last
    // digit forms a byte of its own. The bytes are Windows-1252 characters, not Unicode code
    // points.
    for (qsizetype i = 0; i < hex.size(); i += 2)
        bytes.append(static_cast<char>(HexToInt(hex.mid(i, 2)) & 0xFF));
    return FromCp1252(bytes);
}

QString TXMLUtils::DecodeEntities(const Variant& value)
{
    static const struct
    {
        QLatin1String entity;
        QChar character;
    } kNamed[] = {
        {QLatin1String("&amp;"), u'&'},   {QLatin1String("&lt;"), u'<'},    {QLatin1String("&gt;"), u'>'},
        {QLatin1String("&quot;"), u'"'}, {QLatin1String("&#39;"), u'\''},
    };
    const QString text = value.toString();
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    // A single pass that never looks at its own output again, so "&amp;lt;" becomes the text
    // "&lt;" and not "<".
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        const QStringView rest = QStringView(text).mid(i);
        bool decoded = false;
        for (const auto& named : kNamed) {
            if (rest.startsWith(named.entity)) {
                out += named.character;
                i += named.entity.size();
                decoded = true;
                break;
            }
        }
        if (decoded)
            continue;
        if (rest.startsWith(QLatin1String("&#x"))) {
            // In "&#x41;" the digits start three places after the ampersand and run up to the
            // semicolon. When there is none, the rest of the text is taken as digits and the loop
            // ends. Anything that is not hex raises EConvertError.
            qsizetype end = text.indexOf(u';', i + 3);
            if (end < 0)
                end = text.size();
            out += HexToChars(text.mid(i + 3, end - i - 3));
            i = end + 1;
            continue;
        }
        // An ampersand that starts no known entity is kept as it is, so "&nbsp;" passes through
        // unchanged.
        out += c;
        ++i;
    }
    // Trimming after decoding lets it also see characters that came from references.
    return core::Trim(out);
}

Variant TXMLUtils::TextToValue(int code, const Variant& value, const QString& tag)
{
    const QString text = value.toString();
    switch (code) {
    case 0:
        return Variant(DecodeEntities(text));
    case 1: {
        // Keeps the digits alone, so "12.345-6" reads as 123456; a text without digits gives 0.
        QString digits;
        for (QChar c : text) {
            if (c >= u'0' && c <= u'9')
                digits += c;
        }
        return digits.isEmpty() ? Variant(int64_t{0}) : Variant(StrToInt64(digits));
    }
    case 2:
        // Reads "2024-03-15" by position; the separators are skipped without being checked.
        return Variant(DateTime::encodeDate(Field(text, 1, 4), Field(text, 6, 2), Field(text, 9, 2)));
    case 3: {
        // Expects "2024-03-15T10:20:30", with the hour at position 12. Whatever follows the
        // seconds, such as a zone offset, is ignored. The sum is a plain number, so this result is
        // a Double variant, while codes 2 and 9 give a Date.
        const DateTime date = DateTime::encodeDate(Field(text, 1, 4), Field(text, 6, 2), Field(text, 9, 2));
        const DateTime time = DateTime::encodeTime(Field(text, 12, 2), Field(text, 15, 2), Field(text, 18, 2), 0);
        return Variant(date.value() + time.value());
    }
    case 4:
        // Unlike code 0, neither decodes entities nor trims.
        return Variant(text);
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
        return ReadNumber(text, tag);
    case 9:
        return Variant(DateTime::encodeTime(Field(text, 1, 2), Field(text, 4, 2), Field(text, 7, 2), 0));
    case 11:
        // The same date without separators, as in "20240315"; code 12 does likewise for a time
        // such as "102030".
        return Variant(DateTime::encodeDate(Field(text, 1, 4), Field(text, 5, 2), Field(text, 7, 2)));
    case 12:
        return Variant(DateTime::encodeTime(Field(text, 1, 2), Field(text, 3, 2), Field(text, 5, 2), 0));
    case 13: // "dd/mm/yyyy"
        return Variant(DateTime::encodeDate(Field(text, 7, 4), Field(text, 4, 2), Field(text, 1, 2)));
    default:
        throw Exception(QStringLiteral("Conteúdo inválido: %s"), text);
    }
}

QString TXMLUtils::ExtractNFe(const QString& xml)
{
    if (core::Trim(xml).isEmpty())
        throw EValidationError(QStringLiteral("XML não informado. Verifique e tente novamente"));

    // The element is cut out of the text as it came, so a signed NF-e keeps every byte
    // its signature covers.
    QXmlStreamReader reader(xml);
    int depth = 0;
    bool batch = false;
    QXmlStreamNamespaceDeclarations inherited;
    QXmlStreamNamespaceDeclarations own;
    QString qualifiedName;
    int targetDepth = -1;
    qint64 begin = -1;
    qint64 end = -1;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            bool target = false;
            // A root NFe is the target itself. Under a root enviNFe the first direct child NFe in
            // the expected namespace is taken, and its root's declarations are kept because the
            // cut would lose them.
            if (depth == 1) {
                batch = reader.name() == QLatin1String("enviNFe");
                inherited = reader.namespaceDeclarations();
                target = reader.name() == QLatin1String("NFe");
            } else if (depth == 2 && batch && begin < 0) {
                target = reader.name() == QLatin1String("NFe") && reader.namespaceUri() == kNFeNamespace;
            }
            if (target) {
                // No "<" can stand inside a start tag: the last one before its end opens it.
                begin = xml.lastIndexOf(u'<', reader.characterOffset() - 1);
                targetDepth = depth;
                own = reader.namespaceDeclarations();
                qualifiedName = reader.qualifiedName().toString();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Tested before depth goes down, since an end tag belongs to the same depth as its
            // start tag. Later elements at that depth are ignored once end is set.
            if (begin >= 0 && end < 0 && depth == targetDepth)
                end = reader.characterOffset();
            --depth;
        }
    }
    // Checked after the whole document has been read, so an error behind the NFe element also
    // refuses the input.
    if (reader.hasError())
        throw EXmlDocumentError(QStringLiteral("XML inválido: %s (linha %d, coluna %d)"), reader.errorString(),
                                static_cast<long long>(reader.lineNumber()),
                                static_cast<long long>(reader.columnNumber()));
    if (begin < 0 || end < 0)
        throw EXmlDocumentError(QStringLiteral("Elemento NFe não encontrado no XML"));

    QString element = xml.mid(begin, end - begin);
    if (targetDepth == 2) {
        // Namespaces the batch declared for it go along, as a serialised element has them.
        QString declarations;
        for (const auto& declaration : inherited) {
            // A prefix the element declares itself keeps its own meaning; adding it twice would
            // repeat an attribute, which is malformed XML.
            const bool redeclared = std::any_of(own.cbegin(), own.cend(), [&](const auto& d) {
                return d.prefix() == declaration.prefix();
            });
            if (redeclared)
                continue;
            declarations += declaration.prefix().isEmpty()
                ? QStringLiteral(" xmlns=\"")
                : QStringLiteral(" xmlns:") + declaration.prefix().toString() + QStringLiteral("=\"");
            // The reader returns the URI unescaped, so it has to be escaped again to stand inside
            // an attribute.
            declarations += declaration.namespaceUri().toString().toHtmlEscaped() + u'"';
        }
        // Goes right behind the tag name and before the element's own attributes: after "<NFe"
        // that is position 1 + 3 = 4. The qualified name is used so that a prefix counts too.
        element.insert(1 + qualifiedName.size(), declarations);
    }
    return element;
}

void TXMLUtils::SaveToFile(const QString& text, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError(QStringLiteral("Cannot create file \"%s\". %s"), fileName, file.errorString());
    const QByteArray bytes = text.toUtf8();
    // Compared with the UTF-8 byte count, not the text length, so a partial write is reported as
    // an error as well.
    if (file.write(bytes) != bytes.size())
        throw EFileError(QStringLiteral("Stream write error: %s"), file.errorString());
}

} // namespace core
