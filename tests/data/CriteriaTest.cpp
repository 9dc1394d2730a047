/*
 * Checks how query criteria turn into SQL and into JSON and back. Values are rendered in two ways:
 * as literals inside the text through ToSQL, GetCriteriaText and GetWhere, or as named parameters
 * through GetBoundWhere, whose TBoundSQL then hands them to the query's parameters. Criteria come
 * from the shared factories behind R(), Ordens() and CriteriaFactory(), and the expected texts are
 * compared character by character, brackets and spaces included. The helpers at the top build
 * array values and dates, take rendered SQL apart and turn exceptions into comparable messages.
 * Bound and ValuesOf do the same service for parameters, and Bound adds its own check that markers
 * and values agree. The JSON tests send criteria through a document and compare what the copy
 * renders, then alter documents to see which ones are refused.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>

#include "data/Criteria.h"
#include "core/Exceptions.h"
#include "core/VarSerialization.h"
#include "platform/DbTypes.h"
#include "platform/Params.h"

using namespace core;
using namespace data;

// Readable texts in failure messages.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// One apostrophe and one letter outside ASCII, so a single value shows both that the apostrophe is
// doubled and that the accented letter survives. As a literal it must read 'D''ÁGUA'.
const QString kApostrophe = QStringLiteral("D'ÁGUA");
// Put between quotes unchanged, this text would end its literal after the x and go on as a
// condition of its own. Its four apostrophes must each be doubled, which gives 'x'' or ''1''=''1'.
const QString kInjection = QStringLiteral("x' or '1'='1");

// Builds the array value that Em and Sql take for several values. The first index can be chosen
// because an array need not start at 0, and the code that reads it must go by the array's own
// bounds.
Variant Array(std::initializer_list<Variant> items, int low = 0)
{
    // The upper bound is inclusive: two items from low 1 give the bounds 1 and 2. An empty list
    // gives a high bound one below low, the same form as the 0, -1 arrays written out further
    // down.
    Variant array = Variant::array(VarType::Variant, low, low + int(items.size()) - 1);
    int i = low;
    for (const Variant& item : items)
        array.setElement(i++, item);
    return array;
}

// Milliseconds are fixed at 0. Expected dates made here therefore equal a rendered or bound value
// only if that value has lost its fraction of a second.
DateTime When(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return DateTime::encodeDateTime(y, mo, d, h, mi, s, 0);
}

// Splits SQL into the code and the contents of its single-quoted literals (doubled
// apostrophes undone); every literal in the code becomes "?".
struct SqlPieces
{
    // Holds one "?" for each literal found, at the place where it stood. A "?" that was already in
    // the code is copied and looks the same, so compare the literals too.
    QString code;
    // In the order in which they stand in the text and without the enclosing apostrophes.
    QStringList literals;
    // Turns false as soon as one literal runs to the end of the text without its closing
    // apostrophe, and stays false for the rest of the scan.
    bool allClosed = true;
};

// Walks the text once, switching between code and literal at each apostrophe. For a = 'x''y' the
// code is a = ? and the single literal is x'y. Double-quoted names and comments get no treatment
// of their own, so the SQL given here should have apostrophes only around and inside literals.
SqlPieces Split(const QString& sql)
{
    SqlPieces pieces;
    qsizetype i = 0;
    while (i < sql.size()) {
        if (sql.at(i) != u'\'') {
            pieces.code += sql.at(i++);
            continue;
        }
        // Both are fresh for each literal. If the text ends before an apostrophe closes it, closed
        // is still false when the piece is stored below.
        QString literal;
        bool closed = false;
        // Steps over the opening apostrophe. Without this the inner loop would take it for the
        // closing one and report an empty literal.
        ++i;
        while (i < sql.size()) {
            if (sql.at(i) == u'\'') {
                // The length is tested first because an apostrophe may be the last character, and
                // reading past it is out of range. Two apostrophes in a row stand for one
                // character of the value, so one is added and two are passed.
                if (i + 1 < sql.size() && sql.at(i + 1) == u'\'') {
                    literal += u'\'';
                    i += 2;
                    continue;
                }
                // A lone apostrophe ends the literal. It is passed here so that the outer loop
                // goes on with the code after it and does not open another literal.
                closed = true;
                ++i;
                break;
            }
            literal += sql.at(i++);
        }
        // An unclosed literal is stored as well, so a failing test shows how much of the text it
        // swallowed.
        pieces.code += u'?';
        pieces.literals << literal;
        pieces.allClosed = pieces.allClosed && closed;
    }
    return pieces;
}

// Runs the action and gives the message of the exception E it throws. E can't be deduced from the
// argument, so callers name it. An exception of another type is not caught here and fails the test
// by itself, which makes the type part of each check.
template <typename E>
QString MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const E& e) {
        return e.message();
    }
    // Ordinary text instead of a failure: the caller's comparison then fails and shows that
    // nothing was thrown.
    return QStringLiteral("<no exception>");
}

// Writes the object as text and parses it again, so a test sees what a stored document would hold
// and not the objects in memory. Text that does not parse would give an empty object.
QJsonObject RoundTripThroughText(const QJsonObject& json)
{
    return QJsonDocument::fromJson(QJsonDocument(json).toJson()).object();
}

// ToJSON fills an object given by reference, which this turns into a return value for use inside
// expressions. The pointer is used without a check, so it must not be null.
QJsonObject ToJSON(const std::shared_ptr<IJSONSerializable>& object)
{
    QJsonObject json;
    object->ToJSON(json);
    return json;
}

// Criteria are handled through ICriterion, while writing belongs to IJSONSerializable, so a cast
// at run time goes from one interface to the other. The criterion must implement both, since the
// cast gives null otherwise. Exceptions from writing pass through, and SqlTextNeverTravels relies
// on that.
QJsonObject CriterionJSON(const ICriterionPtr& criterion)
{
    return ToJSON(std::dynamic_pointer_cast<IJSONSerializable>(criterion));
}

// Passes on the factory that Restricoes() gives, with no state of its own.
// GlobalFactoriesAreSharedAndReady checks that repeated calls give the same object.
const IRestricoesFactoryPtr& R()
{
    return Restricoes();
}

} // namespace

// ---- literals -----------------------------------------------------------------------

TEST(CriteriaValue, LiteralsByDataType)
{
    // Has both a date and a time, so the Date, Time and DateTime rows show which part each type
    // keeps. Month and day have one digit, which shows the padding with zeros: 2024-03-05.
    const DateTime moment = When(2024, 3, 5, 13, 14, 15);
    struct Case
    {
        TFieldTypeCode type;
        Variant value;
        // Plain bytes in UTF-8, converted with fromUtf8 when compared, because some expected texts
        // contain Á.
        const char* literal;
    };
    // The field type decides the form, not the type of the value: 12 gives '12' as ft::String, and
    // the text 17 gives a bare 17 as ft::Integer. With ft::Variant the value decides, and an
    // int64_t is then quoted although a SmallInt or a Byte is not. Decimals use a point in each
    // row, quoted or not.
    const Case cases[] = {
        {ft::String, Variant("abc"), "'abc'"},
        {ft::String, Variant(kApostrophe), "'D''ÁGUA'"},
        {ft::String, Variant(12), "'12'"},
        {ft::String, Variant(1.5), "'1.5'"},
        {ft::SmallInt, Variant(-7), "-7"},
        {ft::Integer, Variant(42), "42"},
        {ft::Integer, Variant("17"), "17"},
        {ft::Float, Variant(1234.5), "1234.5"},
        {ft::Float, Variant(3), "3"},
        {ft::BCD, Variant::currency(0.25L), "0.25"},
        {ft::FMTBcd, Variant(-0.125), "-0.125"},
        {ft::Boolean, Variant(true), "'T'"},
        {ft::Boolean, Variant(false), "'F'"},
        {ft::Date, Variant(moment), "'2024-03-05'"},
        {ft::Time, Variant(moment), "'13:14:15'"},
        {ft::DateTime, Variant(moment), "'2024-03-05 13:14:15'"},
        {ft::TimeStamp, Variant(moment), "'2024-03-05 13:14:15'"},
        // The type taken from the value itself.
        {ft::Variant, Variant::ofType(VarType::SmallInt, 5), "5"},
        {ft::Variant, Variant::ofType(VarType::Byte, 200), "200"},
        {ft::Variant, Variant(9), "9"},
        {ft::Variant, Variant(2.25), "2.25"},
        {ft::Variant, Variant::currency(10.5L), "10.5"},
        {ft::Variant, Variant(moment), "'2024-03-05 13:14:15'"},
        {ft::Variant, Variant(kInjection), "'x'' or ''1''=''1'"},
        {ft::Variant, Variant::ansiString(QStringLiteral("it's")), "'it''s'"},
        {ft::Variant, Variant(true), "'T'"},
        {ft::Variant, Variant(int64_t(5)), "'5'"},
        // Any other type: the value's text, quoted, numbers and dates in the database's form.
        {ft::Unknown, Variant(QStringLiteral("a'b")), "'a''b'"},
        {ft::Unknown, Variant(1.5), "'1.5'"},
        {ft::LargeInt, Variant(int64_t(9000000000)), "'9000000000'"},
        {ft::Unknown, Variant(moment), "'2024-03-05 13:14:15'"},
        {ft::Unknown, Variant(false), "'F'"},
        {ft::Unknown, Variant(), "''"},
    };
    // The type and value are added to the message because a failing row would otherwise show only
    // two literals and not which row they came from.
    for (const Case& c : cases) {
        EXPECT_EQ(TCritValue(c.type, c.value).ToSQL(), QString::fromUtf8(c.literal))
            << "type " << int(c.type) << " value " << c.value.toQVariant().toString().toStdString();
    }
    // Null comes before the type: each of these seven types gives the bare word NULL. This differs
    // from the last row above, where an unassigned Variant() with ft::Unknown gives an empty
    // quoted text.
    for (TFieldTypeCode type : {ft::Unknown, ft::String, ft::Integer, ft::Float, ft::Boolean, ft::Date, ft::Variant})
        EXPECT_EQ(TCritValue(type, Variant::null()).ToSQL(), QStringLiteral("NULL")) << int(type);
}

TEST(CriteriaValue, UnquotedTypesAcceptOnlyNumbers)
{
    // Numbers go into the SQL without quotes, so a text that is not a number must fail
    // instead of reaching the statement.
    const Variant notNumbers[] = {Variant("1 or 1=1"), Variant(kInjection), Variant("1)--")};
    // Each of the three texts is tried with each of the five types, fifteen pairs in all. The
    // first text begins with a valid number, so a conversion that stops at the first wrong
    // character and keeps the 1 would be caught here.
    for (const Variant& value : notNumbers) {
        for (TFieldTypeCode type : {ft::SmallInt, ft::Integer, ft::Float, ft::BCD, ft::FMTBcd})
            EXPECT_THROW(TCritValue(type, value).ToSQL(), EConvertError) << int(type) << value.toString().toStdString();
    }
    // 3000000000 is a number but lies above 2147483647, the largest 32-bit integer. It must fail
    // and not wrap round to a negative value.
    EXPECT_THROW(TCritValue(ft::Integer, Variant(int64_t(3000000000))).ToSQL(), EConvertError);
    // NaN and infinity are doubles without a numeric literal. The first is refused under a
    // declared type, the second when the type is taken from the value.
    EXPECT_THROW(TCritValue(ft::Float, Variant(std::nan(""))).ToSQL(), EConvertError);
    EXPECT_THROW(TCritValue(ft::Variant, Variant(std::numeric_limits<double>::infinity())).ToSQL(), EConvertError);
}

// ---- rendering ----------------------------------------------------------------------

TEST(CriteriaRender, ComparisonsAndNulls)
{
    // Each operator is tried with a value and with Null, since the two do not always use the same
    // operator in the text.
    struct Case
    {
        const char* oper;
        const char* withValue;
        const char* withNull;
    };
    // SQL finds nothing equal or unequal to NULL, so "=" turns into "is" and "<>" into "is not".
    // The four ordering operators have no such form and keep their sign before NULL.
    const Case cases[] = {
        {"=", "(acgc = '123')", "(acgc is NULL)"},    {">", "(acgc > '123')", "(acgc > NULL)"},
        {"<", "(acgc < '123')", "(acgc < NULL)"},     {"<=", "(acgc <= '123')", "(acgc <= NULL)"},
        {">=", "(acgc >= '123')", "(acgc >= NULL)"},  {"<>", "(acgc <> '123')", "(acgc is not NULL)"},
    };
    for (const Case& c : cases) {
        const QString oper = QString::fromUtf8(c.oper);
        EXPECT_EQ(R()->Comparar(QStringLiteral("acgc"), oper, Variant("123"), ft::String)->ToSQL(),
                  QString::fromUtf8(c.withValue));
        EXPECT_EQ(R()->Comparar(QStringLiteral("acgc"), oper, Variant::null(), ft::String)->ToSQL(),
                  QString::fromUtf8(c.withNull));
        // Two columns are compared here, so there is no value that could be Null and the operator
        // is written as given.
        EXPECT_EQ(R()->CompararPropriedades(QStringLiteral("p.a"), oper, QStringLiteral("q.b"))->ToSQL(),
                  QStringLiteral("(p.a %1 q.b)").arg(oper));
    }

    // The named operations are the same criteria.
    const QString p = QStringLiteral("p.valor");
    // The same number serves each named operation, so the expected texts differ only in the
    // operator.
    const Variant v(5);
    EXPECT_EQ(R()->Igual(p, v, ft::Integer)->ToSQL(), QStringLiteral("(p.valor = 5)"));
    EXPECT_EQ(R()->Maior(p, v, ft::Integer)->ToSQL(), QStringLiteral("(p.valor > 5)"));
    EXPECT_EQ(R()->MaiorOuIgual(p, v, ft::Integer)->ToSQL(), QStringLiteral("(p.valor >= 5)"));
    EXPECT_EQ(R()->Menor(p, v, ft::Integer)->ToSQL(), QStringLiteral("(p.valor < 5)"));
    EXPECT_EQ(R()->MenorOuIgual(p, v, ft::Integer)->ToSQL(), QStringLiteral("(p.valor <= 5)"));
    EXPECT_EQ(R()->Diferente(p, v, ft::Integer)->ToSQL(), QStringLiteral("(p.valor <> 5)"));
    EXPECT_EQ(R()->IgualPropriedade(p, QStringLiteral("q.v"))->ToSQL(), QStringLiteral("(p.valor = q.v)"));
    EXPECT_EQ(R()->MaiorPropriedade(p, QStringLiteral("q.v"))->ToSQL(), QStringLiteral("(p.valor > q.v)"));
    EXPECT_EQ(R()->MaiorOuIgualPropriedade(p, QStringLiteral("q.v"))->ToSQL(), QStringLiteral("(p.valor >= q.v)"));
    EXPECT_EQ(R()->MenorPropriedade(p, QStringLiteral("q.v"))->ToSQL(), QStringLiteral("(p.valor < q.v)"));
    EXPECT_EQ(R()->MenorOuIgualPropriedade(p, QStringLiteral("q.v"))->ToSQL(), QStringLiteral("(p.valor <= q.v)"));
    EXPECT_EQ(R()->DiferentePropriedade(p, QStringLiteral("q.v"))->ToSQL(), QStringLiteral("(p.valor <> q.v)"));
    EXPECT_EQ(R()->Nulo(p)->ToSQL(), QStringLiteral("(p.valor is null)"));
    EXPECT_EQ(R()->NaoNulo(p)->ToSQL(), QStringLiteral("(p.valor is not null)"));
    // With ft::Variant the number stays unquoted because the value is a double. With ft::Boolean,
    // in the next check, true becomes the text 'T'.
    EXPECT_EQ(R()->Igual(p, Variant(1.5), ft::Variant)->ToSQL(), QStringLiteral("(p.valor = 1.5)"));
    EXPECT_EQ(R()->Igual(QStringLiteral("ativo"), Variant(true), ft::Boolean)->ToSQL(), QStringLiteral("(ativo = 'T')"));
}

TEST(CriteriaRender, UnsupportedOperators)
{
    // An operator must match one of the supported ones exactly. Nothing is trimmed, so " =" fails
    // although "=" is accepted, and an empty text is no default. The word like is refused as well:
    // it is reached through Como.
    for (const char* oper : {"==", "like", "in", "", " =", "= 1 or 1 =", "and"}) {
        const QString text = QString::fromUtf8(oper);
        // Only the creating call is made and ToSQL is not, so the operator has to be checked when
        // the criterion is built. The message repeats the text as it was given.
        EXPECT_EQ(MessageOf<EArgumentoInvalido>([&] { R()->Comparar(QStringLiteral("a"), text, Variant(1), ft::Integer); }),
                  QStringLiteral("Operador não suportado: ") + text);
        EXPECT_EQ(MessageOf<EArgumentoInvalido>(
                      [&] { R()->CompararPropriedades(QStringLiteral("a"), text, QStringLiteral("b")); }),
                  QStringLiteral("Operador não suportado: ") + text);
    }
}

TEST(CriteriaRender, ComoAppendsWildcardToTextWithoutOne)
{
    // "%" is added at the end only if the value is text and has none yet: ARROZ becomes ARROZ%,
    // while %ARROZ% stays as it is. An ANSI string counts as text too. The number 12 and Null go
    // into the SQL without a wildcard.
    const QString p = QStringLiteral("p.descricao");
    EXPECT_EQ(R()->Como(p, Variant("ARROZ"), ft::String)->ToSQL(), QStringLiteral("(p.descricao like 'ARROZ%')"));
    EXPECT_EQ(R()->Como(p, Variant("%ARROZ%"), ft::String)->ToSQL(), QStringLiteral("(p.descricao like '%ARROZ%')"));
    EXPECT_EQ(R()->Como(p, Variant::ansiString(QStringLiteral("FEIJ")), ft::Variant)->ToSQL(),
              QStringLiteral("(p.descricao like 'FEIJ%')"));
    EXPECT_EQ(R()->Como(p, Variant(12), ft::Integer)->ToSQL(), QStringLiteral("(p.descricao like 12)"));
    EXPECT_EQ(R()->Como(p, Variant::null(), ft::String)->ToSQL(), QStringLiteral("(p.descricao like NULL)"));
}

TEST(CriteriaRender, EntreBounds)
{
    const QString p = QStringLiteral("p.dataemissao");
    // Both bounds carry a time of day, so the expectations show whether it was cut off or kept.
    const Variant low(When(2024, 1, 1, 8, 30, 0));
    const Variant high(When(2024, 1, 31, 23, 59, 59));
    // With ft::Variant, Entre writes dates without their time, unlike Igual, for which a date
    // under ft::Variant keeps it. Callers who need the time must ask for ft::DateTime, as the
    // third check does.
    EXPECT_EQ(R()->Entre(p, low, high, ft::Variant)->ToSQL(),
              QStringLiteral("(p.dataemissao between '2024-01-01' and '2024-01-31')"));
    // A Null bound does not change how the other one is written: the low bound is still cut to the
    // day.
    EXPECT_EQ(R()->Entre(p, low, Variant::null(), ft::Variant)->ToSQL(),
              QStringLiteral("(p.dataemissao between '2024-01-01' and NULL)"));
    EXPECT_EQ(R()->Entre(p, low, high, ft::DateTime)->ToSQL(),
              QStringLiteral("(p.dataemissao between '2024-01-01 08:30:00' and '2024-01-31 23:59:59')"));
    // The cut applies to dates only. A double and an integer may be mixed, and each is written by
    // its own type.
    EXPECT_EQ(R()->Entre(QStringLiteral("valor"), Variant(1.5), Variant(10), ft::Variant)->ToSQL(),
              QStringLiteral("(valor between 1.5 and 10)"));
}

TEST(CriteriaRender, EmListsEveryElement)
{
    // A single value counts as a list of one, so callers need not wrap it. The array that starts
    // at index 1 must lose neither its first nor its last element.
    const QString p = QStringLiteral("p.codigo");
    EXPECT_EQ(R()->Em(p, Array({Variant(1), Variant(2), Variant(3)}), ft::Integer)->ToSQL(),
              QStringLiteral("(p.codigo in (1,2,3))"));
    EXPECT_EQ(R()->Em(p, Array({Variant("A"), Variant("B")}, 1), ft::String)->ToSQL(),
              QStringLiteral("(p.codigo in ('A','B'))"));
    EXPECT_EQ(R()->Em(p, Variant(7), ft::Integer)->ToSQL(), QStringLiteral("(p.codigo in (7))"));
    // The bounds 0 and -1 make an array without elements. The criterion is still written, with an
    // empty pair of brackets, and is not dropped like an empty junction.
    EXPECT_EQ(R()->Em(p, Variant::array(VarType::Variant, 0, -1), ft::Integer)->ToSQL(),
              QStringLiteral("(p.codigo in ())"));
}

TEST(CriteriaRender, OutsideTextStaysOneLiteral)
{
    // Whatever the operator types, the statement keeps its shape and the text comes back
    // whole from exactly one literal.
    const QString texts[] = {kApostrophe, kInjection, QStringLiteral("'"), QStringLiteral("''); drop table x; --"),
                             QStringLiteral("a\\'b")};
    // Among the texts, the lone apostrophe is the tightest: its literal is four apostrophes in a
    // row. The last text is a backslash followed by an apostrophe, and the backslash must have no
    // effect on the doubling.
    const QString p = QStringLiteral("p.nome");
    for (const QString& text : texts) {
        struct Form
        {
            ICriterionPtr criterion;
            const char* code;
            // Equals the text except for Como, which adds "%". That holds because none of the
            // texts contains a "%" itself.
            QString literal;
        };
        // Each form is a different way for the text to reach the SQL. In the Sql row the "?" of
        // the expected code could also be a parameter left unfilled, so it is the check of the
        // literals that shows the value was put in.
        const Form forms[] = {
            {R()->Igual(p, Variant(text), ft::String), "(p.nome = ?)", text},
            {R()->Igual(p, Variant(text), ft::Variant), "(p.nome = ?)", text},
            {R()->Diferente(p, Variant(text), ft::Unknown), "(p.nome <> ?)", text},
            {R()->Como(p, Variant(text), ft::String), "(p.nome like ?)", text + u'%'},
            {R()->Sql(QStringLiteral("p.nome starting with ?"), Variant(text), ft::String), "p.nome starting with ?",
             text},
        };
        for (const Form& form : forms) {
            const QString sql = form.criterion->ToSQL();
            // Split undoes the doubling, so the literal can be compared with the text as it was
            // typed.
            const SqlPieces pieces = Split(sql);
            EXPECT_TRUE(pieces.allClosed) << sql.toStdString();
            EXPECT_EQ(pieces.code, QString::fromUtf8(form.code)) << sql.toStdString();
            EXPECT_EQ(pieces.literals, QStringList{form.literal}) << sql.toStdString();
        }

        // The second element shows that the first one ends where it should: if the text spilled
        // over, the comma and "ok" would land inside its literal.
        const SqlPieces in = Split(R()->Em(p, Array({Variant(text), Variant(QStringLiteral("ok"))}), ft::String)->ToSQL());
        EXPECT_EQ(in.code, QStringLiteral("(p.nome in (?,?))"));
        EXPECT_EQ(in.literals, (QStringList{text, QStringLiteral("ok")}));

        // The same text twice in one condition, so a literal left open by the first bound would
        // swallow the word "and".
        const SqlPieces between = Split(R()->Entre(p, Variant(text), Variant(text), ft::String)->ToSQL());
        EXPECT_EQ(between.code, QStringLiteral("(p.nome between ? and ?)"));
        EXPECT_EQ(between.literals, (QStringList{text, text}));
    }
    // Written out in full, because Split hides how the apostrophes are doubled. The wildcard of
    // the second text comes before the closing apostrophe.
    EXPECT_EQ(R()->Igual(p, Variant(kApostrophe), ft::String)->ToSQL(), QStringLiteral("(p.nome = 'D''ÁGUA')"));
    EXPECT_EQ(R()->Como(p, Variant(kInjection), ft::String)->ToSQL(),
              QStringLiteral("(p.nome like 'x'' or ''1''=''1%')"));
}

TEST(CriteriaRender, ColumnNamesMustBeIdentifiers)
{
    // A name is one identifier or two joined by a point, and either part may be in double quotes.
    // Letters of both cases, an underscore at the start and "$" inside a name are accepted, and
    // quoted names may hold spaces and accented letters.
    for (const char* name : {"acgc", "p.dataemissao", "P.DATA_EMISSAO", "RDB$RELATION_NAME", "_x1", "\"Nome Livre\"",
                             "p.\"Preço Venda\"", "\"t\".\"c\""}) {
        const QString text = QString::fromUtf8(name);
        // The name is written exactly as given: case and double quotes stay as they are.
        EXPECT_EQ(R()->Nulo(text)->ToSQL(), u'(' + text + QStringLiteral(" is null)"));
    }

    // Near misses of the accepted forms: three parts, an empty part on either side of the point, a
    // digit or "$" at the start, an empty quoted name, or a doubled quote inside one. "nome" with
    // a line break at its end matters because a pattern that ends in a plain "$" can accept it.
    const char* invalid[] = {"", " ", "a b", "1abc", "nome)", "p.nome; drop table x", "upper(nome)", "a.b.c",
                             "a.", ".a", "\"a\"\"b\"", "\"\"", "nome\n", "nome--", "x/*", "nome = 1 or 1", "$x",
                             "p.1a", "\"a\nb\""};
    using Maker = std::function<void(const QString&)>;
    // These functions take a column name and drop what they build, so the error has to come from
    // creation and not from rendering. IgualPropriedade stands here twice because either side may
    // carry the bad name.
    const Maker makers[] = {
        [](const QString& n) { R()->Igual(n, Variant(1), ft::Integer); },
        [](const QString& n) { R()->Comparar(n, QStringLiteral("="), Variant(1), ft::Integer); },
        [](const QString& n) { R()->Como(n, Variant("a"), ft::String); },
        [](const QString& n) { R()->Entre(n, Variant(1), Variant(2), ft::Integer); },
        [](const QString& n) { R()->Em(n, Variant(1), ft::Integer); },
        [](const QString& n) { R()->Nulo(n); },
        [](const QString& n) { R()->NaoNulo(n); },
        [](const QString& n) { R()->IgualPropriedade(n, QStringLiteral("b")); },
        [](const QString& n) { R()->IgualPropriedade(QStringLiteral("b"), n); },
        [](const QString& n) { R()->Ordem(n); },
        [](const QString& n) { Ordens()->Desc(n); },
        [](const QString& n) { Ordens()->Asc(n); },
    };
    for (const char* name : invalid) {
        const QString text = QString::fromUtf8(name);
        // Runs each bad name through each function. They must all give the same message, with the
        // name repeated unchanged, even when it is empty or contains a line break.
        for (const Maker& make : makers) {
            EXPECT_EQ(MessageOf<EArgumentoInvalido>([&] { make(text); }),
                      QStringLiteral("Nome de campo inválido: ") + text)
                << name;
        }
    }
}

TEST(CriteriaRender, JunctionsAndLogic)
{
    // The three criteria are put into several junctions below. Each expectation also shows that
    // earlier use has left them unchanged.
    const ICriterionPtr a = R()->Igual(QStringLiteral("acgc"), Variant("123"), ft::String);
    const ICriterionPtr b = R()->Igual(QStringLiteral("nome"), Variant("X"), ft::String);
    const ICriterionPtr c = R()->Nulo(QStringLiteral("obs"));

    EXPECT_EQ(R()->Disjuncao()->Add(a)->Add(b)->ToSQL(), QStringLiteral("((acgc = '123') or (nome = 'X'))"));
    EXPECT_EQ(R()->Conjuncao()->Add(a)->Add(b)->Add(c)->ToSQL(),
              QStringLiteral("((acgc = '123') and (nome = 'X') and (obs is null))"));
    // A junction puts its own brackets round its members even if there is only one, hence the
    // double pair. Where E and Ou lose one side, as in the next test, no such extra pair appears.
    EXPECT_EQ(R()->Conjuncao()->Add(a)->ToSQL(), QStringLiteral("((acgc = '123'))"));
    EXPECT_EQ(R()->Conjuncao()->GetOperator(), QStringLiteral("and"));
    EXPECT_EQ(R()->Disjuncao()->GetOperator(), QStringLiteral("or"));

    EXPECT_EQ(R()->E(a, b)->ToSQL(), QStringLiteral("((acgc = '123') and (nome = 'X'))"));
    // "not" is written before its operand without brackets of its own. That works because a
    // comparison and a junction both bring theirs.
    EXPECT_EQ(R()->Ou(a, R()->Nao(b))->ToSQL(), QStringLiteral("((acgc = '123') or not (nome = 'X'))"));
    EXPECT_EQ(R()->Nao(R()->Disjuncao()->Add(a)->Add(c))->ToSQL(),
              QStringLiteral("not ((acgc = '123') or (obs is null))"));

    // Add returns the junction it was called on, not a copy. Chained calls therefore fill one
    // object, and a caller may just as well ignore the result.
    const IJuncaoPtr junction = R()->Conjuncao();
    EXPECT_EQ(junction->Add(a), junction);
}

TEST(CriteriaRender, EmptyPartsContributeNothing)
{
    const ICriterionPtr a = R()->Igual(QStringLiteral("a"), Variant(1), ft::Integer);
    const ICriterionPtr b = R()->Igual(QStringLiteral("b"), Variant(2), ft::Integer);
    // Gives a new junction at each call, so no member can slip from one expectation into the next.
    const auto empty = [] { return R()->Conjuncao(); };

    EXPECT_EQ(empty()->ToSQL(), QString());
    // Emptiness passes upwards: a junction whose members all render as nothing renders as nothing
    // too, without leaving "()" behind.
    EXPECT_EQ(R()->Disjuncao()->Add(empty())->Add(R()->Disjuncao())->ToSQL(), QString());
    // The empty members stand before, between and after the real ones, so a joining word written
    // for an empty one would show in each position.
    EXPECT_EQ(R()->Disjuncao()->Add(empty())->Add(a)->Add(empty())->Add(b)->ToSQL(),
              QStringLiteral("((a = 1) or (b = 2))"));
    // With one side empty, the other is written alone, without the joining word and without the
    // brackets that would hold the pair.
    EXPECT_EQ(R()->E(empty(), a)->ToSQL(), QStringLiteral("(a = 1)"));
    EXPECT_EQ(R()->Ou(a, empty())->ToSQL(), QStringLiteral("(a = 1)"));
    EXPECT_EQ(R()->E(empty(), empty())->ToSQL(), QString());
    // A bare "not" would be a syntax error, so the negation disappears together with its operand.
    EXPECT_EQ(R()->Nao(empty())->ToSQL(), QString());
    EXPECT_EQ(R()->Sql(QString(), Variant::null(), ft::Unknown)->ToSQL(), QString());

    struct Case
    {
        // May be empty itself. The first row checks a criteria object that has received no members
        // at all.
        std::vector<ICriterionPtr> members;
        const char* text;
    };
    // An SQL criterion of spaces only counts as empty, just like one without text. The last row
    // has three members, but the outer two come to nothing, so no "and" is written.
    const Case cases[] = {
        {{}, ""},
        {{empty()}, ""},
        {{empty(), empty()}, ""},
        {{a, empty(), b}, "(a = 1) and (b = 2)"},
        {{empty(), a}, "(a = 1)"},
        {{a, empty()}, "(a = 1)"},
        {{a, R()->Sql(QStringLiteral("  "), Variant::null(), ft::Unknown), b}, "(a = 1) and (b = 2)"},
        {{R()->Nao(empty()), a, R()->Ou(empty(), empty())}, "(a = 1)"},
    };
    for (const Case& c : cases) {
        const ICriteriaPtr criteria = CriteriaFactory()->NovaCriteria();
        for (const ICriterionPtr& member : c.members)
            criteria->Add(member);
        // The list is joined with "and" and gets no brackets round the whole. GetWhere gives the
        // same text without the word "where", so the caller has to add that, and only when the
        // text is not empty.
        EXPECT_EQ(criteria->GetCriteriaText(), QString::fromUtf8(c.text));
        EXPECT_EQ(criteria->GetWhere(), QString::fromUtf8(c.text));
    }
}

TEST(CriteriaRender, NullCriteriaAreRefused)
{
    const ICriterionPtr a = R()->Nulo(QStringLiteral("a"));
    // The same message is expected from a list, a junction, either side of a pair and a negation.
    // Null is refused when it is handed over, so it can't surface later while the SQL is written.
    const QString required = QStringLiteral("Criterion é requerido");
    EXPECT_EQ(MessageOf<EArgumentoInvalido>([] { CriteriaFactory()->NovaCriteria()->Add(nullptr); }), required);
    EXPECT_EQ(MessageOf<EArgumentoInvalido>([] { R()->Conjuncao()->Add(nullptr); }), required);
    EXPECT_EQ(MessageOf<EArgumentoInvalido>([&] { R()->E(nullptr, a); }), required);
    EXPECT_EQ(MessageOf<EArgumentoInvalido>([&] { R()->Ou(a, nullptr); }), required);
    EXPECT_EQ(MessageOf<EArgumentoInvalido>([] { R()->Nao(nullptr); }), required);
    // For an ordering only the type of the exception is checked, not its message.
    EXPECT_THROW(CriteriaFactory()->NovaCriteria()->AddOrder(nullptr), EArgumentoInvalido);
}

TEST(CriteriaRender, SqlCriterionBindsItsValues)
{
    // The type is ft::Variant unless given, so a mixed array is written element by element
    // according to each value's own type.
    const auto sql = [](const char* text, const Variant& values, TFieldTypeCode type = ft::Variant) {
        return R()->Sql(QString::fromUtf8(text), values, type)->ToSQL();
    };
    // Without "?" the text is written as it is; the usual "no values" Null is not used.
    EXPECT_EQ(sql("p.ativo = 'T'", Variant::null()), QStringLiteral("p.ativo = 'T'"));
    // Values are used in the order of the question marks, one for each. The text gets its quotes
    // from the literal, so the SQL must not put quotes round a "?".
    EXPECT_EQ(sql("p.nome = ? and p.codigo = ?", Array({Variant(kApostrophe), Variant(5)})),
              QStringLiteral("p.nome = 'D''ÁGUA' and p.codigo = 5"));
    // A given type holds for all values: the texts 1 and 2 are converted and written without
    // quotes.
    EXPECT_EQ(sql("p.codigo in (?, ?)", Array({Variant("1"), Variant("2")}), ft::Integer),
              QStringLiteral("p.codigo in (1, 2)"));
    // Here Null is the value of the one "?". The SQL around it is the caller's and is left alone,
    // so "=" does not become "is" as it does with Igual.
    EXPECT_EQ(sql("p.obs = ?", Variant::null()), QStringLiteral("p.obs = NULL"));
    EXPECT_EQ(sql("p.data >= ?", Variant(When(2024, 2, 29, 10, 0, 0)), ft::Date), QStringLiteral("p.data >= '2024-02-29'"));
    // "?" inside quoted text, quoted names and comments is not a parameter.
    EXPECT_EQ(sql("p.obs = '?' and \"a?\" = ? /* ? */ -- ?\n and b = ?", Array({Variant(1), Variant(2)})),
              QStringLiteral("p.obs = '?' and \"a?\" = 1 /* ? */ -- ?\n and b = 2"));
    // The doubled apostrophe does not end the quoted text, so the first "?" still lies inside it
    // and 3 goes to the second one.
    EXPECT_EQ(sql("p.obs = 'it''s ?' or p.x = ?", Variant(3)), QStringLiteral("p.obs = 'it''s ?' or p.x = 3"));
    // Values left over are ignored; a "?" without a value is an error.
    EXPECT_EQ(sql("x = ?", Array({Variant(1), Variant(2)})), QStringLiteral("x = 1"));
    // Parameters are counted from 1: the only value fills the first "?", so the message names
    // parameter 2 and quotes the whole text.
    EXPECT_EQ(MessageOf<EArgumentoInvalido>([&] { sql("x = ? and y = ?", Variant(1)); }),
              QStringLiteral("Critério SQL sem valor para o parâmetro 2: x = ? and y = ?"));
    // An empty array supplies no value even for the first "?", which differs from Null, as that
    // counts as a value here.
    EXPECT_THROW(sql("x = ?", Variant::array(VarType::Variant, 0, -1)), EArgumentoInvalido);
    EXPECT_THROW(sql("x = ?", Variant("1 or 1=1"), ft::Integer), EConvertError);
}

