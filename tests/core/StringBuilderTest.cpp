#include <gtest/gtest.h>

#include <functional>

#include "core/DateTime.h"
#include "core/StringBuilder.h"

using namespace core;

namespace {

DateTime afternoon() { return DateTime::encodeDateTime(2024, 3, 5, 14, 7, 9, 0); }
DateTime midnight() { return DateTime::encodeDate(2024, 3, 5); }

struct AppendCase
{
    const char* name;
    std::function<void(IStringBuilder&, bool)> append; // the flag is the new line flag
    QString expected;
};

} // namespace

TEST(StringBuilder, StartsWithTheGivenText)
{
    EXPECT_EQ(TStringBuilder::Create()->ToString(), QString());
    auto sb = TStringBuilder::Create(QStringLiteral("SELECT "));
    sb->Append(QStringLiteral("*"));
    EXPECT_EQ(sb->ToString(), QStringLiteral("SELECT *"));
    EXPECT_EQ(sb->Length(), 8);
}

// Every typed append, with and without the trailing CR LF.
TEST(StringBuilder, TypedAppendsWriteProgramFormats)
{
    const AppendCase cases[] = {
        {"float", [](IStringBuilder& b, bool ln) { b.AppendFloatLn(1.5, ln); }, "1,5"},
        {"float integral", [](IStringBuilder& b, bool ln) { b.AppendFloatLn(100.0, ln); }, "100"},
        {"float 15 digits", [](IStringBuilder& b, bool ln) { b.AppendFloatLn(0.1 + 0.2, ln); }, "0,3"},
        {"currency", [](IStringBuilder& b, bool ln) { b.AppendCurrencyLn(1.5L, ln); }, "1,5"},
        {"currency four decimals", [](IStringBuilder& b, bool ln) { b.AppendCurrencyLn(0.123456L, ln); }, "0,1235"},
        {"currency no grouping", [](IStringBuilder& b, bool ln) { b.AppendCurrencyLn(1234567.891L, ln); }, "1234567,891"},
        {"currency negative", [](IStringBuilder& b, bool ln) { b.AppendCurrencyLn(-2.25L, ln); }, "-2,25"},
        {"currency small negative", [](IStringBuilder& b, bool ln) { b.AppendCurrencyLn(-0.05L, ln); }, "-0,05"},
        {"currency integral", [](IStringBuilder& b, bool ln) { b.AppendCurrencyLn(100.0L, ln); }, "100"},
        {"integer", [](IStringBuilder& b, bool ln) { b.AppendIntegerLn(-42, ln); }, "-42"},
        {"int64", [](IStringBuilder& b, bool ln) { b.AppendInt64Ln(9007199254740993LL, ln); }, "9007199254740993"},
        {"date", [](IStringBuilder& b, bool ln) { b.AppendDateLn(afternoon(), ln); }, "05/03/2024"},
        {"time", [](IStringBuilder& b, bool ln) { b.AppendTimeLn(afternoon(), ln); }, "14:07:09"},
        {"date-time", [](IStringBuilder& b, bool ln) { b.AppendDateTimeLn(afternoon(), ln); }, "05/03/2024 14:07:09"},
        {"date-time at midnight", [](IStringBuilder& b, bool ln) { b.AppendDateTimeLn(midnight(), ln); }, "05/03/2024"},
        {"text", [](IStringBuilder& b, bool ln) { b.AppendText(QStringLiteral("x"), ln); }, "x"},
    };
    for (const auto& c : cases) {
        for (bool newLine : {false, true}) {
            auto sb = TStringBuilder::Create(QStringLiteral("<"));
            c.append(*sb, newLine);
            const QString expected = QStringLiteral("<") + c.expected + (newLine ? QStringLiteral("\r\n") : QString());
            EXPECT_EQ(sb->ToString(), expected) << c.name << " newLine=" << newLine;
        }
    }
}

TEST(StringBuilder, PlainAppendsMatchTheirLnFormsWithoutNewLine)
{
    auto sb = TStringBuilder::Create();
    sb->AppendFloat(2.5);
    sb->Append(QStringLiteral("|"));
    sb->AppendCurrency(3.1L);
    sb->Append(QStringLiteral("|"));
    sb->AppendInteger(7);
    sb->Append(QStringLiteral("|"));
    sb->AppendInt64(-8);
    sb->Append(QStringLiteral("|"));
    sb->AppendDate(afternoon());
    sb->Append(QStringLiteral("|"));
    sb->AppendTime(afternoon());
    sb->Append(QStringLiteral("|"));
    sb->AppendDateTime(midnight());
    EXPECT_EQ(sb->ToString(), QStringLiteral("2,5|3,1|7|-8|05/03/2024|14:07:09|05/03/2024"));
}

