#pragma once
// Column types and the database error, shared by the Firebird client stand-in and the
// datasets built on it.
#include <QString>
#include <QStringList>

#include "core/Exceptions.h"

namespace platform {

enum class FieldType {
    Unknown,
    SmallInt,
    Integer,
    BigInt,
    Float,     // FLOAT
    Double,    // DOUBLE PRECISION
    Numeric,   // NUMERIC/DECIMAL with a scale (read as a double value, exact to the scale)
    Char,
    VarChar,
    Date,
    Time,
    Timestamp,
    Boolean,
    TextBlob,  // BLOB SUB_TYPE TEXT, in the connection's character set
    BinaryBlob,
};

// A Firebird error as the server reported it: the whole status text, the SQL code and
// the first engine code. Lost connections and lock conflicts are told apart so that
// callers can report them; nothing is swallowed.
class EDatabaseError : public core::Exception
{
public:
    EDatabaseError(const QString& message, int sqlCode, intptr_t gdsCode, QList<intptr_t> gdsCodes = {});

    int SqlCode() const { return m_sqlCode; }
    intptr_t GdsCode() const { return m_gdsCode; }
    const QList<intptr_t>& GdsCodes() const { return m_gdsCodes; }
    bool HasGdsCode(intptr_t code) const { return m_gdsCodes.contains(code); }

    bool IsLockConflict() const;     // lock_conflict / update_conflict / deadlock
    bool IsConnectionLost() const;   // network error / connection shut down / lost
    bool IsUniqueViolation() const;  // unique_key_violation / no_dup
    bool IsForeignKeyViolation() const;

private:
    int m_sqlCode;
    intptr_t m_gdsCode;
    QList<intptr_t> m_gdsCodes;
};

// A parameter value that its statement's parameter cannot hold: a text longer than the
// declared length (trailing blanks aside, as the server compares), a character the
// connection's set cannot carry, a number outside the declared type. Raised before the
// statement runs, naming the parameter (the field's name in the writers' statements). A
// lookup reads it as "no such row"; a write refuses the value with this message.
class EValorNaoCabe : public core::EValidationError
{
public:
    using core::EValidationError::EValidationError;
};

// The text an operator is shown for an error: a database error becomes a Portuguese
// sentence (lost connection, a row another station holds, or a general failure), whose
// engine text only the log keeps; any other error gives its own message.
QString MensagemParaOperador(const std::exception& e);

} // namespace platform