// ---- bound values -------------------------------------------------------------------

TEST(CriteriaBound, ValuesByDataType)
{
    // Bound values keep the literal's type and precision; the marker's cast keeps the
    // database from converting them to the column's type.
    const DateTime moment = DateTime::encodeDateTime(2024, 3, 5, 13, 14, 15, 678);
    // The marker expected for whatever is bound as text. ":X" is the name the checks below pass to
    // BoundMarker.
    const QString text = QStringLiteral("cast(:X as varchar(8191))");
    struct Case
    {
        TFieldTypeCode type;
        Variant value;
        QString marker;
        Variant bound;
        // Compared apart from the value, so that the type itself is fixed: the integer 3 given as
        // ft::Float has to arrive as a Double, and the text 7 given as ft::BCD as a Currency.
        VarType boundType;
    };
    const auto cast = [](const char* type) { return QStringLiteral("cast(:X as %1)").arg(QString::fromUtf8(type)); };
    // The moment has 678 milliseconds while the expected dates have none, so binding must drop
    // them just as the literal does. Types that look alike part ways here: ft::BCD is bound as
    // Currency and ft::FMTBcd as Double. A bool is bound as the text T or F, and an int64_t, which
    // is quoted as a literal, is bound as a number.
    const Case cases[] = {
        {ft::String, Variant(kApostrophe), text, Variant(kApostrophe), VarType::OleStr},
        {ft::String, Variant::ansiString(kInjection), text, Variant(kInjection), VarType::OleStr},
        {ft::String, Variant(12), text, Variant(QStringLiteral("12")), VarType::OleStr},
        {ft::String, Variant(1.5), text, Variant(QStringLiteral("1.5")), VarType::OleStr},
        {ft::SmallInt, Variant(-7), cast("integer"), Variant(-7), VarType::Integer},
        {ft::Integer, Variant("17"), cast("integer"), Variant(17), VarType::Integer},
        {ft::LargeInt, Variant(int64_t(9000000000)), cast("bigint"), Variant(int64_t(9000000000)), VarType::Int64},
        {ft::Float, Variant(1234.5), cast("double precision"), Variant(1234.5), VarType::Double},
        {ft::Float, Variant(3), cast("double precision"), Variant(3.0), VarType::Double},
        {ft::BCD, Variant::currency(0.25L), cast("numeric(18,4)"), Variant::currency(0.25L), VarType::Currency},
        {ft::BCD, Variant(-0.125), cast("numeric(18,4)"), Variant::currency(-0.125L), VarType::Currency},
        {ft::BCD, Variant("7"), cast("numeric(18,4)"), Variant::currency(7), VarType::Currency},
        {ft::FMTBcd, Variant(-0.125), cast("double precision"), Variant(-0.125), VarType::Double},
        {ft::FMTBcd, Variant::currency(1.5L), cast("double precision"), Variant(1.5), VarType::Double},
        {ft::Boolean, Variant(true), text, Variant(QStringLiteral("T")), VarType::OleStr},
        {ft::Boolean, Variant(false), text, Variant(QStringLiteral("F")), VarType::OleStr},
        {ft::Date, Variant(moment), cast("date"), Variant(When(2024, 3, 5)), VarType::Date},
        {ft::Time, Variant(moment), cast("time"), Variant(DateTime::encodeTime(13, 14, 15, 0)), VarType::Date},
        {ft::DateTime, Variant(moment), cast("timestamp"), Variant(When(2024, 3, 5, 13, 14, 15)), VarType::Date},
        {ft::TimeStamp, Variant(moment), cast("timestamp"), Variant(When(2024, 3, 5, 13, 14, 15)), VarType::Date},
        // The type taken from the value itself.
        {ft::Variant, Variant::ofType(VarType::Byte, 200), cast("integer"), Variant(200), VarType::Integer},
        {ft::Variant, Variant(2.25), cast("double precision"), Variant(2.25), VarType::Double},
        {ft::Variant, Variant::currency(10.5L), cast("numeric(18,4)"), Variant::currency(10.5L), VarType::Currency},
        {ft::Variant, Variant(moment), cast("timestamp"), Variant(When(2024, 3, 5, 13, 14, 15)), VarType::Date},
        {ft::Variant, Variant(int64_t(5)), cast("bigint"), Variant(int64_t(5)), VarType::Int64},
        {ft::Variant, Variant(true), text, Variant(QStringLiteral("T")), VarType::OleStr},
        {ft::Unknown, Variant(moment), text, Variant(QStringLiteral("2024-03-05 13:14:15")), VarType::OleStr},
        {ft::Unknown, Variant(1.5), text, Variant(QStringLiteral("1.5")), VarType::OleStr},
    };
    // The marker and the value are asked for separately, so each row checks that the cast in the
    // text and the type of the bound value belong together.
    for (const Case& c : cases) {
        const TCritValue value(c.type, c.value);
        const QString what = QStringLiteral("type %1 value %2").arg(int(c.type)).arg(c.value.toQVariant().toString());
        // The marker is passed in with its colon and comes back inside the cast.
        EXPECT_EQ(value.BoundMarker(QStringLiteral(":X")), c.marker) << what.toStdString();
        const Variant bound = value.GetBoundValue();
        EXPECT_EQ(bound.type(), c.boundType) << what.toStdString();
        EXPECT_EQ(bound, c.bound) << what.toStdString();
    }
    for (TFieldTypeCode type : {ft::Unknown, ft::String, ft::Integer, ft::Float, ft::Boolean, ft::Date, ft::Variant})
        EXPECT_TRUE(TCritValue(type, Variant::null()).GetBoundValue().isNull()) << int(type);

    // What could not be a literal cannot be bound either.
    for (TFieldTypeCode type : {ft::SmallInt, ft::Integer, ft::LargeInt, ft::Float, ft::BCD, ft::FMTBcd})
        EXPECT_THROW(TCritValue(type, Variant("1 or 1=1")).GetBoundValue(), EConvertError) << int(type);
    // The same limits as for literals, so that a criterion can't work in one form and fail in the
    // other.
    EXPECT_THROW(TCritValue(ft::Integer, Variant(int64_t(3000000000))).GetBoundValue(), EConvertError);
    EXPECT_THROW(TCritValue(ft::Float, Variant(std::nan(""))).GetBoundValue(), EConvertError);
    EXPECT_THROW(TCritValue(ft::Variant, Variant(std::numeric_limits<double>::infinity())).GetBoundValue(), EConvertError);
    // 1e300 is an ordinary finite double, but ft::BCD is bound as Currency, which can't hold a
    // number of that size.
    EXPECT_THROW(TCritValue(ft::BCD, Variant(1e300)).GetBoundValue(), EConvertError);
}

