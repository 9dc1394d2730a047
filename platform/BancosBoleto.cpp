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

// The code the bank gave the beneficiary: the agreement when there is one, else the
// beneficiary code (the account and its digit, as the agents store it).
QString CodigoBeneficiario(const TCedenteBoleto& c, int largura)
{
    const QString convenio = c.convenio.trimmed();
    return Numerico(convenio.isEmpty() ? c.codigoCedente : convenio, largura, QStringLiteral("Código do beneficiário"));
}

// The pair of digits of the ASBACE key (Banrisul, Banestes, BRB): a modulus-10 digit, then
// modulus 11 weights 2..7 over the digits and it; a remainder of 1 bumps the first digit
// and starts over.
QString DuploDigito(const QString& digitos)
{
    int d1 = Febraban::Modulo10(digitos);
    for (;;) {
        const int resto = Febraban::Resto11(digitos + Digito(d1), 7);
        if (resto != 1)
            return Digito(d1) + Digito(resto == 0 ? 0 : 11 - resto);
        d1 = (d1 + 1) % 10;
    }
}

template <int N>
int Largura(const TCedenteBoleto&)
{
    return N;
}

// ---- Banco do Nordeste (004) ---------------------------------------------------------------
// branch (4) + account (7) + its digit + slip number (7) + its digit (modulus 11 weights 2..8)
// + portfolio (2) + "000".

QString DigitoNossoNumeroBNB(const TDadosBoleto& d)
{
    return Digito(Modulo11(d.nossoNumero, 8));
}

QString CampoLivreBNB(const TDadosBoleto& d)
{
    return Agencia(d.cedente, 4) + Conta(d.cedente, 7) + Numerico(d.cedente.contaDigito, 1, QStringLiteral("Dígito da conta"))
        + d.nossoNumero + DigitoNossoNumeroBNB(d) + Carteira(d.titulo, 2) + QStringLiteral("000");
}

QString NossoNumeroBNB(const TDadosBoleto& d)
{
    return d.nossoNumero + u'-' + DigitoNossoNumeroBNB(d);
}

QString AgenciaCodigoBNB(const TCedenteBoleto& c)
{
    return Agencia(c, 4) + QStringLiteral(" / ") + ComDigito(Conta(c, 7), c.contaDigito);
}

// ---- Banestes (021) ------------------------------------------------------------------------
// ASBACE key: slip number (8) + account (11) + collection kind (1, the portfolio) + "021" +
// the key's two digits. The slip number is printed with two modulus-11 digits.

QString CampoLivreBanestes(const TDadosBoleto& d)
{
    const QString chave =
        d.nossoNumero + Conta(d.cedente, 11) + Carteira(d.titulo, 1) + QStringLiteral("021");
    return chave + DuploDigito(chave);
}

QString NossoNumeroBanestes(const TDadosBoleto& d)
{
    const QString d1 = Digito(Modulo11(d.nossoNumero, 9));
    const QString d2 = Digito(Modulo11(d.nossoNumero + d1, 10));
    return d.nossoNumero + u'-' + d1 + d2;
}

QString AgenciaCodigoBanestes(const TCedenteBoleto& c)
{
    return Agencia(c, 4) + QStringLiteral(" / ") + Conta(c, 11);
}

// ---- Santander (033) -----------------------------------------------------------------------
// "9" + beneficiary code (7) + slip number (12) and its digit + IOF "0" + portfolio (3).

QString DigitoNossoNumeroSantander(const TDadosBoleto& d)
{
    return Digito(Modulo11(d.nossoNumero, 9));
}

QString CampoLivreSantander(const TDadosBoleto& d)
{
    return u'9' + CodigoBeneficiario(d.cedente, 7) + d.nossoNumero + DigitoNossoNumeroSantander(d) + u'0'
        + Carteira(d.titulo, 3);
}

QString NossoNumeroSantander(const TDadosBoleto& d)
{
    return d.nossoNumero + u'-' + DigitoNossoNumeroSantander(d);
}

QString AgenciaCodigoSantander(const TCedenteBoleto& c)
{
    return ComDigito(Agencia(c, 4), c.agenciaDigito) + QStringLiteral(" / ") + CodigoBeneficiario(c, 7);
}

// ---- Banrisul (041) ------------------------------------------------------------------------
// "2" (slips issued by the beneficiary) + "1" + branch (4) + beneficiary code (7) + slip
// number (8) + "40" + the two digits of the 23 before.

