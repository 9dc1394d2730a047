/*
 * Works on plain QString values, each routine returning its result and leaving the input as it
 * was. Widths and counts are in UTF-16 units, and a width of 0 or less gives an empty result, not
 * an error. The padding routines otherwise return exactly the width asked for, cutting a longer
 * text as well as filling a shorter one. Exceptions are raised for a malformed number or a broken
 * split pattern.
 */
#include "core/StringUtils.h"

#include <QRegularExpression>
#include <algorithm>

#include "core/Exceptions.h"
#include "core/FormatSettings.h"

namespace core {

const QString BoolFlagText[2] = {QStringLiteral("F"), QStringLiteral("T")};

namespace {

// Copy with 1-based start and clamped bounds.
QString copyOf(const QString& text, qsizetype start, qsizetype count)
{
    const qsizetype index = std::clamp<qsizetype>(start - 1, 0, text.size());
    return text.mid(index, std::clamp<qsizetype>(count, 0, text.size() - index));
}

} // namespace

int TString::StrToIntMsg(const QString& text, const QString& message)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(message);
    return value;
}

TStringArray TString::WordWrap(const QString& text, int width)
{
    TStringArray lines;
    if (width <= 0)
        return lines;
    QString rest = text;
    while (rest.size() > width) {
        qsizetype breakAt = width;
        if (rest.at(width - 1) != u' ') {
            // The line ends after the last blank before the width: "ABC DEFG" at width 6 breaks
            // after 4 characters into "ABC" and "DEFG". A word longer than the width has no such
            // blank and is cut at the width.
            const qsizetype blank = rest.lastIndexOf(u' ', width - 1);
            if (blank >= 0)
                breakAt = blank + 1;
        }
        lines.append(core::Trim(rest.left(breakAt)));
        rest.remove(0, breakAt);
    }
    // An empty text skips the loop and still gives one empty line.
    lines.append(core::Trim(rest));
    return lines;
}

QString TString::FilterChars(const QString& text, const QString& chars, bool keep)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        // With keep set and chars "0123456789", "12.3-4" becomes "1234"; with keep clear it
        // becomes ".-".
        if (chars.contains(c) == keep)
            result += c;
    }
    return result;
}

QString TString::PadRightWith(const QString& text, int width, QChar fill)
{
    if (width <= 0)
        return QString();
    if (text.size() >= width)
        return text.left(width);
    return text + QString(width - text.size(), fill);
}

QString TString::PadLeftWith(const QString& text, int width, QChar fill)
{
    if (width <= 0)
        return QString();
    // Keeps the right end, where PadRightWith keeps the left: "12345" at width 3 gives "345" here
    // and "123" there.
    if (text.size() >= width)
        return text.right(width);
    return QString(width - text.size(), fill) + text;
}

QString TString::PadCenterWith(const QString& text, int width, QChar fill)
{
    if (width <= 0)
        return QString();
    const qsizetype length = text.size();
    if (length == width)
        return text;
    if (length < width) {
        qsizetype spare = width - length;
        // Rounding up to even before halving puts the extra on the left: 3 characters in width 6
        // have 3 spare, taken as 4, so 2 fills precede the text and 1 follows.
        if (spare % 2 != 0)
            ++spare;
        QString result(width, fill);
        result.replace(spare / 2, length, text);
        return result;
    }
    qsizetype surplus = length - width;
    if (surplus % 2 != 0)
        ++surplus;
    return text.mid(surplus / 2, width);
}

QString TString::PadRight(const QString& text, int width) { return PadRightWith(text, width, u' '); }
QString TString::PadLeft(const QString& text, int width) { return PadLeftWith(text, width, u' '); }
QString TString::PadCenter(const QString& text, int width) { return PadCenterWith(text, width, u' '); }

QString TString::RightChars(const QString& text, int count)
{
    if (count <= 0)
        return QString();
    return text.size() <= count ? text : text.right(count);
}

QString TString::Replicate(const QString& text, int count)
{
    return count > 0 ? text.repeated(count) : QString();
}

QString TString::Stuff(const QString& text, const QString& newText, int start, int count)
{
    // Start 2 and count 3 on "ABCDEF" keep "A" and "EF" around the new text; a start past the end
    // appends it.
    return copyOf(text, 1, qsizetype(start) - 1) + newText
        + copyOf(text, qsizetype(start) + count, text.size());
}

QString TString::ProperCaseWith(const QString& text, const QString& separators)
{
    const QString lower = text.toLower();
    QString result;
    result.reserve(lower.size());
    bool upNext = true;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const QChar c = lower.at(i);
        // Letters outside the basic plane come as surrogate pairs.
        if (c.isHighSurrogate() && i + 1 < lower.size() && lower.at(i + 1).isLowSurrogate()) {
            char32_t code = QChar::surrogateToUcs4(c, lower.at(i + 1));
            ++i;
            if (upNext) {
                code = QChar::toUpper(code);
                upNext = false;
            }
            result += QString::fromUcs4(&code, 1);
            continue;
        }
        if (separators.contains(c)) {
            // upNext lasts through a run of separators and is used up by the next character,
            // letter or not: "2ND" gives "2nd".
            upNext = true;
            result += c;
        } else if (upNext) {
            result += c.toUpper();
            upNext = false;
        } else {
            result += c;
        }
    }
    // Each needs a blank on both sides, so a first word keeps its capital: "DA SILVA DA COSTA"
    // gives "Da Silva da Costa".
    result.replace(QStringLiteral(" Do "), QStringLiteral(" do "));
    result.replace(QStringLiteral(" De "), QStringLiteral(" de "));
    result.replace(QStringLiteral(" Da "), QStringLiteral(" da "));
    return result;
}

QString TString::ProperCase(const QString& text)
{
    return ProperCaseWith(text, QStringLiteral(" -._"));
}

TStringArray TString::Split(const QString& separatorPattern, const QString& text)
{
    const QRegularExpression separator(separatorPattern);
    // A broken pattern is a programming error; splitting by it would hide that.
    if (!separator.isValid())
        throw Exception(QStringLiteral("Invalid regular expression '%s': %s"), separatorPattern,
                        separator.errorString());
    return text.split(separator, Qt::KeepEmptyParts);
}

} // namespace core