TEST(StringBuilder, LinesAndFormats)
{
    auto sb = TStringBuilder::Create();
    sb->AppendLine(QStringLiteral("a"));
    sb->AppendLineIfNotEmpty(QString());
    sb->AppendLineIfNotEmpty(QStringLiteral("b"));
    sb->AppendFormat(QStringLiteral("%s=%d;"), QStringLiteral("qt"), 5);
    sb->AppendFormat(QStringLiteral("[%s]"), std::vector<FmtArg>{FmtArg(QStringLiteral("v"))});
    sb->AppendLineFormat(QStringLiteral("%.2f"), 1.5);
    sb->AppendLineFormat(QStringLiteral("%d-%d"), std::vector<FmtArg>{1, 2});
    EXPECT_EQ(sb->ToString(), QStringLiteral("a\r\nb\r\nqt=5;[v]1,50\r\n1-2\r\n"));
}

TEST(StringBuilder, EditingClampsInsteadOfRaising)
{
    struct Case
    {
        const char* name;
        std::function<void(IStringBuilder&)> edit;
        QString expected;
    };
    const Case cases[] = {
        {"insert at start", [](IStringBuilder& b) { b.Insert(QStringLiteral("X"), 1); }, "Xabcdef"},
        {"insert before 0", [](IStringBuilder& b) { b.Insert(QStringLiteral("X"), 0); }, "Xabcdef"},
        {"insert inside", [](IStringBuilder& b) { b.Insert(QStringLiteral("XY"), 3); }, "abXYcdef"},
        {"insert after last", [](IStringBuilder& b) { b.Insert(QStringLiteral("X"), 7); }, "abcdefX"},
        {"insert far past end", [](IStringBuilder& b) { b.Insert(QStringLiteral("X"), 100); }, "abcdefX"},
        {"delete inside", [](IStringBuilder& b) { b.Delete(2, 2); }, "adef"},
        {"delete count past end", [](IStringBuilder& b) { b.Delete(5, 100); }, "abcd"},
        {"delete position 0", [](IStringBuilder& b) { b.Delete(0, 2); }, "abcdef"},
        {"delete past end", [](IStringBuilder& b) { b.Delete(7, 1); }, "abcdef"},
        {"delete negative count", [](IStringBuilder& b) { b.Delete(2, -1); }, "abcdef"},
        {"delete range", [](IStringBuilder& b) { b.DeleteRange(2, 4); }, "aef"},
        {"delete range one", [](IStringBuilder& b) { b.DeleteRange(6, 6); }, "abcde"},
        {"delete range reversed", [](IStringBuilder& b) { b.DeleteRange(4, 2); }, "abcdef"},
    };
    for (const auto& c : cases) {
        auto sb = TStringBuilder::Create(QStringLiteral("abcdef"));
        c.edit(*sb);
        EXPECT_EQ(sb->ToString(), c.expected) << c.name;
    }
}

TEST(StringBuilder, CopyClampsToTheText)
{
    struct Case
    {
        int position, count;
        QString expected;
    };
    const Case cases[] = {
        {2, 3, "bcd"}, {1, 6, "abcdef"}, {0, 2, "ab"}, {-3, 2, "ab"},
        {5, 10, "ef"}, {7, 1, ""}, {2, -1, ""}, {2, 0, ""},
    };
    auto sb = TStringBuilder::Create(QStringLiteral("abcdef"));
    for (const auto& c : cases)
        EXPECT_EQ(sb->Copy(c.position, c.count), c.expected) << c.position << "," << c.count;
    EXPECT_EQ(sb->ToString(), QStringLiteral("abcdef"));
}

TEST(StringBuilder, PositionsAreOneBasedAndZeroWhenAbsent)
{
    auto sb = TStringBuilder::Create(QStringLiteral("abcabc"));
    EXPECT_EQ(sb->Pos(QStringLiteral("bc")), 2);
    EXPECT_EQ(sb->Pos(QStringLiteral("x")), 0);
    EXPECT_EQ(sb->Pos(QString()), 0);
    EXPECT_EQ(sb->PosFrom(QStringLiteral("a"), 1), 1);
    EXPECT_EQ(sb->PosFrom(QStringLiteral("a"), 2), 4);
    EXPECT_EQ(sb->PosFrom(QStringLiteral("c"), 6), 6);
    EXPECT_EQ(sb->PosFrom(QStringLiteral("abc"), 5), 0);
    EXPECT_EQ(sb->PosFrom(QStringLiteral("a"), 7), 0);
    EXPECT_EQ(sb->PosFrom(QStringLiteral("a"), 0), 0);
}
