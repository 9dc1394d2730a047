// XML utilities, JSON values, criteria read from JSON with the SQL they render, and the
// SQL parameter markers.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include "core/Exceptions.h"
#include "core/JSONSerializable.h"
#include "core/JsonValue.h"
#include "core/XMLUtils.h"
#include "data/Criteria.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTargets.h"
#include "platform/Params.h"

namespace fuzz {

namespace {

// A value that reads shows as text; dates among them are inside the calendar.
void CheckShows(const core::Variant& value, const QString& from)
{
    // Arrays are passed over without a verdict; only a single value is asked for its text.
    if (value.isArray())
        return;
    try {
        (void)value.toString();
    } catch (const core::EConvertError& e) {
        Check(false, QStringLiteral("a value read from '%1' does not show: %2").arg(from, e.message()));
    }
}

// Converts the value first and descends afterwards, so a container that JSONValueToVariant refuses
// is not walked further. The refusal ends this branch alone; the caller goes on with the next
// sibling.
void WalkJson(const QJsonValue& value, int depth)
{
    // The first call passes 0, so levels 0 to 32 are read. Together with the cap of 64 entries for
    // each container this bounds the recursion.
    if (depth > 32)
        return;
    core::Variant read;
    try {
        read = core::JSONValueToVariant(value);
    } catch (const core::EConvertError&) {
        return;
    }
    // For a JSON string, value.toString() is the original text, so a failure names what the date
    // was read from.
    if (read.type() == core::VarType::Date)
        CheckShows(read, value.toString());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size() && i < 64; ++i)
            WalkJson(array.at(i), depth + 1);
    } else if (value.isObject()) {
        // The object is kept in a local because the iterators below belong to it; iterators taken
        // from a temporary would outlive it.
        const QJsonObject object = value.toObject();
        int seen = 0;
        for (auto it = object.begin(); it != object.end() && seen < 64; ++it, ++seen)
            WalkJson(it.value(), depth + 1);
    }
}

// The SQL a criterion renders: outside its quoted literals and quoted names nothing but
// names, numbers, operators and parentheses; every quote closed; no statement
// separator or comment, whatever the JSON held.
void CheckRenderedSql(const QString& sql, const QString& json)
{
    const QString where = QStringLiteral(" in SQL [") + sql + QStringLiteral("] from ") + json;
    const qsizetype n = sql.size();
    // The scan jumps over quoted stretches and tests each remaining character. In 'a''b' the quote
    // at 2 is followed by another at 3, so j moves past both; the quote at 5 has no twin and
    // closes the literal. Then i becomes 5 and the loop goes on at 6.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            for (;; ++j) {
                // The inner loop has no end condition of its own, so this test must stand ahead of
                // the read of sql.at(j).
                Check(j < n, QStringLiteral("unclosed quote") + where);
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            i = j;
            continue;
        }
        // Only text outside quotes gets here, so a semicolon or a double hyphen inside a literal
        // is accepted.
        Check(c != u';', QStringLiteral("statement separator") + where);
        Check(!(c == u'-' && i + 1 < n && sql.at(i + 1) == u'-'), QStringLiteral("line comment") + where);
        Check(!(c == u'/' && i + 1 < n && sql.at(i + 1) == u'*'), QStringLiteral("block comment") + where);
        // The range is 0x20 to 0x7E: tabs, line breaks and accented letters are refused outside
        // quotes as well.
        Check(c.unicode() >= 0x20 && c.unicode() < 0x7F, QStringLiteral("character outside the SQL words") + where);
    }
}

} // namespace

void XmlUtils(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    // The remainder keeps the code between 0 and 15, and the text after it serves all the
    // utilities below.
    const int code = input.Byte() % 16;
    const QString text = input.RestText();
    try {
        CheckShows(core::TXMLUtils::TextToValue(code, core::Variant(text), QStringLiteral("tag")), text);
    } catch (const core::Exception&) {
    }
    // A refused decoding becomes an empty string. For text without "&" the next check then fails
    // unless the trimmed text is empty too, so plain text may not be refused.
    const QString decoded = [&] {
        try {
            return core::TXMLUtils::DecodeEntities(core::Variant(text));
        } catch (const core::EConvertError&) {
            return QString();
        }
    }();
    if (!text.contains(u'&'))
        Check(decoded == core::Trim(text), "text without entities changed by decoding");
    try {
        const QString element = core::TXMLUtils::ExtractNFe(text);
        // The element cut out is a document of its own with NFe at the root.
        QXmlStreamReader reader(element);
        // Skips what precedes the first element. atEnd() also turns true on a parse error, so
        // malformed text ends the loop instead of holding it.
        while (!reader.atEnd() && !reader.isStartElement())
            reader.readNext();
        Check(reader.isStartElement() && reader.name() == QLatin1String("NFe"),
              QStringLiteral("extracted element is not NFe: ") + element);
        // The reader reports an error only when it reaches it, so the whole element has to be
        // consumed before hasError() tells anything.
        while (!reader.atEnd())
            reader.readNext();
        Check(!reader.hasError(), QStringLiteral("extracted element does not parse: ") + reader.errorString() +
                                      QStringLiteral(" in ") + element);
    } catch (const core::Exception&) {
    }
    // The result is not compared with anything; a refusal by EConvertError is an accepted outcome.
    try {
        (void)core::HexToChars(text);
    } catch (const core::EConvertError&) {
    }
}

void Json(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A text that does not parse gives a null document and is no case for this target.
    if (document.isNull())
        return;
    // A parsed document holds an array or an object; wrapping either in a QJsonValue gives
    // WalkJson one entry point.
    WalkJson(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), 0);
}