QString CampoLivreBanrisul(const TDadosBoleto& d)
{
    const QString campo = QStringLiteral("21") + Agencia(d.cedente, 4) + CodigoBeneficiario(d.cedente, 7)
        + d.nossoNumero + QStringLiteral("40");
    return campo + DuploDigito(campo);
}

QString NossoNumeroBanrisul(const TDadosBoleto& d)
{
    return d.nossoNumero + u'-' + DuploDigito(d.nossoNumero);
}

QString AgenciaCodigoBanrisul(const TCedenteBoleto& c)
{
    return Agencia(c, 4) + QStringLiteral(" / ") + CodigoBeneficiario(c, 7);
}

// ---- BRB (070) -----------------------------------------------------------------------------
// ASBACE key: "000" + branch (3) + account (7) + category (1, the portfolio) + sequence (6) +
// "070" + the key's two digits. The printed slip number is the key from the category on.

QString CampoLivreBRB(const TDadosBoleto& d)
{
    const QString chave = QStringLiteral("000") + Agencia(d.cedente, 3) + Conta(d.cedente, 7) + Carteira(d.titulo, 1)
        + d.nossoNumero + QStringLiteral("070");
    return chave + DuploDigito(chave);
}

QString NossoNumeroBRB(const TDadosBoleto& d)
{
    return CampoLivreBRB(d).mid(13);
}

QString AgenciaCodigoBRB(const TCedenteBoleto& c)
{
    return QStringLiteral("000 - ") + Agencia(c, 3) + QStringLiteral(" - ") + Conta(c, 7);
}

// ---- CECRED (085) --------------------------------------------------------------------------
// agreement (6) + slip number of 17 (account with its digit (8) + sequence (9)) + portfolio (2).

QString ContaCecred(const TCedenteBoleto& c)
{
    return Numerico(c.conta.trimmed() + c.contaDigito.trimmed(), 8, QStringLiteral("Conta"));
}

QString CampoLivreCecred(const TDadosBoleto& d)
{
    return Numerico(d.cedente.convenio, 6, QStringLiteral("Convênio")) + ContaCecred(d.cedente) + d.nossoNumero
        + Carteira(d.titulo, 2);
}

QString NossoNumeroCecred(const TDadosBoleto& d)
{
    return ContaCecred(d.cedente) + d.nossoNumero;
}

QString AgenciaCodigoCecred(const TCedenteBoleto& c)
{
    return ComDigito(Agencia(c, 4), c.agenciaDigito) + QStringLiteral(" / ") + ComDigito(Conta(c, 7), c.contaDigito);
}

// ---- Caixa Econômica Federal (104) ---------------------------------------------------------
// Beneficiary code (6) + its digit + the 17-digit slip number (modality, issuer "4" and 15
// digits) spread as digits 3-5, modality, 6-8, issuer, 9-17 + the free field's own digit.
// Portfolio "SR" or "2" is the unregistered modality, anything else the registered one.

QString NossoNumeroCaixa17(const TDadosBoleto& d)
{
    const QString carteira = d.titulo.carteira.trimmed().toUpper();
    const QChar modalidade = (carteira == QStringLiteral("SR") || carteira == QStringLiteral("2")) ? u'2' : u'1';
    return QString(modalidade) + u'4' + d.nossoNumero;
}

QString CampoLivreCaixa(const TDadosBoleto& d)
{
    const QString codigo = CodigoBeneficiario(d.cedente, 6);
    const QString nn = NossoNumeroCaixa17(d);
    const QString campo = codigo + Digito(Modulo11(codigo)) + nn.mid(2, 3) + nn.at(0) + nn.mid(5, 3) + nn.at(1)
        + nn.mid(8, 9);
    return campo + Digito(Modulo11(campo));
}

QString NossoNumeroCaixa(const TDadosBoleto& d)
{
    const QString nn = NossoNumeroCaixa17(d);
    return nn.left(2) + u'/' + nn.mid(2) + u'-' + Digito(Modulo11(nn));
}

QString AgenciaCodigoCaixa(const TCedenteBoleto& c)
{
    const QString codigo = CodigoBeneficiario(c, 6);
    return Agencia(c, 4) + QStringLiteral(" / ") + codigo + u'-' + Digito(Modulo11(codigo));
}

// ---- Bradesco (237) ------------------------------------------------------------------------
// branch (4) + portfolio (2) + slip number (11) + account (7) + "0". The printed number's
// digit is modulus 11 weights 2..7 over portfolio and number; remainder 1 prints "P".

