/*
 * Checks the conversions between values and text in both directions: printf-like formatting,
 * floats, integers, booleans and dates. Brazilian conventions apply by default, with a comma for
 * decimals, dots for thousands and day/month/year, while the invariant settings are passed
 * explicitly where a decimal point is wanted. The parsers come in pairs: the Try form returns
 * false on bad text, and the other form raises EConvertError quoting that text. Most tests run a
 * table of inputs through one function.
 */
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <vector>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "tests/TestUtil.h"
#include "tests/nfe_xml/LocalePtBR.h"

using core::Format;

namespace {

TEST(FormatTest, Specifiers)
{
    // Without a precision, %f and %n give two decimals and %e gives 15 significant digits. For %e
    // the precision counts all digits, so %.3e prints 1,23, and for integers it is a minimum
    // number of digits without the sign. An index moves the argument position: "%1:s %0:s %s"
    // takes b, then a, and the plain %s goes on after index 0 and takes b again. "%*.*d" consumes
    // 8 and 4 as width and precision before printing 7. %.0n rounds 999.5 first and groups
    // afterwards, giving 1.000.
    const struct
    {
        QString got;
        const char* expected;
    } cases[] = {
        {Format("%s-%d", QStringLiteral("a"), 12), "a-12"},
        {Format("%.2f", 1234.5), "1234,50"},
        {Format("%f", 0.125), "0,13"},        // half away from zero on the decimal text
        {Format("%.2f", 2.675), "2,67"},      // 2.675 is stored as 2.67499...
        {Format("%n", 1234567.891), "1.234.567,89"},
        {Format("%.2n", -1234.5), "-1.234,50"},
        {Format("%.0n", 999.5), "1.000"},
        {Format("%n", 100.5), "100,50"},
        {Format("%m", 1234.5), "R$ 1.234,50"},
        {Format("%5d|%-5d|", 42, 42), "   42|42   |"},
        {Format("%.6d", 123), "000123"},
        {Format("%.6d", -123), "-000123"},
        {Format("%*.*d", 8, 4, 7), "    0007"},
        {Format("%2s", QStringLiteral("abcdef")), "abcdef"}, // widths never cut
        {Format("%.3s", QStringLiteral("abcdef")), "abc"},
        {Format("%1:s %0:s %s", QStringLiteral("a"), QStringLiteral("b")), "b a b"},
        {Format("%x", 255), "FF"},
        {Format("%.4x", 255), "00FF"},
        {Format("%u", 4000000000u), "4000000000"},
        {Format("%g", 1e20), "1E20"},
        {Format("%g", 0.5), "0,5"},
        {Format("%e", 1234.5), "1,23450000000000E+003"},
        {Format("%.3e", -0.000123), "-1,23E-004"},
        {Format("100%%"), "100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, QString::fromUtf8(c.expected));
}

TEST(FormatTest, ThousandsAndWidthPadding)
{
    // Five characters in a width of five get no padding.
    EXPECT_EQ(Format("[%5s]", QStringLiteral("ERROR")), QStringLiteral("[ERROR]"));
    EXPECT_EQ(Format("[%5s]", QStringLiteral("INFO")), QStringLiteral("[ INFO]"));
    EXPECT_EQ(Format("[%-6s]", QStringLiteral("ab")), QStringLiteral("[ab    ]"));
}

TEST(FormatTest, MismatchedOrMissingArgumentRaises)
{
    // Arguments are not converted to suit the specifier: %s refuses an integer and %d refuses a
    // text or a fraction. Too few arguments, an unknown letter and a lone "%" at the end raise the
    // same exception.
    EXPECT_THROW(Format("%d", QStringLiteral("x")), core::EConvertError);
    EXPECT_THROW(Format("%s", 1), core::EConvertError);
    EXPECT_THROW(Format("%d %d", 1), core::EConvertError);
    EXPECT_THROW(Format("%d", 1.5), core::EConvertError);
    EXPECT_THROW(Format("%q", 1), core::EConvertError);
    EXPECT_THROW(Format("abc %"), core::EConvertError);

    // Widths and precisions beyond 4096, written or through "*", are refused rather than
    // overflowing the digits or allocating gigabytes; 4096 itself still works.
    const struct
    {
        const char* format;
        // FormatArgs takes its arguments as a vector, which lets one table hold rows with
        // different numbers and types of arguments.
        std::vector<core::FmtArg> args;
    } refused[] = {
        {"%99999999999d", {1}},
        {"%.2147483647f", {1e10}},
        {"%2000000000s", {QStringLiteral("a")}},
        {"%.2000000000x", {255}},
        {"%.2000000000f", {1.5}},
        {"%4097d", {1}},
        {"%99999999999:s", {QStringLiteral("a")}},
        {"%*s", {2000000000, QStringLiteral("a")}},
        {"%.*x", {2000000000, 255}},
        {"%.*f", {2000000000, 1.5}},
        {"%*d", {-5000000000LL, 1}},
        {"%*d", {4294967296ULL, 1}},
    };
    // In the last row 4294967296 is 2^32, which would become 0 if cut to 32 bits and pass as a
    // harmless width. The limit therefore has to be tested on the full 64-bit value.
    for (const auto& c : refused) {
        const QString format = QString::fromUtf8(c.format);
        EXPECT_EQ(testutil::MessageOf<core::EConvertError>([&] { core::FormatArgs(format, c.args); }),
                  QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format))
            << c.format;
    }
    EXPECT_EQ(Format("%4096d", 1).size(), 4096);
    // One digit, the comma and 4096 decimals make 4098 characters.
    EXPECT_EQ(Format("%.4096f", 1.5).size(), 4098);
    EXPECT_EQ(Format("%*d|", -3, 7), QStringLiteral("7|")); // a negative "*" width still pads nothing
}

TEST(FloatTextTest, ShortestGeneralForm)
{
    // At most 15 significant digits are kept, which hides binary noise: 0.1 + 0.2 is stored as
    // 0.30000000000000004 and prints 0,3. Plain notation holds up to 1e14 and the exponent form
    // starts at 1e15; on the small side 0.00001 is still written out while 1.5e-7 is not.
    const struct
    {
        long double value;
        const char* expected;
    } cases[] = {
        {1.5, "1,5"}, {0, "0"}, {-2.25, "-2,25"}, {1e20, "1E20"}, {1e15, "1E15"}, {1e14, "100000000000000"},
        {0.1 + 0.2, "0,3"}, {1.15, "1,15"}, {123456.78, "123456,78"}, {0.00001, "0,00001"}, {1.5e-7, "1,5E-7"},
        {1.0 / 3.0, "0,333333333333333"}, {2.0 / 3.0, "0,666666666666667"}, {100, "100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::FloatToStr(c.value), QString::fromUtf8(c.expected)) << static_cast<double>(c.value);
}

TEST(FloatTextTest, ParsingUsesTheCommaAndRejectsAnythingElse)
{
    long double v = 0;
    EXPECT_TRUE(core::TryStrToFloat(QStringLiteral("1,5"), v));
    // Exact comparison works because 1.5, -225 and 0.5 are all exact in binary.
    EXPECT_EQ(v, 1.5L);
    EXPECT_TRUE(core::TryStrToFloat(QStringLiteral(" -2,25E2 "), v));
    EXPECT_EQ(v, -225.0L);
    EXPECT_TRUE(core::TryStrToFloat(QStringLiteral(",5"), v));
    EXPECT_EQ(v, 0.5L);
    // Thousands dots are refused even when correctly placed, and so are an exponent without digits
    // and a comma standing alone. Blanks around the number were accepted above.
    for (const char* bad : {"1.5", "1.234,5", "abc", "", "1,5x", "1e", "--1", ","})
        EXPECT_FALSE(core::TryStrToFloat(QString::fromUtf8(bad), v)) << bad;
    // The same text that fails with the default comma is read once the settings name a point.
    EXPECT_TRUE(core::TryStrToFloat(QStringLiteral("1.5"), v, core::FormatSettings::invariant()));
    try {
        core::StrToFloat(QStringLiteral("1.5"));
        FAIL();
    } catch (const core::EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'1.5' is not a valid floating point value"));
    }
}

// A station whose process runs the pt_BR C locale (Qt takes the environment's at start-up)
// reads the same numbers.
TEST(FloatTextTest, ParsingDoesNotFollowTheProcesssCLocale)
{
    QTemporaryDir pasta;
    // Built before the locale is touched, so its destructor runs on every way out, the skip
    // included. Locals are destroyed in reverse order, so this happens while the folder in pasta
    // still exists.
    locale_teste::TRestauraLocale restaura;
    if (!locale_teste::UsarLocalePtBR(pasta))
        GTEST_SKIP() << "pt_BR.UTF-8 cannot be made on this machine";
    long double v = 0;
    EXPECT_TRUE(core::TryStrToFloat(QStringLiteral("12,5"), v));
    EXPECT_EQ(v, 12.5L);
    EXPECT_TRUE(core::TryStrToFloat(QStringLiteral("-2,25E2"), v));
    EXPECT_EQ(v, -225.0L);
    EXPECT_TRUE(core::TryStrToFloat(QStringLiteral("1.5"), v, core::FormatSettings::invariant()));
    EXPECT_EQ(v, 1.5L);
    // Too large even for a long double: overflow is reported as a failure, not as infinity.
    EXPECT_FALSE(core::TryStrToFloat(QStringLiteral("1e999999"), v));
}

TEST(IntegerTextTest, ParsingAndRange)
{
    int v = 0;
    EXPECT_TRUE(core::TryStrToInt(QStringLiteral("-42"), v));
    EXPECT_EQ(v, -42);
    EXPECT_TRUE(core::TryStrToInt(QStringLiteral("+7"), v));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(core::TryStrToInt(QStringLiteral("2147483647"), v));
    EXPECT_FALSE(core::TryStrToInt(QStringLiteral("2147483648"), v));
    // The negative side reaches one further than the positive, so the sign has to be taken into
    // account before the range is judged.
    EXPECT_TRUE(core::TryStrToInt(QStringLiteral("-2147483648"), v));
    EXPECT_EQ(v, std::numeric_limits<int>::min());
    // The last ones wrapped past 2^64 to 4 and 1 before the limit was checked.
    for (const char* bad : {"", "-", "1a", "1.0", "abc", "12 ", "18446744073709551620", "18446744073709551617",
                            "-18446744073709551617", "4294967297"})
        EXPECT_FALSE(core::TryStrToInt(QString::fromUtf8(bad), v)) << bad;

    const struct
    {
        const char* text;
        bool ok;
        int64_t value;
    } cases64[] = {
        {"9223372036854775807", true, std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"18446744073709551620", false, 0},
        {"18446744073709551617", false, 0},
        {"99999999999999999999999", false, 0},
    };
    for (const auto& c : cases64) {
        int64_t w = 0;
        EXPECT_EQ(core::TryStrToInt64(QString::fromUtf8(c.text), w), c.ok) << c.text;
        // The value is compared only after success; what a failed call leaves in w is not part of
        // the contract tested here.
        if (c.ok) {
            EXPECT_EQ(w, c.value) << c.text;
        }
    }
    try {
        core::StrToInt(QStringLiteral("abc"));
        FAIL();
    } catch (const core::EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'abc' is not a valid integer value"));
    }
}

TEST(BooleanTextTest, NumbersAndWords)
{
    const struct
    {
        const char* text;
        bool ok;
        bool value;
    } cases[] = {
        {"TRUE", true, true}, {"true", true, true}, {"1", true, true}, {"-1", true, true}, {"0", true, false},
        {"False", true, false}, {"0,0", true, false}, {"sim", false, false}, {"", false, false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so a parser that returns true without
        // writing v is caught.
        bool v = !c.value;
        EXPECT_EQ(core::TryStrToBool(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // Words other than true and false are refused, even the Portuguese "sim". Numbers go by value,
    // with the decimal comma: "0,0" is false and -1 is true.
    EXPECT_THROW(core::StrToBool(QStringLiteral("sim")), core::EConvertError);
    EXPECT_EQ(core::BoolToStr(true), QStringLiteral("True"));
}

TEST(DateTextTest, PatternTokens)
{
    // The afternoon hour and the one-digit day, month, minute and second make wrong padding or a
    // wrong clock visible: hh gives 14, while am/pm anywhere after h turns it into 2. Quoted parts
    // are copied literally, which keeps the T out of the pattern letters.
    const core::DateTime dt = core::DateTime::encodeDateTime(2024, 3, 5, 14, 7, 9, 120);
    const struct
    {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"dd/mm/yyyy hh:nn:ss,zzz", "05/03/2024 14:07:09,120"},
        {"d/m/yy", "5/3/24"},
        {"hh:mm", "14:07"}, // mm after an hour means minutes
        {"yyyymmdd'T'hhnnsszzz", "20240305T140709120"},
        {"yyyy-mm-dd\"T\"hh-nn-ss", "2024-03-05T14-07-09"},
        {"ddd dddd mmm mmmm", "ter terça-feira mar março"},
        {"ddmmyyyy", "05032024"},
        {"h:nn am/pm", "2:07 PM"},
        {"c", "05/03/2024 14:07:09"},
        {"tt", "14:07:09"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::FormatDateTime(QString::fromUtf8(c.pattern), dt), QString::fromUtf8(c.expected)) << c.pattern;
    // At midnight the time is left out of the text altogether.
    EXPECT_EQ(core::DateTimeToStr(core::DateTime::encodeDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
    EXPECT_EQ(core::DateToStr(dt), QStringLiteral("05/03/2024"));
    EXPECT_EQ(core::TimeToStr(dt), QStringLiteral("14:07:09"));
}

TEST(DateTextTest, ParsingDatesAndDateTimes)
{
    EXPECT_EQ(core::StrToDate(QStringLiteral("05/03/2024")), core::DateTime::encodeDate(2024, 3, 5));
    // A two-digit year is completed: 24 is read as 2024.
    EXPECT_EQ(core::StrToDate(QStringLiteral("5/3/24")), core::DateTime::encodeDate(2024, 3, 5));
    EXPECT_EQ(core::StrToDateTime(QStringLiteral("05/03/2024 14:07:09")),
              core::DateTime::encodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    core::DateTime out;
    // Impossible days, another separator or order, a missing year, letters and an hour past 23 are
    // all refused, even if the date part alone would be good.
    for (const char* bad : {"31/02/2024", "2024-03-05", "05/03", "aa/bb/cccc", "05/03/2024 25:00"})
        EXPECT_FALSE(core::TryStrToDateTime(QString::fromUtf8(bad), out)) << bad;
    try {
        core::StrToDate(QStringLiteral("31/02/2024"));
        FAIL();
    } catch (const core::EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'31/02/2024' is not a valid date"));
    }
}

} // namespace
