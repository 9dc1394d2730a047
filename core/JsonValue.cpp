/*
 * Keeps a JSON tree in one value type, parses strict JSON text into it, writes it back in a fixed
 * form and reads it with forgiving conversions. The parser is a recursive descent over one shared
 * position, which each routine leaves just past what it consumed; bad text raises. Reads by path
 * go through Find and mostly on to a conversion that returns a default rather than failing. Object
 * members lie in two parallel vectors, so lookups are linear and a change to one vector must be
 * made to the other.
 */
#include "core/JsonValue.h"

#include <QLocale>
#include <cmath>
#include <utility>

#include "core/Cp1252.h"
#include "core/DateUtils.h"
#include "core/Exceptions.h"

namespace core {

namespace {

// Lista returns a reference, so its "nothing there" answer must outlive the call; one shared
// constant array serves for that.
const JsonValue& EmptyArray()
{
    static const JsonValue empty = JsonValue::Array();
    return empty;
}

QString NumberText(double value)
{
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(value))
        return QStringLiteral("null");
    // The fewest digits that read back as the same double. 150 comes out as "150" and gets ".0"
    // below, while "1e+20" is left alone because the exponent already makes the parser read a
    // double.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Kept a double when read back.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// Accepts ASCII digits only, where QChar::isDigit would also take those of other scripts. An empty
// view is no number, which is what refuses a lone sign in the callers.
bool IsDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// [+-] digits
bool IsWholeNumberText(const QString& text)
{
    QStringView v(text);
    if (!v.isEmpty() && (v.front() == u'+' || v.front() == u'-'))
        v = v.mid(1);
    return IsDigits(v);
}

// [+-] digits [. digits] or [+-] . digits
bool IsDecimalNumberText(const QString& text)
{
    QStringView v(text);
    if (!v.isEmpty() && (v.front() == u'+' || v.front() == u'-'))
        v = v.mid(1);
    // Splits at the first dot. "-.5" and "5." pass, "." fails because both sides are empty, and
    // "1.2.3" fails because the fraction "2.3" still holds a dot. Exponents such as "1e5" fail
    // too.
    const qsizetype dot = v.indexOf(u'.');
    if (dot < 0)
        return IsDigits(v);
    const QStringView whole = v.left(dot);
    const QStringView fraction = v.mid(dot + 1);
    if (whole.isEmpty())
        return IsDigits(fraction);
    return IsDigits(whole) && (fraction.isEmpty() || IsDigits(fraction));
}

// ---- the parser ----

constexpr int kMaxDepth = 512;

// Good for one text and one pass, since the position only starts at zero on construction. It keeps
// a reference to the text, which must outlive it.
class Parser
{
public:
    explicit Parser(const QString& text) : m_text(text) {}

    JsonValue Document()
    {
        SkipBlank();
        // The outermost container gets depth 1, so 512 nested levels are accepted and the next one
        // is refused.
        JsonValue value = Value(0);
        SkipBlank();
        if (m_pos < m_text.size())
            Fail(QStringLiteral("texto após o valor"));
        return value;
    }

private:
    [[noreturn]] void Fail(const QString& what) const
    {
        // The reported position counts from 1 and is wherever m_pos stands, so a routine that has
        // already stepped over the offending character steps back before failing.
        throw EConvertError(QStringLiteral("JSON inválido: %s na posição %d"), what, static_cast<int>(m_pos + 1));
    }

    bool AtEnd() const { return m_pos >= m_text.size(); }
    // The null character returned at the end could also occur in the text itself; AtEnd is what
    // tells the two apart.
    QChar Peek() const { return AtEnd() ? QChar() : m_text.at(m_pos); }

    void SkipBlank()
    {
        while (!AtEnd()) {
            const QChar c = m_text.at(m_pos);
            // Just the four blanks JSON allows; QChar::isSpace would let others through, such as
            // the no-break space.
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                return;
            ++m_pos;
        }
    }

    void Expect(QChar c)
    {
        if (Peek() != c || AtEnd())
            Fail(QStringLiteral("esperado '%1'").arg(c));
        ++m_pos;
    }

    // What follows the word is left to the caller: "truex" passes here and is then refused at the
    // "x" as text after the value.
    void Literal(const char* word)
    {
        for (const char* p = word; *p; ++p) {
            if (AtEnd() || m_text.at(m_pos) != QLatin1Char(*p))
                Fail(QStringLiteral("valor desconhecido"));
            ++m_pos;
        }
    }

