/*
 * Checks Brazilian tax numbers, field values and text patterns, and looks up states and tax
 * situation codes. The static IsValid methods return a result and the CheckValid methods turn a
 * refusal into EValidationError. SetNumero in the common base filters the text, then reaches the
 * derived class's CheckValid through the virtual CheckNumero, and stores only what passed. The
 * field handlers at the end take a Variant, apply character, length or range tests, some through
 * TValidador's patterns, and raise on failure. Character tests are limited to ASCII so that
 * subtracting "0" gives a usable value.
 */
#include "core/Validadores.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

#include "core/Exceptions.h"
#include "core/FormatSettings.h"
#include "core/LimiteValor.h"
#include "core/ZvFunc.h"

namespace core {

namespace {

// Narrower than QChar::isDigit, which also accepts the digits of other scripts; those would give
// wrong values when "0" is subtracted from their code.
bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsAsciiUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

// Accented letters and digits of other scripts survive this filter, so the checks that follow must
// still refuse them.
QString LettersAndDigits(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.isLetter() || c.isDigit())
            out.append(c);
    }
    return out;
}

// A run of one repeated character: the placeholder numbers people type to get past a
// required field.
bool IsRepeatedRun(const QString& text)
{
    // The empty test comes first because front() needs at least one character; an empty text is
    // therefore not a run, and the callers decide about it separately.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [&](QChar c) { return c == text.front(); });
}

// "9" stands for a digit, "A" for an upper-case letter, anything else for itself.
bool FitsMask(const QString& text, const QString& mask)
{
    // Equal lengths make the match cover the whole text and keep mask.at(i) in range below.
    if (text.size() != mask.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar m = mask.at(i);
        if (m == u'9') {
            if (!IsAsciiDigit(c))
                return false;
        } else if (m == u'A') {
            if (!IsAsciiUpper(c))
                return false;
        } else if (c != m) {
            return false;
        }
    }
    return true;
}

// Turns a weighted sum into a check digit from 0 to 9. Remainders 0 and 1 would give 11 and 10,
// which do not fit in one digit, so both become 0. For example, 162 leaves 8 and gives 3.
int Modulo11Digit(int sum)
{
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

// CPF check digit over the leading part of the text: digits weighed from the right
// with 2, 3, ... 11 and again from 2, the separators skipped.
int CPFCheckDigit(QStringView text)
{
    // For "111.444.777" the weights 2 to 10 fall on the digits from right to left: 14+21+28 for
    // the sevens, 20+24+28 for the fours and 8+9+10 for the ones make 162, so the digit is 3. The
    // caller must have checked the layout, because any character that is not a separator is taken
    // as a digit.
    int sum = 0;
    int weight = 2;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == u'-' || c == u'.' || c == u'/')
            continue;
        sum += (c.unicode() - u'0') * weight;
        // The ten digits of the second CPF pass use the weights 2 to 11 exactly once each.
        if (++weight > 11)
            weight = 2;
    }
    return Modulo11Digit(sum);
}

const QString MascaraCPF = QStringLiteral("999.999.999-99;0; ");
const QString MascaraCNPJ = QStringLiteral("99.999.999/9999-99;0; ");

} // namespace

QString FormatMaskText(const QString& editMask, const QString& value)
{
    const QStringList parts = editMask.split(u';');
    const QString mask = parts.value(0);
    // A missing or empty third part falls back to a space. The middle part is not read, so the
    // value must arrive without literals whatever it says.
    const QChar blank = parts.size() > 2 && !parts.at(2).isEmpty() ? parts.at(2).front() : QChar(u' ');
    QString out;
    out.reserve(mask.size());
    qsizetype next = 0;
    for (QChar m : mask) {
        // The value's character is not tested here, which lets the letters of an alphanumeric CNPJ
        // go through a mask made of "9". With the CPF mask "11144477735" becomes "111.444.777-35";
        // characters beyond the last "9" are dropped.
        if (m == u'9')
            out.append(next < value.size() ? value.at(next++) : blank);
        else
            out.append(m);
    }
    return out;
}

// ---- tax numbers ---------------------------------------------------------------------------

void TNumDocBase::SetNumero(const QString& numero)
{
    // Filtering first means the separators typed do not matter here, while the static
    // TCPF::IsValid accepts only its listed layouts. If the check raises, the number stored
    // earlier stays in place.
    const QString filtrado = LettersAndDigits(numero);
    CheckNumero(filtrado, false);
    m_numero = filtrado;
}