namespace {

// Every typed read of every member, down to a few levels: none may fail or overflow.
void ReadAll(const core::JsonValue& value, int depth)
{
    if (depth > 8)
        return;
    (void)value.AsTexto();
    (void)value.AsInteiro();
    (void)value.AsNumero();
    (void)value.AsBooleano();
    // Members are reached by index, but the date and list reads go by name, so both ways of access
    // are used on the same member.
    for (int i = 0; i < value.MemberCount() && i < 64; ++i) {
        const QString& name = value.MemberName(i);
        core::DateTime when;
        if (value.DataHoraIso(name, when))
            Check(when.isValid(), QStringLiteral("an ISO date read outside the calendar: ") + value.Texto(name));
        (void)value.DataHoraNumero(name);
        (void)value.Lista(name);
        ReadAll(value.MemberValue(i), depth + 1);
    }
    // Elements taken by position, with the same cap of 64 and the same depth limit as the members
    // above.
    for (int i = 0; i < value.Size() && i < 64; ++i)
        ReadAll(value.At(i), depth + 1);
}

} // namespace

void JsonDocument(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    core::JsonValue value;
    // A refusal is accepted only here, on the raw input. Once a value has been read, a refusal of
    // its own serialisation is a failure.
    try {
        value = core::JsonValue::Parse(text);
    } catch (const core::EConvertError&) {
        return;
    }
    // The fixed serialisation reads back as the same value and writes the same text.
    const QString written = value.ToJson();
    core::JsonValue again;
    try {
        again = core::JsonValue::Parse(written);
    } catch (const core::EConvertError& e) {
        Check(false, QStringLiteral("the serialisation does not read back: ") + e.message() + QStringLiteral(" in ") + written);
    }
    // Both comparisons are needed: equal values could still be written in two ways, and equal text
    // alone would not show that the value survived.
    Check(again == value, QStringLiteral("the serialisation reads back as another value: ") + written);
    Check(again.ToJson() == written, QStringLiteral("a second serialisation differs: ") + written);
    ReadAll(value, 0);
}

void CriteriaJson(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // This also covers text that does not parse, since a null document is not an object.
    if (!document.isObject())
        return;
    data::TCriteriaFactory factory;
    QString where;
    QString order;
    data::ICriteriaPtr criteria;
    // Rendering sits in the same try as reading, because a criterion may be read and still be
    // refused when its SQL is built. Past this block both texts are complete.
    try {
        criteria = factory.CriteriaFromJSON(document.object());
        where = criteria->GetWhere();
        order = criteria->GetOrderBy();
    } catch (const core::Exception&) {
        return;
    }
    const QString json = QString::fromUtf8(bytes);
    CheckRenderedSql(where, json);
    CheckRenderedSql(order, json);
    // Written to JSON and read again, the criteria render the same SQL.
    const auto serializable = std::dynamic_pointer_cast<core::IJSONSerializable>(criteria);
    // The cast gives null when the criteria do not implement the interface, so this must come
    // before ToJSON is called.
    Check(serializable != nullptr, "criteria are not serialisable");
    QJsonObject written;
    serializable->ToJSON(written);
    try {
        // The round trip is judged by the SQL and not by the JSON, so the written form may differ
        // from the input as long as it renders the same.
        const data::ICriteriaPtr again = factory.CriteriaFromJSON(written);
        Check(again->GetWhere() == where && again->GetOrderBy() == order,
              QStringLiteral("criteria render other SQL after a JSON round trip: ") + json);
    } catch (const core::Exception& e) {
        Check(false, QStringLiteral("written criteria do not read back: ") + e.message() + QStringLiteral(" from ") + json);
    }
}

void SqlParams(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const QString sql = input.RestText();
    // Every position is tried as a start, even one in the middle of a literal. The skip may be
    // zero but may not reach past the end: at position 7 of a 10-character text it is 3 at most.
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const qsizetype skip = platform::SqlSkipLength(sql, i);
        Check(skip >= 0 && skip <= sql.size() - i, "skip length outside the text");
    }
    QStringList names;
    const QString out = platform::ConvertNamedParams(sql, names);
    // Strings, quoted names and comments come through untouched, in order; each marker
    // became one "?" and its name is a plain name.
    auto quoted = [](const QString& text, qsizetype& markers) {
        // Splits a text into the stretches SqlSkipLength skips and counts the question marks
        // outside them. A "?" inside a literal travels with its piece and is not counted.
        QStringList pieces;
        markers = 0;
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype skip = platform::SqlSkipLength(text, i);
            if (skip > 0) {
                pieces.append(text.mid(i, skip));
                i += skip;
            } else {
                if (text.at(i) == u'?')
                    ++markers;
                ++i;
            }
        }
        return pieces;
    };
    qsizetype before = 0;
    qsizetype after = 0;
    const QStringList inPieces = quoted(sql, before);
    const QStringList outPieces = quoted(out, after);
    Check(inPieces == outPieces, QStringLiteral("quoted text or comments changed in: ") + sql);
    // A "?" already in the input stays in the output and is counted apart: with one of them before
    // and two names collected, the output must hold three.
    Check(after == before + names.size(), QStringLiteral("markers and names disagree in: ") + sql);
    // isLetterOrNumber goes by Unicode, so an accented letter is accepted in a name.
    for (const QString& name : names) {
        Check(!name.isEmpty(), "empty parameter name");
        for (const QChar c : name)
            Check(c == u'_' || c == u'$' || c.isLetterOrNumber(),
                  QStringLiteral("parameter name '%1' holds other characters").arg(name));
    }
    // The converted text holds no marker any more.
    QStringList none;
    // The output is put through the conversion again; a name collected now would be a marker the
    // first pass left behind.
    platform::ConvertNamedParams(out, none);
    Check(none.isEmpty(), QStringLiteral("markers left after conversion of: ") + sql);
}

} // namespace fuzz
