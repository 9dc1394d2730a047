/*
 * Covers the period object with its open ends, the reading of dates by a positional pattern, and
 * the two helpers that swap values for nulls. Expected dates are built with DateTime's encoders,
 * so the pattern tests compare day counts. The groups share no state.
 */
#include <gtest/gtest.h>

#include "core/DateUtils.h"
#include "core/Exceptions.h"
#include "core/Periodo.h"

using namespace core;

TEST(Periodo, TextShowsOpenEndsAsQuestionMarks)
{
    // The 10:30 shows that ToString prints only the date of an end.
    const Variant first(DateTime::encodeDateTime(2024, 3, 1, 10, 30, 0, 0));
    const Variant last(DateTime::encodeDate(2024, 3, 31));
    struct Case
    {
        Variant inicio, fim;
        QString expected;
    };
    const Case cases[] = {
        {first, Variant::null(), "Periodo de 01/03/2024 a (?)"},
        {Variant::null(), last, "Periodo de (?) a 31/03/2024"},
        {Variant::null(), Variant::null(), "Periodo de (?) a (?)"},
        {first, last, "Periodo de 01/03/2024 a 31/03/2024"},
        {Variant(), last, "Periodo de (?) a 31/03/2024"}, // unassigned is open, not 30/12/1899
    };
    for (const auto& c : cases)
        EXPECT_EQ(TPeriodo::Create(c.inicio, c.fim)->ToString(), c.expected);
}

TEST(Periodo, EndsCanBeChanged)
{
    auto periodo = TPeriodo::Create(Variant::null(), Variant::null());
    periodo->SetInicio(Variant(DateTime::encodeDate(2023, 12, 25)));
    EXPECT_EQ(periodo->GetInicio().toDateTime(), DateTime::encodeDate(2023, 12, 25));
    EXPECT_TRUE(periodo->GetFim().isNull());
    periodo->SetFim(Variant(DateTime::encodeDate(2024, 1, 2)));
    // Writing null over a date opens that end again and leaves the other as it was.
    periodo->SetInicio(Variant::null());
    EXPECT_TRUE(periodo->GetInicio().isNull());
    EXPECT_EQ(periodo->ToString(), "Periodo de (?) a 02/01/2024");
}

TEST(StrToDateTimeByPattern, ReadsDigitsUnderCounterLetters)
{
    // Pattern and text are walked in step by position. Only the characters under counter letters
    // are read, so the "," before zzz accepts a "." in the text, and a "Z" beyond the pattern's
    // end is ignored. In "14:07:09Z" the "Z" falls under that "," and is skipped too. Counters the
    // text does not reach stay at zero, and empty text gives midnight on day zero.
    const QString full = QStringLiteral("yyyy-mm-ddThh:nn:ss,zzz");
    struct Case
    {
        QString text, pattern;
        DateTime expected;
    };
    const Case cases[] = {
        {"2024-03-05T14:07:09.120Z", full, DateTime::encodeDateTime(2024, 3, 5, 14, 7, 9, 120)},
        {"2024-03-05", "yyyy-mm-dd", DateTime::encodeDate(2024, 3, 5)},
        {"2024-03-05", "YYYY-MM-DD", DateTime::encodeDate(2024, 3, 5)},
        {"14:07:09.120Z", "hh:nn:ss,zzz", DateTime::encodeTime(14, 7, 9, 120)},
        // Pattern longer than the text: only as far as the text goes.
        {"2024-03-05", full, DateTime::encodeDate(2024, 3, 5)},
        {"2024-03-05T14:07", full, DateTime::encodeDateTime(2024, 3, 5, 14, 7, 0, 0)},
        {"2024-03-05T14:07:09Z", full, DateTime::encodeDateTime(2024, 3, 5, 14, 7, 9, 0)},
        {"", full, DateTime::encodeTime(0, 0, 0, 0)},
        {"05/03/2024", "dd/mm/yyyy", DateTime::encodeDate(2024, 3, 5)},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(StrToDateTimeByPattern(c.text, c.pattern).value(), c.expected.value())
            << c.text.toStdString() << " / " << c.pattern.toStdString();
}

TEST(StrToDateTimeByPattern, NonDigitUnderCounterLetterIsAnError)
{
    struct Case
    {
        QString text, pattern;
    };
    // A blank does not stand for a zero. In the last row "-03:00" follows the seconds: "-" falls
    // under the comma, "0" and "3" under the first two z, and ":" under the third, which raises.
    // An offset is therefore not understood by this function.
    const Case cases[] = {
        {"20X4-03-05", "yyyy-mm-dd"},
        {" 024-03-05", "yyyy-mm-dd"},
        {"14:07:09.12Z", "hh:nn:ss,zzz"}, // the "Z" falls under a millisecond digit
        {"2024-03-05T14:07:09-03:00", "yyyy-mm-ddThh:nn:ss,zzz"},
    };
    for (const auto& c : cases) {
        try {
            StrToDateTimeByPattern(c.text, c.pattern);
            // Unlike FAIL, this records the failure and goes on with the remaining cases.
            ADD_FAILURE() << c.text.toStdString();
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' não é uma data/hora válida para o formato '%2'")
                                       .arg(c.text, c.pattern));
        }
    }
}

TEST(StrToDateTimeByPattern, ImpossibleDatesAndTimesRaiseConversionErrors)
{
    // Here each character under a counter letter is a digit, but the numbers make no date or time.
    EXPECT_THROW(StrToDateTimeByPattern("2024-13-05", "yyyy-mm-dd"), EConvertError);
    EXPECT_THROW(StrToDateTimeByPattern("2023-02-29", "yyyy-mm-dd"), EConvertError);
    EXPECT_THROW(StrToDateTimeByPattern("2024-00-05", "yyyy-mm-dd"), EConvertError);
    EXPECT_THROW(StrToDateTimeByPattern("2024-03-05T24:00", "yyyy-mm-ddThh:nn"), EConvertError);
    // Twenty digits under a run of y exceed a 64-bit integer; they must raise rather than wrap
    // round to some plausible year.
    EXPECT_THROW(StrToDateTimeByPattern("99999999999999999999", "yyyyyyyyyyyyyyyyyyyy"), EConvertError);
    try {
        StrToDateTimeByPattern("25:00:00", "hh:nn:ss");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        // The message is the one DateTime::encodeTime gives, not the pattern message of the test
        // above, so callers can meet either text.
        EXPECT_EQ(e.message(), "Invalid argument to time encode");
    }
}

TEST(NullHelpers, NullIfAndIfNull)
{
    EXPECT_TRUE(NullIf(Variant(0), Variant(0)).isNull());
    EXPECT_TRUE(NullIf(Variant("a"), Variant("a")).isNull());
    // Different values give back the first argument; equal ones give null.
    EXPECT_EQ(NullIf(Variant(1), Variant(0)), Variant(1));
    EXPECT_EQ(NullIf(Variant("a"), Variant("b")).toString(), "a");
    EXPECT_TRUE(NullIf(Variant::null(), Variant::null()).isNull());

    EXPECT_EQ(IfNull(Variant::null(), Variant("x")).toString(), "x");
    EXPECT_EQ(IfNull(Variant(5), Variant("x")), Variant(5));
    // An unassigned Variant is not null to IfNull and comes back as it is, whereas TPeriodo treats
    // both as an open end.
    EXPECT_TRUE(IfNull(Variant(), Variant("x")).isEmpty());
}