// Tests the text in stages: missing value, repeated digits, layout, then both check digits. The
// digits-only copy serves the first two stages; the layout and the arithmetic use the text as
// given. An empty text with required set fails at the layouts.
bool TCPF::IsValid(const QString& numero, bool required)
{
    const QString digits = zvfunc::DigitsOnly(numero);
    if (digits.isEmpty() && !required)
        return true;
    // Repeated digits satisfy the check-digit arithmetic, so they are refused first.
    if (IsRepeatedRun(digits))
        return false;
    static const std::array<QString, 3> layouts = {
        QStringLiteral("99999999999"), QStringLiteral("999.999.999-99"), QStringLiteral("999999999-99")};
    if (std::none_of(layouts.begin(), layouts.end(), [&](const QString& l) { return FitsMask(numero, l); }))
        return false;
    // Each layout ends in the two check digits and has at least 11 characters, so the n - 2 and n
    // - 1 positions below exist.
    const QStringView text(numero);
    const qsizetype n = text.size();
    // The first digit covers everything before it, and the second also covers the first. For
    // "111.444.777-35" the sums are 162 and 204, which give 3 and 5. The dash left at the end of
    // the leading part is skipped by CPFCheckDigit.
    if (CPFCheckDigit(text.first(n - 2)) != text.at(n - 2).unicode() - u'0')
        return false;
    return CPFCheckDigit(text.first(n - 1)) == text.at(n - 1).unicode() - u'0';
}

void TCPF::CheckValid(const QString& numero, bool required)
{
    if (!IsValid(numero, required))
        throw EValidationError(QStringLiteral("CPF inválido"));
}

bool TCPF::IsNumberValid() const
{
    return IsValid(m_numero, false);
}

QString TCPF::GetFormatted() const
{
    return FormatMaskText(MascaraCPF, m_numero);
}

void TCPF::CheckNumero(const QString& numero, bool required) const
{
    CheckValid(numero, required);
}

// Accepts any punctuation, since only letters and digits are kept and counted. The upper-casing
// applies to this local copy, so lower-case letters pass the check without the caller's text being
// changed.
bool TCNPJ::IsValid(const QString& numero, bool required)
{
    QString text = LettersAndDigits(numero);
    for (QChar& c : text)
        c = c.toUpper();
    if (text.isEmpty() && !required)
        return true;
    if (text.size() != 14)
        return false;
    // Only the all-zero run passes the check digits; no placeholder is a real number.
    if (IsRepeatedRun(text))
        return false;

    std::array<int, 14> values{};
    for (qsizetype i = 0; i < 14; ++i) {
        const QChar c = text.at(i);
        // Accented letters passed the filter above but have no defined weight, so they are refused
        // here.
        if (!IsAsciiDigit(c) && !IsAsciiUpper(c))
            return false;
        // Digits give 0 to 9 and letters 17 ("A") to 42 ("Z"). A letter in either of the last two
        // places can never equal a check digit, so those places accept digits only.
        values[i] = c.unicode() - u'0';
    }
    // One table serves both sums: the first starts at the second weight and covers 12 characters,
    // the second uses the whole table and includes the first check digit. For "11222333000181" the
    // sums are 102 and 120, with remainders 3 and 10, giving the digits 8 and 1.
    static constexpr std::array<int, 13> weights = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum1 = 0;
    for (int i = 0; i < 12; ++i)
        sum1 += values[i] * weights[i + 1];
    if (values[12] != Modulo11Digit(sum1))
        return false;
    int sum2 = 0;
    for (int i = 0; i < 13; ++i)
        sum2 += values[i] * weights[i];
    return values[13] == Modulo11Digit(sum2);
}

void TCNPJ::CheckValid(const QString& numero, bool required)
{
    if (!IsValid(numero, required))
        throw EValidationError(QStringLiteral("CNPJ inválido"));
}

bool TCNPJ::IsNumberValid() const
{
    return IsValid(m_numero, false);
}

QString TCNPJ::GetFormatted() const
{
    return FormatMaskText(MascaraCNPJ, m_numero);
}

void TCNPJ::CheckNumero(const QString& numero, bool required) const
{
    CheckValid(numero, required);
}

// ---- states --------------------------------------------------------------------------------