QString DigitoNossoNumeroBradesco(const TDadosBoleto& d)
{
    const int resto = Febraban::Resto11(Carteira(d.titulo, 2) + d.nossoNumero, 7);
    return resto == 0 ? QStringLiteral("0") : resto == 1 ? QStringLiteral("P") : Digito(11 - resto);
}

QString CampoLivreBradesco(const TDadosBoleto& d)
{
    return Agencia(d.cedente, 4) + Carteira(d.titulo, 2) + d.nossoNumero + Conta(d.cedente, 7) + u'0';
}

QString NossoNumeroBradesco(const TDadosBoleto& d)
{
    return Carteira(d.titulo, 2) + u'/' + d.nossoNumero + u'-' + DigitoNossoNumeroBradesco(d);
}

QString AgenciaCodigoBradesco(const TCedenteBoleto& c)
{
    return ComDigito(Agencia(c, 4), c.agenciaDigito) + QStringLiteral(" / ") + ComDigito(Conta(c, 7), c.contaDigito);
}

// ---- BicBanco (320) ------------------------------------------------------------------------
// branch (4) + beneficiary code (7) + portfolio (3) + slip number (10) + its digit (modulus
// 11 weights 2..9).

QString DigitoNossoNumeroBic(const TDadosBoleto& d)
{
    return Digito(Modulo11(d.nossoNumero));
}

QString CampoLivreBic(const TDadosBoleto& d)
{
    return Agencia(d.cedente, 4) + CodigoBeneficiario(d.cedente, 7) + Carteira(d.titulo, 3) + d.nossoNumero
        + DigitoNossoNumeroBic(d);
}

QString NossoNumeroBic(const TDadosBoleto& d)
{
    return d.nossoNumero + u'-' + DigitoNossoNumeroBic(d);
}

QString AgenciaCodigoBic(const TCedenteBoleto& c)
{
    return ComDigito(Agencia(c, 4), c.agenciaDigito) + QStringLiteral(" / ") + CodigoBeneficiario(c, 7);
}

// ---- Mercantil do Brasil (389) -------------------------------------------------------------
// branch (4) + slip number (10) and its digit (modulus 11 over branch and number) + contract
// (9) + "2" (no discount).

QString DigitoNossoNumeroMercantil(const TDadosBoleto& d)
{
    return Digito(Modulo11(Agencia(d.cedente, 4) + d.nossoNumero));
}

QString CampoLivreMercantil(const TDadosBoleto& d)
{
    return Agencia(d.cedente, 4) + d.nossoNumero + DigitoNossoNumeroMercantil(d) + CodigoBeneficiario(d.cedente, 9)
        + u'2';
}

QString NossoNumeroMercantil(const TDadosBoleto& d)
{
    return d.nossoNumero + u'-' + DigitoNossoNumeroMercantil(d);
}

QString AgenciaCodigoMercantil(const TCedenteBoleto& c)
{
    return Agencia(c, 4) + QStringLiteral(" / ") + CodigoBeneficiario(c, 9);
}

// ---- HSBC (399), CNR -----------------------------------------------------------------------
// beneficiary code (7) + slip number (13) + due date as day of the year (3) and the year's
// last digit + product "2". The printed number carries a first digit, the kind ("4" tied to
// the due date, "5" without one) and a second digit over number + code + due date.

QString DataJulianaHSBC(const QDate& vencimento)
{
    if (!vencimento.isValid())
        return QStringLiteral("0000");
    return QStringLiteral("%1%2").arg(vencimento.dayOfYear(), 3, 10, QLatin1Char('0')).arg(vencimento.year() % 10);
}

QString CampoLivreHSBC(const TDadosBoleto& d)
{
    return CodigoBeneficiario(d.cedente, 7) + d.nossoNumero + DataJulianaHSBC(d.titulo.vencimento) + u'2';
}

QString NossoNumeroHSBC(const TDadosBoleto& d)
{
    const bool comVencimento = d.titulo.vencimento.isValid();
    const QString base = d.nossoNumero + Digito(Modulo11(d.nossoNumero)) + (comVencimento ? u'4' : u'5');
    qint64 soma = base.toLongLong() + CodigoBeneficiario(d.cedente, 7).toLongLong();
    if (comVencimento)
        soma += d.titulo.vencimento.toString(QStringLiteral("ddMMyy")).toLongLong();
    return base + Digito(Modulo11(QString::number(soma)));
}

QString AgenciaCodigoHSBC(const TCedenteBoleto& c)
{
    return Agencia(c, 4) + QStringLiteral(" / ") + CodigoBeneficiario(c, 7);
}

