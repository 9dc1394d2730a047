#pragma once
// Exception classes of the application core. The platform-level family (Exception,
// EConvertError, EListError, ...) stands in for the run-time library's own classes;
// the application family derives from EAplicacaoLocalError.
#include <QByteArray>
#include <QString>
#include <exception>

#include "core/Format.h"

namespace core {

class Exception : public std::exception
{
public:
    explicit Exception(QString message);
    template <typename... Args>
        requires(sizeof...(Args) > 0)
    Exception(const QString& format, const Args&... args) : Exception(Format(format, args...))
    {
    }
    ~Exception() override = default;

    const QString& message() const noexcept { return m_message; }
    void setMessage(const QString& message);
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

#define PDV_DECLARE_EXCEPTION(Name, Base)      \
    class Name : public Base                   \
    {                                          \
    public:                                    \
        using Base::Base;                      \
    };

// Platform-level errors: conversions, list indexes, streams and files.
PDV_DECLARE_EXCEPTION(EConvertError, Exception)
PDV_DECLARE_EXCEPTION(EListError, Exception)
PDV_DECLARE_EXCEPTION(EStreamError, Exception)
PDV_DECLARE_EXCEPTION(EReadError, EStreamError)
PDV_DECLARE_EXCEPTION(EFileError, EStreamError)

// Application domain errors.
PDV_DECLARE_EXCEPTION(EAplicacaoLocalError, Exception)
PDV_DECLARE_EXCEPTION(EValidationError, EAplicacaoLocalError)
PDV_DECLARE_EXCEPTION(ESecurityError, EAplicacaoLocalError)
PDV_DECLARE_EXCEPTION(EOperationError, EAplicacaoLocalError)
PDV_DECLARE_EXCEPTION(EOperacaoInvalida, EAplicacaoLocalError)
PDV_DECLARE_EXCEPTION(EArgumentoInvalido, EAplicacaoLocalError)

// A record that does not exist. The two-text constructor builds
// "%s não cadastrado(a) (%s)" from the register's name and the key looked for.
class ERecNotFoundError : public EAplicacaoLocalError
{
public:
    explicit ERecNotFoundError(const QString& message);
    ERecNotFoundError(const QString& what, const QString& key);
};

// The "List index out of bounds (%d)" error every list raises.
[[noreturn]] void ListIndexError(qsizetype index);

} // namespace core
