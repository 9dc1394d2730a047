// Integer, float, money and date text against the format settings, and the format
// engine.
#include <cmath>
#include <cstring>
#include <limits>

#include "core/DateTime.h"
#include "core/DateUtils.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/ZvFunc.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTargets.h"

namespace fuzz {

namespace {

// The integer text rules written out plainly: blanks, a sign, one or more ASCII digits,
// nothing else; the value in 128 bits, saturated, so nothing can wrap.
bool ReferenceInt64(const QString& text, int64_t& value)
{
    // The value is written only on success, so on false the caller keeps what it had.
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only leading spaces are skipped. A trailing space, or a tab anywhere, reaches the digit loop
    // and refuses the text.
    while (i < n && text.at(i) == u' ')
        ++i;
    bool negative = false;
    // One sign at most is consumed: in "+-5" the minus meets the digit loop and is refused.
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    // Empty text, blanks alone and a lone sign end here.
    if (i >= n)
        return false;
    __int128 acc = 0;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        // Once the value reaches 2 to the 70th no more digits are added, but they are still
        // checked. The last step taken gives less than 2 to the 74th, which fits in 128 bits, and
        // a saturated value is outside the 64-bit range with either sign, so it is refused below.
        if (acc < (__int128(1) << 70))
            acc = acc * 10 + (c - u'0');
    }
    // The sign goes on before the range test: -9223372036854775808 is accepted although its
    // magnitude is one above the largest positive value.
    if (negative)
        acc = -acc;
    if (acc < std::numeric_limits<int64_t>::min() || acc > std::numeric_limits<int64_t>::max())
        return false;
    value = static_cast<int64_t>(acc);
    return true;
}

// Only the lowest bit counts: odd bytes take the invariant settings, even bytes the Brazilian
// ones.
const core::FormatSettings& SettingsOf(uint8_t choice)
{
    return choice & 1 ? core::FormatSettings::invariant() : core::FormatSettings::ptBR();
}

} // namespace

void NumberText(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const core::FormatSettings& fs = SettingsOf(input.Byte());
    const QString text = input.RestText();

    int64_t expected = 0;
    const bool expectedOk = ReferenceInt64(text, expected);
    int64_t got = 0;
    const bool gotOk = core::TryStrToInt64(text, got);
    // The verdicts must agree on every text, the numbers only when the text was read.
    Check(gotOk == expectedOk && (!gotOk || got == expected),
          QStringLiteral("TryStrToInt64 disagrees on '%1'").arg(text));
    int small = 0;
    const bool smallOk = core::TryStrToInt(text, small);
    // The reference is narrowed to int: 2147483648 is a good 64-bit number but must be refused
    // here.
    Check(smallOk == (expectedOk && expected >= std::numeric_limits<int>::min() && expected <= std::numeric_limits<int>::max())
              && (!smallOk || small == expected),
          QStringLiteral("TryStrToInt disagrees on '%1'").arg(text));
    try {
        // Both ways out are tested: a returned value needs smallOk and the same number, an
        // exception needs smallOk to be false.
        Check(core::StrToInt(text) == small && smallOk, "StrToInt against TryStrToInt");
    } catch (const core::EConvertError&) {
        Check(!smallOk, "StrToInt refused what TryStrToInt read");
    }

    long double number = 0;
    if (core::TryStrToFloat(text, number, fs)) {
        Check(std::isfinite(number), QStringLiteral("TryStrToFloat gives a non-finite number for '%1'").arg(text));
        // The shortest form reads back to itself.
        const QString shown = core::FloatToStr(number, fs);
        long double again = 0;
        // The texts are compared and not the numbers, since the text need not carry all the digits
        // of a long double.
        Check(core::TryStrToFloat(shown, again, fs) && core::FloatToStr(again, fs) == shown,
              QStringLiteral("'%1' does not read back").arg(shown));
        // Money amounts: the grouped two-decimal text ("-R$1.234,50") reads back as the
        // same amount.
        if (std::fabs(number) < 1e15L) {
            // The digits come from the absolute value and the sign is put ahead of the symbol. An
            // amount that rounds to zero, such as -0.001, gets no minus, so "-R$0,00" is not
            // produced.
            const auto moneyText = [](long double v) {
                const QString amount = core::FloatToStrFixed(std::fabs(v), 2, true);
                return (v < 0 && amount != QStringLiteral("0,00") ? QStringLiteral("-R$") : QStringLiteral("R$")) + amount;
            };
            const QString money = moneyText(number);
            long double back = 0;
            try {
                back = core::zvfunc::CurrencyTextToFloat(money);
            } catch (const core::EConvertError& e) {
                Check(false, QStringLiteral("money text '%1' does not read back: %2").arg(money, e.message()));
            }
            // Rounding happens before the comparison: 1234.567 is shown as R$1.234,57, and what is
            // read back must give that same text, not the unrounded number.
            Check(moneyText(back) == money, QStringLiteral("money text '%1' reads back as another amount").arg(money));
        }
    }
    try {
        // Here the raw input is the money text, so a refusal is as good as a finite number.
        const long double money = core::zvfunc::CurrencyTextToFloat(text);
        Check(std::isfinite(money), QStringLiteral("money text '%1' gives a non-finite number").arg(text));
    } catch (const core::EConvertError&) {
    }
}

