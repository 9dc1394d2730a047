/*
 * Builds text by growing one QString in place, with CR LF as the line ending on every platform.
 * The plain appends turn a value into text; the Ln forms call them and then end the line on
 * request. Edits and searches take 1-based positions and convert them to QString's 0-based
 * indexes. Currency takes its own path, through an integer scaled by 10000.
 */
#include "core/StringBuilder.h"

#include <algorithm>
#include <cmath>

#include "core/FormatSettings.h"

namespace core {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Currency values carry four implied decimals; the text drops trailing zeros.
QString currencyText(Extended value)
{
    // Rounding to whole ten-thousandths settles the digits: -0.05 becomes -500, then whole part 0
    // and fraction 500, padded to "0500" and trimmed to "05" behind a minus sign.
    const Extended scaledValue = std::round(value * 10000.0L);
    // Written as a negated comparison so that NaN also leaves here; the cast below is undefined
    // for values outside int64_t.
    if (!(std::fabs(scaledValue) < 9.2e18L))
        return FloatToStr(value);
    const int64_t scaled = static_cast<int64_t>(scaledValue);
    const uint64_t magnitude = scaled < 0 ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
    QString text = QString::number(magnitude / 10000);
    const uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        // Without the padding, 500 would read as five tenths. The loop ends because a fraction
        // other than 0 has a digit other than 0.
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += FormatSettings::ptBR().decimalSeparator + digits;
    }
    if (scaled < 0)
        text.prepend(u'-');
    return text;
}

} // namespace

TStringBuilder::TStringBuilder(const QString& text) : m_text(text) {}

std::shared_ptr<IStringBuilder> TStringBuilder::Create(const QString& text)
{
    return std::make_shared<TStringBuilder>(text);
}

void TStringBuilder::newLineIf(bool newLine)
{
    if (newLine)
        m_text += CrLf;
}

void TStringBuilder::Append(const QString& text) { m_text += text; }
void TStringBuilder::AppendFloat(double value) { m_text += FloatToStr(value); }
void TStringBuilder::AppendCurrency(Extended value) { m_text += currencyText(value); }
void TStringBuilder::AppendInteger(int32_t value) { m_text += QString::number(value); }
void TStringBuilder::AppendInt64(int64_t value) { m_text += QString::number(value); }
void TStringBuilder::AppendDate(const DateTime& value) { m_text += DateToStr(value); }
void TStringBuilder::AppendTime(const DateTime& value) { m_text += TimeToStr(value); }
void TStringBuilder::AppendDateTime(const DateTime& value) { m_text += DateTimeToStr(value); }

void TStringBuilder::AppendText(const QString& text, bool newLine)
{
    if (newLine)
        AppendLine(text);
    else
        Append(text);
}

void TStringBuilder::AppendFloatLn(double value, bool newLine) { AppendFloat(value); newLineIf(newLine); }
void TStringBuilder::AppendCurrencyLn(Extended value, bool newLine) { AppendCurrency(value); newLineIf(newLine); }
void TStringBuilder::AppendIntegerLn(int32_t value, bool newLine) { AppendInteger(value); newLineIf(newLine); }
void TStringBuilder::AppendInt64Ln(int64_t value, bool newLine) { AppendInt64(value); newLineIf(newLine); }
void TStringBuilder::AppendDateLn(const DateTime& value, bool newLine) { AppendDate(value); newLineIf(newLine); }
void TStringBuilder::AppendTimeLn(const DateTime& value, bool newLine) { AppendTime(value); newLineIf(newLine); }
void TStringBuilder::AppendDateTimeLn(const DateTime& value, bool newLine) { AppendDateTime(value); newLineIf(newLine); }

void TStringBuilder::AppendFormat(const QString& format, const std::vector<FmtArg>& args)
{
    m_text += FormatArgs(format, args);
}

void TStringBuilder::AppendLine(const QString& text)
{
    m_text += text;
    m_text += CrLf;
}

void TStringBuilder::AppendLineIfNotEmpty(const QString& text)
{
    if (!text.isEmpty())
        AppendLine(text);
}

void TStringBuilder::AppendLineFormat(const QString& format, const std::vector<FmtArg>& args)
{
    AppendLine(FormatArgs(format, args));
}

void TStringBuilder::Insert(const QString& text, int position)
{
    const qsizetype index = std::clamp<qsizetype>(qsizetype(position) - 1, 0, m_text.size());
    m_text.insert(index, text);
}

void TStringBuilder::Delete(int position, int count)
{
    // A start outside the text deletes nothing, unlike Insert, which moves it to the nearest end.
    if (position < 1 || position > m_text.size() || count <= 0)
        return;
    const qsizetype index = position - 1;
    m_text.remove(index, std::min<qsizetype>(count, m_text.size() - index));
}

void TStringBuilder::DeleteRange(int from, int to)
{
    // From 2 to 4 is a count of 3; a range ending before it starts gives 0 or less, which Delete
    // ignores.
    Delete(from, to - from + 1);
}

QString TStringBuilder::Copy(int position, int count) const
{
    const qsizetype index = std::clamp<qsizetype>(qsizetype(position) - 1, 0, m_text.size());
    // The count is cut to what remains: with 5 characters, position 4 and count 10 give the last
    // 2.
    const qsizetype length = std::clamp<qsizetype>(count, 0, m_text.size() - index);
    return m_text.mid(index, length);
}

int TStringBuilder::Length() const { return int(m_text.size()); }

int TStringBuilder::Pos(const QString& text) const
{
    return PosFrom(text, 1);
}

int TStringBuilder::PosFrom(const QString& text, int start) const
{
    // Tested first because indexOf finds an empty text at once and counts a negative start from
    // the end.
    if (text.isEmpty() || start < 1 || start > m_text.size())
        return 0;
    // Turns indexOf's -1 into 0. The result counts from the beginning of the whole text: "BC" in
    // "ABCABC" from 3 gives 5.
    return int(m_text.indexOf(text, start - 1) + 1);
}

QString TStringBuilder::ToString() const { return m_text; }

} // namespace core
