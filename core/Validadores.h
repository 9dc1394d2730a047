#pragma once
// Brazilian identity and tax data checks shared by the registers: CPF and CNPJ numbers,
// the states with their IBGE codes, the ICMS tax situation code, the field validation
// handlers and the e-mail, URL, NCM and commission invoice patterns. Failures raise
// EValidationError.
#include <QChar>
#include <QString>
#include <vector>

#include "core/Variant.h"

namespace core {

// A tax number kept as its letters and digits.
// A value through an edit mask of the "<mask>;0;<blank>" form: the value carries no
// literals, so each "9" takes the next character of the value and the literals are
// inserted; positions the value does not reach show the blank character.
QString FormatMaskText(const QString& editMask, const QString& value);

class INumDoc
{
public:
    virtual ~INumDoc() = default;
    // The stored number passes the class's IsValid with required = false.
    virtual bool IsNumberValid() const = 0;
    // The stored number through the class's edit mask.
    virtual QString GetFormatted() const = 0;
    virtual QString GetNumero() const = 0;
    // Keeps the letters and digits, raises through the class's CheckValid (required =
    // false) and only then stores the filtered text.
    virtual void SetNumero(const QString& numero) = 0;
};

class TNumDocBase : public INumDoc
{
public:
    QString GetNumero() const override { return m_numero; }
    void SetNumero(const QString& numero) override;

protected:
    // The derived class's CheckValid, reached from SetNumero.
    virtual void CheckNumero(const QString& numero, bool required) const = 0;

    QString m_numero;
};

class TCPF : public TNumDocBase
{
public:
    static bool IsValid(const QString& numero, bool required);
    // EValidationError "CPF inválido".
    static void CheckValid(const QString& numero, bool required);

    bool IsNumberValid() const override;
    QString GetFormatted() const override; // "999.999.999-99;0; "

protected:
    void CheckNumero(const QString& numero, bool required) const override;
};

// CNPJ in its alphanumeric form: letters weigh their code minus 48.
class TCNPJ : public TNumDocBase
{
public:
    static bool IsValid(const QString& numero, bool required);
    // EValidationError "CNPJ inválido".
    static void CheckValid(const QString& numero, bool required);

    bool IsNumberValid() const override;
    QString GetFormatted() const override; // "99.999.999/9999-99;0; "

protected:
    void CheckNumero(const QString& numero, bool required) const override;
};

struct TUFRec
{
    QString Regiao; // "N", "NE", "CO", "SE" or "S"
    QString Sigla;
    QString Nome;   // upper case with accents
    int Codigo = 0; // IBGE state code
};
using TUFArray = std::vector<TUFRec>;

class TUFs
{
public:
    TUFs() = delete;

    // The 27 states in alphabetical order of name, built anew on each call.
    static TUFArray GetUFs();
    // Both leave the output unchanged when no state has the IBGE code.
    static void GetUF(int codigo, TUFRec& uf);
    static void GetSigla(int codigo, QString& sigla);
};

class TCST
{
public:
    TCST() = delete;

    // "T" -> "000", "F" -> "060", "I" -> "040", "N" -> "041"; any other letter (lower
    // case included) leaves the CST unchanged.
    static void GetCSTDaTributacao(QChar tributacao, QString& cst);
};

class TValidador
{
public:
    TValidador() = delete;

    static bool ValidarEmail(const QString& email);
    static bool ValidarURL(const QString& url);
    // "99", "99999999" or "99999999-9".
    static bool ValidarNCM(const QString& ncm);
    // Commission invoice number "999-YYYYMM/A" (or "999-000000/A"), series A, B, C, D or I.
    static bool ValidarNumeroFatura(const QString& numero);
};

// Field validation handlers. Each takes the field's display label and the value being
// validated, raises EValidationError with its message on failure and otherwise returns.
class TValidadorCampos
{
public:
    TValidadorCampos() = delete;

    static void ValidarValor(const QString& label, const Variant& value);
    static void ValidarQuantidade(const QString& label, const Variant& value);
    static void ValidarPercentual(const QString& label, const Variant& value);
    static void ValidarEmail(const QString& label, const Variant& value);
    static void ValidarURL(const QString& label, const Variant& value);
    static void ValidarTelefone(const QString& label, const Variant& value);
    static void ValidarNumerico(const QString& label, const Variant& value);
    static void ValidarData(const QString& label, const Variant& value);
    static void ValidarCodMunicipio(const QString& label, const Variant& value);
    static void ValidarReferencia(const QString& label, const Variant& value);
    static void ValidarLocalizacao(const QString& label, const Variant& value);
    static void ValidarCEP(const QString& label, const Variant& value);

};

} // namespace core