// ---- Safra (422) ---------------------------------------------------------------------------
// "7" + branch with its digit (5) + account with its digit (9) + slip number (8) and its
// digit + "2" (registered).

QString DigitoNossoNumeroSafra(const TDadosBoleto& d)
{
    const int resto = Febraban::Resto11(d.nossoNumero, 9);
    return resto == 0 ? QStringLiteral("1") : resto == 1 ? QStringLiteral("0") : Digito(11 - resto);
}

QString AgenciaSafra(const TCedenteBoleto& c)
{
    return Numerico(c.agencia.trimmed() + c.agenciaDigito.trimmed(), 5, QStringLiteral("Agência"));
}

QString ContaSafra(const TCedenteBoleto& c)
{
    return Numerico(c.conta.trimmed() + c.contaDigito.trimmed(), 9, QStringLiteral("Conta"));
}

QString CampoLivreSafra(const TDadosBoleto& d)
{
    return u'7' + AgenciaSafra(d.cedente) + ContaSafra(d.cedente) + d.nossoNumero + DigitoNossoNumeroSafra(d) + u'2';
}

QString NossoNumeroSafra(const TDadosBoleto& d)
{
    return d.nossoNumero + u'-' + DigitoNossoNumeroSafra(d);
}

QString AgenciaCodigoSafra(const TCedenteBoleto& c)
{
    return AgenciaSafra(c) + QStringLiteral(" / ") + ContaSafra(c);
}

// ---- Sicredi (748) -------------------------------------------------------------------------
// collection kind "1" (registered; portfolio "3": unregistered) + portfolio "1" + slip number
// of 9 (year (2), "2" issued by the beneficiary, sequence (5), digit) + cooperative (4) +
// post (2, the branch digit) + beneficiary code (5, the agreement or the account) + "1" when
// there is a value + "0" + the free field's own digit.

QString PostoSicredi(const TCedenteBoleto& c)
{
    return Numerico(c.agenciaDigito, 2, QStringLiteral("Posto"));
}

QString CodigoSicredi(const TCedenteBoleto& c)
{
    const QString convenio = c.convenio.trimmed();
    return Numerico(convenio.isEmpty() ? c.conta : convenio, 5, QStringLiteral("Código do beneficiário"));
}

// The slip number's year is the document's (else the processing date's).
QString NossoNumeroSicredi9(const TDadosBoleto& d)
{
    QDate data = d.titulo.dataDocumento;
    if (!data.isValid())
        data = d.titulo.dataProcessamento.date();
    if (!data.isValid())
        throw core::EValidationError(QStringLiteral("A data do documento do boleto não foi informada."));
    const QString base = QStringLiteral("%1").arg(data.year() % 100, 2, 10, QLatin1Char('0')) + u'2' + d.nossoNumero;
    return base
        + Digito(Modulo11(Agencia(d.cedente, 4) + PostoSicredi(d.cedente) + CodigoSicredi(d.cedente) + base));
}

QString CampoLivreSicredi(const TDadosBoleto& d)
{
    const QChar tipo = d.titulo.carteira.trimmed() == QStringLiteral("3") ? u'3' : u'1';
    const QString campo = QString(tipo) + u'1' + NossoNumeroSicredi9(d) + Agencia(d.cedente, 4)
        + PostoSicredi(d.cedente) + CodigoSicredi(d.cedente) + (d.titulo.valorDocumento > 0 ? u'1' : u'0') + u'0';
    const int resto = Febraban::Resto11(campo, 9);
    return campo + Digito(resto < 2 ? 0 : 11 - resto);
}

QString NossoNumeroSicredi(const TDadosBoleto& d)
{
    const QString nn = NossoNumeroSicredi9(d);
    return nn.left(2) + u'/' + nn.mid(2, 6) + u'-' + nn.at(8);
}

QString AgenciaCodigoSicredi(const TCedenteBoleto& c)
{
    return Agencia(c, 4) + u'.' + PostoSicredi(c) + u'.' + CodigoSicredi(c);
}

// ---- Bancoob / Sicoob (756) ----------------------------------------------------------------
// portfolio (1) + cooperative (4) + modality "01" + beneficiary code (7) + slip number (7)
// and its digit + instalment "001". The digit weighs cooperative, code (10) and number with
// 3, 1, 9, 7 from the left.

