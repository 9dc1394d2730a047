/*
 * Builds the condition and ordering texts of an SQL query from a tree of criterion objects, and
 * writes and reads that tree as JSON. Factories make the objects, their constructors check names
 * and operators, and TCriteria gathers them. Each criterion has one Render for two forms: without
 * a binder it writes values as literals, with one it writes ":NAME" markers and leaves the values
 * in the binder for the query's parameters. One binder serves a whole pass over the tree, so a
 * text and its values belong together only when they come from the same pass.
 */
#include "data/Criteria.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <limits>

#include "core/FormatSettings.h"
#include "core/StringUtils.h"
#include "core/VarSerialization.h"
#include "platform/Params.h"

using namespace core;

namespace data {

namespace {

// ---- SQL text -----------------------------------------------------------------------

QString QuotedStr(const QString& text)
{
    // Doubling the quotes keeps the text inside one literal: O'Brien becomes 'O''Brien'. It is
    // done before the outer quotes are added, or those would be doubled too.
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

// A plain identifier (letters, digits, "_", "$", not starting with a digit) or a
// double-quoted one, optionally after an alias of the same form. "\\z", not "$": PCRE's
// "$" also matches before a final line break.
const QRegularExpression& IdentifierPattern()
{
    // Static, so the pattern is compiled once, on first use. NAME, A.NAME and A."Full Name" match;
    // A.B.NAME, "NAME desc" and an empty text do not. A quoted name needs at least one character
    // and may hold no double quote or control character.
    static const QRegularExpression re(QStringLiteral(
        "\\A(?:(?:[A-Za-z_][A-Za-z0-9_$]*|\"[^\"\\x00-\\x1F]+\")\\.)?(?:[A-Za-z_][A-Za-z0-9_$]*|\"[^\"\\x00-\\x1F]+\")\\z"));
    return re;
}

// Column names go into the SQL as they are, so they must be identifiers and nothing else.
const QString& CheckedPropName(const QString& name)
{
    // A column name cannot be sent as a parameter the way a value can, so whatever is not an
    // identifier has to be refused here. The argument itself is returned, for use in member
    // initialisers; a caller passing a temporary must copy the result within the same expression.
    if (!IdentifierPattern().match(name).hasMatch())
        throw EArgumentoInvalido(QStringLiteral("Nome de campo inválido: %s"), name);
    return name;
}

[[noreturn]] void UnsupportedOperator(const QString& oper)
{
    throw EArgumentoInvalido(QStringLiteral("Operador não suportado: %s"), oper);
}

bool IsComparison(const QString& oper)
{
    // Matched exactly: "!=" or a "<" with a space after it is not a comparison for the checks
    // built on this.
    return oper == QLatin1String("=") || oper == QLatin1String(">") || oper == QLatin1String("<")
           || oper == QLatin1String("<=") || oper == QLatin1String(">=") || oper == QLatin1String("<>");
}

const QString& CheckedComparison(const QString& oper)
{
    // Leaves out "like", unlike CheckedSimpleOperator: comparing two columns and
    // TRestricoesFactory::Comparar take only the six comparisons.
    if (!IsComparison(oper))
        UnsupportedOperator(oper);
    return oper;
}

const QString& CheckedSimpleOperator(const QString& oper)
{
    // Case matters: "LIKE" raises. TSimpleExpression::Render relies on this when it looks for
    // "like" in that one spelling.
    if (!IsComparison(oper) && oper != QLatin1String("like"))
        UnsupportedOperator(oper);
    return oper;
}

const QString& CheckedLogicalOperator(const QString& oper)
{
    // The operator is written between conditions as it stands, so lower case "and" and "or" are
    // the whole range; "AND" raises.
    if (oper != QLatin1String("and") && oper != QLatin1String("or"))
        UnsupportedOperator(oper);
    return oper;
}

const ICriterionPtr& CheckedCriterion(const ICriterionPtr& criterion)
{
    // Stops a null criterion when the tree is built, where the caller at fault is still on the
    // stack, and not later during rendering.
    if (!criterion)
        throw EArgumentoInvalido(QStringLiteral("Criterion é requerido"));
    return criterion;
}

QString TextOf(const ICriterionPtr& criterion, TSQLParamBinder* binder)
{
    // A null criterion gives an empty text, which the callers treat as no restriction. The binder
    // pointer picks the overload, because criteria are reached here through their interface, which
    // leads to Render.
    if (!criterion)
        return QString();
    return binder ? criterion->ToSQL(*binder) : criterion->ToSQL();
}

bool IsBlank(const QString& text)
{
    // Whitespace alone counts as blank, as from an SQL criterion whose text is only spaces.
    return text.trimmed().isEmpty();
}

// Members that render nothing restrict nothing: they are left out, separators too.
QString JoinTexts(const QList<ICriterionPtr>& criteria, const QString& separator, TSQLParamBinder* binder)
{
    // The separator goes in only once something has been written: "(A = 1)", an empty text and "(B
    // = 2)" joined by " and " give "(A = 1) and (B = 2)". Rendering follows the list, and so do
    // the numbers the binder gives out.
    QString out;
    for (const ICriterionPtr& criterion : criteria) {
        const QString text = TextOf(criterion, binder);
        if (IsBlank(text))
            continue;
        if (!out.isEmpty())
            out += separator;
        out += text;
    }
    return out;
}

// ---- literals -----------------------------------------------------------------------

TFieldTypeCode TypeOfValue(const Variant& value)
{
    // Gives a type to a value that came without a fixed one. Each integer kind goes to a type wide
    // enough for it: Word reaches 65535, too much for a small integer, and LongWord reaches
    // 4294967295, beyond 32 signed bits, so it becomes Float, where a double still holds it
    // exactly. Arrays and kinds not listed become Unknown, which TCritValue treats as text.
    if (value.isArray())
        return ft::Unknown;
    switch (value.type()) {
    case VarType::SmallInt:
    case VarType::ShortInt:
    case VarType::Byte:
        return ft::SmallInt;
    case VarType::Integer:
    case VarType::Word:
        return ft::Integer;
    case VarType::Single:
    case VarType::Double:
    case VarType::LongWord:
        return ft::Float;
    case VarType::Currency:
        return ft::BCD;
    case VarType::Date:
        return ft::DateTime;
    case VarType::OleStr:
    case VarType::String:
        return ft::String;
    case VarType::Boolean:
        return ft::Boolean;
    case VarType::Int64:
        return ft::LargeInt;
    default:
        return ft::Unknown;
    }
}

QString IntegerText(const Variant& value)
{
    // Read as 64 bits first, so that a number too large is seen and refused instead of being cut:
    // 2147483647 passes, 2147483648 raises.
    const int64_t number = value.toInt64();
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        throw EConvertError(QStringLiteral("'%s' is not a valid integer value"), IntToStr(number));
    return IntToStr(number);
}

// Unquoted in the SQL, so only a real number may come out ("NAN" would be a name).
QString FloatText(const Variant& value)
{
    const long double number = value.toFloat();
    if (!std::isfinite(number))
        throw EConvertError(QStringLiteral("'%s' is not a valid floating point value"),
                            QString::number(static_cast<double>(number)));
    // With a station's decimal comma, 1.5 would be written 1,5 and read as two values inside an
    // "in" list; the invariant settings keep the point.
    return FloatToStr(number, FormatSettings::invariant());
}

QString DateTimeText(const QString& pattern, const Variant& value)
{
    return FormatDateTime(pattern, value.toDateTime(), FormatSettings::invariant());
}

const QString& DatePattern()
{
    static const QString pattern = QStringLiteral("yyyy-mm-dd");
    return pattern;
}

const QString& TimestampPattern()
{
    // In these patterns "mm" is the month and "nn" the minutes; "mm" in the time part would be
    // ambiguous.
    static const QString pattern = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    return pattern;
}

// The text of a value written as a quoted literal: numbers, dates and flags in the
// database's forms rather than the station's.
QString ValueText(const Variant& value)
{
    // Chosen by the kind of the value, not by its declared type: a date held in a value declared
    // as String comes out here as a timestamp text. TCritValue::ToSQL quotes the result and
    // GetBoundValue binds it unquoted, so both forms compare with the same text.
    switch (value.type()) {
    case VarType::Boolean:
        return BoolFlagText[value.toBool() ? 1 : 0];
    case VarType::Date:
        return DateTimeText(TimestampPattern(), value);
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
        return FloatText(value);
    default:
        return value.toString();
    }
}

QString LiteralOf(const ICritValuePtr& value)
{
    return value ? value->ToSQL() : QStringLiteral("NULL");
}

// The value's literal, or with a binder its marker; a missing value is Null either way.
QString ValueSQL(const ICritValuePtr& value, TSQLParamBinder* binder)
{
    if (!binder)
        return LiteralOf(value);
    if (!value)
        return binder->Add(Variant::null());
    // The value is converted before a name is taken for it, and the same object then wraps the
    // marker, so the cast fits what was bound. An Integer 5 gives "cast(:CRIT_7 as integer)" when
    // CRIT_7 is the next free name.
    return value->BoundMarker(binder->Add(value->GetBoundValue()));
}

bool IsNullValue(const ICritValuePtr& value)
{
    // True both for a missing value object and for one that holds Null.
    return !value || value->GetValue().isNull();
}

TCritValues ValuesOf(const Variant& values, TFieldTypeCode dataType)
{
    TCritValues list;
    // The array's own bounds are used, since a variant array need not start at 0. A single value
    // becomes a list of one, so a caller with one value needs no array.
    if (values.isArray()) {
        for (int i = values.lowBound(); i <= values.highBound(); ++i)
            list.append(std::make_shared<TCritValue>(dataType, values.element(i)));
    } else {
        list.append(std::make_shared<TCritValue>(dataType, values));
    }
    return list;
}

// ---- JSON ---------------------------------------------------------------------------

QString ClassNameKey()
{
    // Shared by the writers and by TCriterionFactory; changing the text would make criteria
    // already stored unreadable.
    return QStringLiteral("ClassName");
}

QString EncodeVariant(const Variant& value)
{
    // The serialised bytes are not text, hence base64, in lines of at most 76 characters: 100
    // bytes give 136 characters, written as a line of 76, a line break and a line of 60.
    const QByteArray base64 = TVarSerialization::SerializeToString(value).toBase64();
    QString text;
    for (qsizetype i = 0; i < base64.size(); i += 76) {
        if (i > 0)
            text += QStringLiteral("\r\n");
        text += QString::fromLatin1(base64.mid(i, 76));
    }
    return text;
}

Variant DecodeVariant(const QString& text)
{
    // The line breaks are outside the alphabet and skipped by the decoder.
    return TVarSerialization::DeserializeFromString(QByteArray::fromBase64(text.toLatin1()));
}

QJsonObject ValueObject(const ICritValuePtr& value)
{
    // Casting a null pointer gives null, so a missing value takes the second branch. That branch
    // writes the same two keys as TCritValue::ToJSON, which lets ReadValue take either result.
    QJsonObject json;
    if (const auto serializable = std::dynamic_pointer_cast<IJSONSerializable>(value)) {
        serializable->ToJSON(json);
    } else {
        json[QStringLiteral("DataType")] = value ? int(value->GetDataType()) : int(ft::Unknown);
        json[QStringLiteral("Value")] = value ? EncodeVariant(value->GetValue()) : QString();
    }
    return json;
}

ICritValuePtr ReadValue(const QJsonValue& json)
{
    // The class is fixed: values are stored without a class name, so reading them does not go
    // through TCriterionFactory.
    return TJSONSerializable::Create<TCritValue>(json.toObject());
}

QJsonArray ValuesArray(const TCritValues& values)
{
    QJsonArray array;
    for (const ICritValuePtr& value : values)
        array.append(ValueObject(value));
    return array;
}

TCritValues ReadValues(const QJsonValue& json)
{
    TCritValues values;
    for (const QJsonValue& item : json.toArray())
        values.append(ReadValue(item));
    return values;
}

template <typename T>
QJsonObject NestedObject(const std::shared_ptr<T>& item)
{
    // A null item raises too, because the cast then yields null. Leaving a part out silently would
    // give a different query when the JSON is read back.
    QJsonObject json;
    const auto serializable = std::dynamic_pointer_cast<IJSONSerializable>(item);
    if (!serializable)
        throw EOperacaoInvalida(QStringLiteral("O critério não pode ser gravado em JSON"));
    serializable->ToJSON(json);
    return json;
}

QJsonArray CriteriaArray(const QList<ICriterionPtr>& criteria)
{
    QJsonArray array;
    for (const ICriterionPtr& criterion : criteria)
        array.append(NestedObject(criterion));
    return array;
}

QList<ICriterionPtr> ReadCriteria(const QJsonValue& json)
{
    // Each item goes back through the factory, which is how junctions nested in junctions are
    // read.
    QList<ICriterionPtr> criteria;
    for (const QJsonValue& item : json.toArray())
        criteria.append(TCriterionFactory::CreateFromJSON(item.toObject()));
    return criteria;
}

QString ReadPropName(const QJsonObject& json, const QString& key)
{
    // Names from JSON pass the same check as constructor arguments. A missing key reads as an
    // empty text, which is no identifier and raises. The checked reference points to a temporary
    // that lives until the returned QString has been copied from it.
    return CheckedPropName(json.value(key).toString());
}

QString SqlInJsonMessage()
{
    return QStringLiteral("Critério com SQL não é aceito em JSON");
}

// ---- class registry -----------------------------------------------------------------

struct RegisteredClass
{
    // Compared exactly, case included, with the class name in the JSON.
    const char* name;
    // False for classes that may not stand as a criterion; CreateFromJSON refuses them before it
    // creates anything.
    bool criterion;
    // A plain function pointer, with one signature for all the classes, is what allows the table
    // below to be constexpr.
    TJSONSerializablePtr (*create)(const QJsonObject& json);
};

template <typename T>
TJSONSerializablePtr CreateObject(const QJsonObject& json)
{
    return TJSONSerializable::Create<T>(json);
}

// Constant-initialised: usable before and after any other static of the program.
constexpr RegisteredClass kRegisteredClasses[] = {
    {"TCritValue", false, &CreateObject<TCritValue>},
    {"TBetweenExpression", true, &CreateObject<TBetweenExpression>},
    {"TLogicalExpression", true, &CreateObject<TLogicalExpression>},
    {"TNotNullExpression", true, &CreateObject<TNotNullExpression>},
    {"TNullExpression", true, &CreateObject<TNullExpression>},
    {"TPropertyExpression", true, &CreateObject<TPropertyExpression>},
    {"TSimpleExpression", true, &CreateObject<TSimpleExpression>},
    {"TSQLCriterion", true, &CreateObject<TSQLCriterion>},
    {"TNotExpression", true, &CreateObject<TNotExpression>},
    {"TInExpression", true, &CreateObject<TInExpression>},
    {"TConjuncao", true, &CreateObject<TConjuncao>},
    {"TDisjuncao", true, &CreateObject<TDisjuncao>},
    {"TCriteria", false, &CreateObject<TCriteria>},
};

} // namespace

// ---- bound values --------------------------------------------------------------------

void TBoundSQL::BindTo(platform::TParams& params) const
{
    BindValues(values, params);
}

void BindValues(const TBoundValues& values, platform::TParams& params)
{
    // Values find their parameters by name, so the order of the list does not matter, but the
    // query must hold the text rendered together with them.
    for (const TBoundValue& bound : values)
        params.ParamByName(bound.name).SetValue(bound.value);
}

// The prefix alone does not make a name unique, since hand-written SQL may hold ":CRIT_3" as well;
// the reserved list covers that.
const QString TSQLParamBinder::kPrefix = QStringLiteral("CRIT_");

TSQLParamBinder::TSQLParamBinder(const QStringList& reserved) : m_reserved(reserved) {}

QString TSQLParamBinder::Add(const Variant& value)
{
    QString name;
    // The counter moves on even when a name is refused, so no name is given twice. With m_next at
    // 3 and CRIT_3 reserved, the value gets CRIT_4 and the next search starts at 5.
    do
        name = kPrefix + QString::number(m_next++);
    while (IsReserved(name));
    // Stored without the colon, as BindValues looks it up; the colon belongs to the SQL text
    // alone.
    m_values.append(TBoundValue{name, value});
    return u':' + name;
}

void TSQLParamBinder::NoteSQL(const QString& sql)
{
    // Takes in the names that a piece of SQL brings along. One that is already reserved needs
    // nothing more. A new one that an earlier value was given is a clash, as two different things
    // would share one parameter. It is reserved in both cases: later calls of Add pass over it,
    // and a second binder started from Reserved() does so from the beginning.
    for (const QString& name : ParamNamesIn({sql})) {
        if (IsReserved(name))
            continue;
        // Once set, the flag stays set for the life of this binder; the names after the clash are
        // still collected.
        m_clash = m_clash || IsGiven(name);
        m_reserved.append(name);
    }
}

bool TSQLParamBinder::IsReserved(const QString& name) const
{
    // Parameter names are compared without regard to case, so ":crit_3" in a text blocks CRIT_3.
    return m_reserved.contains(name, Qt::CaseInsensitive);
}

bool TSQLParamBinder::IsGiven(const QString& name) const
{
    for (const TBoundValue& bound : m_values) {
        if (bound.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringList ParamNamesIn(const QStringList& texts)
{
    // Names are kept in the order they first appear, and once each, ignoring case: ":A = :B or :a
    // = 1" gives A and B.
    QStringList names;
    QStringList found;
    for (const QString& text : texts) {
        platform::ConvertNamedParams(text, found);
        for (const QString& name : found) {
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
        }
    }
    return names;
}

// ---- TCritValue ---------------------------------------------------------------------

namespace {

TFieldTypeCode EffectiveType(TFieldTypeCode dataType, const Variant& value)
{
    // A declared type wins over the kind of the value; only ft::Variant asks the value. ToSQL,
    // GetBoundValue and BoundMarker all decide through this function, so that literal, bound value
    // and cast rest on the same type.
    return dataType == ft::Variant ? TypeOfValue(value) : dataType;
}

// The parts of a date-time kept by a literal of the type: decoded and encoded again, so
// days before 1899 keep their time of day.
DateTime DatePart(const DateTime& moment)
{
    int year = 0, month = 0, day = 0;
    moment.decodeDate(year, month, day);
    return DateTime::encodeDate(year, month, day);
}

DateTime TimePart(const DateTime& moment)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    moment.decodeTime(hour, minute, second, msec);
    return DateTime::encodeTime(hour, minute, second, 0);
}

DateTime WholeSeconds(const DateTime& moment)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    moment.decodeDate(year, month, day);
    // Milliseconds are read but not kept, as the timestamp literal has no place for them:
    // 10:20:30.750 is bound as 10:20:30.
    moment.decodeTime(hour, minute, second, msec);
    return DateTime::encodeDateTime(year, month, day, hour, minute, second, 0);
}

Variant IntegerValue(const Variant& value)
{
    // The same range as in IntegerText, so a number refused as a literal is refused as a parameter
    // too.
    const int64_t number = value.toInt64();
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        throw EConvertError(QStringLiteral("'%s' is not a valid integer value"), IntToStr(number));
    return Variant(static_cast<int>(number));
}

long double FiniteNumber(const Variant& value, long double limit)
{
    // Refuses NaN and both infinities as well as finite numbers beyond the limit; fabs applies the
    // limit to either sign.
    const long double number = value.toFloat();
    if (!std::isfinite(number) || std::fabs(number) > limit)
        throw EConvertError(QStringLiteral("'%s' is not a valid floating point value"),
                            QString::number(static_cast<double>(number)));
    return number;
}

Variant FloatValue(const Variant& value)
{
    // Where long double has the wider range, a larger number would turn into infinity when
    // narrowed, after the finite check had passed.
    return Variant(static_cast<double>(FiniteNumber(value, std::numeric_limits<double>::max())));
}

// The four exact decimals of the BCD type.
Variant CurrencyValue(const Variant& value)
{
    // Returned untouched, so an exact amount does not take a detour through floating point.
    if (value.type() == VarType::Currency)
        return value;
    // Currency counts ten-thousandths in a signed 64-bit integer, which ends near
    // 922337203685477.58. The limit is the whole part of that, so 922337203685477.5 already
    // raises.
    return Variant::currency(FiniteNumber(value, 922337203685477.0L));
}

} // namespace

// Nothing is checked or converted here or in the setters. A number out of range for its declared
// type raises only when the value is rendered.
TCritValue::TCritValue(TFieldTypeCode dataType, const Variant& value) : m_dataType(dataType), m_value(value) {}

TFieldTypeCode TCritValue::GetDataType() const
{
    return m_dataType;
}

Variant TCritValue::GetValue() const
{
    return m_value;
}

void TCritValue::SetDataType(TFieldTypeCode type)
{
    m_dataType = type;
}

void TCritValue::SetValue(const Variant& value)
{
    m_value = value;
}

QString TCritValue::ToSQL() const
{
    // Tested before the type, as there is nothing to convert whatever type was declared.
    if (m_value.isNull())
        return QStringLiteral("NULL");
    switch (EffectiveType(m_dataType, m_value)) {
    case ft::SmallInt:
    case ft::Integer:
        return IntegerText(m_value);
    case ft::Float:
    case ft::BCD:
    case ft::FMTBcd:
        return FloatText(m_value);
    case ft::Boolean:
        return QuotedStr(BoolFlagText[m_value.toBool() ? 1 : 0]);
    case ft::Date:
        return QuotedStr(DateTimeText(DatePattern(), m_value));
    case ft::Time:
        return QuotedStr(DateTimeText(QStringLiteral("hh:nn:ss"), m_value));
    case ft::DateTime:
    case ft::TimeStamp:
        return QuotedStr(DateTimeText(TimestampPattern(), m_value));
    // ft::LargeInt has no case of its own here and ends up quoted: 5000000000 is written
    // '5000000000'.
    default: // ft::String and every other type: quoted text
        return QuotedStr(ValueText(m_value));
    }
}

Variant TCritValue::GetBoundValue() const
{
    if (m_value.isNull())
        return Variant::null();
    // This switch and the one in BoundMarker go together: a type moved to another case here needs
    // the matching cast there, or the database would convert the bound value to something else.
    switch (EffectiveType(m_dataType, m_value)) {
    case ft::SmallInt:
    case ft::Integer:
        return IntegerValue(m_value);
    case ft::LargeInt:
        return Variant(m_value.toInt64());
    case ft::Float:
    case ft::FMTBcd:
        return FloatValue(m_value);
    case ft::BCD:
        // Currency carries four decimals, the same as the numeric(18,4) of the marker.
        return CurrencyValue(m_value);
    case ft::Boolean:
        // Flags are compared as text, which agrees with the quoted literal in ToSQL and the
        // varchar cast in BoundMarker.
        return Variant(BoolFlagText[m_value.toBool() ? 1 : 0]);
    case ft::Date:
        return Variant(DatePart(m_value.toDateTime()));
    case ft::Time:
        return Variant(TimePart(m_value.toDateTime()));
    case ft::DateTime:
    case ft::TimeStamp:
        return Variant(WholeSeconds(m_value.toDateTime()));
    default: // ft::String and every other type: the literal's text
        return Variant(ValueText(m_value));
    }
}

QString TCritValue::BoundMarker(const QString& marker) const
{
    // Without a cast the database takes the column's type for the parameter and the value
    // is converted to it: 1.6 against an integer column becomes 2, a text longer than
    // the column or a number beyond a small integer raises instead of matching nothing.
    const auto cast = [&](const char* type) {
        return QStringLiteral("cast(") + marker + QStringLiteral(" as ") + QLatin1String(type) + u')';
    };
    // A value holding Null still gets the cast of its declared type. With ft::Variant a Null has
    // no kind to go by and takes the varchar cast; flags take it too, being bound as text.
    switch (EffectiveType(m_dataType, m_value)) {
    case ft::SmallInt:
    case ft::Integer:
        return cast("integer");
    case ft::LargeInt:
        return cast("bigint");
    case ft::Float:
    case ft::FMTBcd:
        return cast("double precision");
    case ft::BCD:
        return cast("numeric(18,4)");
    case ft::Date:
        return cast("date");
    case ft::Time:
        return cast("time");
    case ft::DateTime:
    case ft::TimeStamp:
        return cast("timestamp");
    default: // texts, with room for any value in any character set (32764 bytes)
        // A character takes up to four bytes, and 8191 times 4 is the 32764 named above.
        return cast("varchar(8191)");
    }
}

void TCritValue::ToJSON(QJsonObject& json)
{
    // The type is stored as its number, so the numbers of the field types are part of the stored
    // format: renumbering them would change the meaning of saved criteria.
    json[QStringLiteral("DataType")] = int(m_dataType);
    json[QStringLiteral("Value")] = EncodeVariant(m_value);
}

void TCritValue::FromJSON(const QJsonObject& json)
{
    // A number that matches none of the cases is handled as text by ToSQL, GetBoundValue and
    // BoundMarker.
    m_dataType = static_cast<TFieldTypeCode>(json.value(QStringLiteral("DataType")).toInt());
    m_value = DecodeVariant(json.value(QStringLiteral("Value")).toString());
}

// ---- TCriterion ---------------------------------------------------------------------

QString TCriterion::ToSQL() const
{
    return Render(nullptr);
}

QString TCriterion::ToSQL(TSQLParamBinder& binder) const
{
    // A caller bringing its own binder has to look at Clashed() after the pass, as
    // TCriteria::GetBoundWhere does; after a clash the text has to be rendered again.
    return Render(&binder);
}

void TCriterion::ToJSON(QJsonObject& json)
{
    // The overrides call this first: without the class name, CreateFromJSON could not tell which
    // class to create.
    json[ClassNameKey()] = ClassName();
}

// ---- TSimpleExpression --------------------------------------------------------------

TSimpleExpression::TSimpleExpression(const QString& propName, const QString& oper, const ICritValuePtr& value)
    : m_propName(CheckedPropName(propName)), m_oper(CheckedSimpleOperator(oper)), m_value(value)
{
}

QString TSimpleExpression::Render(TSQLParamBinder* binder) const
{
    if (binder && m_oper == QLatin1String("like") && !IsNullValue(m_value)) {
        // The database uses an index for LIKE only with a literal pattern; "starting
        // with" the text before the first wildcard keeps it usable and changes no result.
        const Variant pattern = m_value->GetBoundValue();
        // A pattern that is not bound as text, such as a number declared Integer, goes on to the
        // plain form below.
        if (pattern.isString()) {
            const QString text = pattern.toString();
            // Stops at the first wildcard: "ab%c" gives the start "ab", and "abc", having none,
            // gives the whole text.
            qsizetype end = 0;
            while (end < text.size() && text.at(end) != u'%' && text.at(end) != u'_')
                ++end;
            // The pattern takes its name before the start does, each in its own statement, so the
            // numbers follow the text. With CRIT_4 next, a text pattern uses :CRIT_4 after "like"
            // and :CRIT_5 after "starting with".
            const QString like = m_value->BoundMarker(binder->Add(pattern));
            const QString start = m_value->BoundMarker(binder->Add(Variant(text.left(end))));
            // The outer brackets hold the two conditions together when the whole is negated or
            // joined by "or".
            return u'(' + m_propName + QStringLiteral(" like ") + like + QStringLiteral(" and ") + m_propName
                   + QStringLiteral(" starting with ") + start + u')';
        }
    }
    // In SQL a comparison with NULL is never true, so "=" and "<>" become tests for null. The
    // other operators keep the word NULL and match no row. No parameter is used in these forms,
    // with or without a binder.
    if (IsNullValue(m_value)) {
        if (m_oper == QLatin1String("="))
            return u'(' + m_propName + QStringLiteral(" is NULL)");
        if (m_oper == QLatin1String("<>"))
            return u'(' + m_propName + QStringLiteral(" is not NULL)");
        return u'(' + m_propName + u' ' + m_oper + QStringLiteral(" NULL)");
    }
    return u'(' + m_propName + u' ' + m_oper + u' ' + ValueSQL(m_value, binder) + u')';
}

void TSimpleExpression::ToJSON(QJsonObject& json)
{
    TCriterion::ToJSON(json);
    json[QStringLiteral("PropName")] = m_propName;
    json[QStringLiteral("Value")] = ValueObject(m_value);
    json[QStringLiteral("Oper")] = m_oper;
}

void TSimpleExpression::FromJSON(const QJsonObject& json)
{
    m_propName = ReadPropName(json, QStringLiteral("PropName"));
    // The constructor's checks are repeated because the fields are replaced here. The returned
    // reference points to a temporary, which lives until the assignment has copied it.
    m_oper = CheckedSimpleOperator(json.value(QStringLiteral("Oper")).toString());
    m_value = ReadValue(json.value(QStringLiteral("Value")));
}

// ---- TPropertyExpression ------------------------------------------------------------

TPropertyExpression::TPropertyExpression(const QString& propName, const QString& oper, const QString& otherPropName)
    : m_propName(CheckedPropName(propName)), m_oper(CheckedComparison(oper)),
      m_otherPropName(CheckedPropName(otherPropName))
{
}

QString TPropertyExpression::Render(TSQLParamBinder*) const
{
    // Both sides are column names checked beforehand, so there is no value to quote or bind and
    // the binder is not used.
    return u'(' + m_propName + u' ' + m_oper + u' ' + m_otherPropName + u')';
}

void TPropertyExpression::ToJSON(QJsonObject& json)
{
    TCriterion::ToJSON(json);
    json[QStringLiteral("PropName")] = m_propName;
    json[QStringLiteral("OtherPropName")] = m_otherPropName;
    json[QStringLiteral("Oper")] = m_oper;
}

void TPropertyExpression::FromJSON(const QJsonObject& json)
{
    m_propName = ReadPropName(json, QStringLiteral("PropName"));
    m_otherPropName = ReadPropName(json, QStringLiteral("OtherPropName"));
    m_oper = CheckedComparison(json.value(QStringLiteral("Oper")).toString());
}

// ---- TBetweenExpression -------------------------------------------------------------

TBetweenExpression::TBetweenExpression(const QString& propName, const ICritValuePtr& lowValue,
                                       const ICritValuePtr& highValue)
    : m_propName(CheckedPropName(propName)), m_lowValue(lowValue), m_highValue(highValue)
{
}

QString TBetweenExpression::Render(TSQLParamBinder* binder) const
{
    // Two statements: the markers are numbered in the order they are made.
    const QString low = ValueSQL(m_lowValue, binder);
    // Inside one expression the high marker could be made first, as C++ leaves the evaluation
    // order of the operands of "+" open.
    const QString high = ValueSQL(m_highValue, binder);
    return u'(' + m_propName + QStringLiteral(" between ") + low + QStringLiteral(" and ") + high + u')';
}

void TBetweenExpression::ToJSON(QJsonObject& json)
{
    TCriterion::ToJSON(json);
    json[QStringLiteral("PropName")] = m_propName;
    json[QStringLiteral("LowValue")] = ValueObject(m_lowValue);
    json[QStringLiteral("HighValue")] = ValueObject(m_highValue);
}

void TBetweenExpression::FromJSON(const QJsonObject& json)
{
    m_propName = ReadPropName(json, QStringLiteral("PropName"));
    m_lowValue = ReadValue(json.value(QStringLiteral("LowValue")));
    m_highValue = ReadValue(json.value(QStringLiteral("HighValue")));
}

// ---- TInExpression ------------------------------------------------------------------

TInExpression::TInExpression(const QString& propName, const TCritValues& values)
    : m_propName(CheckedPropName(propName)), m_values(values)
{
}

QString TInExpression::Render(TSQLParamBinder* binder) const
{
    // Each element gets its own literal or its own parameter: Integer values 1 and 2 give "(A in
    // (1,2))" without a binder, and two separate markers with one.
    QStringList literals;
    literals.reserve(m_values.size());
    for (const ICritValuePtr& value : m_values)
        literals.append(ValueSQL(value, binder));
    return u'(' + m_propName + QStringLiteral(" in (") + literals.join(u',') + QStringLiteral("))");
}

void TInExpression::ToJSON(QJsonObject& json)
{
    TCriterion::ToJSON(json);
    json[QStringLiteral("PropName")] = m_propName;
    json[QStringLiteral("Values")] = ValuesArray(m_values);
}

void TInExpression::FromJSON(const QJsonObject& json)
{
    m_values.clear();
    m_propName = ReadPropName(json, QStringLiteral("PropName"));
    m_values = ReadValues(json.value(QStringLiteral("Values")));
}

// ---- TNullExpression, TNotNullExpression --------------------------------------------

TNullExpression::TNullExpression(const QString& propName) : m_propName(CheckedPropName(propName)) {}

QString TNullExpression::Render(TSQLParamBinder*) const
{
    return u'(' + m_propName + QStringLiteral(" is null)");
}

void TNullExpression::ToJSON(QJsonObject& json)
{
    TCriterion::ToJSON(json);
    json[QStringLiteral("PropName")] = m_propName;
}

void TNullExpression::FromJSON(const QJsonObject& json)
{
    m_propName = ReadPropName(json, QStringLiteral("PropName"));
}

QString TNotNullExpression::Render(TSQLParamBinder*) const
{
    return u'(' + m_propName + QStringLiteral(" is not null)");
}

// ---- TLogicalExpression -------------------------------------------------------------

TLogicalExpression::TLogicalExpression(const ICriterionPtr& left, const QString& oper, const ICriterionPtr& right)
    : m_left(CheckedCriterion(left)), m_oper(CheckedLogicalOperator(oper)), m_right(CheckedCriterion(right))
{
}

QString TLogicalExpression::Render(TSQLParamBinder* binder) const
{
    // A side that restricts nothing leaves the other one alone.
    const QString left = TextOf(m_left, binder);
    // Both sides are rendered before either is judged, the left one first, so that marker numbers
    // follow the order of the text.
    const QString right = TextOf(m_right, binder);
    // The operator appears only between two real conditions: an empty left side and "(B = 2)" give
    // just "(B = 2)". Two blank sides give an empty text, which the enclosing criterion leaves out
    // in its turn.
    if (IsBlank(left))
        return IsBlank(right) ? QString() : right;
    if (IsBlank(right))
        return left;
    // "and" binds tighter than "or" in SQL; the brackets keep "((A = 1) or (B = 2))" one condition
    // when it is joined to others by "and".
    return u'(' + left + u' ' + m_oper + u' ' + right + u')';
}

void TLogicalExpression::ToJSON(QJsonObject& json)
{
    TCriterion::ToJSON(json);
    json[QStringLiteral("Left")] = NestedObject(m_left);
    json[QStringLiteral("Right")] = NestedObject(m_right);
    json[QStringLiteral("Oper")] = m_oper;
}

void TLogicalExpression::FromJSON(const QJsonObject& json)
{
    m_oper = CheckedLogicalOperator(json.value(QStringLiteral("Oper")).toString());
    // A missing side reads as an empty object, whose empty class name is not in the registry, so
    // it raises here and the expression does not end up with one side.
    m_left = TCriterionFactory::CreateFromJSON(json.value(QStringLiteral("Left")).toObject());
    m_right = TCriterionFactory::CreateFromJSON(json.value(QStringLiteral("Right")).toObject());
}

// ---- TNotExpression -----------------------------------------------------------------

TNotExpression::TNotExpression(const ICriterionPtr& criterion) : m_criterion(CheckedCriterion(criterion)) {}

QString TNotExpression::Render(TSQLParamBinder* binder) const
{
    // "not " alone would not be SQL; an empty inner criterion adds no restriction.
    const QString inner = TextOf(m_criterion, binder);
    if (IsBlank(inner))
        return QString();
    return QStringLiteral("not ") + inner;
}

void TNotExpression::ToJSON(QJsonObject& json)
{
    TCriterion::ToJSON(json);
    json[QStringLiteral("Criterion")] = NestedObject(m_criterion);
}

void TNotExpression::FromJSON(const QJsonObject& json)
{
    // A missing inner criterion raises in the factory, for the same reason as a missing side of
    // TLogicalExpression.
    m_criterion = TCriterionFactory::CreateFromJSON(json.value(QStringLiteral("Criterion")).toObject());
}

// ---- TSQLCriterion ------------------------------------------------------------------

TSQLCriterion::TSQLCriterion(const QString& sql, const TCritValues& values) : m_sql(sql), m_values(values) {}

QString TSQLCriterion::Render(TSQLParamBinder* binder) const
{
    // Has to come before any value of this criterion is named: the names its text uses are
    // reserved first, so that none of its own "?" receives one of them.
    if (binder)
        binder->NoteSQL(m_sql);
    // Quoted texts, quoted names and comments are copied as they are: a "?" in them is
    // not a parameter. They are found as the query finds its ":NAME" markers, so both
    // agree on what is a marker.
    QString out;
    out.reserve(m_sql.size());
    qsizetype next = 0;
    const qsizetype n = m_sql.size();
    qsizetype i = 0;
    while (i < n) {
        // Only a positive length is skipped, so each turn of the loop moves i forward.
        if (const qsizetype skip = platform::SqlSkipLength(m_sql, i); skip > 0) {
            out += QStringView(m_sql).mid(i, skip);
            i += skip;
            continue;
        }
        // With the single Integer value 5, "A = ? and B = '?'" becomes "A = 5 and B = '?'": the
        // first mark takes the value, the second lies in a quoted text and is copied.
        const QChar c = m_sql.at(i++);
        if (c != u'?') {
            out += c;
            continue;
        }
        // Too few values raise, and the message counts the parameter from 1. Values left over are
        // not rendered and so are not bound either.
        if (next >= m_values.size())
            throw EArgumentoInvalido(QStringLiteral("Critério SQL sem valor para o parâmetro %d: %s"), int(next + 1),
                                     m_sql);
        // By now i is past the "?". A missing value gives a bare marker without a cast, and "?x"
        // would then turn into ":CRIT_5x", a different name.
        out += ValueSQL(m_values.at(next++), binder);
        // A name right after the marker would lengthen its name.
        if (binder && i < n && (m_sql.at(i).isLetterOrNumber() || m_sql.at(i) == u'_' || m_sql.at(i) == u'$'))
            out += u' ';
    }
    return out;
}

void TSQLCriterion::ToJSON(QJsonObject&)
{
    // Writing is refused as well as reading, so no JSON is produced that could not be read back.
    throw EOperacaoInvalida(SqlInJsonMessage());
}

void TSQLCriterion::FromJSON(const QJsonObject&)
{
    // Stored or received criteria are data; SQL text in them would run as code.
    throw EArgumentoInvalido(SqlInJsonMessage());
}

// ---- TJuncao ------------------------------------------------------------------------

TJuncao::TJuncao(const QString& oper) : m_oper(CheckedLogicalOperator(oper)) {}

IJuncaoPtr TJuncao::Add(const ICriterionPtr& criterion)
{
    // The junction holds the criterion itself, not a copy, so a nested junction can still be
    // filled after it has been added.
    m_criteria.append(CheckedCriterion(criterion));
    // Returning itself allows chained calls. shared_from_this needs an object owned by a
    // shared_ptr, as the factories make it; a TJuncao on the stack cannot use Add.
    return shared_from_this();
}

QString TJuncao::GetOperator() const
{
    return m_oper;
}

QString TJuncao::Render(TSQLParamBinder* binder) const
{
    const QString joined = JoinTexts(m_criteria, u' ' + m_oper + u' ', binder);
    // Without this test a junction that is empty, or whose members all render nothing, would come
    // out as "()".
    if (joined.isEmpty())
        return QString();
    // The outer pair keeps the members one condition inside a larger text: "((A = 1) or (B = 2))".
    return u'(' + joined + u')';
}

void TJuncao::ToJSON(QJsonObject& json)
{
    TCriterion::ToJSON(json);
    json[QStringLiteral("Criteria")] = CriteriaArray(m_criteria);
    json[QStringLiteral("Oper")] = m_oper;
}

void TJuncao::FromJSON(const QJsonObject& json)
{
    m_criteria.clear();
    // An operator in the JSON replaces the one set by the constructor; when the key is absent, the
    // constructor's stays.
    const QJsonValue oper = json.value(QStringLiteral("Oper"));
    if (!oper.isUndefined())
        m_oper = CheckedLogicalOperator(oper.toString());
    // A missing list reads as an empty array and leaves a junction that restricts nothing.
    m_criteria = ReadCriteria(json.value(QStringLiteral("Criteria")));
}

TConjuncao::TConjuncao() : TJuncao(QStringLiteral("and")) {}

TDisjuncao::TDisjuncao() : TJuncao(QStringLiteral("or")) {}

// ---- TOrder -------------------------------------------------------------------------

TOrder::TOrder(const QString& propName, bool ascending) : m_propName(CheckedPropName(propName)), m_ascending(ascending)
{
}

QString TOrder::ToString() const
{
    return m_propName + (m_ascending ? QStringLiteral(" asc") : QStringLiteral(" desc"));
}

IOrderPtr TOrder::Asc()
{
    // Changes this object and returns it, so a TCriteria that already holds the order sorts in the
    // new direction.
    m_ascending = true;
    return shared_from_this();
}

IOrderPtr TOrder::Desc()
{
    m_ascending = false;
    return shared_from_this();
}

void TOrder::ToJSON(QJsonObject& json)
{
    json[ClassNameKey()] = QStringLiteral("TOrder");
    json[QStringLiteral("PropName")] = m_propName;
    json[QStringLiteral("Asc")] = m_ascending;
}

void TOrder::FromJSON(const QJsonObject& json)
{
    m_propName = ReadPropName(json, QStringLiteral("PropName"));
    // Keeps the present direction when the key is absent or not a boolean.
    m_ascending = json.value(QStringLiteral("Asc")).toBool(m_ascending);
}

// ---- TCriteria ----------------------------------------------------------------------

void TCriteria::Clear()
{
    // Only the lists are emptied; row limit, skip count and custom parameters outlive a Clear.
    m_criteria.clear();
    m_orders.clear();
}

ICriteriaPtr TCriteria::Add(const ICriterionPtr& criterion)
{
    m_criteria.append(CheckedCriterion(criterion));
    return shared_from_this();
}

void TCriteria::AddOrder(const IOrderPtr& order)
{
    if (!order)
        throw EArgumentoInvalido(QStringLiteral("Order é requerido"));
    // The order of the calls is the order of sorting: the first one added is the leading column.
    m_orders.append(order);
}

QString TCriteria::GetCriteriaText() const
{
    // Top-level criteria are joined by "and"; an "or" has to come from a criterion that contains
    // it. The word "where" is not included, and the text is empty when nothing restricts, so the
    // caller has to test for that before adding the keyword.
    return JoinTexts(m_criteria, QStringLiteral(" and "), nullptr);
}

TBoundSQL TCriteria::GetBoundWhere(const QStringList& otherSQL) const
{
    // Parameter names count for the whole statement, so the names used in its other texts are
    // reserved before the first value is named.
    TSQLParamBinder binder(ParamNamesIn(otherSQL));
    QString text = JoinTexts(m_criteria, QStringLiteral(" and "), &binder);
    if (binder.Clashed()) {
        // An SQL criterion's own ":NAME" met after that name was given to a value: once
        // more with its names reserved from the start, which cannot clash again.
        binder = TSQLParamBinder(binder.Reserved());
        // The new binder starts without values, so those of the first pass are not bound as well.
        // If a value was given CRIT_3 and a later SQL criterion holds ":CRIT_3", this pass leaves
        // that name to the SQL and gives the value another.
        text = JoinTexts(m_criteria, QStringLiteral(" and "), &binder);
    }
    return TBoundSQL{text, binder.Values()};
}

QString TCriteria::GetWhere() const
{
    return GetCriteriaText();
}

QString TCriteria::GetOrderBy() const
{
    // Without orders the result is empty; the words "order by" are left to the caller.
    QStringList texts;
    texts.reserve(m_orders.size());
    for (const IOrderPtr& order : m_orders)
        texts.append(order->ToString());
    return texts.join(QStringLiteral(", "));
}

int32_t TCriteria::GetMaxRes() const
{
    return m_maxRes;
}

void TCriteria::SetMaxRes(int32_t value)
{
    m_maxRes = value;
}

int32_t TCriteria::GetSkipCount() const
{
    return m_skipCount;
}

void TCriteria::SetSkipCount(int32_t value)
{
    m_skipCount = value;
}

QString TCriteria::GetCustomParams() const
{
    return m_customParams;
}

void TCriteria::SetCustomParams(const QString& value)
{
    m_customParams = value;
}

void TCriteria::ToJSON(QJsonObject& json)
{
    json[ClassNameKey()] = QStringLiteral("TCriteria");
    json[QStringLiteral("MaxRes")] = m_maxRes;
    json[QStringLiteral("SkipCount")] = m_skipCount;
    // Raises if an SQL criterion sits anywhere in the tree, even deep inside a junction, so such a
    // TCriteria cannot be stored.
    json[QStringLiteral("CritList")] = CriteriaArray(m_criteria);
    QJsonArray orders;
    for (const IOrderPtr& order : m_orders)
        orders.append(NestedObject(order));
    json[QStringLiteral("OrdList")] = orders;
    json[QStringLiteral("CustomParams")] = m_customParams;
}

void TCriteria::FromJSON(const QJsonObject& json)
{
    Clear();
    // Absent keys keep the present numbers and text, whereas the two lists are always replaced,
    // having been emptied above.
    m_maxRes = json.value(QStringLiteral("MaxRes")).toInt(m_maxRes);
    m_skipCount = json.value(QStringLiteral("SkipCount")).toInt(m_skipCount);
    m_customParams = json.value(QStringLiteral("CustomParams")).toString(m_customParams);
    m_criteria = ReadCriteria(json.value(QStringLiteral("CritList")));
    for (const QJsonValue& item : json.value(QStringLiteral("OrdList")).toArray())
        m_orders.append(TJSONSerializable::Create<TOrder>(item.toObject()));
}

// ---- TCriterionFactory --------------------------------------------------------------

ICriterionPtr TCriterionFactory::CreateFromJSON(const QJsonObject& json)
{
    // A missing class name reads as an empty text, matches no entry and ends in the exception
    // after the loop.
    const QString className = json.value(ClassNameKey()).toString();
    for (const RegisteredClass& registered : kRegisteredClasses) {
        if (className != QLatin1String(registered.name))
            continue;
        // TCritValue and TCriteria are in the table but cannot be a member of a condition, so they
        // get a clearer error than an unknown name.
        if (!registered.criterion)
            throw EArgumentoInvalido(QStringLiteral("A classe %s não é um critério"), className);
        // The table hands out the general JSON pointer; the cast turns it into the criterion
        // interface while sharing ownership of the same object.
        return std::dynamic_pointer_cast<ICriterion>(registered.create(json));
    }
    throw EClassNotFound(QStringLiteral("Class %s not found"), className);
}

// ---- TRestricoesFactory -------------------------------------------------------------

namespace {

ICriterionPtr Simple(const QString& propName, const QString& oper, const Variant& value, TFieldTypeCode dataType)
{
    // The constructor checks column and operator, so the factory methods built on this raise when
    // the criterion is made, not when it is rendered.
    return std::make_shared<TSimpleExpression>(propName, oper, std::make_shared<TCritValue>(dataType, value));
}

ICriterionPtr Properties(const QString& propName, const QString& oper, const QString& otherPropName)
{
    return std::make_shared<TPropertyExpression>(propName, oper, otherPropName);
}

} // namespace

ICriterionPtr TRestricoesFactory::Comparar(const QString& propName, const QString& oper, const Variant& value,
                                           TFieldTypeCode dataType)
{
    // Refuses "like", which TSimpleExpression itself would accept; patterns go through Como, which
    // completes them.
    return Simple(propName, CheckedComparison(oper), value, dataType);
}

ICriterionPtr TRestricoesFactory::CompararPropriedades(const QString& propName, const QString& oper,
                                                       const QString& otherPropName)
{
    return Properties(propName, CheckedComparison(oper), otherPropName);
}

ICriterionPtr TRestricoesFactory::E(const ICriterionPtr& left, const ICriterionPtr& right)
{
    return std::make_shared<TLogicalExpression>(left, QStringLiteral("and"), right);
}

ICriterionPtr TRestricoesFactory::Entre(const QString& propName, const Variant& low, const Variant& high,
                                        TFieldTypeCode dataType)
{
    // Left to itself, a date value would be taken as DateTime and compared with its time of day.
    // One date among the two limits is enough to make both plain dates, so the limits do not end
    // up with different types. A caller that needs the time passes ft::DateTime.
    if (dataType == ft::Variant && (low.type() == VarType::Date || high.type() == VarType::Date))
        dataType = ft::Date;
    return std::make_shared<TBetweenExpression>(propName, std::make_shared<TCritValue>(dataType, low),
                                                std::make_shared<TCritValue>(dataType, high));
}

ICriterionPtr TRestricoesFactory::Igual(const QString& propName, const Variant& value, TFieldTypeCode dataType)
{
    // A Null value is no error: the criterion renders as "(A is NULL)".
    return Simple(propName, QStringLiteral("="), value, dataType);
}

ICriterionPtr TRestricoesFactory::IgualPropriedade(const QString& propName, const QString& otherPropName)
{
    return Properties(propName, QStringLiteral("="), otherPropName);
}

ICriterionPtr TRestricoesFactory::MaiorOuIgual(const QString& propName, const Variant& value, TFieldTypeCode dataType)
{
    return Simple(propName, QStringLiteral(">="), value, dataType);
}

ICriterionPtr TRestricoesFactory::MaiorOuIgualPropriedade(const QString& propName, const QString& otherPropName)
{
    return Properties(propName, QStringLiteral(">="), otherPropName);
}

ICriterionPtr TRestricoesFactory::Maior(const QString& propName, const Variant& value, TFieldTypeCode dataType)
{
    return Simple(propName, QStringLiteral(">"), value, dataType);
}

ICriterionPtr TRestricoesFactory::MaiorPropriedade(const QString& propName, const QString& otherPropName)
{
    return Properties(propName, QStringLiteral(">"), otherPropName);
}

ICriterionPtr TRestricoesFactory::Em(const QString& propName, const Variant& values, TFieldTypeCode dataType)
{
    // An array gives one list member per element and a single value a list of one: 5 gives "(A in
    // (5))".
    return std::make_shared<TInExpression>(propName, ValuesOf(values, dataType));
}

ICriterionPtr TRestricoesFactory::NaoNulo(const QString& propName)
{
    return std::make_shared<TNotNullExpression>(propName);
}

ICriterionPtr TRestricoesFactory::Nulo(const QString& propName)
{
    return std::make_shared<TNullExpression>(propName);
}

ICriterionPtr TRestricoesFactory::MenorOuIgual(const QString& propName, const Variant& value, TFieldTypeCode dataType)
{
    return Simple(propName, QStringLiteral("<="), value, dataType);
}

ICriterionPtr TRestricoesFactory::MenorOuIgualPropriedade(const QString& propName, const QString& otherPropName)
{
    return Properties(propName, QStringLiteral("<="), otherPropName);
}

ICriterionPtr TRestricoesFactory::Como(const QString& propName, const Variant& value, TFieldTypeCode dataType)
{
    Variant pattern = value;
    if (value.isString() && !value.isArray()) {
        const QString text = value.toString();
        // A text without "%" is made to match beginnings: "abc" becomes "abc%", while "%abc" stays
        // as it is. "_" is not looked at, so "a_c" becomes "a_c%". The string kind of the value is
        // preserved, and values that are not texts, Null included, pass unchanged.
        if (!text.contains(u'%'))
            pattern = value.type() == VarType::String ? Variant::ansiString(text + u'%') : Variant(text + u'%');
    }
    return Simple(propName, QStringLiteral("like"), pattern, dataType);
}

ICriterionPtr TRestricoesFactory::Menor(const QString& propName, const Variant& value, TFieldTypeCode dataType)
{
    return Simple(propName, QStringLiteral("<"), value, dataType);
}

ICriterionPtr TRestricoesFactory::MenorPropriedade(const QString& propName, const QString& otherPropName)
{
    return Properties(propName, QStringLiteral("<"), otherPropName);
}

ICriterionPtr TRestricoesFactory::Diferente(const QString& propName, const Variant& value, TFieldTypeCode dataType)
{
    // A Null value renders as "is not NULL". With any other value, rows whose column is null are
    // not found, because SQL leaves that comparison undecided.
    return Simple(propName, QStringLiteral("<>"), value, dataType);
}

ICriterionPtr TRestricoesFactory::DiferentePropriedade(const QString& propName, const QString& otherPropName)
{
    return Properties(propName, QStringLiteral("<>"), otherPropName);
}

ICriterionPtr TRestricoesFactory::Nao(const ICriterionPtr& criterion)
{
    // A row for which the inner condition is undecided, as with a null column, stays undecided
    // under "not" and is not found either.
    return std::make_shared<TNotExpression>(criterion);
}

ICriterionPtr TRestricoesFactory::Ou(const ICriterionPtr& left, const ICriterionPtr& right)
{
    return std::make_shared<TLogicalExpression>(left, QStringLiteral("or"), right);
}

ICriterionPtr TRestricoesFactory::Sql(const QString& sql, const Variant& values, TFieldTypeCode dataType)
{
    // The text enters the query as written apart from its "?" marks, so it has to be the program's
    // own; outside data belongs in the values.
    return std::make_shared<TSQLCriterion>(sql, ValuesOf(values, dataType));
}

IJuncaoPtr TRestricoesFactory::Conjuncao()
{
    // Starts without members and is filled through Add; left empty it restricts nothing, so it can
    // be added to a TCriteria in any case.
    return std::make_shared<TConjuncao>();
}

IJuncaoPtr TRestricoesFactory::Disjuncao()
{
    return std::make_shared<TDisjuncao>();
}

IOrderPtr TRestricoesFactory::Ordem(const QString& propName)
{
    // Ascending at first; calling Desc() on the result turns it round.
    return std::make_shared<TOrder>(propName, true);
}

// ---- TOrdensFactory, TCriteriaFactory -----------------------------------------------

IOrderPtr TOrdensFactory::Asc(const QString& propName)
{
    return std::make_shared<TOrder>(propName, true);
}

IOrderPtr TOrdensFactory::Desc(const QString& propName)
{
    return std::make_shared<TOrder>(propName, false);
}

ICriteriaPtr TCriteriaFactory::NovaCriteria()
{
    return std::make_shared<TCriteria>();
}

ICriteriaPtr TCriteriaFactory::CriteriaFromJSON(const QJsonObject& json)
{
    // Creates the class directly, because TCriterionFactory refuses TCriteria as not being a
    // criterion.
    return TJSONSerializable::Create<TCriteria>(json);
}

// ---- the global factories -----------------------------------------------------------

const IRestricoesFactoryPtr& Restricoes()
{
    // Made on the first call, which C++ guards against concurrent callers, so initialisers of
    // other statics can use it whatever their order. All callers share the one object; its methods
    // shown above keep no state between calls.
    static const IRestricoesFactoryPtr factory = std::make_shared<TRestricoesFactory>();
    return factory;
}

const IOrdensFactoryPtr& Ordens()
{
    static const IOrdensFactoryPtr factory = std::make_shared<TOrdensFactory>();
    return factory;
}

const ICriteriaFactoryPtr& CriteriaFactory()
{
    static const ICriteriaFactoryPtr factory = std::make_shared<TCriteriaFactory>();
    return factory;
}

} // namespace data