void DateText(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const core::FormatSettings& fs = SettingsOf(input.Byte());
    // A raw day count (from stored bytes) formatted under a pattern from the input.
    double days = 0;
    // The bytes are laid into the double in memory order, so bit patterns such as NaN, infinities
    // and huge counts can occur.
    for (int i = 0; i < 8; ++i) {
        const uint8_t b = input.Byte();
        std::memcpy(reinterpret_cast<char*>(&days) + i, &b, 1);
    }
    // The zero byte divides the pattern from the date text; both are used again in the read by
    // pattern at the end.
    const QString pattern = input.TextUntil('\0');
    const QString text = input.RestText();

    const core::DateTime raw(days);
    try {
        (void)core::FormatDateTime(pattern, raw, fs);
        // Formatting and isValid() must agree both ways: an invalid count may not be formatted,
        // and a valid one may not be refused whatever the pattern.
        Check(raw.isValid(), QStringLiteral("a day count outside the calendar was formatted"));
    } catch (const core::EConvertError&) {
        Check(!raw.isValid(), QStringLiteral("a valid day count was refused"));
    }

    core::DateTime value;
    if (core::TryStrToDateTime(text, value, fs)) {
        Check(value.isValid(), QStringLiteral("'%1' read as a date outside the calendar").arg(text));
        const QString shown = core::DateTimeToStr(value, fs);
        core::DateTime back;
        // Compared as text, because what DateTimeToStr does not show cannot come back.
        Check(core::TryStrToDateTime(shown, back, fs) && core::DateTimeToStr(back, fs) == shown,
              QStringLiteral("'%1' does not read back").arg(shown));
    }
    if (core::TryStrToDate(text, value, fs)) {
        Check(value.isValid() && value.timePart().value() == 0, QStringLiteral("'%1' is not a plain date").arg(text));
        core::DateTime back;
        // With no time part the text carries the whole value, so here the dates themselves must be
        // equal.
        Check(core::TryStrToDate(core::DateToStr(value, fs), back, fs) && back == value,
              QStringLiteral("date '%1' does not read back").arg(text));
    }
    try {
        // Text and pattern are independent, so they will often not fit each other; only a value
        // that is returned has to be valid.
        const core::DateTime byPattern = core::StrToDateTimeByPattern(text, pattern);
        Check(byPattern.isValid(), QStringLiteral("'%1' under '%2' is outside the calendar").arg(text, pattern));
    } catch (const core::EConvertError&) {
    }
}

void FormatEngine(const uint8_t* data, size_t size)
{
    // Arguments chosen by the input from values that reach the edges.
    static const core::FmtArg kPalette[] = {
        core::FmtArg(42), core::FmtArg(-7), core::FmtArg(0), core::FmtArg(4096), core::FmtArg(2000000000),
        core::FmtArg(std::numeric_limits<long long>::min()), core::FmtArg(4000000000u),
        core::FmtArg(std::numeric_limits<unsigned long long>::max()), core::FmtArg(1234.5), core::FmtArg(-0.005),
        core::FmtArg(1e300), core::FmtArg(std::numeric_limits<double>::quiet_NaN()),
        core::FmtArg(std::numeric_limits<long double>::max()), core::FmtArg(QStringLiteral("texto")),
        core::FmtArg(u'x'), core::FmtArg(static_cast<const void*>(nullptr)),
    };
    FuzzInput input(data, size);
    const core::FormatSettings& fs = SettingsOf(input.Byte());
    std::vector<core::FmtArg> args;
    // Gives 0 to 8 arguments. The count is independent of the specifiers in the format, so too
    // few, too many and wrong kinds all occur.
    const int count = input.Byte() % 9;
    for (int i = 0; i < count; ++i)
        args.push_back(kPalette[input.Byte() % std::size(kPalette)]);
    const QString format = input.RestText();
    try {
        const QString out = core::FormatArgs(format, args, fs);
        // No specifier gives more than its bounded width or precision plus the digits of
        // the largest long double.
        Check(out.size() <= (format.size() + 1) * 10000, QStringLiteral("'%1' gives %2 characters")
                                                             .arg(format)
                                                             .arg(out.size()));
    } catch (const core::EConvertError& e) {
        // A conversion error raised deeper down and passed on with its own wording would fail
        // here.
        Check(e.message().startsWith(QStringLiteral("Format '")), "a format error with another message");
    }
}

} // namespace fuzz
