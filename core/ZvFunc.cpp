/*
 * Formats and parses text for fixed-width output and Brazilian number formats, and adds a few
 * low-level helpers. The functions keep no state between calls: the character tables are constant,
 * and results go back by value or, for justified text, into the caller's list. Number formatting
 * and money parsing both take their separators from the pt-BR settings. The two password routines
 * share one byte rotation and differ only in direction, while the port write reports failures as
 * exceptions.
 */
#include "core/ZvFunc.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/AppPaths.h"
#include "core/Cp1252.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/StringUtils.h"

namespace core::zvfunc {

namespace {

// What core::Trim removes at both ends: every character up to the blank, control
// characters included.
bool IsTrimmable(QChar c)
{
    return c.unicode() <= u' ';
}

// Paired by position with PlainChars: the character at index k here is replaced by the one at
// index k there. Change both strings together and keep their lengths equal, or RemoveAccents
// returns wrong letters.
const QString& AccentedChars()
{
    static const QString chars = QStringLiteral("ÁÂÃÀÄáâãàäÉÊÈËéêèëÍÎÌÏíîìïÓÔÕÒÖóôõòöÚÛÙÜúûùüÇçÝý");
    return chars;
}

const QString& PlainChars()
{
    static const QString chars = QStringLiteral("AAAAAaaaaaEEEEeeeeIIIIiiiiOOOOOoooooUUUUuuuuCcYy");
    return chars;
}

const QString& LetterChars()
{
    // Narrower than the AccentedChars table: "Ü" and "Ä", for example, have a plain form there but
    // are not letters here.
    static const QString chars = QStringLiteral(" ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                "ÀÁÂÃÇÉÊÍÓÔÕÚàáâãçéêíóôõú");
    return chars;
}

// Pads the line to the width: one blank per gap, from the rightmost blank leftwards,
// starting over at the right when the gaps run out.
void FillLine(QString& line, int width)
{
    const qsizetype last = line.lastIndexOf(u' ');
    // Without a blank there is no gap to widen, so the line stays shorter than the width.
    if (last < 0)
        return;
    qsizetype pos = last;
    for (qsizetype missing = width - line.size(); missing > 0; --missing) {
        line.insert(pos + 1, u' ');
        // Leaves the gap just widened, then crosses the word on its left to reach the next gap.
        // For "a b c" and width 8, the blanks go into the right gap, the left gap and the right
        // gap again, giving "a  b   c".
        while (pos >= 0 && line.at(pos) == u' ')
            --pos;
        while (pos >= 0 && line.at(pos) != u' ')
            --pos;
        if (pos < 0)
            pos = line.lastIndexOf(u' ');
    }
}

// Shift counts of the password scramble, indexed by the 1-based position modulo 9.
// The back-office program uses the same table: never change it.
constexpr std::array<uint8_t, 9> kScrambleShifts = {3, 5, 1, 6, 2, 7, 4, 2, 5};

// The five bytes Windows-1252 leaves unassigned come back from FromCp1252 as the C1 code
// points of the same value; a scrambled password may hold any byte, so keep them.
QByteArray PasswordBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) {
            bytes.append(static_cast<char>(c));
            continue;
        }
        qsizetype length = 1;
        // A surrogate pair is converted as one character, not as two separate halves.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            length = 2;
        bytes.append(ToCp1252(text.mid(i, length)));
        i += length - 1;
    }
    return bytes;
}

QString RotatePassword(const QString& text, bool right)
{
    QByteArray bytes = PasswordBytes(text);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The first byte takes the shift at index 1, which is 5, and the ninth wraps to index 0,
        // which is 3. The shifts run from 1 to 7, so 8 - shift below also stays within 1 to 7.
        const unsigned shift = kScrambleShifts[static_cast<size_t>((i + 1) % 9)];
        const auto b = static_cast<uint8_t>(bytes.at(i));
        // The two shifted parts join into a rotation, and the cast drops the bits pushed above the
        // byte. For a first byte 0x28 rotated right by 5, 0x01 and 0x40 give 0x41; rotating that
        // left by 5 gives 0x28 back.
        const auto rotated = right ? static_cast<uint8_t>((b >> shift) | (b << (8 - shift)))
                                   : static_cast<uint8_t>((b << shift) | (b >> (8 - shift)));
        bytes[i] = static_cast<char>(rotated);
    }
    return FromCp1252(bytes);
}

} // namespace

