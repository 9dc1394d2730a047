#pragma once
// Text routines for receipts, fixed-width displays and logs: filling to a width,
// centring, word wrapping, proper case, filtering and splitting.
#include <QChar>
#include <QString>
#include <QStringList>

namespace core {

using TStringArray = QStringList;

// The "F"/"T" texts of the database's flag columns, indexed by the Boolean.
extern const QString BoolFlagText[2];

class TString
{
public:
    TString() = delete;

    // EConvertError carrying the given message for any malformed number.
    static int StrToIntMsg(const QString& text, const QString& message);
    // Lines of at most width characters, broken at blanks where possible and trimmed;
    // no lines for a width of 0 or less.
    static TStringArray WordWrap(const QString& text, int width);
    // keep set: only the characters in chars remain; clear: those characters are removed.
    static QString FilterChars(const QString& text, const QString& chars, bool keep);
    static QString PadRightWith(const QString& text, int width, QChar fill);
    static QString PadLeftWith(const QString& text, int width, QChar fill);
    // An odd spare character goes to the left, an odd surplus one is dropped on the left.
    static QString PadCenterWith(const QString& text, int width, QChar fill);
    static QString PadRight(const QString& text, int width);
    static QString PadLeft(const QString& text, int width);
    static QString PadCenter(const QString& text, int width);
    static QString RightChars(const QString& text, int count);
    static QString Replicate(const QString& text, int count);
    // Replaces count characters from the 1-based start by newText.
    static QString Stuff(const QString& text, const QString& newText, int start, int count);
    static QString ProperCaseWith(const QString& text, const QString& separators);
    static QString ProperCase(const QString& text); // separators blank, "-", "." and "_"
    // Pieces between matches of a Perl-style regular expression; empty pieces kept.
    static TStringArray Split(const QString& separatorPattern, const QString& text);
};

} // namespace core