namespace {

// The criteria's condition for a query; its markers, read as the query reads them, are
// the names of its values in the same order (besides the markers an SQL criterion
// carries, `own`).
TBoundSQL Bound(const QList<ICriterionPtr>& members, const QStringList& otherSQL = {}, const QStringList& own = {})
{
    const ICriteriaPtr criteria = CriteriaFactory()->NovaCriteria();
    for (const ICriterionPtr& member : members)
        criteria->Add(member);
    // Names found in the other texts of the statement count as taken, and the generated names step
    // round them.
    const TBoundSQL bound = criteria->GetBoundWhere(otherSQL);
    QStringList markers;
    // Only the list of names is wanted here. The converted text is ignored, and the caller gets
    // the original one with its named markers.
    platform::ConvertNamedParams(bound.text, markers);
    QStringList generated;
    for (const TBoundValue& value : bound.values)
        generated << value.name;
    // Takes out markers the criteria did not generate, since no value belongs to them. The
    // comparison is exact, so a name in own must be spelled as it is in the SQL.
    for (const QString& name : ParamNamesIn(otherSQL) + own)
        markers.removeAll(name);
    // Runs for each condition built through this helper: a marker without a value, a value without
    // a marker or a different order fails here. The text is added because the failure is reported
    // at this place and not at the calling test.
    EXPECT_EQ(markers, generated) << bound.text.toStdString();
    return bound;
}

// Leaves out the names and keeps the order, for comparing with a plain list. Bound has already
// checked the names.
QList<Variant> ValuesOf(const TBoundSQL& bound)
{
    QList<Variant> values;
    for (const TBoundValue& value : bound.values)
        values << value.value;
    return values;
}

} // namespace