TUFArray TUFs::GetUFs()
{
    return {
        {QStringLiteral("N"), QStringLiteral("AC"), QStringLiteral("ACRE"), 12},
        {QStringLiteral("NE"), QStringLiteral("AL"), QStringLiteral("ALAGOAS"), 27},
        {QStringLiteral("N"), QStringLiteral("AP"), QStringLiteral("AMAPÁ"), 16},
        {QStringLiteral("N"), QStringLiteral("AM"), QStringLiteral("AMAZONAS"), 13},
        {QStringLiteral("NE"), QStringLiteral("BA"), QStringLiteral("BAHIA"), 29},
        {QStringLiteral("NE"), QStringLiteral("CE"), QStringLiteral("CEARÁ"), 23},
        {QStringLiteral("CO"), QStringLiteral("DF"), QStringLiteral("DISTRITO FEDERAL"), 53},
        {QStringLiteral("SE"), QStringLiteral("ES"), QStringLiteral("ESPÍRITO SANTO"), 32},
        {QStringLiteral("CO"), QStringLiteral("GO"), QStringLiteral("GOIÁS"), 52},
        {QStringLiteral("NE"), QStringLiteral("MA"), QStringLiteral("MARANHÃO"), 21},
        {QStringLiteral("CO"), QStringLiteral("MT"), QStringLiteral("MATO GROSSO"), 51},
        {QStringLiteral("CO"), QStringLiteral("MS"), QStringLiteral("MATO GROSSO DO SUL"), 50},
        {QStringLiteral("SE"), QStringLiteral("MG"), QStringLiteral("MINAS GERAIS"), 31},
        {QStringLiteral("N"), QStringLiteral("PA"), QStringLiteral("PARÁ"), 15},
        {QStringLiteral("NE"), QStringLiteral("PB"), QStringLiteral("PARAÍBA"), 25},
        {QStringLiteral("S"), QStringLiteral("PR"), QStringLiteral("PARANÁ"), 41},
        {QStringLiteral("NE"), QStringLiteral("PE"), QStringLiteral("PERNAMBUCO"), 26},
        {QStringLiteral("NE"), QStringLiteral("PI"), QStringLiteral("PIAUÍ"), 22},
        {QStringLiteral("SE"), QStringLiteral("RJ"), QStringLiteral("RIO DE JANEIRO"), 33},
        {QStringLiteral("NE"), QStringLiteral("RN"), QStringLiteral("RIO GRANDE DO NORTE"), 24},
        {QStringLiteral("S"), QStringLiteral("RS"), QStringLiteral("RIO GRANDE DO SUL"), 43},
        {QStringLiteral("N"), QStringLiteral("RO"), QStringLiteral("RONDÔNIA"), 11},
        {QStringLiteral("N"), QStringLiteral("RR"), QStringLiteral("RORAIMA"), 14},
        {QStringLiteral("S"), QStringLiteral("SC"), QStringLiteral("SANTA CATARINA"), 42},
        {QStringLiteral("SE"), QStringLiteral("SP"), QStringLiteral("SÃO PAULO"), 35},
        {QStringLiteral("NE"), QStringLiteral("SE"), QStringLiteral("SERGIPE"), 28},
        {QStringLiteral("N"), QStringLiteral("TO"), QStringLiteral("TOCANTINS"), 17},
    };
}

// Searches a freshly built table, so the matching record is copied out before the table is
// destroyed at the end of the loop. Code 35 yields the "SP" record.
void TUFs::GetUF(int codigo, TUFRec& uf)
{
    for (const TUFRec& rec : GetUFs()) {
        if (rec.Codigo == codigo) {
            uf = rec;
            return;
        }
    }
}

void TUFs::GetSigla(int codigo, QString& sigla)
{
    TUFRec uf;
    // Seeding the record with the caller's text makes an unknown code hand that same text back,
    // because GetUF then leaves the record alone.
    uf.Sigla = sigla;
    GetUF(codigo, uf);
    sigla = uf.Sigla;
}

// ---- tax situation -------------------------------------------------------------------------

void TCST::GetCSTDaTributacao(QChar tributacao, QString& cst)
{
    switch (tributacao.unicode()) {
    case u'T':
        cst = QStringLiteral("000");
        break;
    case u'F':
        cst = QStringLiteral("060");
        break;
    case u'I':
        cst = QStringLiteral("040");
        break;
    case u'N':
        cst = QStringLiteral("041");
        break;
    default:
        break;
    }
}