    // Expects the position on the first character of the value, so callers skip blanks first. The
    // depth grows only when a container is entered.
    JsonValue Value(int depth)
    {
        if (AtEnd())
            Fail(QStringLiteral("fim do texto"));
        const QChar c = m_text.at(m_pos);
        switch (c.unicode()) {
        case u'{':
            return ObjectValue(depth + 1);
        case u'[':
            return ArrayValue(depth + 1);
        case u'"':
            return JsonValue(String());
        case u't':
            Literal("true");
            return JsonValue(true);
        case u'f':
            Literal("false");
            return JsonValue(false);
        case u'n':
            Literal("null");
            return JsonValue();
        default:
            // A number may not open with "+" or ".", so "+1" and ".5" are refused here.
            if (c == u'-' || (c >= u'0' && c <= u'9'))
                return Number();
            Fail(QStringLiteral("valor desconhecido"));
        }
    }

    JsonValue ObjectValue(int depth)
    {
        // Tested before any member is read, so a long run of opening brackets ends in an error
        // rather than exhausting the call stack.
        if (depth > kMaxDepth)
            Fail(QStringLiteral("aninhamento profundo demais"));
        ++m_pos; // {
        JsonValue object = JsonValue::Object();
        SkipBlank();
        // The empty object is settled before the loop, because inside it a name is required: after
        // the comma in {"a":1,} the brace is refused.
        if (Peek() == u'}' && !AtEnd()) {
            ++m_pos;
            return object;
        }
        for (;;) {
            SkipBlank();
            if (Peek() != u'"' || AtEnd())
                Fail(QStringLiteral("esperado o nome de um membro"));
            const QString name = String();
            SkipBlank();
            Expect(u':');
            SkipBlank();
            // Set searches the names read so far, which is how a repeated name overwrites its
            // earlier value; it also makes the cost of an object grow with the square of its
            // member count.
            object.Set(name, Value(depth));
            SkipBlank();
            if (Peek() == u',' && !AtEnd()) {
                ++m_pos;
                continue;
            }
            Expect(u'}');
            return object;
        }
    }

    JsonValue ArrayValue(int depth)
    {
        if (depth > kMaxDepth)
            Fail(QStringLiteral("aninhamento profundo demais"));
        ++m_pos; // [
        JsonValue array = JsonValue::Array();
        SkipBlank();
        // As with objects, only a bracket right after the opening one closes an empty array; in
        // [1,] the closing bracket reaches Value and is refused.
        if (Peek() == u']' && !AtEnd()) {
            ++m_pos;
            return array;
        }
        for (;;) {
            SkipBlank();
            array.Append(Value(depth));
            SkipBlank();
            if (Peek() == u',' && !AtEnd()) {
                ++m_pos;
                continue;
            }
            Expect(u']');
            return array;
        }
    }

    int HexDigit()
    {
        if (AtEnd())
            Fail(QStringLiteral("fim do texto"));
        const char16_t c = m_text.at(m_pos++).unicode();
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        // Back onto the bad digit, so that the error names its position.
        --m_pos;
        Fail(QStringLiteral("escape \\u inválido"));
    }

    QString String()
    {
        // The callers have already seen the opening quote. Member names and text values both come
        // through here and are returned with their escapes resolved.
        ++m_pos; // "
        QString out;
        for (;;) {
            if (AtEnd())
                Fail(QStringLiteral("texto sem aspas finais"));
            const QChar c = m_text.at(m_pos);
            if (c == u'"') {
                ++m_pos;
                return out;
            }
            // A raw line break or tab inside a text is refused; it has to be written as an escape.
            if (c.unicode() < 0x20)
                Fail(QStringLiteral("caractere de controle dentro de um texto"));
            if (c != u'\\') {
                out += c;
                ++m_pos;
                continue;
            }
            ++m_pos;
            if (AtEnd())
                Fail(QStringLiteral("texto sem aspas finais"));
            const char16_t e = m_text.at(m_pos++).unicode();
            switch (e) {
            case u'"': out += u'"'; break;
            case u'\\': out += u'\\'; break;
            case u'/': out += u'/'; break;
            case u'b': out += u'\b'; break;
            case u'f': out += u'\f'; break;
            case u'n': out += u'\n'; break;
            case u'r': out += u'\r'; break;
            case u't': out += u'\t'; break;
            case u'u': {
                // Each digit shifts the earlier ones up by four bits: 00e9 goes 0, 0, 14, 14 * 16
                // + 9 = 233.
                int code = 0;
                for (int i = 0; i < 4; ++i)
                    code = code * 16 + HexDigit();
                // Surrogate pairs arrive as two escapes, each one UTF-16 unit.
                out += QChar(static_cast<char16_t>(code));
                break;
            }
            default:
                --m_pos;
                Fail(QStringLiteral("escape inválido"));
            }
        }
    }