TEST(CriteriaBound, EveryValueIsAParameter)
{
    // Both days carry a time, which ft::Variant has to cut off in the bound value too, while
    // ft::DateTime keeps it.
    const Variant day1(When(2024, 1, 1, 8, 30, 0));
    const Variant day2(When(2024, 1, 31, 23, 59, 59));
    const Variant null = Variant::null();
    struct Case
    {
        ICriterionPtr criterion;
        const char* text;
        QList<Variant> values;
    };
    // A Null in a comparison or in Como is written into the text and takes no parameter, but in
    // Entre and Em it is bound like any other value. For Como the second value is the part before
    // the first "%" or "_": A_B%C gives A, and %ARROZ% gives an empty text that is bound all the
    // same.
    const Case cases[] = {
        {R()->Igual(QStringLiteral("p.nome"), Variant(kApostrophe), ft::String),
         "(p.nome = cast(:CRIT_1 as varchar(8191)))", {Variant(kApostrophe)}},
        {R()->Diferente(QStringLiteral("p.nome"), Variant(kInjection), ft::Variant),
         "(p.nome <> cast(:CRIT_1 as varchar(8191)))", {Variant(kInjection)}},
        {R()->Maior(QStringLiteral("p.valor"), Variant(5), ft::Integer), "(p.valor > cast(:CRIT_1 as integer))",
         {Variant(5)}},
        {R()->Igual(QStringLiteral("a"), null, ft::String), "(a is NULL)", {}},
        {R()->Diferente(QStringLiteral("a"), null, ft::Integer), "(a is not NULL)", {}},
        {R()->Menor(QStringLiteral("a"), null, ft::Integer), "(a < NULL)", {}},
        // "like" beside "starting with" its fixed start, which lets the database use an index.
        {R()->Como(QStringLiteral("p.d"), Variant(QStringLiteral("D'ÁG")), ft::String),
         "(p.d like cast(:CRIT_1 as varchar(8191)) and p.d starting with cast(:CRIT_2 as varchar(8191)))",
         {Variant(QStringLiteral("D'ÁG%")), Variant(QStringLiteral("D'ÁG"))}},
        {R()->Como(QStringLiteral("p.d"), Variant(QStringLiteral("%ARROZ%")), ft::String),
         "(p.d like cast(:CRIT_1 as varchar(8191)) and p.d starting with cast(:CRIT_2 as varchar(8191)))",
         {Variant(QStringLiteral("%ARROZ%")), Variant(QString())}},
        {R()->Como(QStringLiteral("p.d"), Variant(QStringLiteral("A_B%C")), ft::Variant),
         "(p.d like cast(:CRIT_1 as varchar(8191)) and p.d starting with cast(:CRIT_2 as varchar(8191)))",
         {Variant(QStringLiteral("A_B%C")), Variant(QStringLiteral("A"))}},
        {R()->Como(QStringLiteral("p.d"), Variant(12), ft::Integer), "(p.d like cast(:CRIT_1 as integer))", {Variant(12)}},
        {R()->Como(QStringLiteral("p.d"), null, ft::String), "(p.d like NULL)", {}},
        {R()->Entre(QStringLiteral("p.data"), day1, day2, ft::Variant),
         "(p.data between cast(:CRIT_1 as date) and cast(:CRIT_2 as date))",
         {Variant(When(2024, 1, 1)), Variant(When(2024, 1, 31))}},
        {R()->Entre(QStringLiteral("p.data"), day1, null, ft::DateTime),
         "(p.data between cast(:CRIT_1 as timestamp) and cast(:CRIT_2 as timestamp))", {day1, null}},
        {R()->Em(QStringLiteral("c"), Array({Variant(1), null, Variant("3")}), ft::Integer),
         "(c in (cast(:CRIT_1 as integer),cast(:CRIT_2 as integer),cast(:CRIT_3 as integer)))",
         {Variant(1), null, Variant(3)}},
        {R()->Em(QStringLiteral("c"), Array({Variant(kInjection)}), ft::String), "(c in (cast(:CRIT_1 as varchar(8191))))",
         {Variant(kInjection)}},
        {R()->Nulo(QStringLiteral("c")), "(c is null)", {}},
        {R()->IgualPropriedade(QStringLiteral("a"), QStringLiteral("b")), "(a = b)", {}},
        // Numbering runs through nested criteria in text order.
        {R()->Ou(R()->Igual(QStringLiteral("a"), Variant(1), ft::Integer),
                 R()->Nao(R()->Conjuncao()
                              ->Add(R()->Igual(QStringLiteral("b"), Variant("x"), ft::String))
                              ->Add(R()->Conjuncao())
                              ->Add(R()->Maior(QStringLiteral("c"), Variant(2.5), ft::Float)))),
         "((a = cast(:CRIT_1 as integer)) or not ((b = cast(:CRIT_2 as varchar(8191))) and (c > cast(:CRIT_3 as double "
         "precision))))",
         {Variant(1), Variant("x"), Variant(2.5)}},
    };
    for (const Case& c : cases) {
        const TBoundSQL bound = Bound({c.criterion});
        EXPECT_EQ(bound.text, QString::fromUtf8(c.text));
        EXPECT_EQ(ValuesOf(bound), c.values) << c.text;
        // No column name or fixed part in these rows contains an apostrophe, so if one turned up
        // it would have to come from a value.
        EXPECT_FALSE(bound.text.contains(u'\'')) << "no value is written into the text: " << c.text;
    }

    // A list joins its members; the names go on from one member to the next.
    const TBoundSQL list = Bound({R()->Igual(QStringLiteral("a"), Variant(1), ft::Integer), R()->Conjuncao(),
                                  R()->Igual(QStringLiteral("b"), Variant(2), ft::Integer)});
    // The empty junction in the middle uses up no number and adds no "and": the second value is
    // CRIT_2, not CRIT_3.
    EXPECT_EQ(list.text, QStringLiteral("(a = cast(:CRIT_1 as integer)) and (b = cast(:CRIT_2 as integer))"));
    EXPECT_EQ(Bound({}).text, QString());
    EXPECT_TRUE(Bound({R()->Conjuncao()}).values.isEmpty());
}