// ---- alignment ---------------------------------------------------------------------------

QString AlignLeft(const QString& text, int width)
{
    return PadRightWith(text, width, u' ');
}

QString AlignRight(const QString& text, int width)
{
    return PadLeftWith(text, width, u' ');
}

QString AlignCenter(const QString& text, int width)
{
    return CenterWith(text, width, u' ');
}

// The same rules as the string helpers' routines of these names.
QString PadRightWith(const QString& text, int width, QChar fill)
{
    return TString::PadRightWith(text, width, fill);
}

QString PadLeftWith(const QString& text, int width, QChar fill)
{
    return TString::PadLeftWith(text, width, fill);
}

// Not TString::PadCenterWith: a longer text is cut from another position here.
QString CenterWith(const QString& text, int width, QChar fill)
{
    width = std::max(width, 0);
    const qsizetype length = text.size();
    if (length == width)
        return text;
    if (length < width) {
        const qsizetype d = width - length;
        QString out(width, fill);
        // An odd gap puts the extra fill character on the left: three characters in a width of 10
        // get four before and three after.
        out.replace((d + d % 2) / 2, length, text);
        return out;
    }
    const qsizetype d = length - width;
    // For "abcdefg" and width 4, d is 3 and start is 2, so the result is "bcde": one character
    // lost on the left and two on the right.
    const qsizetype start = (d + d % 2) / 2; // 1-based
    return text.mid(std::max<qsizetype>(start - 1, 0), width);
}

QString RightChars(const QString& text, int count)
{
    return TString::RightChars(text, count);
}

QString CopyFrom(const QString& text, int index)
{
    // An index below 1 counts as 1, and one past the end gives an empty string: "abc" from 2 is
    // "bc", from 4 is "".
    if (index > text.size())
        return QString();
    return text.mid(std::max(index, 1) - 1);
}

// ---- justification -----------------------------------------------------------------------

void JustifyText(const QString& text, QStringList& lines, int width, bool normalize)
{
    QString rest = text;
    if (normalize) {
        // A line break between two words separates them: it becomes a blank.
        rest = core::Trim(rest);
        rest.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        QString collapsed;
        collapsed.reserve(rest.size());
        qsizetype i = 0;
        while (i < rest.size()) {
            const QChar c = rest.at(i++);
            collapsed.append(c);
            if (c == u' ') {
                // Once a blank is kept, the blanks and control characters after it are dropped, so
                // a blank, a tab and a blank shrink to one blank. A tab directly after a word
                // stays.
                while (i < rest.size() && IsTrimmable(rest.at(i)))
                    ++i;
            }
        }
        rest = collapsed;
    }
    // The loop below reads the character at width - 1, so a smaller width appends nothing.
    if (width < 1)
        return;

    // The list may already hold lines from the caller; only those added from here on are padded.
    const qsizetype first = lines.size();
    while (rest.size() > width) {
        // For "alfa beta gama" and width 10, the tenth character is a blank, so the first line
        // takes all ten. Otherwise the break moves back to the last blank before it, and a word
        // with no such blank is cut at the width. At least one character is taken each time, so
        // the loop ends.
        qsizetype breakAt = width; // characters taken, the break blank included
        if (rest.at(width - 1) != u' ') {
            const qsizetype blank = rest.lastIndexOf(u' ', width - 1);
            if (blank >= 0)
                breakAt = blank + 1;
        }
        lines.append(rest.left(breakAt));
        rest = rest.mid(breakAt);
    }
    lines.append(rest);

    if (lines.size() - first < 2)
        return;
    for (qsizetype i = first; i < lines.size() - 1; ++i)
        FillLine(lines[i], width);
}