    // Requires at least one digit, which is what refuses "-", "1." and "1e".
    void Digits()
    {
        if (AtEnd() || m_text.at(m_pos) < u'0' || m_text.at(m_pos) > u'9')
            Fail(QStringLiteral("número inválido"));
        while (!AtEnd() && m_text.at(m_pos) >= u'0' && m_text.at(m_pos) <= u'9')
            ++m_pos;
    }

    JsonValue Number()
    {
        const qsizetype start = m_pos;
        bool integer = true;
        if (Peek() == u'-')
            ++m_pos;
        // A leading zero ends the whole part. In "012" the number is 0 and the caller then refuses
        // the "12" left over.
        if (Peek() == u'0' && !AtEnd())
            ++m_pos;
        else
            Digits();
        if (Peek() == u'.' && !AtEnd()) {
            integer = false;
            ++m_pos;
            Digits();
        }
        // An exponent makes the value a double even when it is whole: 1E3 is stored as 1000.0, not
        // as the integer 1000.
        if ((Peek() == u'e' || Peek() == u'E') && !AtEnd()) {
            integer = false;
            ++m_pos;
            if (Peek() == u'+' || Peek() == u'-')
                ++m_pos;
            Digits();
        }
        const QStringView text = QStringView(m_text).mid(start, m_pos - start);
        bool ok = false;
        // A whole number too large for 64 bits falls through to the double below:
        // 9223372036854775808 is kept as a double, with a double's precision.
        if (integer) {
            const qlonglong value = text.toLongLong(&ok);
            if (ok)
                return JsonValue(static_cast<int64_t>(value));
        }
        const double value = text.toDouble(&ok);
        // A number such as 1e999 is refused rather than stored as infinity, which would be written
        // back as null.
        if (!ok || !std::isfinite(value))
            Fail(QStringLiteral("número fora do intervalo"));
        return JsonValue(value);
    }

    const QString& m_text;
    qsizetype m_pos = 0;
};

void WriteText(QString& out, const QString& text)
{
    out += u'"';
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\b': out += QStringLiteral("\\b"); break;
        case u'\f': out += QStringLiteral("\\f"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
}

} // namespace

JsonValue::JsonValue(bool value) : m_kind(Kind::Boolean), m_bool(value) {}
// Without an overload of its own, an int would convert equally well to bool, int64_t and double,
// and the call would be ambiguous.
JsonValue::JsonValue(int value) : m_kind(Kind::Integer), m_int(value) {}
JsonValue::JsonValue(int64_t value) : m_kind(Kind::Integer), m_int(value) {}
JsonValue::JsonValue(double value) : m_kind(Kind::Number), m_double(value) {}
JsonValue::JsonValue(const QString& value) : m_kind(Kind::Text), m_text(value) {}
// The two pointer overloads are needed: a literal would otherwise become a Boolean, since C++
// prefers pointer to bool over building a QString.
JsonValue::JsonValue(const char* value) : m_kind(Kind::Text), m_text(QString::fromUtf8(value)) {}
JsonValue::JsonValue(const char16_t* value) : m_kind(Kind::Text), m_text(QString::fromUtf16(value)) {}

JsonValue JsonValue::Object()
{
    JsonValue v;
    v.m_kind = Kind::Object;
    return v;
}

JsonValue JsonValue::Array()
{
    JsonValue v;
    v.m_kind = Kind::Array;
    return v;
}

// ---- objects ----

int JsonValue::MemberCount() const
{
    return m_kind == Kind::Object ? static_cast<int>(m_names.size()) : 0;
}

const QString& JsonValue::MemberName(int index) const
{
    // at() checks the range, so a bad index raises std::out_of_range; a negative one turns into a
    // huge size_t and is caught the same way.
    return m_names.at(static_cast<size_t>(index));
}

const JsonValue& JsonValue::MemberValue(int index) const
{
    return m_values.at(static_cast<size_t>(index));
}

// The pointer leads into m_values, so adding or removing members of this object can leave it
// dangling.
const JsonValue* JsonValue::Member(const QString& name) const
{
    if (m_kind != Kind::Object)
        return nullptr;
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return &m_values[i];
    return nullptr;
}

JsonValue* JsonValue::MutableMember(const QString& name)
{
    // Reuses the const search. Casting the const away is valid because this object is not const
    // here.
    return const_cast<JsonValue*>(std::as_const(*this).Member(name));
}

// The value is taken as a copy, so passing this object or a part of it still works when the
// contents are replaced below. The returned reference holds until the members next change.
JsonValue& JsonValue::Set(const QString& name, JsonValue value)
{
    if (m_kind != Kind::Object)
        *this = Object();
    // An existing member is overwritten where it stands, so updating a value does not alter the
    // order in which the members are written.
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name) {
            m_values[i] = std::move(value);
            return m_values[i];
        }
    }
    m_names.push_back(name);
    m_values.push_back(std::move(value));
    return m_values.back();
}