TEST(CriteriaBound, SameTextWhateverTheValues)
{
    // The statement is prepared once for every search of the same shape.
    const auto criteria = [](const Variant& text, const Variant& number, const Variant& low, const Variant& high) {
        // What may vary is only the values. The number of elements given to Em belongs to the
        // shape, and so does a Null in a comparison, because both change the text.
        return QList<ICriterionPtr>{
            R()->Igual(QStringLiteral("p.nome"), text, ft::String),
            R()->Como(QStringLiteral("p.descricao"), text, ft::String),
            R()->Diferente(QStringLiteral("p.codigo"), number, ft::Integer),
            R()->Entre(QStringLiteral("p.data"), low, high, ft::Variant),
            R()->Em(QStringLiteral("p.grupo"), Array({number, number}), ft::Integer),
            R()->Ou(R()->Maior(QStringLiteral("p.valor"), number, ft::Float),
                    R()->Sql(QStringLiteral("p.uf = ? or p.nome starting with ?"), Array({text, text}), ft::String)),
        };
    };
    const TBoundSQL first = Bound(criteria(Variant(kApostrophe), Variant(1), Variant(When(2024, 1, 1)),
                                           Variant(When(2024, 1, 31, 10))));
    const TBoundSQL second = Bound(criteria(Variant(kInjection), Variant(99999), Variant(When(1999, 12, 31, 23, 59, 59)),
                                            Variant(When(2030, 6, 1))));
    // A text that is only "%" has an empty fixed start. The "starting with" part must still be
    // written, or this statement would differ from the first two.
    const TBoundSQL third = Bound(criteria(Variant(QStringLiteral("%")), Variant(-5), Variant(When(2000, 2, 29)),
                                           Variant(When(2000, 3, 1))));
    EXPECT_EQ(second.text, first.text);
    EXPECT_EQ(third.text, first.text);
    // Shows that the texts agree although the values differ, and not because the values were lost.
    EXPECT_NE(ValuesOf(second), ValuesOf(first));
    // One for Igual, two for Como, one for Diferente, two each for Entre and Em, then one for
    // Maior and two for the SQL criterion: eleven.
    EXPECT_EQ(first.values.size(), 11);
}

