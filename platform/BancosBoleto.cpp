#include "platform/BancosBoleto.h"

#include "core/Exceptions.h"
#include "platform/Febraban.h"

namespace platform::bancos {

namespace {

QString Digito(int d)
{
    return QString::number(d);
}

// 11 - remainder, with 10 and 11 giving 0: the most common slip-number digit.
int Modulo11(const QString& digitos, int pesoMaximo = 9)
{
    const int d = 11 - Febraban::Resto11(digitos, pesoMaximo);
    return d > 9 ? 0 : d;
}

QString Agencia(const TCedenteBoleto& c, int largura)
{
    return Numerico(c.agencia, largura, QStringLiteral("Agência"));
}

QString Conta(const TCedenteBoleto& c, int largura)
{
    return Numerico(c.conta, largura, QStringLiteral("Conta"));
}

QString Carteira(const TTituloBoleto& t, int largura)
{
    return Numerico(t.carteira, largura, QStringLiteral("Carteira"));
}

QString ComDigito(const QString& numero, const QString& digito)
{
    const QString d = digito.trimmed();
    return d.isEmpty() ? numero : numero + u'-' + d;
}

// ---- Banco do Brasil (001) -------------------------------------------------------------
// The agreement's length picks the layout: 4 or 6 digits put agreement + slip number (11)
// beside branch, account and portfolio; 7 digits give a 17-digit slip number after six zeros.

QString ConvenioBB(const TCedenteBoleto& c)
{
    const QString convenio = c.convenio.trimmed();
    if (convenio.size() != 4 && convenio.size() != 6 && convenio.size() != 7)
        throw core::EValidationError(
            QStringLiteral("O convênio do Banco do Brasil (%1) deve ter 4, 6 ou 7 dígitos.").arg(convenio));
    return Numerico(convenio, static_cast<int>(convenio.size()), QStringLiteral("Convênio"));
}

int LarguraBB(const TCedenteBoleto& c)
{
    switch (ConvenioBB(c).size()) {
    case 4: return 7;
    case 6: return 5;
    default: return 10;
    }
}

QString DigitoBB(const QString& numero)
{
    const int d = 11 - Febraban::Resto11(numero, 9);
    return d == 10 ? QStringLiteral("X") : d == 11 ? QStringLiteral("0") : Digito(d);
}

QString CampoLivreBB(const TDadosBoleto& d)
{
    const QString convenio = ConvenioBB(d.cedente);
    if (convenio.size() == 7)
        return QStringLiteral("000000") + convenio + d.nossoNumero + Carteira(d.titulo, 2);
    return convenio + d.nossoNumero + Agencia(d.cedente, 4) + Conta(d.cedente, 8) + Carteira(d.titulo, 2);
}

QString NossoNumeroBB(const TDadosBoleto& d)
{
    const QString numero = ConvenioBB(d.cedente) + d.nossoNumero;
    return numero.size() == 17 ? numero : numero + u'-' + DigitoBB(numero);
}

QString AgenciaCodigoBB(const TCedenteBoleto& c)
{
    return ComDigito(Agencia(c, 4), c.agenciaDigito) + QStringLiteral(" / ") + ComDigito(Conta(c, 8), c.contaDigito);
}

// ---- Itaú (341) --------------------------------------------------------------------------
// portfolio (3) + slip number (8) + its digit + branch (4) + account (5) + branch/account
// digit + "000". A few portfolios leave branch and account out of the slip number's digit.

bool CarteiraItauSemConta(const QString& carteira)
{
    static const QStringList carteiras{QStringLiteral("126"), QStringLiteral("131"), QStringLiteral("146"),
                                       QStringLiteral("150"), QStringLiteral("168")};
    return carteiras.contains(carteira);
}

int LarguraItau(const TCedenteBoleto&)
{
    return 8;
}

int DigitoNossoNumeroItau(const TDadosBoleto& d)
{
    const QString carteira = Carteira(d.titulo, 3);
    if (CarteiraItauSemConta(carteira))
        return Febraban::Modulo10(carteira + d.nossoNumero);
    return Febraban::Modulo10(Agencia(d.cedente, 4) + Conta(d.cedente, 5) + carteira + d.nossoNumero);
}

QString CampoLivreItau(const TDadosBoleto& d)
{
    const QString agencia = Agencia(d.cedente, 4);
    const QString conta = Conta(d.cedente, 5);
    return Carteira(d.titulo, 3) + d.nossoNumero + Digito(DigitoNossoNumeroItau(d)) + agencia + conta
        + Digito(Febraban::Modulo10(agencia + conta)) + QStringLiteral("000");
}

QString NossoNumeroItau(const TDadosBoleto& d)
{
    return Carteira(d.titulo, 3) + u'/' + d.nossoNumero + u'-' + Digito(DigitoNossoNumeroItau(d));
}

QString AgenciaCodigoItau(const TCedenteBoleto& c)
{
    const QString agencia = Agencia(c, 4);
    const QString conta = Conta(c, 5);
    return agencia + QStringLiteral(" / ") + conta + u'-' + Digito(Febraban::Modulo10(agencia + conta));
}

const TRegrasBanco kBancos[] = {
    {TBancoBoleto::BancoDoBrasil, "001", "Banco do Brasil", LarguraBB, CampoLivreBB, NossoNumeroBB, AgenciaCodigoBB},
    {TBancoBoleto::Itau, "341", "Itaú", LarguraItau, CampoLivreItau, NossoNumeroItau, AgenciaCodigoItau},
};

} // namespace

const TRegrasBanco* Regras(TBancoBoleto banco)
{
    for (const TRegrasBanco& regras : kBancos)
        if (regras.banco == banco)
            return &regras;
    return nullptr;
}

QString DigitoBanco(const QString& numero)
{
    const int d = 11 - Febraban::Resto11(numero, 9);
    return d == 10 ? QStringLiteral("X") : d == 11 ? QStringLiteral("0") : Digito(d);
}

QString Numerico(const QString& valor, int largura, const QString& campo)
{
    const QString texto = valor.trimmed();
    if (texto.isEmpty())
        throw core::EValidationError(QStringLiteral("O campo \"%1\" do boleto não foi informado.").arg(campo));
    for (QChar c : texto)
        if (c < u'0' || c > u'9')
            throw core::EValidationError(
                QStringLiteral("O campo \"%1\" do boleto (%2) deve conter apenas dígitos.").arg(campo, texto));
    if (texto.size() > largura)
        throw core::EValidationError(
            QStringLiteral("O campo \"%1\" do boleto (%2) excede %3 dígitos.").arg(campo, texto).arg(largura));
    return texto.rightJustified(largura, u'0');
}

} // namespace platform::bancos
