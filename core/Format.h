#pragma once
// Format semantics the system's texts rely on: indexed specifiers ("%0:s"), widths that
// pad and never cut ("%5p" style), "*" widths and precisions, "%.2f", "%n" (thousands
// grouped), "%m" (currency), "%e", "%g", "%x", "%u", "%d" with minimum digits.
// Numbers follow the explicit FormatSettings (pt-BR by default), never the C locale.
#include <QString>
#include <cstdint>
#include <vector>

#include "core/FormatSettings.h"

namespace core {

class FmtArg
{
public:
    enum class Kind { Int, UInt, Float, String, Char, Pointer };

    FmtArg(int v) : m_kind(Kind::Int), m_int(v) {}
    FmtArg(long v) : m_kind(Kind::Int), m_int(v) {}
    FmtArg(long long v) : m_kind(Kind::Int), m_int(v) {}
    FmtArg(unsigned v) : m_kind(Kind::UInt), m_int(static_cast<int64_t>(v)) {}
    FmtArg(unsigned long v) : m_kind(Kind::UInt), m_int(static_cast<int64_t>(v)) {}
    FmtArg(unsigned long long v) : m_kind(Kind::UInt), m_int(static_cast<int64_t>(v)) {}
    FmtArg(short v) : m_kind(Kind::Int), m_int(v) {}
    FmtArg(unsigned short v) : m_kind(Kind::UInt), m_int(v) {}
    FmtArg(signed char v) : m_kind(Kind::Int), m_int(v) {}
    FmtArg(unsigned char v) : m_kind(Kind::UInt), m_int(v) {}
    FmtArg(float v) : m_kind(Kind::Float), m_float(v) {}
    FmtArg(double v) : m_kind(Kind::Float), m_float(v) {}
    FmtArg(long double v) : m_kind(Kind::Float), m_float(v) {}
    FmtArg(const QString& v) : m_kind(Kind::String), m_string(v) {}
    FmtArg(const char* v) : m_kind(Kind::String), m_string(QString::fromUtf8(v)) {}
    FmtArg(QChar v) : m_kind(Kind::Char), m_string(v) {}
    FmtArg(char v) : m_kind(Kind::Char), m_string(QChar::fromLatin1(v)) {}
    FmtArg(const void* v) : m_kind(Kind::Pointer), m_int(static_cast<int64_t>(reinterpret_cast<uintptr_t>(v))) {}
    FmtArg(bool) = delete; // Booleans are not format arguments

    Kind kind() const { return m_kind; }
    int64_t asInt() const { return m_int; }
    long double asFloat() const { return m_float; }
    const QString& asString() const { return m_string; }

private:
    Kind m_kind;
    int64_t m_int = 0;
    long double m_float = 0;
    QString m_string;
};

// Raises EConvertError "Format '%s' invalid or incompatible with argument" on a
// specifier that does not match its argument or that has no argument.
QString FormatArgs(const QString& format, const std::vector<FmtArg>& args,
                   const FormatSettings& settings = FormatSettings::ptBR());

template <typename... Args>
QString Format(const QString& format, const Args&... args)
{
    return FormatArgs(format, std::vector<FmtArg>{FmtArg(args)...});
}

} // namespace core