// ---- text ----------------------------------------------------------------------------------

QString ProperCase(const QString& text)
{
    // The string helpers' rule with one separator fewer: "_" is not one here.
    return TString::ProperCaseWith(text, QStringLiteral(" -."));
}

QString RemoveAccents(const QString& text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.unicode() < 128)
            continue;
        const qsizetype k = AccentedChars().indexOf(c);
        // A character outside ASCII with no entry in the table becomes a blank, so the length and
        // the columns hold: "São nº 5" gives "Sao n  5".
        out[i] = k >= 0 ? PlainChars().at(k) : QChar(u' ');
    }
    return out;
}

QString DigitsOnly(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            out.append(c);
    }
    return out;
}

QString IntToStrZero(int64_t value, int width)
{
    // The width serves as both field width and minimum digit count, which is what produces the
    // zeros: 7 with width 3 gives "007".
    return Format(QStringLiteral("%*.*d"), width, width, static_cast<long long>(value));
}

QString FormatNumber(Extended value, int decimals)
{
    // A decimal count out of range is clamped, not refused: -1 formats with none and 30 with 18.
    return FloatToStrFixed(value, std::clamp(decimals, 0, 18), true, FormatSettings::ptBR());
}

Extended CurrencyTextToFloat(const QString& text)
{
    const FormatSettings& fs = FormatSettings::ptBR();
    QString s = core::Trim(text);
    const QString symbol = fs.currencyString;
    const QString trimmedSymbol = core::Trim(symbol);
    // The symbol is tried exactly as configured first, then without its outer blanks; only its
    // first occurrence is removed.
    if (!symbol.isEmpty() && s.contains(symbol))
        s.remove(s.indexOf(symbol), symbol.size());
    else if (!trimmedSymbol.isEmpty() && s.contains(trimmedSymbol))
        s.remove(s.indexOf(trimmedSymbol), trimmedSymbol.size());

    // The message quotes the text as it stands after trimming and removal of the symbol, not the
    // caller's original.
    const auto fail = [&s]() {
        throw EConvertError(QStringLiteral("'%s' is not a valid floating point value"), s);
    };

    // A "(" with a ")" somewhere after it means negative, and so does a "-" in any position, so
    // "12-" gives -12.
    const qsizetype open = s.indexOf(u'(');
    bool negative = open >= 0 && s.indexOf(u')', open + 1) >= 0;
    if (!negative)
        negative = s.contains(u'-');

    // A thousands separator must be followed by exactly three characters of the number
    // before the next separator or the end, so "1.23" is not taken for 123.
    bool grouping = false;
    int groupLength = 0;
    // Drops from 1 to 0 at the decimal separator; from then on, either separator makes the text
    // malformed.
    int decimalsLeft = 1;
    QString accepted;
    accepted.reserve(s.size());
    for (QChar c : s) {
        // Thousands separators are checked and dropped, while the decimal separator is kept
        // because the final conversion uses the same settings. "1.234,56" becomes "1234,56"; in
        // "1.234.56" the last group has two characters, so the check after the loop fails.
        if (c == fs.thousandSeparator) {
            if (decimalsLeft == 0 || (grouping && groupLength != 3))
                fail();
            grouping = true;
            groupLength = 0;
        } else if (c == fs.decimalSeparator) {
            if (decimalsLeft == 0 || (grouping && groupLength != 3))
                fail();
            grouping = false;
            --decimalsLeft;
            accepted.append(c);
        } else if ((c >= u'0' && c <= u'9') || c == u'E' || c == u'e') {
            accepted.append(c);
            if (grouping)
                ++groupLength;
        } else if (c != u'(' && c != u')' && c != u'+' && c != u'-') {
            fail();
        }
    }
    if (grouping && groupLength != 3)
        fail();

    // Text holding nothing but signs or brackets, such as "-" or "()", also ends here as 0.
    if (accepted.isEmpty())
        return 0;
    // Signs and brackets were skipped in the loop, so a single sign is put back: "(-12,00)" gives
    // -12, not a double negation.
    if (negative)
        accepted.prepend(u'-');
    long double value = 0;
    if (!TryStrToFloat(accepted, value, fs))
        fail();
    return value;
}

