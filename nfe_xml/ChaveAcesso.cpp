/*
 * Builds, checks and reads 44-digit access keys. Building writes fixed-width fields from left to
 * right over a text of zeros and closes with the check digit, drawing the numeric code when the
 * caller gives none. Checking works on the digits alone and tests the check digit before the
 * state, the date and the issuer's document. The numeric readers go through NumeroEm, which counts
 * positions from 1. The state kept between calls is the process generator and the two tables of
 * forbidden codes.
 */
#include "nfe_xml/ChaveAcesso.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <array>
#include <chrono>
#include <random>

#include "core/Exceptions.h"
#include "nfe_xml/ValidacoesDfe.h"

namespace nfe_xml {

namespace {

bool EhDigito(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Digits `inicio` (from 1) to `inicio + quantos - 1` as a number; 0 when any is missing.
qint64 NumeroEm(QStringView digitos, qsizetype inicio, qsizetype quantos)
{
    // Tested first because mid would quietly shorten the range: digits 43 to 45 of a 44-digit key
    // must give 0, not a two-digit number.
    if (inicio - 1 + quantos > digitos.size())
        return 0;
    qint64 valor = 0;
    for (QChar c : digitos.mid(inicio - 1, quantos)) {
        if (!EhDigito(c))
            return 0;
        valor = valor * 10 + (c.unicode() - u'0');
    }
    return valor;
}

// One engine serves the whole process and every draw changes its state, so Sortear holds the lock
// while drawing; without it two threads could spoil that state.
class TGeradorProcesso : public IGeradorAleatorio
{
public:
    TGeradorProcesso()
        : m_motor(static_cast<std::mt19937_64::result_type>(
              std::chrono::system_clock::now().time_since_epoch().count()))
    {
    }

    qint64 Sortear(qint64 limite) override
    {
        QMutexLocker trava(&m_trava);
        // The distribution includes both ends, so one is taken off to keep `limite` itself out.
        // `limite` must therefore be at least 1.
        return std::uniform_int_distribution<qint64>(0, limite - 1)(m_motor);
    }

private:
    QMutex m_trava;
    std::mt19937_64 m_motor;
};

// The 20 forbidden codes of a length: one digit repeated, and the runs starting at 1 to 9
// and 0 that wrap from 9 to 0.
std::array<qint64, 20> CodigosProibidos(int tamanho)
{
    std::array<qint64, 20> codigos{};
    for (int inicio = 0; inicio < 10; ++inicio) {
        qint64 repetido = 0;
        qint64 sequencia = 0;
        for (int i = 0; i < tamanho; ++i) {
            repetido = repetido * 10 + inicio;
            // The modulo makes the run wrap: from 8 with 8 digits it is 89012345. From 0 the
            // leading zero vanishes and leaves 1234567, the form in which a drawn code is
            // compared.
            sequencia = sequencia * 10 + (inicio + i) % 10;
        }
        codigos[static_cast<size_t>(inicio)] = repetido;
        codigos[static_cast<size_t>(10 + inicio)] = sequencia;
    }
    return codigos;
}

// Writes `valor` zero-filled to `largura` digits; false when it is negative or wider.
bool EscreverCampo(QChar*& destino, qint64 valor, int largura)
{
    if (valor < 0)
        return false;
    // Fills from the right, and what remains of `valor` shows that it was too wide: 1234 in 3
    // digits writes 234, leaves 1 and gives false. The caller then drops the half-written key.
    for (int i = largura - 1; i >= 0; --i) {
        destino[i] = QChar(u'0' + static_cast<char16_t>(valor % 10));
        valor /= 10;
    }
    destino += largura;
    return valor == 0;
}

} // namespace

IGeradorAleatorio& GeradorAleatorioPadrao()
{
    static TGeradorProcesso gerador;
    return gerador;
}

bool CodigoNumericoValido(qint64 codigo, qint64 nNF, int tamanho)
{
    if (codigo == nNF)
        return false;
    // Built once and only read afterwards, so threads can share them.
    static const std::array<qint64, 20> proibidos7 = CodigosProibidos(7);
    static const std::array<qint64, 20> proibidos8 = CodigosProibidos(8);
    if (tamanho == 7)
        return std::find(proibidos7.begin(), proibidos7.end(), codigo) == proibidos7.end();
    if (tamanho == 8)
        return std::find(proibidos8.begin(), proibidos8.end(), codigo) == proibidos8.end();
    return true;
}

qint64 GerarCodigoNumerico(qint64 nNF, int tamanho, IGeradorAleatorio& gerador)
{
    if (tamanho < 1 || tamanho > 9)
        throw core::EArgumentoInvalido(QStringLiteral("Tamanho de código numérico inválido: %d"), tamanho);
    qint64 limite = 0;
    for (int i = 0; i < tamanho; ++i)
        limite = limite * 10 + 9;
    // Draws again until a code passes. For 8 digits `limite` is 99999999, so draws run from 0 to
    // 99999998. A generator passed in must vary its values, or the loop would not end.
    for (;;) {
        const qint64 codigo = gerador.Sortear(limite);
        if (CodigoNumericoValido(codigo, nNF, tamanho))
            return codigo;
    }
}

QString GerarChaveAcesso(int cUF, const QString& documentoEmitente, int serie, const QDate& dataEmissao, qint64 nNF,
                         int tpEmis, qint64 cNF, int modelo, IGeradorAleatorio& gerador)
{
    if (!dataEmissao.isValid())
        return {};
    QString documento;
    documento.reserve(14);
    // Punctuation is skipped, so a formatted document gives the same key as its bare digits.
    for (QChar c : documentoEmitente) {
        if (EhDigito(c))
            documento.append(c);
        else if (c.isLetter())
            return {}; // an alphanumeric CNPJ would lose its letters
    }
    if (documento.size() > 14)
        return {};
    // Zero written as "00000000" is itself forbidden, so any code not above zero is drawn.
    if (cNF <= 0)
        cNF = GerarCodigoNumerico(nNF, 8, gerador);

    QString chave(44, u'0');
    QChar* p = chave.data();
    // Adding 100 keeps a negative year from giving a negative rest, which EscreverCampo refuses:
    // 2024 gives 24 and -1 gives 99.
    const int ano = (dataEmissao.year() % 100 + 100) % 100;
    if (!EscreverCampo(p, cUF, 2) || !EscreverCampo(p, ano, 2) || !EscreverCampo(p, dataEmissao.month(), 2))
        return {};
    // The text already holds zeros, so stepping over them does the filling: an 11-digit CPF starts
    // three places in.
    p += 14 - documento.size();
    std::copy(documento.cbegin(), documento.cend(), p);
    p += documento.size();
    // Each call moves `p` past its field, so the order of the calls is the layout of the key, and
    // `p` ends on the 44th place.
    if (!EscreverCampo(p, modelo, 2) || !EscreverCampo(p, serie, 3) || !EscreverCampo(p, nNF, 9)
        || !EscreverCampo(p, tpEmis, 1) || !EscreverCampo(p, cNF, 8))
        return {};
    *p = QChar(u'0' + Modulo11(QStringView(chave).first(43), 2, 9));
    return chave;
}

std::optional<int> CalcularDigitoChave(QStringView texto)
{
    static constexpr char16_t pesos[] = u"4329876543298765432987654329876543298765432";
    int soma = 0;
    int posicao = 0;
    for (QChar c : texto) {
        if (!EhDigito(c))
            continue;
        // There are 43 weights, so a 44th digit ends the sum before it would need one more.
        if (posicao == 43)
            return std::nullopt;
        soma += (c.unicode() - u'0') * (pesos[posicao] - u'0');
        ++posicao;
    }
    if (posicao != 43)
        return std::nullopt;
    const int resto = soma % 11;
    // A rest of 0 or 1 would give 11 or 10, which do not fit one digit. A sum of 256 leaves 3 and
    // gives 8.
    return resto < 2 ? 0 : 11 - resto;
}

bool ValidarChaveAcesso(const QString& chave)
{
    const QString digitos = SoDigitos(chave);
    if (digitos.size() != 44)
        return false;
    const std::optional<int> digito = CalcularDigitoChave(QStringView(digitos).first(43));
    if (!digito || *digito != digitos.at(43).unicode() - u'0')
        return false;
    if (!ValidarCodigoUF(static_cast<int>(NumeroEm(digitos, 1, 2))))
        return false;
    if (!ValidarAAMM(digitos.mid(2, 4)))
        return false;
    const QString documento = ExtrairDocumentoEmitenteChave(digitos);
    return documento.size() == 11 ? ValidarCPF(documento) : ValidarCNPJ(documento);
}

QString ExtrairModeloChave(const QString& chave)
{
    return chave.mid(20, 2);
}

int ExtrairSerieChave(const QString& chave)
{
    const QString digitos = SoDigitos(chave);
    // Nine digits reach 999999999 at most, which still fits an int.
    if (ExtrairModeloChave(chave) == u"59")
        return static_cast<int>(NumeroEm(digitos, 23, 9));
    return static_cast<int>(NumeroEm(digitos, 23, 3));
}

int ExtrairTipoEmissaoChave(const QString& chave)
{
    if (ExtrairModeloChave(chave) == u"59")
        return 0;
    return static_cast<int>(NumeroEm(SoDigitos(chave), 35, 1));
}

int ExtrairCodigoNumericoChave(const QString& chave)
{
    const QString digitos = SoDigitos(chave);
    const QString modelo = ExtrairModeloChave(chave);
    if (modelo == u"59")
        return static_cast<int>(NumeroEm(digitos, 38, 6));
    if (modelo == u"62" || modelo == u"66" || modelo == u"99")
        return static_cast<int>(NumeroEm(digitos, 37, 7));
    return static_cast<int>(NumeroEm(digitos, 36, 8));
}

int ExtrairDigitoChave(const QString& chave)
{
    const QString digitos = SoDigitos(chave);
    return digitos.isEmpty() ? 0 : digitos.back().unicode() - u'0';
}

QString ExtrairDocumentoEmitenteChave(const QString& chave)
{
    const QString digitos = SoDigitos(chave);
    const qint64 modelo = NumeroEm(digitos, 21, 2);
    const qint64 tpEmis = NumeroEm(digitos, 35, 1);
    const qint64 serie = NumeroEm(digitos, 23, 3);
    bool cpf = false;
    switch (modelo) {
    case 55:
    case 65:
        // With emission type 3 digit 30 decides, otherwise the series does: series 915 with type 1
        // means a CPF issuer, series 1 a CNPJ.
        cpf = tpEmis == 3 ? NumeroEm(digitos, 30, 1) == 2 : serie >= 910 && serie <= 969;
        break;
    case 57:
        cpf = tpEmis == 3;
        break;
    case 58:
        cpf = serie >= 920 && serie <= 969;
        break;
    default:
        break;
    }
    // A CPF lies behind the three filling zeros, at digits 10 to 20. The length of the result
    // tells ValidarChaveAcesso which check to run.
    return cpf ? digitos.mid(9, 11) : digitos.mid(6, 14);
}

} // namespace nfe_xml