// ---- patterns ------------------------------------------------------------------------------

bool TValidador::ValidarEmail(const QString& email)
{
    // The domain must end in a dot and at least two ASCII letters, so a bare host name fails. An
    // empty text fails too; the field handler lets it pass before coming here.
    static const QRegularExpression re(
        QStringLiteral(R"re(^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}$)re"));
    return re.match(email.toUpper()).hasMatch();
}

// The scheme, credentials, port, path and query are optional, but the host must start with a
// letter and contain a dot, so a numeric IP address is refused.
bool TValidador::ValidarURL(const QString& url)
{
    // \z rather than $: a trailing line break is not part of a valid address.
    static const QRegularExpression re(QStringLiteral(
        R"re(^((ht|f)tp(s?)\:\/\/|~/|/)?([\w]+:\w+@)?([a-zA-Z]{1}([\w\-]+\.)+([\w]{2,5}))(:[\d]{1,5})?((/?\w+/)+|/?)(\w+\.[\w]{3,4})?((\?\w+=\w+)?(&\w+=\w+)*)?\z)re"));
    return re.match(url).hasMatch();
}

bool TValidador::ValidarNCM(const QString& ncm)
{
    return FitsMask(ncm, QStringLiteral("99")) || FitsMask(ncm, QStringLiteral("99999999"))
        || FitsMask(ncm, QStringLiteral("99999999-9"));
}

bool TValidador::ValidarNumeroFatura(const QString& numero)
{
    // The mask fixes the length at 12 and the kind of each character, so the cuts by position and
    // the toInt calls below cannot fail.
    if (!FitsMask(numero, QStringLiteral("999-999999/A")))
        return false;
    // In "123-202405/A" this is "202405", read as year 2024 and month 5. All zeros skips the
    // period test; otherwise "202413" fails on its month.
    const QString periodo = numero.mid(4, 6);
    if (periodo != QStringLiteral("000000")) {
        const int ano = periodo.left(4).toInt();
        const int mes = periodo.mid(4, 2).toInt();
        if (ano < 2000 || ano > 3000 || mes < 1 || mes > 12)
            return false;
    }
    return QStringLiteral("ABCDI").contains(numero.at(11));
}

// ---- field handlers ------------------------------------------------------------------------

namespace {

bool IsFieldNull(const Variant& value)
{
    return value.isNull() || value.isEmpty();
}

// An empty text passes, because all_of is true over no characters. The handlers that accept a
// blank field depend on this.
template <typename Allowed>
bool AllCharsAllowed(const QString& text, Allowed allowed)
{
    return std::all_of(text.begin(), text.end(), allowed);
}

bool IsControl(QChar c)
{
    return c.unicode() <= 31;
}

void CheckNaoNegativo(const QString& label, const Variant& value)
{
    // The missing-value test must precede the conversion, so that a blank required field gets its
    // own message instead of being judged as a number.
    if (IsFieldNull(value))
        throw EValidationError(QStringLiteral("Campo requerido: (%s)"), label);
    // Values a rounding step below zero still count as zero.
    if (value.toFloat() < -0.0001L)
        throw EValidationError(kMsgNumeroNegativo, label);
}

void CheckSoNumeros(const QString& text)
{
    if (!AllCharsAllowed(text, IsAsciiDigit))
        throw EValidationError(QStringLiteral("Valor informado inválido. Só serão permitidos números."));
}

} // namespace

void TValidadorCampos::ValidarValor(const QString& label, const Variant& value)
{
    CheckNaoNegativo(label, value);
}

void TValidadorCampos::ValidarQuantidade(const QString& label, const Variant& value)
{
    CheckNaoNegativo(label, value);
}

void TValidadorCampos::ValidarPercentual(const QString& label, const Variant& value)
{
    if (IsFieldNull(value))
        throw EValidationError(QStringLiteral("Campo requerido (%s). Faixa de valores válidos: 0..100"), label);
    // Both limits are valid. Unlike CheckNaoNegativo there is no tolerance, so -0.00005 is refused
    // here but accepted there.
    const long double v = value.toFloat();
    if (v < 0 || v > 100)
        throw EValidationError(
            QStringLiteral("Valor fora da faixa para o campo (%s). Faixa de valores válidos: 0..100"), label);
}