QString DigitoNossoNumeroBancoob(const TDadosBoleto& d)
{
    const QString seq = Agencia(d.cedente, 4) + CodigoBeneficiario(d.cedente, 7).rightJustified(10, u'0') + d.nossoNumero;
    static const int pesos[] = {3, 1, 9, 7};
    int soma = 0;
    for (qsizetype i = 0; i < seq.size(); ++i)
        soma += seq.at(i).digitValue() * pesos[i % 4];
    const int resto = soma % 11;
    return Digito(resto < 2 ? 0 : 11 - resto);
}

QString CampoLivreBancoob(const TDadosBoleto& d)
{
    const QString carteira = d.titulo.carteira.trimmed().isEmpty() ? QStringLiteral("1") : Carteira(d.titulo, 1);
    return carteira + Agencia(d.cedente, 4) + QStringLiteral("01") + CodigoBeneficiario(d.cedente, 7) + d.nossoNumero
        + DigitoNossoNumeroBancoob(d) + QStringLiteral("001");
}

QString NossoNumeroBancoob(const TDadosBoleto& d)
{
    return d.nossoNumero + u'-' + DigitoNossoNumeroBancoob(d);
}

QString AgenciaCodigoBancoob(const TCedenteBoleto& c)
{
    return Agencia(c, 4) + QStringLiteral(" / ") + CodigoBeneficiario(c, 7);
}

const TRegrasBanco kBancos[] = {
    {TBancoBoleto::BancoDoBrasil, "001", "9", "Banco do Brasil", LarguraBB, CampoLivreBB, NossoNumeroBB, AgenciaCodigoBB},
    {TBancoBoleto::BancoDoNordeste, "004", "3", "Banco do Nordeste", Largura<7>, CampoLivreBNB, NossoNumeroBNB, AgenciaCodigoBNB},
    {TBancoBoleto::Banestes, "021", "3", "Banestes", Largura<8>, CampoLivreBanestes, NossoNumeroBanestes, AgenciaCodigoBanestes},
    {TBancoBoleto::Santander, "033", "7", "Santander", Largura<12>, CampoLivreSantander, NossoNumeroSantander,
     AgenciaCodigoSantander},
    {TBancoBoleto::Banrisul, "041", "8", "Banrisul", Largura<8>, CampoLivreBanrisul, NossoNumeroBanrisul, AgenciaCodigoBanrisul},
    {TBancoBoleto::BRB, "070", "1", "BRB", Largura<6>, CampoLivreBRB, NossoNumeroBRB, AgenciaCodigoBRB},
    {TBancoBoleto::Cecred, "085", "X", "Cecred", Largura<9>, CampoLivreCecred, NossoNumeroCecred, AgenciaCodigoCecred},
    {TBancoBoleto::CaixaEconomica, "104", "0", "Caixa Econômica Federal", Largura<15>, CampoLivreCaixa, NossoNumeroCaixa,
     AgenciaCodigoCaixa},
    {TBancoBoleto::Bradesco, "237", "2", "Bradesco", Largura<11>, CampoLivreBradesco, NossoNumeroBradesco, AgenciaCodigoBradesco},
    {TBancoBoleto::Itau, "341", "7", "Itaú", LarguraItau, CampoLivreItau, NossoNumeroItau, AgenciaCodigoItau},
    {TBancoBoleto::Mercantil, "389", "1", "Mercantil do Brasil", Largura<10>, CampoLivreMercantil, NossoNumeroMercantil,
     AgenciaCodigoMercantil},
    {TBancoBoleto::Sicredi, "748", "X", "Sicredi", Largura<5>, CampoLivreSicredi, NossoNumeroSicredi, AgenciaCodigoSicredi},
    {TBancoBoleto::Bancoob, "756", "0", "Bancoob", Largura<7>, CampoLivreBancoob, NossoNumeroBancoob, AgenciaCodigoBancoob},
    {TBancoBoleto::HSBC, "399", "9", "HSBC", Largura<13>, CampoLivreHSBC, NossoNumeroHSBC, AgenciaCodigoHSBC},
    {TBancoBoleto::BicBanco, "320", "4", "BicBanco", Largura<10>, CampoLivreBic, NossoNumeroBic, AgenciaCodigoBic},
    {TBancoBoleto::Safra, "422", "7", "Safra", Largura<8>, CampoLivreSafra, NossoNumeroSafra, AgenciaCodigoSafra},
};

} // namespace

const TRegrasBanco* Regras(TBancoBoleto banco)
{
    for (const TRegrasBanco& regras : kBancos)
        if (regras.banco == banco)
            return &regras;
    return nullptr;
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
