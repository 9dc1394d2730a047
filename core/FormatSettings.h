#pragma once
// The one pt-BR number and date format of the program (decimal ",", thousands ".",
// "dd/mm/yyyy"), and the conversions between text and numbers, Booleans and date-times
// that the run-time library's routines gave. The C locale is never changed.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace core {

class DateTime;

struct FormatSettings
{
    QChar decimalSeparator = u',';
    QChar thousandSeparator = u'.';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString currencyString = QStringLiteral("R$");
    int currencyDecimals = 2;
    QString timeAMString = QStringLiteral("AM");
    QString timePMString = QStringLiteral("PM");
    QStringList shortMonthNames;
    QStringList longMonthNames;
    QStringList shortDayNames; // Sunday first
    QStringList longDayNames;

    static const FormatSettings& ptBR();
    // Settings that read and write "." as decimal separator (SQL literals, invariant text).
    static const FormatSettings& invariant();
};

// Trimming as the stored texts were always trimmed: blanks and control characters
// (codes up to 32) at both ends.
QString Trim(const QString& text);

// Numbers.
QString IntToStr(int64_t value);
bool TryStrToInt(const QString& text, int& value);
bool TryStrToInt64(const QString& text, int64_t& value);
int StrToInt(const QString& text);             // EConvertError "'%s' is not a valid integer value"
int64_t StrToInt64(const QString& text);       // same message
int StrToIntDef(const QString& text, int def);
// Shortest general form with up to 15 significant digits ("1,5", "1E20", "1,5E-7").
QString FloatToStr(long double value, const FormatSettings& fs = FormatSettings::ptBR());
// General form with the given number of significant digits.
QString FloatToStrGeneral(long double value, int precision, const FormatSettings& fs = FormatSettings::ptBR());
// Fixed decimals, optionally thousands-grouped ("1.234,50").
QString FloatToStrFixed(long double value, int decimals, bool thousands,
                        const FormatSettings& fs = FormatSettings::ptBR());
bool TryStrToFloat(const QString& text, long double& value, const FormatSettings& fs = FormatSettings::ptBR());
long double StrToFloat(const QString& text, const FormatSettings& fs = FormatSettings::ptBR()); // "'%s' is not a valid floating point value"
long double StrToFloatDef(const QString& text, long double def, const FormatSettings& fs = FormatSettings::ptBR());

// Booleans: any number (0 false), else "True"/"False" in any case.
bool TryStrToBool(const QString& text, bool& value);
bool StrToBool(const QString& text); // "'%s' is not a valid boolean value"
QString BoolToStr(bool value);       // "True" / "False"

// Dates and times with the pattern tokens d, dd, ddd, dddd, ddddd, m, mm, mmm, mmmm,
// yy, yyyy, h, hh, n, nn, s, ss, z, zzz, t, tt, c, am/pm, a/p, "/" and ":", quoted
// literals; "m"/"mm" right after an hour token means minutes.
QString FormatDateTime(const QString& pattern, const DateTime& value,
                       const FormatSettings& fs = FormatSettings::ptBR());
QString DateToStr(const DateTime& value, const FormatSettings& fs = FormatSettings::ptBR());
QString TimeToStr(const DateTime& value, const FormatSettings& fs = FormatSettings::ptBR());
// Date and time, the time left out at midnight.
QString DateTimeToStr(const DateTime& value, const FormatSettings& fs = FormatSettings::ptBR());
bool TryStrToDate(const QString& text, DateTime& value, const FormatSettings& fs = FormatSettings::ptBR());
bool TryStrToDateTime(const QString& text, DateTime& value, const FormatSettings& fs = FormatSettings::ptBR());
DateTime StrToDate(const QString& text, const FormatSettings& fs = FormatSettings::ptBR());     // "'%s' is not a valid date"
DateTime StrToDateTime(const QString& text, const FormatSettings& fs = FormatSettings::ptBR()); // "'%s' is not a valid date and time"

} // namespace core
