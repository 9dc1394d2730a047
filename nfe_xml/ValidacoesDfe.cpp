/*
 * Decides whether values bound for an NF-e are well formed, from state, municipality and country
 * codes to import, export and drawback numbers, CNPJ and CPF, and adds a hash, a signature test
 * and a street number format. A typical check settles the shape first, by cleaning the text or
 * demanding an exact length, then tests a year or month, and last compares the closing digit with
 * one computed from the characters before it, mostly by Modulo11. Position helpers count from 1
 * and answer -1 for what is not a number, which no computed digit equals. Nothing is kept between
 * calls.
 */
#include "nfe_xml/ValidacoesDfe.h"

#include <openssl/sha.h>

#include <QByteArray>
#include <array>

namespace nfe_xml {

namespace {

// Compares with the ASCII range because QChar::isDigit also accepts digits of other scripts, for
// which the subtraction of '0' in NumeroEm would give a wrong value.
bool EhDigito(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool EhLetraAscii(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The digits of `texto` from position `inicio` (counted from 1), `quantos` of them, as a
// number; -1 when any is missing or not a digit.
int NumeroEm(QStringView texto, qsizetype inicio, qsizetype quantos)
{
    if (inicio < 1 || inicio - 1 + quantos > texto.size())
        return -1;
    int valor = 0;
    for (QChar c : texto.mid(inicio - 1, quantos)) {
        if (!EhDigito(c))
            return -1;
        // Up to nine digits fit an int; the callers here ask for at most three.
        valor = valor * 10 + (c.unicode() - u'0');
    }
    return valor;
}

int DigitoEm(QStringView texto, qsizetype posicao)
{
    return NumeroEm(texto, posicao, 1);
}

int AnoReferencia(const TRelogioDfe& relogio)
{
    const QDate hoje = relogio ? relogio() : QDate::currentDate();
    return hoje.year() % 100;
}

bool AnoDentro(int ano, const TRelogioDfe& relogio, int margem)
{
    const int referencia = AnoReferencia(relogio);
    // Both ends count: in a year ending in 24, a margin of 1 accepts 23 to 25.
    return ano >= referencia - margem && ano <= referencia + margem;
}

// ".", "/" and "-" removed, upper case, trimmed: the cleaning of the CNPJ and CPF checks.
QString LimparDocumento(const QString& texto)
{
    QString limpo;
    limpo.reserve(texto.size());
    for (QChar c : texto)
        if (c != u'.' && c != u'/' && c != u'-')
            limpo.append(c);
    // Only outer blanks go; one left inside the number makes the caller's length or character test
    // fail.
    return limpo.toUpper().trimmed();
}

constexpr std::array<int, 29> kCodigosUF = {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15, 25,
                                            41, 26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17, 90, 91};

// The dots at both ends let the first and last entries match the dotted search of ValidarUF like
// the others. An empty abbreviation searches for "..", which is not there.
const QString kListaUF = QStringLiteral(".AC.AL.AP.AM.BA.CE.DF.ES.GO.MA.MT.MS.MG.PA.PB.PR.PE.PI.RJ.RN.RS.RO.RR.SC.SP.SE.TO.EX.");

// Municipalities created without a check digit.
const QString kMunicipiosSemDigito = QStringLiteral("|2201919|2202251|2201988|2611533|3117836|3152131|4305871|5203939|5203962|");

// Countries whose codes carry no check digit.
const QString kPaisesSemDigito = QString::fromUtf16(
    u"|9946|0132|7560|0175|0230|0370|0400|0418|0434|0477|0531|0590|0639|0647|0655|0698|0728|0736|0779|"
    u"0809|9950|0817|0833|0850|0876|0884|2291|0906|0973|0990|0981|1015|1058|1082|1112|0310|1155|1198|"
    u"1279|1457|1414|1490|1511|1546|1376|1538|7889|1589|1600|1635|5118|7412|1651|1694|1732|1775|8885|"
    u"1830|1872|1902|1937|1961|1988|1953|1996|2003|2321|7838|2356|2402|6874|2445|2399|2437|2470|2461|"
    u"2453|2496|2518|7544|2534|2550|2593|8702|2674|2712|1619|2755|2810|2852|2895|2917|2933|2976|3018|"
    u"3050|3093|3131|3174|1504|3379|3255|3298|3344|3310|3417|3450|3514|3557|3573|3611|3654|3727|3697|"
    u"3751|3794|3832|3867|3913|3999|1508|3964|4030|4111|4200|4235|4260|4278|4316|4340|4383|4405|4421|"
    u"4456|4472|4499|4502|4525|4553|4588|4618|4642|4677|3595|4723|4740|4766|4774|4855|4880|4885|4936|"
    u"0930|4995|4901|5053|4944|4952|4979|4985|5010|5070|5088|5177|5215|5258|5282|5312|5355|5380|5428|"
    u"5487|5568|9970|5665|5738|5754|5780|5800|5452|5762|5860|5894|5932|5991|6033|6114|6076|9903|6238|"
    u"6254|6289|6408|6475|6602|6700|6750|6769|6858|6781|6777|6904|6912|6971|7102|7153|6955|6980|6998|"
    u"0699|7005|7200|7056|7285|7358|7370|7315|7447|7480|7501|7595|7600|7641|7676|7706|7722|7765|7803|"
    u"7919|7820|7951|8001|8109|8052|8150|8206|8230|8249|8273|8281|8311|8338|8451|8478|5517|8486|8508|"
    u"8583|8630|8664|8737|8907|6653|8958|");

} // namespace

QString SoDigitos(QStringView texto)
{
    QString digitos;
    digitos.reserve(texto.size());
    for (QChar c : texto)
        if (EhDigito(c))
            digitos.append(c);
    return digitos;
}

// Worked example: "105" with weights 2 to 4 sums 5*2 + 0*3 + 1*4 = 14, remainder 3, digit 8. The
// characters are not checked here, so callers must make sure they are digits or capital letters.
int Modulo11(QStringView texto, int pesoInicial, int pesoFinal)
{
    int soma = 0;
    int peso = pesoInicial;
    for (qsizetype i = texto.size() - 1; i >= 0; --i) {
        soma += (texto.at(i).unicode() - 48) * peso;
        peso = peso >= pesoFinal ? pesoInicial : peso + 1;
    }
    const int resto = soma % 11;
    // For remainders 1 and 0 the subtraction would give 10 and 11, which are not single digits.
    return resto < 2 ? 0 : 11 - resto;
}

bool TextoNumerico(QStringView texto)
{
    if (texto.isEmpty())
        return false;
    for (QChar c : texto)
        if (!EhDigito(c))
            return false;
    return true;
}

bool ValidarCodigoUF(int codigo)
{
    for (int uf : kCodigosUF)
        if (uf == codigo)
            return true;
    return false;
}

bool ValidarUF(const QString& uf)
{
    // A dot inside would let "AC.AL" match the list across two entries.
    if (uf.contains(u'.'))
        return false;
    return kListaUF.contains(u'.' + uf + u'.');
}

bool ValidarMunicipio(int codigo)
{
    // Must come before the state test, which would refuse 99.
    if (codigo == 9999999)
        return true;
    const QString texto = QString::number(codigo);
    // A code sharing its first six digits with a listed one must be that very code. 2201911 has
    // the digit the calculation below expects, yet it is refused because the list holds 2201919.
    if (texto.size() >= 6 && kMunicipiosSemDigito.contains(u'|' + texto.left(6)))
        return kMunicipiosSemDigito.contains(u'|' + texto + u'|');
    // The digit test also refuses negative codes, whose text starts with a minus sign.
    if (!TextoNumerico(texto) || texto.size() != 7)
        return false;
    if (!ValidarCodigoUF(NumeroEm(texto, 1, 2)) || texto.mid(2, 4) == u"0000")
        return false;
    static constexpr std::array<int, 7> pesos = {1, 2, 1, 2, 1, 2, 0};
    int soma = 0;
    for (qsizetype i = 0; i < 7; ++i) {
        const int produto = DigitoEm(texto, i + 1) * pesos[i];
        // A two-digit product counts as the sum of its digits. For 3550308 the terms are 3, 10 as
        // 1, 5, 0, 3 and 0, in all 12, so the check digit is 10 - 2 = 8.
        soma += produto > 9 ? produto / 10 + produto % 10 : produto;
    }
    const int digito = soma % 10 == 0 ? 0 : 10 - soma % 10;
    return DigitoEm(texto, 7) == digito;
}

bool ValidarCodigoPais(int codigo)
{
    // Outside the codes' domain: a negative code has no four-digit form.
    if (codigo < 0)
        return false;
    // 132 becomes "0132" and 21058 becomes "1058", the four-digit width the list entries and the
    // check digit position rely on.
    const QString texto = QString::number(codigo).rightJustified(4, u'0').right(4);
    if (kPaisesSemDigito.contains(u'|' + texto + u'|'))
        return true;
    return DigitoEm(texto, 4) == Modulo11(QStringView(texto).first(3), 2, 4);
}

bool ValidarAAMM(const QString& aamm)
{
    if (aamm.size() != 4 || !TextoNumerico(aamm))
        return false;
    const int mes = NumeroEm(aamm, 3, 2);
    return mes >= 1 && mes <= 12;
}

bool ValidarModeloReferenciado(int modelo, double versaoLayout)
{
    if (versaoLayout >= 4.00)
        return modelo == 1 || modelo == 2;
    return modelo == 1;
}

bool ValidarNumeroDI(const QString& numero, const TRelogioDfe& relogio)
{
    return numero.size() == 12 && TextoNumerico(numero) && AnoDentro(NumeroEm(numero, 1, 2), relogio, 1);
}

bool ValidarNumeroDIComDigito(const QString& numero, const TRelogioDfe& relogio)
{
    // Punctuation is dropped here, while ValidarNumeroDI refuses a number that carries it.
    const QString digitos = SoDigitos(numero);
    if (digitos.size() != 11 && digitos.size() != 12)
        return false;
    if (digitos.at(0) != u'2' && digitos.at(0) != u'4')
        return false;
    if (!AnoDentro(NumeroEm(digitos, 2, 2), relogio, 1))
        return false;
    const QStringView corpo = QStringView(digitos).first(digitos.size() - 1);
    // With year 24, "22400000017" passes: its first ten digits sum 1*2 + 4*9 + 2*2 + 2*3 = 48, the
    // weights starting again at 2 after 9, and remainder 4 gives 7.
    return DigitoEm(digitos, digitos.size()) == Modulo11(corpo, 2, 9);
}

bool ValidarNumeroRE(const QString& numero, const TRelogioDfe& relogio)
{
    if (numero.isEmpty() || numero == u"000000000000")
        return true;
    if (numero.size() != 12 || !TextoNumerico(numero))
        return false;
    const int sequencia = NumeroEm(numero, 10, 3);
    // Three digits cannot exceed 999, so what this range really refuses is "000".
    return AnoDentro(NumeroEm(numero, 1, 2), relogio, 1) && sequencia >= 1 && sequencia <= 999;
}

bool ValidarNumeroDrawback(const QString& numero, const TRelogioDfe& relogio)
{
    QString digitos = SoDigitos(numero);
    if (digitos.size() == 11)
        digitos = digitos.mid(2);
    if (digitos.size() != 9)
        return false;
    if (!AnoDentro(NumeroEm(digitos, 1, 2), relogio, 2))
        return false;
    return DigitoEm(digitos, 9) == Modulo11(QStringView(digitos).first(8), 2, 9);
}

bool ValidarNumeroRECOPI(const QString& numero)
{
    const QString digitos = SoDigitos(numero);
    if (digitos.size() != 20)
        return false;
    const QStringView texto(digitos);
    // The top weight equals the length of the text, so the weights run from 1 without starting
    // over. The second digit also covers the first.
    return DigitoEm(texto, 19) == Modulo11(texto.first(18), 1, 18)
        && DigitoEm(texto, 20) == Modulo11(texto.first(19), 1, 19);
}

bool ValidarNVE(const QString& nve)
{
    if (nve.size() != 6 || !EhLetraAscii(nve.at(0)) || !EhLetraAscii(nve.at(1)))
        return false;
    return TextoNumerico(QStringView(nve).mid(2));
}

bool ValidarCNPJ(const QString& cnpj)
{
    const QString texto = LimparDocumento(cnpj);
    // All zeros has to be refused by name, since a sum of 0 gives two check digits 0 and would
    // pass.
    if (texto.size() != 14 || texto == u"00000000000000")
        return false;
    for (QChar c : texto)
        if (!EhDigito(c) && !(c >= u'A' && c <= u'Z'))
            return false;
    const QStringView v(texto);
    const int primeiro = Modulo11(v.first(12), 2, 9);
    // A letter in either of the last two positions reads as -1 and fails. For 11.222.333/0001-81
    // the sums are 102 and 120, remainders 3 and 10, digits 8 and 1.
    if (DigitoEm(v, 13) != primeiro)
        return false;
    return DigitoEm(v, 14) == Modulo11(v.first(13), 2, 9);
}

bool ValidarCPF(const QString& cpf)
{
    const QString texto = LimparDocumento(cpf);
    if (texto.size() != 11 || !TextoNumerico(texto))
        return false;
    // Repeated digits can satisfy the arithmetic: eleven ones sum 54 and then 65, both with
    // remainder 10 and digit 1. The length test above guarantees that position 0 exists.
    if (texto.count(texto.at(0)) == 11)
        return false;
    const QStringView v(texto);
    // The top weight 11 is reached only by the ten characters of the second digit, so neither sum
    // starts its weights over.
    if (DigitoEm(v, 10) != Modulo11(v.first(9), 2, 11))
        return false;
    return DigitoEm(v, 11) == Modulo11(v.first(10), 2, 11);
}

QString CalcularHashCSRT(const QString& csrt, const QString& chave)
{
    // The order of the two parts and the UTF-8 encoding both change the hash. The buffer must stay
    // alive until SHA1 has read it.
    const QByteArray dados = (csrt + chave).toUtf8();
    std::array<unsigned char, SHA_DIGEST_LENGTH> resumo{};
    SHA1(reinterpret_cast<const unsigned char*>(dados.constData()), static_cast<size_t>(dados.size()), resumo.data());
    const QByteArray bytes(reinterpret_cast<const char*>(resumo.data()), static_cast<qsizetype>(resumo.size()));
    return QString::fromLatin1(bytes.toBase64());
}

bool XmlContemAssinatura(const QString& xml)
{
    // A plain text search, without parsing; leaving out the closing ">" lets a tag with attributes
    // match.
    return xml.contains(u"<signature", Qt::CaseInsensitive);
}

QString AjustarNumeroEndereco(bool ajustar, const QString& numero)
{
    const QString aparado = numero.trimmed();
    // Texts such as "S/N" or "12A" leave here merely trimmed; below, "5" becomes "005" and "12"
    // becomes "012".
    if (!ajustar || !TextoNumerico(aparado))
        return aparado;
    if (aparado.size() == 1)
        return QStringLiteral("00") + aparado;
    if (aparado.size() == 2)
        return u'0' + aparado;
    return aparado;
}

} // namespace nfe_xml
