#include "data/Criteria.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <limits>

#include "core/FormatSettings.h"
#include "core/StringUtils.h"
#include "core/VarSerialization.h"

using namespace core;

namespace data {

namespace {

// ---- SQL text -----------------------------------------------------------------------

QString QuotedStr(const QString& text)
{
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

// A plain identifier (letters, digits, "_", "$", not starting with a digit) or a
// double-quoted one, optionally after an alias of the same form. "\\z", not "$": PCRE's
// "$" also matches before a final line break.
const QRegularExpression& IdentifierPattern()
{
    static const QRegularExpression re(QStringLiteral(
        "\\A(?:(?:[A-Za-z_][A-Za-z0-9_$]*|\"[^\"\\x00-\\x1F]+\")\\.)?(?:[A-Za-z_][A-Za-z0-9_$]*|\"[^\"\\x00-\\x1F]+\")\\z"));
    return re;
}

// Column names go into the SQL as they are, so they must be identifiers and nothing else.
const QString& CheckedPropName(const QString& name)
{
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
    return oper == QLatin1String("=") || oper == QLatin1String(">") || oper == QLatin1String("<")
           || oper == QLatin1String("<=") || oper == QLatin1String(">=") || oper == QLatin1String("<>");
}

const QString& CheckedComparison(const QString& oper)
{
    if (!IsComparison(oper))
        UnsupportedOperator(oper);
    return oper;
}

const QString& CheckedSimpleOperator(const QString& oper)
{
    if (!IsComparison(oper) && oper != QLatin1String("like"))
        UnsupportedOperator(oper);
    return oper;
}

const QString& CheckedLogicalOperator(const QString& oper)
{
    if (oper != QLatin1String("and") && oper != QLatin1String("or"))
        UnsupportedOperator(oper);
    return oper;
}

const ICriterionPtr& CheckedCriterion(const ICriterionPtr& criterion)
{
    if (!criterion)
        throw EArgumentoInvalido(QStringLiteral("Criterion é requerido"));
    return criterion;
}

QString TextOf(const ICriterionPtr& criterion)
{
    return criterion ? criterion->ToSQL() : QString();
}

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Members that render nothing restrict nothing: they are left out, separators too.
QString JoinTexts(const QList<ICriterionPtr>& criteria, const QString& separator)
{
    QString out;
    for (const ICriterionPtr& criterion : criteria) {
        const QString text = TextOf(criterion);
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
    static const QString pattern = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    return pattern;
}

// The text of a value written as a quoted literal: numbers, dates and flags in the
// database's forms rather than the station's.
QString ValueText(const Variant& value)
{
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

bool IsNullValue(const ICritValuePtr& value)
{
    return !value || value->GetValue().isNull();
}

TCritValues ValuesOf(const Variant& values, TFieldTypeCode dataType)
{
    TCritValues list;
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
    return QStringLiteral("ClassName");
}

QString EncodeVariant(const Variant& value)
{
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
    QList<ICriterionPtr> criteria;
    for (const QJsonValue& item : json.toArray())
        criteria.append(TCriterionFactory::CreateFromJSON(item.toObject()));
    return criteria;
}

QString ReadPropName(const QJsonObject& json, const QString& key)
{
    return CheckedPropName(json.value(key).toString());
}

// ---- class registry -----------------------------------------------------------------

struct RegisteredClass
{
    const char* name;
    bool criterion;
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

// ---- TCritValue ---------------------------------------------------------------------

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
    if (m_value.isNull())
        return QStringLiteral("NULL");
    const TFieldTypeCode type = m_dataType == ft::Variant ? TypeOfValue(m_value) : m_dataType;
    switch (type) {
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
    default: // ft::String and every other type: quoted text
        return QuotedStr(ValueText(m_value));
    }
}

void TCritValue::ToJSON(QJsonObject& json)
{
    json[QStringLiteral("DataType")] = int(m_dataType);
    json[QStringLiteral("Value")] = EncodeVariant(m_value);
}

void TCritValue::FromJSON(const QJsonObject& json)
{
    m_dataType = static_cast<TFieldTypeCode>(json.value(QStringLiteral("DataType")).toInt());
    m_value = DecodeVariant(json.value(QStringLiteral("Value")).toString());
}

// ---- TCriterion ---------------------------------------------------------------------

void TCriterion::ToJSON(QJsonObject& json)
{
    json[ClassNameKey()] = ClassName();
}

// ---- TSimpleExpression --------------------------------------------------------------

TSimpleExpression::TSimpleExpression(const QString& propName, const QString& oper, const ICritValuePtr& value)
    : m_propName(CheckedPropName(propName)), m_oper(CheckedSimpleOperator(oper)), m_value(value)
{
}

QString TSimpleExpression::ToSQL() const
{
    if (IsNullValue(m_value)) {
        if (m_oper == QLatin1String("="))
            return u'(' + m_propName + QStringLiteral(" is NULL)");
        if (m_oper == QLatin1String("<>"))
            return u'(' + m_propName + QStringLiteral(" is not NULL)");
        return u'(' + m_propName + u' ' + m_oper + QStringLiteral(" NULL)");
    }
    return u'(' + m_propName + u' ' + m_oper + u' ' + LiteralOf(m_value) + u')';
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
    m_oper = CheckedSimpleOperator(json.value(QStringLiteral("Oper")).toString());
    m_value = ReadValue(json.value(QStringLiteral("Value")));
}

// ---- TPropertyExpression ------------------------------------------------------------

TPropertyExpression::TPropertyExpression(const QString& propName, const QString& oper, const QString& otherPropName)
    : m_propName(CheckedPropName(propName)), m_oper(CheckedComparison(oper)),
      m_otherPropName(CheckedPropName(otherPropName))
{
}

QString TPropertyExpression::ToSQL() const
{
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

QString TBetweenExpression::ToSQL() const
{
    return u'(' + m_propName + QStringLiteral(" between ") + LiteralOf(m_lowValue) + QStringLiteral(" and ")
           + LiteralOf(m_highValue) + u')';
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

QString TInExpression::ToSQL() const
{
    QStringList literals;
    literals.reserve(m_values.size());
    for (const ICritValuePtr& value : m_values)
        literals.append(LiteralOf(value));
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

QString TNullExpression::ToSQL() const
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

QString TNotNullExpression::ToSQL() const
{
    return u'(' + m_propName + QStringLiteral(" is not null)");
}

// ---- TLogicalExpression -------------------------------------------------------------

TLogicalExpression::TLogicalExpression(const ICriterionPtr& left, const QString& oper, const ICriterionPtr& right)
    : m_left(CheckedCriterion(left)), m_oper(CheckedLogicalOperator(oper)), m_right(CheckedCriterion(right))
{
}

QString TLogicalExpression::ToSQL() const
{
    // A side that restricts nothing leaves the other one alone.
    const QString left = TextOf(m_left);
    const QString right = TextOf(m_right);
    if (IsBlank(left))
        return IsBlank(right) ? QString() : right;
    if (IsBlank(right))
        return left;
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
    m_left = TCriterionFactory::CreateFromJSON(json.value(QStringLiteral("Left")).toObject());
    m_right = TCriterionFactory::CreateFromJSON(json.value(QStringLiteral("Right")).toObject());
}

// ---- TNotExpression -----------------------------------------------------------------

TNotExpression::TNotExpression(const ICriterionPtr& criterion) : m_criterion(CheckedCriterion(criterion)) {}

QString TNotExpression::ToSQL() const
{
    // "not " alone would not be SQL; an empty inner criterion adds no restriction.
    const QString inner = TextOf(m_criterion);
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
    m_criterion = TCriterionFactory::CreateFromJSON(json.value(QStringLiteral("Criterion")).toObject());
}

// ---- TSQLCriterion ------------------------------------------------------------------

TSQLCriterion::TSQLCriterion(const QString& sql, const TCritValues& values) : m_sql(sql), m_values(values) {}

QString TSQLCriterion::ToSQL() const
{
    // Quoted texts, quoted names and comments are copied as they are: a "?" in them is
    // not a parameter.
    QString out;
    out.reserve(m_sql.size());
    qsizetype next = 0;
    const qsizetype n = m_sql.size();
    qsizetype i = 0;
    auto copyUntil = [&](const QString& closing, qsizetype from) {
        const qsizetype end = m_sql.indexOf(closing, from);
        const qsizetype stop = end < 0 ? n : end + closing.size();
        out += QStringView(m_sql).mid(i, stop - i);
        i = stop;
    };
    while (i < n) {
        const QChar c = m_sql.at(i);
        const QChar following = i + 1 < n ? m_sql.at(i + 1) : QChar();
        if (c == u'\'' || c == u'"') {
            copyUntil(QString(c), i + 1);
        } else if (c == u'-' && following == u'-') {
            copyUntil(QStringLiteral("\n"), i + 2);
        } else if (c == u'/' && following == u'*') {
            copyUntil(QStringLiteral("*/"), i + 2);
        } else if (c == u'?') {
            if (next >= m_values.size())
                throw EArgumentoInvalido(QStringLiteral("Critério SQL sem valor para o parâmetro %d: %s"),
                                         int(next + 1), m_sql);
            out += LiteralOf(m_values.at(next++));
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

void TSQLCriterion::ToJSON(QJsonObject& json)
{
    TCriterion::ToJSON(json);
    json[QStringLiteral("Sql")] = m_sql;
    json[QStringLiteral("Values")] = ValuesArray(m_values);
}

void TSQLCriterion::FromJSON(const QJsonObject& json)
{
    m_values.clear();
    m_sql = json.value(QStringLiteral("Sql")).toString();
    m_values = ReadValues(json.value(QStringLiteral("Values")));
}

// ---- TJuncao ------------------------------------------------------------------------

TJuncao::TJuncao(const QString& oper) : m_oper(CheckedLogicalOperator(oper)) {}

IJuncaoPtr TJuncao::Add(const ICriterionPtr& criterion)
{
    m_criteria.append(CheckedCriterion(criterion));
    return shared_from_this();
}

QString TJuncao::GetOperator() const
{
    return m_oper;
}

QString TJuncao::ToSQL() const
{
    const QString joined = JoinTexts(m_criteria, u' ' + m_oper + u' ');
    if (joined.isEmpty())
        return QString();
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
    const QJsonValue oper = json.value(QStringLiteral("Oper"));
    if (!oper.isUndefined())
        m_oper = CheckedLogicalOperator(oper.toString());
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
    m_ascending = json.value(QStringLiteral("Asc")).toBool(m_ascending);
}

// ---- TCriteria ----------------------------------------------------------------------

void TCriteria::Clear()
{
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
    m_orders.append(order);
}

QString TCriteria::GetCriteriaText() const
{
    return JoinTexts(m_criteria, QStringLiteral(" and "));
}

QString TCriteria::GetWhere() const
{
    return GetCriteriaText();
}

QString TCriteria::GetOrderBy() const
{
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
    const QString className = json.value(ClassNameKey()).toString();
    for (const RegisteredClass& registered : kRegisteredClasses) {
        if (className != QLatin1String(registered.name))
            continue;
        if (!registered.criterion)
            throw EArgumentoInvalido(QStringLiteral("A classe %s não é um critério"), className);
        return std::dynamic_pointer_cast<ICriterion>(registered.create(json));
    }
    throw EClassNotFound(QStringLiteral("Class %s not found"), className);
}

// ---- TRestricoesFactory -------------------------------------------------------------

namespace {

ICriterionPtr Simple(const QString& propName, const QString& oper, const Variant& value, TFieldTypeCode dataType)
{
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
    if (dataType == ft::Variant && (low.type() == VarType::Date || high.type() == VarType::Date))
        dataType = ft::Date;
    return std::make_shared<TBetweenExpression>(propName, std::make_shared<TCritValue>(dataType, low),
                                                std::make_shared<TCritValue>(dataType, high));
}

ICriterionPtr TRestricoesFactory::Igual(const QString& propName, const Variant& value, TFieldTypeCode dataType)
{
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
    return Simple(propName, QStringLiteral("<>"), value, dataType);
}

ICriterionPtr TRestricoesFactory::DiferentePropriedade(const QString& propName, const QString& otherPropName)
{
    return Properties(propName, QStringLiteral("<>"), otherPropName);
}

ICriterionPtr TRestricoesFactory::Nao(const ICriterionPtr& criterion)
{
    return std::make_shared<TNotExpression>(criterion);
}

ICriterionPtr TRestricoesFactory::Ou(const ICriterionPtr& left, const ICriterionPtr& right)
{
    return std::make_shared<TLogicalExpression>(left, QStringLiteral("or"), right);
}

ICriterionPtr TRestricoesFactory::Sql(const QString& sql, const Variant& values, TFieldTypeCode dataType)
{
    return std::make_shared<TSQLCriterion>(sql, ValuesOf(values, dataType));
}

IJuncaoPtr TRestricoesFactory::Conjuncao()
{
    return std::make_shared<TConjuncao>();
}

IJuncaoPtr TRestricoesFactory::Disjuncao()
{
    return std::make_shared<TDisjuncao>();
}

IOrderPtr TRestricoesFactory::Ordem(const QString& propName)
{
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
    return TJSONSerializable::Create<TCriteria>(json);
}

// ---- the global factories -----------------------------------------------------------

const IRestricoesFactoryPtr& Restricoes()
{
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