bool JsonValue::Remove(const QString& name)
{
    if (m_kind != Kind::Object)
        return false;
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name) {
            // Both vectors lose the same index, which keeps names and values paired and the
            // remaining members in order.
            m_names.erase(m_names.begin() + static_cast<std::ptrdiff_t>(i));
            m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// ---- arrays ----

int JsonValue::Size() const
{
    return m_kind == Kind::Array ? static_cast<int>(m_values.size()) : 0;
}

const JsonValue& JsonValue::At(int index) const
{
    return m_values.at(static_cast<size_t>(index));
}

JsonValue& JsonValue::Append(JsonValue value)
{
    // Whatever a non-array held before is dropped: appending to the text "x" leaves an array with
    // the new element alone.
    if (m_kind != Kind::Array)
        *this = Array();
    m_values.push_back(std::move(value));
    return m_values.back();
}

// ---- paths ----

JsonValue& JsonValue::Put(const QString& path, JsonValue value)
{
    // Peels off one name per call. On a null value, "caixa.operador.nome" creates the object
    // "caixa", then "operador" inside it, and finally sets "nome". A name that itself contains a
    // dot cannot be reached this way.
    const qsizetype dot = path.indexOf(u'.');
    if (dot < 0)
        return Set(path, std::move(value));
    const QString head = path.left(dot);
    JsonValue* existing = MutableMember(head);
    // A text, number or array standing in the way is replaced by an empty object and its content
    // is lost. Both branches are references into this tree, so the write below reaches the tree
    // and not a copy.
    JsonValue& child = existing && existing->isObject() ? *existing : Set(head, Object());
    return child.Put(path.mid(dot + 1), std::move(value));
}

const JsonValue* JsonValue::Find(const QString& path) const
{
    const JsonValue* current = this;
    qsizetype start = 0;
    for (;;) {
        // For "a.b" the first round looks up "a" and moves the start to 2; the second finds no
        // further dot, so "b" is the last name. Member gives nullptr on anything but an object,
        // which ends the walk early. An empty path looks for a member with an empty name, not for
        // this value.
        const qsizetype dot = path.indexOf(u'.', start);
        current = current->Member(dot < 0 ? path.mid(start) : path.mid(start, dot - start));
        if (!current || dot < 0)
            return current;
        start = dot + 1;
    }
}

QString JsonValue::Texto(const QString& path) const
{
    const JsonValue* v = Find(path);
    return v ? v->AsTexto() : QString();
}

int64_t JsonValue::Inteiro(const QString& path) const
{
    const JsonValue* v = Find(path);
    return v ? v->AsInteiro() : 0;
}

double JsonValue::Numero(const QString& path) const
{
    const JsonValue* v = Find(path);
    return v ? v->AsNumero() : 0;
}

bool JsonValue::Booleano(const QString& path) const
{
    const JsonValue* v = Find(path);
    return v && v->AsBooleano();
}

const JsonValue& JsonValue::Lista(const QString& path) const
{
    const JsonValue* v = Find(path);
    return v && v->isArray() ? *v : EmptyArray();
}

bool JsonValue::Nulo(const QString& path) const
{
    const JsonValue* v = Find(path);
    return !v || v->isNull();
}

bool JsonValue::DataHoraIso(const QString& path, DateTime& out) const
{
    const JsonValue* v = Find(path);
    if (!v || v->m_kind != Kind::Text)
        return false;
    // An impossible date or time raises in the conversion; here it counts as one more text that is
    // no timestamp.
    try {
        return IsoTimestampToLocal(v->m_text, out);
    } catch (const EConvertError&) {
        return false;
    }
}

DateTime JsonValue::DataHoraNumero(const QString& path) const
{
    const JsonValue* v = Find(path);
    // The kind is checked first because AsNumero would also turn a Boolean or the text "45000"
    // into a date. The number 1.5 is noon on 31/12/1899.
    if (!v || (v->m_kind != Kind::Number && v->m_kind != Kind::Integer))
        return DateTime();
    return DateTime(v->AsNumero());
}

// ---- conversions ----

QString JsonValue::AsTexto() const
{
    switch (m_kind) {
    case Kind::Text:
        return FromCp1252(ToCp1252(m_text));
    case Kind::Boolean:
        return m_bool ? QStringLiteral("true") : QStringLiteral("false");
    default:
        // Null, numbers and containers share their JSON text, so a double of 150 reads as "150.0"
        // and not "150".
        return FromCp1252(ToCp1252(ToJson()));
    }
}

int64_t JsonValue::AsInteiro() const
{
    switch (m_kind) {
    case Kind::Integer:
        return m_int;
    // Both comparisons are false for NaN, so the negated test sends it to 0 together with values
    // out of range, for which the cast would be undefined.
    case Kind::Number: {
        // Beyond the range a double no longer names one whole number.
        if (!(m_double > -9223372036854775808.0 && m_double < 9223372036854775808.0))
            return 0;
        // 2.5 gives 2 and 3.5 gives 4.
        return static_cast<int64_t>(std::nearbyint(m_double)); // the default mode: halves to even
    }
    case Kind::Boolean:
        return m_bool ? 1 : 0;
    case Kind::Text: {
        // toLongLong alone would ignore blanks at the ends; this check makes " 12" read as 0, like
        // "12.7". Digits beyond the 64-bit range pass it and give 0 through ok.
        if (!IsWholeNumberText(m_text))
            return 0;
        bool ok = false;
        const qlonglong value = m_text.toLongLong(&ok);
        return ok ? value : 0;
    }
    default:
        return 0;
    }
}

double JsonValue::AsNumero() const
{
    switch (m_kind) {
    case Kind::Integer:
        return static_cast<double>(m_int);
    case Kind::Number:
        return m_double;
    case Kind::Boolean:
        return m_bool ? 1 : 0;
    case Kind::Text: {
        if (!IsDecimalNumberText(m_text))
            return 0;
        bool ok = false;
        const double value = m_text.toDouble(&ok);
        return ok && std::isfinite(value) ? value : 0;
    }
    default:
        return 0;
    }
}

bool JsonValue::AsBooleano() const
{
    switch (m_kind) {
    case Kind::Null:
        return false;
    case Kind::Boolean:
        return m_bool;
    case Kind::Integer:
        return m_int != 0;
    case Kind::Number:
        return m_double != 0;
    case Kind::Text:
        // Only the length counts: the texts "false" and "0" are both true.
        return !m_text.isEmpty();
    default:
        return true;
    }
}

// ---- text ----

void JsonValue::WriteTo(QString& out) const
{
    switch (m_kind) {
    case Kind::Null:
        out += QStringLiteral("null");
        break;
    case Kind::Boolean:
        out += m_bool ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case Kind::Integer:
        out += QString::number(m_int);
        break;
    case Kind::Number:
        out += NumberText(m_double);
        break;
    case Kind::Text:
        WriteText(out, m_text);
        break;
    case Kind::Array:
        out += u'[';
        for (size_t i = 0; i < m_values.size(); ++i) {
            if (i > 0)
                out += u',';
            m_values[i].WriteTo(out);
        }
        out += u']';
        break;
    case Kind::Object:
        out += u'{';
        for (size_t i = 0; i < m_names.size(); ++i) {
            if (i > 0)
                out += u',';
            WriteText(out, m_names[i]);
            out += u':';
            m_values[i].WriteTo(out);
        }
        out += u'}';
        break;
    }
}

QString JsonValue::ToJson() const
{
    QString out;
    WriteTo(out);
    return out;
}

JsonValue JsonValue::Parse(const QString& text)
{
    // The parser refers to the caller's text, which stays alive throughout this one expression.
    return Parser(text).Document();
}

bool JsonValue::operator==(const JsonValue& other) const
{
    // Kinds must match before values are compared, so the integer 1 and the double 1.0 differ, as
    // their JSON texts do.
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Null:
        return true;
    case Kind::Boolean:
        return m_bool == other.m_bool;
    case Kind::Integer:
        return m_int == other.m_int;
    case Kind::Number:
        return m_double == other.m_double;
    case Kind::Text:
        return m_text == other.m_text;
    default:
        // Member order counts: {"a":1,"b":2} is not equal to {"b":2,"a":1}. Arrays have no names,
        // so only their elements decide.
        return m_names == other.m_names && m_values == other.m_values;
    }
}

} // namespace core