void TValidadorCampos::ValidarEmail(const QString&, const Variant& value)
{
    const QString text = value.toString();
    if (!text.isEmpty() && !TValidador::ValidarEmail(text))
        throw EValidationError(QStringLiteral("E-mail inválido"));
}

void TValidadorCampos::ValidarURL(const QString&, const Variant& value)
{
    const QString text = value.toString();
    if (!text.isEmpty() && !TValidador::ValidarURL(text))
        throw EValidationError(QStringLiteral("URL inválida"));
}

void TValidadorCampos::ValidarTelefone(const QString&, const Variant& value)
{
    // Control characters pass, but an ordinary space, code 32, does not; "+" is refused as well.
    const auto allowed = [](QChar c) {
        return IsControl(c) || IsAsciiDigit(c) || c == u'(' || c == u')' || c == u'-' || c == u'/';
    };
    if (!AllCharsAllowed(value.toString(), allowed))
        throw EValidationError(QStringLiteral("Valor informado para o Nº Telefone é inválido. Só serão permitidos "
                                              "números, parêntesis, traços e barras."));
}

void TValidadorCampos::ValidarNumerico(const QString&, const Variant& value)
{
    CheckSoNumeros(value.toString());
}

void TValidadorCampos::ValidarData(const QString&, const Variant& value)
{
    const QString text = value.toString();
    if (text.isEmpty())
        return;
    const FormatSettings& fs = FormatSettings::ptBR();
    const auto allowed = [&](QChar c) { return IsAsciiDigit(c) || c == fs.dateSeparator; };
    // Testing characters before parsing separates the two messages: a letter gets the one about
    // numbers and bars, while an impossible date made of permitted characters gets "Data
    // inválida".
    if (!AllCharsAllowed(text, allowed))
        throw EValidationError(QStringLiteral("Valor informado inválido. Só serão permitidos números e barras."));
    DateTime date;
    if (!TryStrToDate(text, date, fs))
        throw EValidationError(QStringLiteral("Data inválida"));
}

void TValidadorCampos::ValidarCodMunicipio(const QString&, const Variant& value)
{
    const QString text = value.toString();
    // Length is tested before content, so "12A" gets the seven-digit message and "12345AB" the
    // numbers-only one. An empty code passes both tests.
    if (!text.isEmpty() && text.size() != 7)
        throw EValidationError(
            QStringLiteral("O código do município deve ter 7(sete) dígitos. Verifique e tente novamente."));
    if (!AllCharsAllowed(text, IsAsciiDigit))
        throw EValidationError(QStringLiteral(
            "Valor informado para o código do município é inválido. São permitidos apenas números."));
}

void TValidadorCampos::ValidarReferencia(const QString&, const Variant& value)
{
    // The limit of 32 rather than 31 admits the space, and "@" is accepted too; ValidarLocalizacao
    // refuses both.
    const auto allowed = [](QChar c) {
        return c.unicode() <= 32 || IsAsciiDigit(c) || IsAsciiUpper(c) || c == u'-' || c == u'.' || c == u'/'
            || c == u'@';
    };
    if (!AllCharsAllowed(value.toString(), allowed))
        throw EValidationError(QStringLiteral("Valor informado para a Referência é inválido. Só são permitidos "
                                              "números, letras maiúsculas, ponto, traço e barra."));
}

void TValidadorCampos::ValidarLocalizacao(const QString&, const Variant& value)
{
    const auto allowed = [](QChar c) {
        return IsControl(c) || IsAsciiDigit(c) || IsAsciiUpper(c) || c == u'-' || c == u'.' || c == u'/';
    };
    if (!AllCharsAllowed(value.toString(), allowed))
        throw EValidationError(QStringLiteral("Valor informado para a Localização é inválido. Só são permitidos "
                                              "números, letras maiúsculas, ponto, traço e barra."));
}

void TValidadorCampos::ValidarCEP(const QString&, const Variant& value)
{
    const QString text = value.toString();
    // Digits come first, so a CEP typed with its dash is refused by the numbers-only message
    // before its length is looked at. Only eight bare digits or an empty text pass.
    CheckSoNumeros(text);
    if (!text.isEmpty() && text.size() != 8)
        throw EValidationError(QStringLiteral("CEP inválido"));
}


} // namespace core