TEST(CriteriaBound, GeneratedNamesAvoidTheStatementsOwn)
{
    const ICriterionPtr one = R()->Igual(QStringLiteral("a"), Variant(1), ft::Integer);
    const ICriterionPtr two = R()->Igual(QStringLiteral("b"), Variant(2), ft::Integer);
    const ICriterionPtr three = R()->Igual(QStringLiteral("c"), Variant(3), ft::Integer);

    // Markers of the statement's other texts, in any case; those inside quotes or
    // comments are not markers.
    TBoundSQL bound = Bound({one, two, three}, {QStringLiteral("select * from proc(:CRIT_1)"),
                                                QStringLiteral("x = :crit_3 and y = ':CRIT_2' -- :CRIT_4")});
    // CRIT_1 is taken, and crit_3 counts as CRIT_3 because case is ignored, so the three values
    // get 2, 4 and 5. CRIT_2 stands in quotes and CRIT_4 in a comment, which leaves both names
    // free.
    EXPECT_EQ(bound.text, QStringLiteral("(a = cast(:CRIT_2 as integer)) and (b = cast(:CRIT_4 as integer)) and (c = "
                                         "cast(:CRIT_5 as integer))"));

    // An SQL criterion's own marker, met after its name was given: rendered again.
    bound = Bound({one, two, R()->Sql(QStringLiteral("d = :CRIT_2 or e = ?"), Variant(4), ft::Integer)}, {},
                  {QStringLiteral("CRIT_2")});
    // The second value would first be called CRIT_2, but the SQL criterion after it uses that name
    // itself. Rendering again with the name taken gives 1 and 3, and the "?" gets 4.
    EXPECT_EQ(bound.text, QStringLiteral("(a = cast(:CRIT_1 as integer)) and (b = cast(:CRIT_3 as integer)) and d = "
                                         ":CRIT_2 or e = cast(:CRIT_4 as integer)"));
    // The marker written by hand has no entry among the values, so whoever runs the statement has
    // to supply it.
    EXPECT_EQ(ValuesOf(bound), (QList<Variant>{Variant(1), Variant(2), Variant(4)}));
    // Before any value it is simply skipped.
    bound = Bound({R()->Sql(QStringLiteral("d = :Crit_1"), Variant::null(), ft::Unknown), one}, {},
                  {QStringLiteral("Crit_1")});
    // Crit_1 is spelled differently from a generated name but still blocks CRIT_1, so the first
    // value starts at 2.
    EXPECT_EQ(bound.text, QStringLiteral("d = :Crit_1 and (a = cast(:CRIT_2 as integer))"));
}

TEST(CriteriaBound, SqlCriterionMarkers)
{
    // Goes through Bound, so the agreement of markers and values is checked here as well.
    const auto bound = [](const char* text, const Variant& values, TFieldTypeCode type = ft::Variant) {
        return Bound({R()->Sql(QString::fromUtf8(text), values, type)});
    };
    TBoundSQL sql = bound("p.nome = ? and p.codigo = ?", Array({Variant(kApostrophe), Variant(5)}));
    // Each "?" gets the cast of its own value's type, here text and integer.
    EXPECT_EQ(sql.text, QStringLiteral("p.nome = cast(:CRIT_1 as varchar(8191)) and p.codigo = cast(:CRIT_2 as integer)"));
    EXPECT_EQ(ValuesOf(sql), (QList<Variant>{Variant(kApostrophe), Variant(5)}));
    // "?" inside quoted text, quoted names and comments is not a parameter.
    sql = bound("p.obs = 'it''s ?' and \"a?\" = ? /* ? */ -- ?\n and b = ?", Array({Variant(1), Variant(2)}));
    EXPECT_EQ(sql.text, QStringLiteral("p.obs = 'it''s ?' and \"a?\" = cast(:CRIT_1 as integer) /* ? */ -- ?\n and b = "
                                       "cast(:CRIT_2 as integer)"));
    // Values left over are not bound; a "?" without a value is an error.
    EXPECT_EQ(ValuesOf(bound("x = ?", Array({Variant(1), Variant(2)}))), QList<Variant>{Variant(1)});
    // Parameter number and wording are the same as for the literal form, so a faulty text reads
    // alike whichever way it is rendered.
    EXPECT_EQ(MessageOf<EArgumentoInvalido>([&] { bound("x = ? and y = ?", Variant(1)); }),
              QStringLiteral("Critério SQL sem valor para o parâmetro 2: x = ? and y = ?"));
    EXPECT_THROW(bound("x = ?", Variant("1 or 1=1"), ft::Integer), EConvertError);
    // A missing value is Null, and its bare marker never runs into the next word.
    const auto bare = std::make_shared<TSQLCriterion>(QStringLiteral("x=?or y=1"), TCritValues{nullptr});
    sql = Bound({bare});
    // A null entry has no type, so its marker has no cast and no closing bracket to end it. A
    // space is put after it, because ":CRIT_1or" would be read as one longer name.
    EXPECT_EQ(sql.text, QStringLiteral("x=:CRIT_1 or y=1"));
    EXPECT_EQ(ValuesOf(sql), QList<Variant>{Variant::null()});
    EXPECT_EQ(bare->ToSQL(), QStringLiteral("x=NULLor y=1"));
}

TEST(CriteriaBound, ValuesGoToTheQueryParameters)
{
    platform::TParams params;
    params.Rebuild({QStringLiteral("CRIT_1"), QStringLiteral("TEXTO"), QStringLiteral("CRIT_2")});
    // Set before the binding, to show below that a parameter the criteria do not name keeps its
    // value.
    params.ParamByName(QStringLiteral("TEXTO")).SetValue(Variant("mantido"));
    // The first name is in lower case on purpose: it has to reach the parameter CRIT_1. The SQL
    // text is left empty because only the names and values matter for BindTo.
    const TBoundSQL bound{QString(), {{QStringLiteral("crit_1"), Variant(kApostrophe)}, {QStringLiteral("CRIT_2"), Variant::null()}}};
    bound.BindTo(params);
    EXPECT_EQ(params.ParamByName(QStringLiteral("CRIT_1")).Value(), Variant(kApostrophe));
    EXPECT_TRUE(params.ParamByName(QStringLiteral("CRIT_2")).IsNull());
    EXPECT_EQ(params.ParamByName(QStringLiteral("TEXTO")).Value(), Variant("mantido"));
    // A value whose name the query does not have is an error and is not skipped, so a mismatch
    // between text and parameters can't go unnoticed.
    EXPECT_THROW(TBoundSQL({QString(), {{QStringLiteral("CRIT_9"), Variant(1)}}}).BindTo(params), platform::EDatabaseError);
}

// ---- criteria lists and orderings ---------------------------------------------------

TEST(CriteriaList, OrderingsAndCarriedValues)
{
    const ICriteriaPtr criteria = CriteriaFactory()->NovaCriteria();
    // A new criteria object starts with -1 for the maximum and 0 for the rows to skip. The JSON
    // tests expect the same two numbers when a document does not mention them.
    EXPECT_EQ(criteria->GetMaxRes(), -1);
    EXPECT_EQ(criteria->GetSkipCount(), 0);
    EXPECT_EQ(criteria->GetCustomParams(), QString());
    EXPECT_EQ(criteria->GetOrderBy(), QString());

    criteria->AddOrder(Ordens()->Asc(QStringLiteral("nome")));
    criteria->AddOrder(Ordens()->Desc(QStringLiteral("codigo")));
    // Orderings are listed in the order in which they were added, with the direction written out
    // even for asc, and without the words "order by".
    EXPECT_EQ(criteria->GetOrderBy(), QStringLiteral("nome asc, codigo desc"));

    const IOrderPtr order = R()->Ordem(QStringLiteral("p.data"));
    EXPECT_EQ(order->ToString(), QStringLiteral("p.data asc"));
    // Desc changes the ordering itself and returns it, so anyone who holds the same pointer sees
    // the new direction. The checks before and after show the one object going from asc to desc
    // and back.
    EXPECT_EQ(order->Desc(), order);
    EXPECT_EQ(order->ToString(), QStringLiteral("p.data desc"));
    EXPECT_EQ(order->Asc()->ToString(), QStringLiteral("p.data asc"));

    const ICriterionPtr a = R()->Nulo(QStringLiteral("a"));
    EXPECT_EQ(criteria->Add(a), criteria);
    criteria->SetMaxRes(100);
    criteria->SetSkipCount(20);
    criteria->SetCustomParams(QStringLiteral("modo=1"));
    // Carried for the consumer only: the texts do not use them.
    EXPECT_EQ(criteria->GetCriteriaText(), QStringLiteral("(a is null)"));

    criteria->Clear();
    // Clear empties the conditions and the orderings but leaves the maximum as it was. To use the
    // object again with another limit, set the limit anew.
    EXPECT_EQ(criteria->GetCriteriaText(), QString());
    EXPECT_EQ(criteria->GetOrderBy(), QString());
    EXPECT_EQ(criteria->GetMaxRes(), 100);
}

TEST(CriteriaList, GlobalFactoriesAreSharedAndReady)
{
    // Stops the test if a factory is not there, since the last check calls a method through one.
    ASSERT_TRUE(Restricoes());
    ASSERT_TRUE(Ordens());
    ASSERT_TRUE(CriteriaFactory());
    EXPECT_EQ(Restricoes().get(), Restricoes().get());
    EXPECT_EQ(Ordens().get(), Ordens().get());
    EXPECT_EQ(CriteriaFactory().get(), CriteriaFactory().get());
    // Both new objects exist until the comparison is over, so equal pointers could only mean that
    // one object was handed out twice.
    EXPECT_NE(CriteriaFactory()->NovaCriteria(), CriteriaFactory()->NovaCriteria());
}

// ---- JSON ---------------------------------------------------------------------------

