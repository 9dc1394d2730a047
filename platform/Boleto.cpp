/*
 * Turns a slip into its barcode, digitable line and printed texts by joining the beneficiary and
 * the slip to the rule set of the chosen bank. The static lookups answer an empty string for a
 * bank without rules, while the members that need a bank throw through ExigirBanco. The slip
 * number is brought to the bank's width before a rule reads it. Nothing is cached, so each call
 * works from the current fields.
 */
#include "platform/Boleto.h"

#include "core/Exceptions.h"
#include "platform/BancosBoleto.h"
#include "platform/Febraban.h"

namespace platform {

namespace {

const bancos::TRegrasBanco& ExigirBanco(TBancoBoleto banco)
{
    const bancos::TRegrasBanco* regras = bancos::Regras(banco);
    if (!regras)
        throw core::EValidationError(QStringLiteral("O banco do boleto não foi informado."));
    return *regras;
}

// The length test comes first so that its message can name the bank and its limit. Numerico then
// refuses blank or non-digit text and pads the rest: with a width of 8, "123" becomes "00000123".
QString NossoNumero(const bancos::TRegrasBanco& regras, const TCedenteBoleto& cedente, const TTituloBoleto& titulo)
{
    const int largura = regras.largura(cedente);
    const QString texto = titulo.nossoNumero.trimmed();
    if (texto.size() > largura)
        throw core::EValidationError(QStringLiteral("O nosso número (%1) excede os %2 dígitos permitidos pelo banco %3.")
                                         .arg(texto)
                                         .arg(largura)
                                         .arg(QString::fromUtf8(regras.nome)));
    return bancos::Numerico(texto, largura, QStringLiteral("Nosso número"));
}

} // namespace

QString TBoleto::NumeroBanco(TBancoBoleto banco)
{
    const bancos::TRegrasBanco* regras = bancos::Regras(banco);
    return regras ? QString::fromLatin1(regras->numero) : QString();
}

QString TBoleto::NumeroBancoComDigito(TBancoBoleto banco)
{
    const bancos::TRegrasBanco* regras = bancos::Regras(banco);
    return regras ? QString::fromLatin1(regras->numero) + u'-' + QString::fromLatin1(regras->digito) : QString();
}

QString TBoleto::NomeBanco(TBancoBoleto banco)
{
    const bancos::TRegrasBanco* regras = bancos::Regras(banco);
    return regras ? QString::fromUtf8(regras->nome) : QString();
}

// The reference points into the `titulos` vector, so another CriarTitulo may reallocate and leave
// it dangling: finish one slip before adding the next.
TTituloBoleto& TBoleto::CriarTitulo()
{
    return titulos.emplace_back();
}

QString TBoleto::CodigoBarras(const TTituloBoleto& titulo) const
{
    const bancos::TRegrasBanco& regras = ExigirBanco(banco);
    const bancos::TDadosBoleto dados{cedente, titulo, NossoNumero(regras, cedente, titulo)};
    return Febraban::MontarCodigoBarras(QString::fromLatin1(regras.numero), titulo.vencimento, titulo.valorDocumento,
                                        regras.campoLivre(dados));
}

QString TBoleto::LinhaDigitavel(const TTituloBoleto& titulo) const
{
    return Febraban::LinhaDigitavel(CodigoBarras(titulo));
}

QString TBoleto::NossoNumeroImpresso(const TTituloBoleto& titulo) const
{
    const bancos::TRegrasBanco& regras = ExigirBanco(banco);
    const bancos::TDadosBoleto dados{cedente, titulo, NossoNumero(regras, cedente, titulo)};
    return regras.nossoNumeroImpresso(dados);
}

QString TBoleto::AgenciaCodigoCedente() const
{
    return ExigirBanco(banco).agenciaCodigo(cedente);
}

} // namespace platform