Extended TruncateDigits(Extended value, int8_t digit)
{
    const double unit = std::pow(10.0, static_cast<double>(digit));
    // For 1.899 and digit -2, the quotient is about 189.9 and is cut to 189, giving 1.89. The
    // small addition keeps a quotient such as 188.99999 from dropping to 188.
    const Extended units = std::trunc(value / unit + 0.0001L);
    // Dividing by the exact power of ten gives the double nearest the decimal amount (1.89,
    // not 1.8900000000000001 as the inexact unit times 189 would).
    if (digit < 0)
        return static_cast<Extended>(static_cast<double>(units) / std::pow(10.0, static_cast<double>(-digit)));
    // Zero and positive digits cut whole units: 1234 with digit 2 gives 12 units of 100, so 1200.
    return units * unit;
}

// ---- character classes ---------------------------------------------------------------------

bool IsCharInSet(QChar c, QStringView set)
{
    return set.contains(c);
}

bool IsLetter(QChar c)
{
    return IsCharInSet(c, LetterChars());
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsLetterOrDigit(QChar c)
{
    return IsLetter(c) || IsDigit(c);
}

bool IsControlChar(QChar c)
{
    return c.unicode() < 32;
}

// ---- program folder and port -----------------------------------------------------------------

QString GetExeFolder()
{
    return ProgramFolder();
}

QString AddTrailingBackslash(const QString& path)
{
    // The separator added is "/", whatever the function's name says, and an empty path becomes
    // "/".
    return path.endsWith(u'/') ? path : path + u'/';
}

namespace detail {

void WriteByteAt(const QString& device, uint16_t port, uint8_t value)
{
    // Only builds the exception; the callers throw it. They pass the error number as an argument,
    // so it is read before any string work here can change errno.
    const auto failure = [&](int error) {
        const QString reason = (error == EACCES || error == EPERM)
            ? QStringLiteral("sem permissão de acesso (o programa precisa de privilégio de administrador)")
            : QString::fromLocal8Bit(std::strerror(error));
        return EOperationError(QStringLiteral("Não foi possível escrever na porta de E/S %d (%s): %s"),
                               static_cast<unsigned>(port), device, reason);
    };
    const QByteArray path = device.toLocal8Bit();
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw failure(errno);
    // A write that stores no byte may return without setting errno. Clearing it first lets the
    // code below tell that case apart and report EIO instead of a stale error.
    errno = 0;
    // The file offset selects the port: port 96 is the byte at offset 96.
    if (::lseek(fd, static_cast<off_t>(port), SEEK_SET) != static_cast<off_t>(port) || ::write(fd, &value, 1) != 1) {
        // Saved before the descriptor is closed, because close can overwrite errno.
        const int error = errno != 0 ? errno : EIO;
        ::close(fd);
        throw failure(error);
    }
    ::close(fd);
}

} // namespace detail

void PortWriteByte(uint16_t port, uint8_t value)
{
    detail::WriteByteAt(QStringLiteral("/dev/port"), port, value);
}

// ---- passwords ---------------------------------------------------------------------------------

QString ScramblePassword(const QString& text)
{
    // Shifts depend on byte position, so pass the whole stored value: losing a leading character
    // shifts the rest and garbles the result.
    return RotatePassword(text, true);
}

QString UnscramblePassword(const QString& text)
{
    return RotatePassword(text, false);
}

} // namespace core::zvfunc