TEST(CriteriaJSON, RoundTripKeepsTheTexts)
{
    const ICriteriaPtr criteria = CriteriaFactory()->NovaCriteria();
    // The members include the awkward ones: an empty list for Em, a Null, empty junctions inside
    // and at the end, nested pairs and a quoted column name. No SQL criterion is among them, as
    // that can't be written to JSON.
    criteria->Add(R()->Igual(QStringLiteral("p.nome"), Variant(kApostrophe), ft::String))
        ->Add(R()->Como(QStringLiteral("p.descricao"), Variant(kInjection), ft::String))
        ->Add(R()->MaiorPropriedade(QStringLiteral("p.estoque"), QStringLiteral("p.minimo")))
        ->Add(R()->Entre(QStringLiteral("p.data"), Variant(When(2024, 1, 1, 9)), Variant(When(2024, 1, 31)), ft::Variant))
        ->Add(R()->Em(QStringLiteral("p.codigo"), Array({Variant(1), Variant(2)}), ft::Integer))
        ->Add(R()->Em(QStringLiteral("p.uf"), Variant::array(VarType::Variant, 0, -1), ft::String))
        ->Add(R()->Nulo(QStringLiteral("p.obs")))
        ->Add(R()->NaoNulo(QStringLiteral("\"Preço\"")))
        ->Add(R()->Ou(R()->Igual(QStringLiteral("ativo"), Variant(true), ft::Boolean),
                      R()->Nao(R()->Menor(QStringLiteral("valor"), Variant(2.5), ft::Float))))
        ->Add(R()->Disjuncao()
                  ->Add(R()->Igual(QStringLiteral("a"), Variant::null(), ft::String))
                  ->Add(R()->Conjuncao())
                  ->Add(R()->Diferente(QStringLiteral("b"), Variant(When(2024, 5, 6, 7, 8, 9)), ft::DateTime)))
        ->Add(R()->Conjuncao());
    criteria->AddOrder(Ordens()->Asc(QStringLiteral("nome")));
    criteria->AddOrder(Ordens()->Desc(QStringLiteral("p.codigo")));
    criteria->SetMaxRes(50);
    criteria->SetSkipCount(10);
    criteria->SetCustomParams(QStringLiteral("filtro='x'"));

    QJsonObject json;
    std::dynamic_pointer_cast<IJSONSerializable>(criteria)->ToJSON(json);
    // The document goes through text before it is read, so a value that survives only in memory
    // would be noticed.
    const ICriteriaPtr copy = CriteriaFactory()->CriteriaFromJSON(RoundTripThroughText(json));

    EXPECT_EQ(copy->GetCriteriaText(), criteria->GetCriteriaText());
    EXPECT_EQ(copy->GetWhere(), criteria->GetWhere());
    // The literal texts can agree while the types differ, so the bound form is compared too: its
    // casts depend on the data type.
    const TBoundSQL bound = criteria->GetBoundWhere();
    const TBoundSQL copyBound = copy->GetBoundWhere();
    EXPECT_EQ(copyBound.text, bound.text);
    // The loop below reads both lists by position, so the test has to stop here if their lengths
    // differ.
    ASSERT_EQ(copyBound.values.size(), bound.values.size());
    for (qsizetype i = 0; i < bound.values.size(); ++i) {
        EXPECT_EQ(copyBound.values.at(i).name, bound.values.at(i).name);
        EXPECT_EQ(copyBound.values.at(i).value, bound.values.at(i).value) << i;
    }
    EXPECT_EQ(copy->GetOrderBy(), QStringLiteral("nome asc, p.codigo desc"));
    EXPECT_EQ(copy->GetMaxRes(), 50);
    EXPECT_EQ(copy->GetSkipCount(), 10);
    EXPECT_EQ(copy->GetCustomParams(), QStringLiteral("filtro='x'"));
    // The comparisons above would also pass if both sides were wrong in the same way, so two
    // details are checked against fixed text. The second one shows that empty junctions leave no
    // gap between two joining words.
    EXPECT_TRUE(copy->GetCriteriaText().contains(QStringLiteral("(p.nome = 'D''ÁGUA')")));
    EXPECT_FALSE(copy->GetCriteriaText().contains(QStringLiteral("and  and")));
}

TEST(CriteriaJSON, KeysWritten)
{
    QJsonObject value = ToJSON(std::make_shared<TCritValue>(ft::Integer, Variant(7)));
    // QJsonObject gives its keys in sorted order, so the expected lists here and below are
    // alphabetical and say nothing about the order of writing.
    EXPECT_EQ(value.keys(), (QStringList{QStringLiteral("DataType"), QStringLiteral("Value")}));
    // The data type is stored as a number. Changing the number of ft::Integer would change the
    // meaning of documents already stored.
    EXPECT_EQ(value.value(QStringLiteral("DataType")).toInt(), 3);
    // The value is not written as a JSON number: it is the Base64 form of the bytes
    // TVarSerialization makes, which is how its type survives the trip.
    EXPECT_EQ(QByteArray::fromBase64(value.value(QStringLiteral("Value")).toString().toLatin1()),
              TVarSerialization::SerializeToString(Variant(7)));

    const QJsonObject simple = CriterionJSON(R()->Igual(QStringLiteral("a"), Variant(7), ft::Integer));
    EXPECT_EQ(simple.keys(), (QStringList{QStringLiteral("ClassName"), QStringLiteral("Oper"), QStringLiteral("PropName"),
                                          QStringLiteral("Value")}));
    EXPECT_EQ(simple.value(QStringLiteral("ClassName")).toString(), QStringLiteral("TSimpleExpression"));
    EXPECT_EQ(simple.value(QStringLiteral("Oper")).toString(), QStringLiteral("="));
    // A value inside a criterion has exactly the form it has on its own.
    EXPECT_EQ(simple.value(QStringLiteral("Value")).toObject(), value);

    struct Case
    {
        ICriterionPtr criterion;
        const char* className;
        // The complete list, so an additional key fails the test just like one that is gone.
        QStringList keys;
    };
    const ICriterionPtr a = R()->Nulo(QStringLiteral("a"));
    // The empty junctions still write their Criteria key, and E and Nao keep their parts as nested
    // objects under keys of their own.
    const Case cases[] = {
        {R()->IgualPropriedade(QStringLiteral("a"), QStringLiteral("b")), "TPropertyExpression",
         {"ClassName", "Oper", "OtherPropName", "PropName"}},
        {R()->Entre(QStringLiteral("a"), Variant(1), Variant(2), ft::Integer), "TBetweenExpression",
         {"ClassName", "HighValue", "LowValue", "PropName"}},
        {R()->Em(QStringLiteral("a"), Variant(1), ft::Integer), "TInExpression", {"ClassName", "PropName", "Values"}},
        {a, "TNullExpression", {"ClassName", "PropName"}},
        {R()->NaoNulo(QStringLiteral("a")), "TNotNullExpression", {"ClassName", "PropName"}},
        {R()->E(a, a), "TLogicalExpression", {"ClassName", "Left", "Oper", "Right"}},
        {R()->Nao(a), "TNotExpression", {"ClassName", "Criterion"}},
        {R()->Conjuncao(), "TConjuncao", {"ClassName", "Criteria", "Oper"}},
        {R()->Disjuncao(), "TDisjuncao", {"ClassName", "Criteria", "Oper"}},
    };
    for (const Case& c : cases) {
        const QJsonObject json = CriterionJSON(c.criterion);
        EXPECT_EQ(json.value(QStringLiteral("ClassName")).toString(), QString::fromUtf8(c.className));
        EXPECT_EQ(json.keys(), c.keys) << c.className;
    }
    EXPECT_EQ(CriterionJSON(R()->Disjuncao()).value(QStringLiteral("Oper")).toString(), QStringLiteral("or"));

    const ICriteriaPtr criteria = CriteriaFactory()->NovaCriteria();
    criteria->AddOrder(Ordens()->Desc(QStringLiteral("nome")));
    const QJsonObject list = ToJSON(std::dynamic_pointer_cast<IJSONSerializable>(criteria));
    // All six keys are written although the list of conditions is empty and the limits were not
    // set.
    EXPECT_EQ(list.keys(), (QStringList{QStringLiteral("ClassName"), QStringLiteral("CritList"), QStringLiteral("CustomParams"),
                                        QStringLiteral("MaxRes"), QStringLiteral("OrdList"), QStringLiteral("SkipCount")}));
    EXPECT_EQ(list.value(QStringLiteral("MaxRes")).toInt(), -1);
    const QJsonObject order = list.value(QStringLiteral("OrdList")).toArray().at(0).toObject();
    EXPECT_EQ(order.value(QStringLiteral("PropName")).toString(), QStringLiteral("nome"));
    // Compared as a JSON value because toBool would turn an absent key into false as well, and the
    // check would then pass without the key.
    EXPECT_EQ(order.value(QStringLiteral("Asc")), QJsonValue(false));
}

TEST(CriteriaJSON, LongValuesAreBase64InLinesOf76)
{
    // 206 characters. At one byte or more for each, Base64 makes at least 276 characters of them,
    // enough for several lines of 76.
    const QString text = QString(200, u'x') + kApostrophe;
    const QJsonObject json = ToJSON(std::make_shared<TCritValue>(ft::String, Variant(text)));
    const QString encoded = json.value(QStringLiteral("Value")).toString();
    const QStringList lines = encoded.split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 2);
    // Leaves out the last line, which may be shorter. The check after the loop sets only its upper
    // limit.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines.at(i).size(), 76);
    EXPECT_LE(lines.last().size(), 76);

    // Reading has to cope with the line breaks inside the Base64 text, and the value and its type
    // must both come back.
    const auto back = TJSONSerializable::Create<TCritValue>(json);
    EXPECT_EQ(back->GetValue(), Variant(text));
    EXPECT_EQ(back->GetDataType(), ft::String);

    // Null is the empty text and comes back as Null.
    const QJsonObject null = ToJSON(std::make_shared<TCritValue>(ft::String, Variant::null()));
    EXPECT_EQ(null.value(QStringLiteral("Value")).toString(), QString());
    EXPECT_TRUE(TJSONSerializable::Create<TCritValue>(null)->GetValue().isNull());
}

