/*
 * Splits the builder into an interface, which callers hold through a shared_ptr, and a
 * QString-backed implementation that Create hands out. Formatting calls can enter through variadic
 * templates, which pack their arguments into a vector and pass it to the virtual overload of the
 * same name, since a template can't itself be virtual. Appends land at the end of one text, which
 * ToString can return at any point without ending the build.
 */
#pragma once
// Reference-counted text accumulator through which SQL, XML, receipts and log lines are
// built. Numbers and dates are written in the program's pt-BR formats.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/DateTime.h"
#include "core/Format.h"
#include "core/Rounding.h"

namespace core {

class IStringBuilder
{
public:
    virtual ~IStringBuilder() = default;

    virtual void Append(const QString& text) = 0;
    virtual void AppendFloat(double value) = 0;
    // Rounded to four decimals; a value too large to be scaled by 10000 into an int64_t is written
    // by FloatToStr instead.
    virtual void AppendCurrency(Extended value) = 0; // up to four decimals, no thousands separator
    virtual void AppendInteger(int32_t value) = 0;
    virtual void AppendInt64(int64_t value) = 0;
    virtual void AppendDate(const DateTime& value) = 0;
    virtual void AppendTime(const DateTime& value) = 0;
    virtual void AppendDateTime(const DateTime& value) = 0; // time left out at midnight
    virtual void AppendText(const QString& text, bool newLine) = 0;
    // In this and the other Ln calls newLine decides only about the CR LF; the value is written
    // either way.
    virtual void AppendFloatLn(double value, bool newLine) = 0;
    virtual void AppendCurrencyLn(Extended value, bool newLine) = 0;
    virtual void AppendIntegerLn(int32_t value, bool newLine) = 0;
    virtual void AppendInt64Ln(int64_t value, bool newLine) = 0;
    virtual void AppendDateLn(const DateTime& value, bool newLine) = 0;
    virtual void AppendTimeLn(const DateTime& value, bool newLine) = 0;
    virtual void AppendDateTimeLn(const DateTime& value, bool newLine) = 0;
    virtual void AppendFormat(const QString& format, const std::vector<FmtArg>& args) = 0;
    virtual void AppendLine(const QString& text) = 0; // the text and CR LF
    // Only a text of length 0 is skipped; blanks still make a line.
    virtual void AppendLineIfNotEmpty(const QString& text) = 0;
    virtual void AppendLineFormat(const QString& format, const std::vector<FmtArg>& args) = 0;
    // Positions are 1-based; out-of-range positions and counts are clamped, never raised.
    virtual void Insert(const QString& text, int position) = 0;
    // A start outside the text changes nothing; only the count is cut to fit.
    virtual void Delete(int position, int count) = 0;
    virtual void DeleteRange(int from, int to) = 0; // inclusive
    virtual QString Copy(int position, int count) const = 0;
    // Counts UTF-16 units, as positions do, so a character outside the basic plane takes two.
    virtual int Length() const = 0;
    virtual int Pos(const QString& text) const = 0;                // 0 when absent
    virtual int PosFrom(const QString& text, int start) const = 0; // 0 when absent
    virtual QString ToString() const = 0;

    template <typename... Args>
    void AppendFormat(const QString& format, const Args&... args)
    {
        // The argument is already a vector of FmtArg, so the non-template overload wins and the
        // call doesn't come back here. With no arguments the vector is empty and the format is
        // still processed.
        AppendFormat(format, std::vector<FmtArg>{FmtArg(args)...});
    }
    template <typename... Args>
    void AppendLineFormat(const QString& format, const Args&... args)
    {
        AppendLineFormat(format, std::vector<FmtArg>{FmtArg(args)...});
    }
};

// The using-declarations keep the variadic templates visible: overriding AppendFormat and
// AppendLineFormat would otherwise hide them from calls made on a TStringBuilder itself.
class TStringBuilder : public IStringBuilder
{
public:
    explicit TStringBuilder(const QString& text = QString());
    static std::shared_ptr<IStringBuilder> Create(const QString& text = QString());

    using IStringBuilder::AppendFormat;
    using IStringBuilder::AppendLineFormat;

    void Append(const QString& text) override;
    void AppendFloat(double value) override;
    void AppendCurrency(Extended value) override;
    void AppendInteger(int32_t value) override;
    void AppendInt64(int64_t value) override;
    void AppendDate(const DateTime& value) override;
    void AppendTime(const DateTime& value) override;
    void AppendDateTime(const DateTime& value) override;
    void AppendText(const QString& text, bool newLine) override;
    void AppendFloatLn(double value, bool newLine) override;
    void AppendCurrencyLn(Extended value, bool newLine) override;
    void AppendIntegerLn(int32_t value, bool newLine) override;
    void AppendInt64Ln(int64_t value, bool newLine) override;
    void AppendDateLn(const DateTime& value, bool newLine) override;
    void AppendTimeLn(const DateTime& value, bool newLine) override;
    void AppendDateTimeLn(const DateTime& value, bool newLine) override;
    void AppendFormat(const QString& format, const std::vector<FmtArg>& args) override;
    void AppendLine(const QString& text) override;
    void AppendLineIfNotEmpty(const QString& text) override;
    void AppendLineFormat(const QString& format, const std::vector<FmtArg>& args) override;
    void Insert(const QString& text, int position) override;
    void Delete(int position, int count) override;
    void DeleteRange(int from, int to) override;
    QString Copy(int position, int count) const override;
    int Length() const override;
    int Pos(const QString& text) const override;
    int PosFrom(const QString& text, int start) const override;
    QString ToString() const override;

private:
    void newLineIf(bool newLine);
    // The whole state of the builder. No lock guards it, so threads that share one builder must
    // take turns by their own means.
    QString m_text;
};

} // namespace core
