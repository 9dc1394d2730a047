/*
 * Expands a format text into a QString by walking it once and converting one argument per
 * specifier. The position in the text and the index of the next argument are shared by the main
 * loop and its two reading lambdas, so each call moves the state the next one depends on. Each
 * specifier is read strictly left to right, checked against the kind of its argument, converted to
 * a piece and finally padded to the width. A mismatch ends the whole call with EConvertError;
 * arguments left over at the end are ignored.
 */
#include "core/Format.h"

#include "core/Exceptions.h"
#include "core/NumberText.h"

namespace core {

namespace {

// Widths, precisions and indexes above this are refused: far beyond any column or
// decimal count the texts use, yet small enough that a format from outside cannot make
// one specifier allocate gigabytes or spin for seconds.
constexpr int kMaxWidthOrPrecision = 4096;

// The message is joined by hand and passed as a single argument, which picks the constructor that
// does not format. Passing it through Format would parse the faulty text again.
[[noreturn]] void Invalid(const QString& format)
{
    throw EConvertError(QStringLiteral("Format '") + format + QStringLiteral("' invalid or incompatible with argument"));
}

// minDigits pads with zeros and never cuts; the -1 of an absent precision adds nothing.
QString Hex(uint64_t value, int minDigits)
{
    QString s = QString::number(value, 16).toUpper();
    if (s.size() < minDigits)
        s.prepend(QString(minDigits - s.size(), u'0'));
    return s;
}

} // namespace

QString FormatArgs(const QString& format, const std::vector<FmtArg>& args, const FormatSettings& fs)
{
    QString out;
    out.reserve(format.size() + 16);
    size_t next = 0;
    qsizetype i = 0;
    const qsizetype n = format.size();

    // An explicit index moves the same counter, so in "%1:s %s" the second specifier takes
    // argument 2. An index past the end is caught here, when the argument is fetched.
    auto takeArg = [&]() -> const FmtArg& {
        if (next >= args.size())
            Invalid(format);
        return args[next++];
    };
    // Returns false when there is neither a star nor a digit; i then stays put, but value has been
    // set to 0, so callers must restore their own default.
    auto readNumberOrStar = [&](int& value) -> bool {
        if (i < n && format.at(i) == u'*') {
            const FmtArg& a = takeArg();
            // Unsigned arguments are compared as uint64_t because FmtArg stores them in a signed
            // field, where a huge value would look negative and slip under the limit.
            if (a.kind() != FmtArg::Kind::Int && a.kind() != FmtArg::Kind::UInt)
                Invalid(format);
            // A negative count still means none, as before; only the size is bounded.
            if (a.kind() == FmtArg::Kind::UInt ? static_cast<uint64_t>(a.asInt()) > kMaxWidthOrPrecision
                                               : a.asInt() > kMaxWidthOrPrecision || a.asInt() < -kMaxWidthOrPrecision)
                Invalid(format);
            value = static_cast<int>(a.asInt());
            ++i;
            return true;
        }
        bool any = false;
        value = 0;
        while (i < n && format.at(i).unicode() >= u'0' && format.at(i).unicode() <= u'9') {
            value = value * 10 + (format.at(i).unicode() - u'0');
            // Checked after every digit, so value cannot overflow however long the run is.
            if (value > kMaxWidthOrPrecision)
                Invalid(format);
            ++i;
            any = true;
        }
        return any;
    };

    while (i < n) {
        const QChar ch = format.at(i);
        if (ch != u'%') {
            out += ch;
            ++i;
            continue;
        }
        ++i;
        if (i >= n)
            Invalid(format);
        if (format.at(i) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // [index ":"] ["-"] [width] ["." precision] type
        int number = 0;
        // A leading number is an index only if a colon follows. In "%5d" the 5 is read, no colon
        // is found, and i goes back so that the 5 is read again as the width. A star is not tried
        // here, since it would consume an argument that restoring i could not give back.
        const qsizetype save = i;
        if (i < n && format.at(i) != u'*' && readNumberOrStar(number) && i < n && format.at(i) == u':') {
            next = static_cast<size_t>(number);
            ++i;
        } else {
            i = save;
        }
        bool left = false;
        if (i < n && format.at(i) == u'-') {
            left = true;
            ++i;
        }
        int width = -1;
        if (!readNumberOrStar(width))
            width = -1;
        // -1 means no precision, which lets each type choose its default, while a bare dot as in
        // "%.f" means 0.
        int precision = -1;
        if (i < n && format.at(i) == u'.') {
            ++i;
            if (!readNumberOrStar(precision))
                precision = 0;
        }
        if (i >= n)
            Invalid(format);
        const QChar type = format.at(i).toLower();
        ++i;
        const FmtArg& arg = takeArg();
        const bool isInt = arg.kind() == FmtArg::Kind::Int || arg.kind() == FmtArg::Kind::UInt;
        const bool isNumber = isInt || arg.kind() == FmtArg::Kind::Float;
        auto floatValue = [&]() -> long double {
            if (!isNumber)
                Invalid(format);
            // The cast back to uint64_t recovers large unsigned values from the signed field.
            return isInt ? (arg.kind() == FmtArg::Kind::UInt ? static_cast<long double>(static_cast<uint64_t>(arg.asInt()))
                                                             : static_cast<long double>(arg.asInt()))
                         : arg.asFloat();
        };
        QString piece;
        switch (type.unicode()) {
        case u'd':
        case u'u': {
            if (!isInt)
                Invalid(format);
            const bool negative = arg.kind() == FmtArg::Kind::Int && arg.asInt() < 0;
            // Negating as unsigned also works for the lowest int64_t, whose positive counterpart
            // does not fit the signed type.
            QString digits = arg.kind() == FmtArg::Kind::UInt || type == u'u'
                                 ? QString::number(static_cast<uint64_t>(arg.asInt()))
                                 : QString::number(negative ? -static_cast<unsigned long long>(arg.asInt()) : arg.asInt());
            // A negative signed argument is shown as 32 bits: -1 gives 4294967295.
            if (type == u'u' && arg.kind() == FmtArg::Kind::Int && arg.asInt() < 0)
                digits = QString::number(static_cast<uint32_t>(arg.asInt()));
            // Zeros are added before the sign, so "%.3d" with -5 gives "-005".
            if (precision > digits.size())
                digits.prepend(QString(precision - digits.size(), u'0'));
            piece = (negative && type == u'd') ? QStringLiteral("-") + digits : digits;
            break;
        }
        case u'x':
            if (!isInt)
                Invalid(format);
            // Negative values appear as their 64-bit two's complement: -1 gives sixteen F digits.
            piece = Hex(static_cast<uint64_t>(arg.asInt()), precision);
            break;
        case u'p':
            if (arg.kind() != FmtArg::Kind::Pointer)
                Invalid(format);
            piece = Hex(static_cast<uint64_t>(arg.asInt()), 16);
            break;
        case u'f':
            piece = NumberText::fixed(floatValue(), precision < 0 ? 2 : precision, fs.decimalSeparator);
            break;
        case u'n':
            piece = NumberText::fixed(floatValue(), precision < 0 ? 2 : precision, fs.decimalSeparator,
                                      fs.thousandSeparator);
            break;
        case u'm': {
            const long double v = floatValue();
            // The amount is formatted without its sign so that the minus can stand before the
            // currency text.
            const QString amount = NumberText::fixed(v < 0 ? -v : v, precision < 0 ? fs.currencyDecimals : precision,
                                                     fs.decimalSeparator, fs.thousandSeparator);
            piece = (v < 0 ? QStringLiteral("-") : QString()) + fs.currencyString + u' ' + amount;
            break;
        }
        case u'g':
            piece = NumberText::general(floatValue(), precision < 0 ? 15 : precision, fs.decimalSeparator);
            break;
        case u'e':
            piece = NumberText::scientific(floatValue(), precision < 0 ? 15 : precision, fs.decimalSeparator);
            break;
        case u's':
            if (arg.kind() != FmtArg::Kind::String && arg.kind() != FmtArg::Kind::Char)
                Invalid(format);
            // For strings the precision is a maximum length: "%.3s" with "abcdef" gives "abc".
            piece = precision >= 0 ? arg.asString().left(precision) : arg.asString();
            break;
        default:
            Invalid(format);
        }
        if (width > piece.size())
            piece = left ? piece.leftJustified(width, u' ') : piece.rightJustified(width, u' ');
        out += piece;
    }
    return out;
}

} // namespace core