TEST(CriteriaJSON, ReadingReplacesMembers)
{
    const auto junction = std::make_shared<TConjuncao>();
    junction->Add(R()->Nulo(QStringLiteral("velho")));
    QJsonObject json = CriterionJSON(R()->Disjuncao()->Add(R()->Nulo(QStringLiteral("a")))->Add(R()->Nulo(QStringLiteral("b"))));
    // FromJSON is called directly, so no class is looked up: the TConjuncao takes both its members
    // and its operator from the document. The old member is gone and the two new ones are joined
    // with "or".
    junction->FromJSON(json);
    EXPECT_EQ(junction->ToSQL(), QStringLiteral("((a is null) or (b is null))"));

    const auto criteria = std::make_shared<TCriteria>();
    criteria->Add(R()->Nulo(QStringLiteral("velho")));
    criteria->AddOrder(Ordens()->Asc(QStringLiteral("velho")));
    // A document with nothing but the class name gives an empty object with default limits. Keys
    // that are absent do not leave the old conditions and orderings in place.
    criteria->FromJSON(QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TCriteria")}});
    EXPECT_EQ(criteria->GetCriteriaText(), QString());
    EXPECT_EQ(criteria->GetOrderBy(), QString());
    EXPECT_EQ(criteria->GetMaxRes(), -1);
    EXPECT_EQ(criteria->GetSkipCount(), 0);

    // Starts with another column and no values, to show that reading replaces the name as well as
    // the list.
    const auto in = std::make_shared<TInExpression>(QStringLiteral("velho"), TCritValues{});
    in->FromJSON(CriterionJSON(R()->Em(QStringLiteral("c"), Array({Variant(1)}), ft::Integer)));
    EXPECT_EQ(in->ToSQL(), QStringLiteral("(c in (1))"));
}

TEST(CriteriaJSON, HostileDocumentsAreRefused)
{
    // Writes the document by hand, because the factories would refuse these names and operators
    // before any JSON existed. The type is a plain int so that numbers without a field type can be
    // tried.
    const auto simple = [](const QString& prop, const QString& oper, int type, const Variant& value) {
        return QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TSimpleExpression")},
                           {QStringLiteral("PropName"), prop},
                           {QStringLiteral("Oper"), oper},
                           {QStringLiteral("Value"), ToJSON(std::make_shared<TCritValue>(type, value))}};
    };
    // Creates and renders in one step, so an exception from either counts.
    const auto read = [](const QJsonObject& json) { return TCriterionFactory::CreateFromJSON(json)->ToSQL(); };

    // Values from a document are literals like any other.
    EXPECT_EQ(read(simple(QStringLiteral("p.nome"), QStringLiteral("="), ft::String, Variant(kInjection))),
              QStringLiteral("(p.nome = 'x'' or ''1''=''1')"));
    // 99 stands for none of the types used in these tests. The value is then treated as quoted
    // text and not written bare.
    EXPECT_EQ(read(simple(QStringLiteral("p.nome"), QStringLiteral("="), 99, Variant(kInjection))),
              QStringLiteral("(p.nome = 'x'' or ''1''=''1')"));
    EXPECT_THROW(read(simple(QStringLiteral("p.codigo"), QStringLiteral("="), ft::Integer, Variant("0 or 1=1"))),
                 EConvertError);

    // Names and operators are checked as the document is read.
    EXPECT_EQ(MessageOf<EArgumentoInvalido>(
                  [&] { read(simple(QStringLiteral("1=1) or (p.x"), QStringLiteral("="), ft::Integer, Variant(1))); }),
              QStringLiteral("Nome de campo inválido: 1=1) or (p.x"));
    EXPECT_EQ(MessageOf<EArgumentoInvalido>(
                  [&] { read(simple(QStringLiteral("a"), QStringLiteral("= 1 or 1 ="), ft::Integer, Variant(1))); }),
              QStringLiteral("Operador não suportado: = 1 or 1 ="));
    // An empty operator is refused and does not fall back to "=".
    EXPECT_THROW(read(simple(QStringLiteral("a"), QString(), ft::Integer, Variant(1))), EArgumentoInvalido);

    QJsonObject property = CriterionJSON(R()->IgualPropriedade(QStringLiteral("a"), QStringLiteral("b")));
    // Starts from a document that is valid and changes one key, so the refusal can come only from
    // that key. The second column needs the check as much as the first.
    property[QStringLiteral("OtherPropName")] = QStringLiteral("b or 1=1");
    EXPECT_THROW(read(property), EArgumentoInvalido);
    property = CriterionJSON(R()->IgualPropriedade(QStringLiteral("a"), QStringLiteral("b")));
    property[QStringLiteral("Oper")] = QStringLiteral("like");
    EXPECT_THROW(read(property), EArgumentoInvalido);

    const ICriterionPtr a = R()->Nulo(QStringLiteral("a"));
    QJsonObject logical = CriterionJSON(R()->E(a, a));
    logical[QStringLiteral("Oper")] = QStringLiteral("or 1=1 or");
    // The operator of a pair is checked like that of a comparison and gives the same message.
    EXPECT_EQ(MessageOf<EArgumentoInvalido>([&] { read(logical); }), QStringLiteral("Operador não suportado: or 1=1 or"));
    QJsonObject junction = CriterionJSON(R()->Conjuncao()->Add(a));
    junction[QStringLiteral("Oper")] = QStringLiteral("xor");
    EXPECT_THROW(read(junction), EArgumentoInvalido);
    // "or" is accepted although the class is TConjuncao: a junction may hold either word, and the
    // document's word counts. With one member no joining word is written.
    junction[QStringLiteral("Oper")] = QStringLiteral("or");
    EXPECT_EQ(read(junction), QStringLiteral("((a is null))"));

    for (const char* key : {"PropName"}) {
        // These classes have no operator, but each holds a column name of its own and has to check
        // it while reading.
        for (const char* cls : {"TNullExpression", "TNotNullExpression", "TInExpression", "TBetweenExpression"}) {
            QJsonObject json{{QStringLiteral("ClassName"), QString::fromUtf8(cls)},
                             {QString::fromUtf8(key), QStringLiteral("a) or (1=1")}};
            EXPECT_THROW(read(json), EArgumentoInvalido) << cls;
        }
    }

    // Orderings inside a criteria document.
    const ICriteriaPtr criteria = CriteriaFactory()->NovaCriteria();
    criteria->AddOrder(Ordens()->Asc(QStringLiteral("nome")));
    QJsonObject list = ToJSON(std::dynamic_pointer_cast<IJSONSerializable>(criteria));
    // Replaces the valid ordering with one whose name carries a second statement. Orderings end up
    // in the SQL as bare text, so their names are checked while the document is read.
    list[QStringLiteral("OrdList")] = QJsonArray{
        QJsonObject{{QStringLiteral("PropName"), QStringLiteral("nome; delete from produtos")}, {QStringLiteral("Asc"), true}}};
    EXPECT_THROW(CriteriaFactory()->CriteriaFromJSON(list), EArgumentoInvalido);
}

TEST(CriteriaJSON, ClassNamesAreLookedUp)
{
    EXPECT_EQ(MessageOf<EClassNotFound>(
                  [] { TCriterionFactory::CreateFromJSON(QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TFoo")}}); }),
              QStringLiteral("Class TFoo not found"));
    // Without a class name there is nothing to look up, and the result is the same exception as
    // for an unknown name.
    EXPECT_THROW(TCriterionFactory::CreateFromJSON(QJsonObject{}), EClassNotFound);
    // Registered, but not a criterion.
    EXPECT_THROW(TCriterionFactory::CreateFromJSON(QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TCriteria")}}),
                 EArgumentoInvalido);

    QJsonObject criteria{{QStringLiteral("ClassName"), QStringLiteral("TCriteria")},
                         {QStringLiteral("CritList"), QJsonArray{QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TJuncao")}}}}};
    // The unknown class sits one level down, and the exception still reaches the caller: the
    // member is not skipped, as that would silently widen the search.
    EXPECT_THROW(CriteriaFactory()->CriteriaFromJSON(criteria), EClassNotFound);

    // The class name decides the class, whatever the rest of the object says.
    QJsonObject notNull = CriterionJSON(R()->Nulo(QStringLiteral("a")));
    // Only the class name is changed. Both classes read the same PropName key, so the document
    // stays valid and gives the opposite condition.
    notNull[QStringLiteral("ClassName")] = QStringLiteral("TNotNullExpression");
    EXPECT_EQ(TCriterionFactory::CreateFromJSON(notNull)->ToSQL(), QStringLiteral("(a is not null)"));
}

TEST(CriteriaJSON, SqlTextNeverTravels)
{
    // Criteria documents are stored and may come from outside: SQL text in one would run
    // as code, so an SQL criterion is refused wherever it sits.
    const QString refused = QStringLiteral("Critério com SQL não é aceito em JSON");
    const QJsonObject values{{QStringLiteral("DataType"), 1}, {QStringLiteral("Value"), QString()}};
    const QJsonObject sql{{QStringLiteral("ClassName"), QStringLiteral("TSQLCriterion")},
                          {QStringLiteral("Sql"), QStringLiteral("1=1) or (1=1")},
                          {QStringLiteral("Values"), QJsonArray{values}}};
    // An acceptable criterion placed before the refused one, so the check has to go on past the
    // first member.
    const QJsonObject null = CriterionJSON(R()->Nulo(QStringLiteral("a")));
    // Builds a document from a class name and any further keys, which makes nested ones short to
    // write. The keys must not repeat ClassName, because a later entry replaces an earlier one.
    const auto named = [](const char* className, std::initializer_list<std::pair<const char*, QJsonValue>> members) {
        QJsonObject json{{QStringLiteral("ClassName"), QString::fromUtf8(className)}};
        for (const auto& [key, value] : members)
            json[QString::fromUtf8(key)] = value;
        return json;
    };
    // The SQL criterion appears at the top, without any text, under a negation, on the right of a
    // pair, and one and two junctions deep. The second entry shows that the class is refused and
    // not its content.
    const QJsonObject holders[] = {
        sql,
        named("TSQLCriterion", {}),
        named("TNotExpression", {{"Criterion", sql}}),
        named("TLogicalExpression", {{"Left", null}, {"Oper", QStringLiteral("or")}, {"Right", sql}}),
        named("TDisjuncao", {{"Criteria", QJsonArray{null, sql}}, {"Oper", QStringLiteral("or")}}),
        named("TConjuncao", {{"Criteria", QJsonArray{named("TDisjuncao", {{"Criteria", QJsonArray{sql}}})}}}),
    };
    for (const QJsonObject& json : holders) {
        EXPECT_EQ(MessageOf<EArgumentoInvalido>([&] { TCriterionFactory::CreateFromJSON(RoundTripThroughText(json)); }),
                  refused);
        // The same document again as a member of a criteria list, which is read through another
        // call.
        const QJsonObject list = named("TCriteria", {{"CritList", QJsonArray{null, json}}});
        EXPECT_EQ(MessageOf<EArgumentoInvalido>([&] { CriteriaFactory()->CriteriaFromJSON(list); }), refused);
    }
    // Creates the class directly, without the criterion factory, so the refusal has to lie in
    // reading the class itself.
    EXPECT_EQ(MessageOf<EArgumentoInvalido>([&] { TJSONSerializable::Create<TSQLCriterion>(sql); }), refused);

    // Writing one is refused as well: a stored document always reads back.
    const ICriterionPtr built = R()->Sql(QStringLiteral("p.x = ?"), Variant(1), ft::Integer);
    // The message is the same as for reading, but the exception is EOperacaoInvalida: here the
    // call is at fault and not the document.
    EXPECT_EQ(MessageOf<EOperacaoInvalida>([&] { CriterionJSON(built); }), refused);
    // A holder must let the exception pass and not write a document that lacks the member.
    EXPECT_EQ(MessageOf<EOperacaoInvalida>([&] { CriterionJSON(R()->Nao(R()->Conjuncao()->Add(built))); }), refused);
    const ICriteriaPtr criteria = CriteriaFactory()->NovaCriteria();
    criteria->Add(R()->Nulo(QStringLiteral("a")))->Add(built);
    EXPECT_EQ(MessageOf<EOperacaoInvalida>([&] { ToJSON(std::dynamic_pointer_cast<IJSONSerializable>(criteria)); }),
              refused);
    // Built by the program it works as before.
    EXPECT_EQ(criteria->GetCriteriaText(), QStringLiteral("(a is null) and p.x = 1"));
    EXPECT_EQ(criteria->GetBoundWhere().text, QStringLiteral("(a is null) and p.x = cast(:CRIT_1 as integer)"));
}
