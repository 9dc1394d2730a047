/*
 * Turns typed field values into libxml2 elements and notes each content problem as a text line, so
 * a bad value is reported instead of thrown. The `AddNode` overloads format their value or hand it
 * to a sibling overload, and unless the occurrence is negative they end in `Escrever`, which
 * checks the text, normalises it and builds the element. Amounts held as double or as `Currency`
 * are both reduced to a run of digits and a point position, and `MontarDecimal` rounds them. The
 * writer's state is its options, the growing alert list and the document that creates the
 * elements. Elements come back detached, so the caller decides where they go.
 */
#include "nfe_xml/DfeXmlWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

#include "nfe_xml/ValidacoesDfe.h"

namespace nfe_xml {

namespace {

// `Escrever` compares its message with this text to tell a missing value from a size problem, so
// both uses must share the one constant.
const QString kNenhumValor = QStringLiteral("Nenhum valor informado");
// Reported beside the element, never in place of it: the value is still written when this alert
// goes out.
const QString kConteudoInvalido = QStringLiteral("Conteúdo inválido");

// Base letters of U+00C0..U+00FF, in code order.
constexpr char16_t kSemAcento[] = u"AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbBaaaaaaaceeeeiiiionooooo/0uuuuyby";
// Sixty-four letters and the terminating null: the index `u - 0xC0` runs from 0 to 63, so a letter
// lost from the table would shift the ones after it.
static_assert(std::size(kSemAcento) == 65);

// Trims blanks and control characters at both ends.
QString Aparar(const QString& texto)
{
    // The second loop stops at `inicio`, so a text of blanks alone gives an empty result. Only
    // characters up to U+0020 go; a no-break space (U+00A0) stays.
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio).unicode() <= u' ')
        ++inicio;
    while (fim > inicio && texto.at(fim - 1).unicode() <= u' ')
        --fim;
    return texto.mid(inicio, fim - inicio);
}

// Zero places means "not a decimal kind", and `Decimal` relies on that: a new decimal kind must be
// listed here or its values are treated as text.
int Casas(TTipoCampoXml tipo)
{
    switch (tipo) {
    case TTipoCampoXml::ctDecimal2:
        return 2;
    case TTipoCampoXml::ctDecimal3:
        return 3;
    case TTipoCampoXml::ctDecimal4:
        return 4;
    case TTipoCampoXml::ctDecimal10:
        return 10;
    default:
        return 0;
    }
}

bool Decimal(TTipoCampoXml tipo)
{
    return Casas(tipo) > 0;
}

QString PadEsquerda(const QString& texto, int tamanho)
{
    // A text already long enough is returned whole, never cut; `Escrever` reports the excess.
    // Example with a sign: "-1.50" to 6 characters gives "-01.50".
    if (texto.size() >= tamanho)
        return texto;
    // Zeros go after a sign, never before it.
    if (texto.startsWith(u'-'))
        return u'-' + QString(tamanho - texto.size(), u'0') + texto.mid(1);
    return QString(tamanho - texto.size(), u'0') + texto;
}

// Rounds the decimal digits `entrada` (the point after `ponto` of them) to `casas` places,
// halves away from zero, and writes them with "." and at least one integer digit. Works on
// ASCII bytes: every amount of a note passes here.
QString MontarDecimal(bool negativo, std::string_view entrada, int ponto, int casas)
{
    std::string d;
    // Room for the leading zeros, the digits, the rounding digit and a carry, so the string
    // normally allocates once.
    d.reserve(static_cast<size_t>(std::max(ponto, 1) + casas + 2 + static_cast<int>(entrada.size())));
    if (ponto < 1) {
        // A point left of the first digit needs zeros to stand on. "500" with `ponto` -1 gets two
        // of them and becomes "00500" with the point after the first digit, which is 0.05.
        d.assign(static_cast<size_t>(1 - ponto), '0');
        ponto = 1;
    }
    d.append(entrada);
    // One digit more than is kept, because the rounding below reads `d[ponto + casas]`; short
    // inputs are filled with zeros up to it.
    const size_t precisa = static_cast<size_t>(ponto + casas + 1);
    if (d.size() < precisa)
        d.append(precisa - d.size(), '0');
    // The first dropped digit alone decides, and the sign is kept apart, so halves move away from
    // zero on both sides: 1.2345 to 3 places reads the 5 and gives 1.235, and -1.2345 gives
    // -1.235.
    const bool sobe = d[static_cast<size_t>(ponto + casas)] >= '5';
    d.resize(static_cast<size_t>(ponto + casas));
    if (sobe) {
        ptrdiff_t i = static_cast<ptrdiff_t>(d.size()) - 1;
        // Carries leftwards through the nines. 9.996 to 2 places keeps "999", which becomes "000"
        // with the carry still pending.
        for (; i >= 0; --i) {
            if (d[static_cast<size_t>(i)] != '9') {
                ++d[static_cast<size_t>(i)];
                break;
            }
            d[static_cast<size_t>(i)] = '0';
        }
        // The carry ran past the first digit, so a 1 goes in front and the point moves with it:
        // "000" becomes "1000" with `ponto` 2, read as 10.00.
        if (i < 0) {
            d.insert(d.begin(), '1');
            ++ponto;
        }
    }
    size_t inicio = 0;
    // Drops leading zeros but stops one digit before the point, so 0.05 keeps its "0".
    while (inicio + 1 < static_cast<size_t>(ponto) && d[inicio] == '0')
        ++inicio;
    // Tested after rounding, so -0.001 to 2 places is written "0.00" and not "-0.00".
    const bool zero = d.find_first_not_of('0') == std::string::npos;
    QString resultado;
    resultado.reserve(static_cast<qsizetype>(d.size() - inicio + 2));
    if (negativo && !zero)
        resultado += u'-';
    resultado += QLatin1StringView(d.data() + inicio, static_cast<qsizetype>(static_cast<size_t>(ponto) - inicio));
    resultado += u'.';
    resultado += QLatin1StringView(d.data() + ponto, static_cast<qsizetype>(d.size() - static_cast<size_t>(ponto)));
    return resultado;
}

// True when some character lies above U+00FF, where the layout's texts end.
bool ForaDoLatin1(const QString& texto)
{
    // Works on UTF-16 units; both halves of a surrogate pair lie above U+00FF, so characters
    // outside the basic plane count too.
    return std::any_of(texto.cbegin(), texto.cend(), [](QChar c) { return c.unicode() > 0xFF; });
}

// Strips the punctuation of a taxpayer number: "123.456.789-09" becomes "12345678909". Letters
// stay, with their case unchanged.
QString SoLetrasEDigitos(const QString& texto)
{
    QString r;
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            r.append(c);
    }
    return r;
}

} // namespace

// The order of the passes matters: characters are replaced first, since that can create new runs
// of blanks, then runs are collapsed, then line breaks become the separator, and the ends are
// trimmed last.
QString NormalizarTexto(const QString& texto, bool retirarAcentos, bool retirarEspacos, const QString& quebraDeLinha)
{
    // Line breaks at the ends are no content: trimmed before they become separators. A text
    // that needs nothing stays shared: r[i] copies it only at the first change.
    QString r = Aparar(texto);
    // Set by either branch below, which leave line breaks in place; without one the separator pass
    // is skipped.
    bool temQuebra = false;
    if (retirarAcentos) {
        for (qsizetype i = 0; i < r.size(); ++i) {
            const char16_t u = r.at(i).unicode();
            // Only this range has a table entry. U+00E9, for instance, reads entry 41, an "e".
            if (u >= 0xC0 && u <= 0xFF)
                r[i] = QChar(kSemAcento[u - 0xC0]);
            else if (u == u'\n' || u == u'\r')
                temQuebra = true;
            else if (u < 32 || u > 126)
                r[i] = u' '; // a backspace too: XML cannot carry it
        }
    } else {
        // What XML cannot carry becomes a blank here too: the document would drop it unseen.
        for (qsizetype i = 0; i < r.size(); ++i) {
            const QChar c = r.at(i);
            // A complete pair is one valid character and is stepped over whole; what still tests
            // as a surrogate further down is a lone half.
            if (c.isHighSurrogate() && i + 1 < r.size() && r.at(i + 1).isLowSurrogate()) {
                ++i;
                continue;
            }
            const char16_t u = c.unicode();
            if (u == u'\n' || u == u'\r')
                temQuebra = true;
            else if ((u < 32 && u != u'\t') || c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
                r[i] = u' ';
        }
    }
    // Only U+0020 counts as a blank here, so tabs kept by the branch without accent removal are
    // not collapsed.
    if (retirarEspacos && r.contains(QLatin1StringView("  "))) {
        // Every run of blanks becomes one.
        QString unico;
        unico.reserve(r.size());
        for (const QChar c : std::as_const(r))
            if (c != u' ' || unico.isEmpty() || unico.back() != u' ')
                unico.append(c);
        r = unico;
    }
    // A text of blanks and breaks alone must stay empty: a line feed between two no-break spaces
    // would otherwise come out as a bare separator and pass for content.
    if (temQuebra && !Aparar(r).isEmpty()) {
        // CR LF, CR and LF alike become the separator.
        QString comSeparador;
        comSeparador.reserve(r.size());
        for (qsizetype i = 0; i < r.size(); ++i) {
            const QChar c = r.at(i);
            if (c == u'\r' || c == u'\n') {
                // Skips the line feed of a CR LF so that it gives one separator. With ";" as
                // separator, "a\r\nb" becomes "a;b", while an empty line in between gives "a;;b".
                if (c == u'\r' && i + 1 < r.size() && r.at(i + 1) == u'\n')
                    ++i;
                comSeparador.append(quebraDeLinha);
            } else {
                comSeparador.append(c);
            }
        }
        r = comSeparador;
    }
    // The replacements may have put blanks at the ends that the first trim could not see, such as
    // a trailing no-break space.
    return Aparar(r);
}

QString FormatarDecimal(double valor, int casas)
{
    // Infinities and NaN have no digits to lay out, so they are written as zero.
    if (!std::isfinite(valor))
        valor = 0;
    // Fifteen significant digits: the decimal the double was meant to hold. to_chars keeps
    // "." whatever the locale.
    char texto[40];
    // One digit before the point and 14 after it. 1.2345 gives "1.23450000000000e+00", so the
    // later rounding meets an exact 5 whichever side of 1.2345 the binary value lies.
    const auto fim = std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::scientific, 14).ptr;
    const std::string_view e(texto, static_cast<size_t>(fim - texto));
    const bool negativo = e.front() == '-';
    const size_t posE = e.find('e');
    char mantissa[24];
    size_t n = 0;
    for (size_t i = 0; i < posE; ++i)
        if (e[i] >= '0' && e[i] <= '9')
            mantissa[n++] = e[i];
    size_t inicioExpoente = posE + 1;
    // `from_chars` accepts a minus but no plus sign; left in place, the plus would make the parse
    // fail and the exponent stay 0.
    if (e[inicioExpoente] == '+')
        ++inicioExpoente;
    int expoente = 0;
    std::from_chars(e.data() + inicioExpoente, e.data() + e.size(), expoente);
    // The exponent counts from the first digit, so the point stands one further: 1234.5 has
    // exponent 3 and four integer digits.
    return MontarDecimal(negativo, std::string_view(mantissa, n), expoente + 1, casas);
}

QString FormatarDecimal(Currency valor, int casas)
{
    const int64_t unidades = valor.DecimosMilesimos();
    const bool negativo = unidades < 0;
    // The magnitude as unsigned, so the most negative count has one too.
    const uint64_t magnitude = negativo ? uint64_t(0) - static_cast<uint64_t>(unidades) : static_cast<uint64_t>(unidades);
    // The largest unsigned 64-bit number has 20 digits, so the conversion always fits.
    char digitos[24];
    const auto fim = std::to_chars(digitos, digitos + sizeof digitos, magnitude).ptr;
    const std::string_view texto(digitos, static_cast<size_t>(fim - digitos));
    // The count is in ten-thousandths, so the point stands four digits from the right: 12345 gives
    // 1.2345. Small counts make the position zero or negative (500 gives -1), which
    // `MontarDecimal` fills with zeros.
    return MontarDecimal(negativo, texto, static_cast<int>(texto.size()) - 4, casas);
}

TDfeXmlWriter::TDfeXmlWriter(TDfeXmlWriterOptions opcoes) : m_opcoes(std::move(opcoes)) {}

TDfeXmlNode TDfeXmlWriter::CreateElement(const QString& nome, const QString& namespaceUri, const QString& prefixo)
{
    return m_documento.CreateElement(nome, namespaceUri, prefixo);
}

TDfeXmlNode TDfeXmlWriter::AddNode(TTipoCampoXml tipo, const QString& id, const QString& tag, int min, int max,
                                   int ocorrencia, const QString& valor, const QString& descricao, bool normalizar)
{
    // Comes before any formatting or check, so a negative occurrence leaves no alert behind
    // either.
    if (ocorrencia < 0)
        return {};
    const QString texto = Aparar(valor);
    if (tipo == TTipoCampoXml::ctInteiro) {
        bool ok = false;
        // Text that is no integer, such as "12a", becomes 0 with no alert of its own: an optional
        // element is then left out and a required one carries the zero.
        const int numero = texto.toInt(&ok);
        return AddNode(tipo, id, tag, min, max, ocorrencia, ok ? numero : 0, descricao, normalizar);
    }
    if (Decimal(tipo)) {
        bool ok = false;
        // Reads the C locale's form, with "." as the decimal point: "1,5" does not convert and
        // counts as 0.
        const double numero = texto.toDouble(&ok);
        return AddNode(tipo, id, tag, min, max, ocorrencia, ok ? numero : 0.0, descricao, normalizar);
    }
    // The lambda refers to the local text; that holds because `Escrever` calls it before returning
    // and does not keep it.
    return Escrever(tipo, id, tag, min, max, ocorrencia, texto, texto.isEmpty(), [&texto] { return texto; }, descricao,
                    normalizar);
}

TDfeXmlNode TDfeXmlWriter::AddNode(TTipoCampoXml tipo, const QString& id, const QString& tag, int min, int max,
                                   int ocorrencia, const char* valor, const QString& descricao, bool normalizar)
{
    return AddNode(tipo, id, tag, min, max, ocorrencia, QString::fromUtf8(valor), descricao, normalizar);
}

TDfeXmlNode TDfeXmlWriter::AddNode(TTipoCampoXml tipo, const QString& id, const QString& tag, int min, int max,
                                   int ocorrencia, qint64 valor, const QString& descricao, bool normalizar)
{
    if (ocorrencia < 0)
        return {};
    if (Decimal(tipo))
        return AddNode(tipo, id, tag, min, max, ocorrencia, static_cast<double>(valor), descricao, normalizar);
    if (tipo != TTipoCampoXml::ctInteiro) {
        const QString texto = QString::number(valor);
        // Emptiness is fixed to false here, so a 0 given to a text kind is written even when
        // optional, unlike the integer kind below.
        return Escrever(tipo, id, tag, min, max, ocorrencia, texto, false, [&texto] { return texto; }, descricao, normalizar);
    }
    // A number no 32-bit integer holds is written as 0, as one that does not convert.
    const qint64 numero =
        valor < std::numeric_limits<qint32>::min() || valor > std::numeric_limits<qint32>::max() ? 0 : valor;
    const QString simples = QString::number(numero);
    // Padded to `min`, so 7 with a minimum of 3 is written "007", while a size alert quotes the
    // plain "7". Zero counts as empty only when the element is optional.
    return Escrever(tipo, id, tag, min, max, ocorrencia, PadEsquerda(simples, min), numero == 0 && ocorrencia == 0,
                    [&simples] { return simples; }, descricao, normalizar);
}

TDfeXmlNode TDfeXmlWriter::AddNode(TTipoCampoXml tipo, const QString& id, const QString& tag, int min, int max,
                                   int ocorrencia, int valor, const QString& descricao, bool normalizar)
{
    return AddNode(tipo, id, tag, min, max, ocorrencia, static_cast<qint64>(valor), descricao, normalizar);
}

TDfeXmlNode TDfeXmlWriter::AddNode(TTipoCampoXml tipo, const QString& id, const QString& tag, int min, int max,
                                   int ocorrencia, Currency valor, const QString& descricao, bool normalizar)
{
    if (ocorrencia < 0)
        return {};
    if (!Decimal(tipo))
        return AddNode(tipo, id, tag, min, max, ocorrencia, valor.ToDouble(), descricao, normalizar);
    const QString texto = FormatarDecimal(valor, Casas(tipo));
    // `min + 1` leaves room for the point, matching what `Escrever` adds to its limits: 1.5 with
    // two places and a minimum of 5 becomes "001.50". Emptiness looks at the value and not at its
    // rounded text, so an optional 0.004 is still written, as "0.00".
    return Escrever(tipo, id, tag, min, max, ocorrencia, PadEsquerda(texto, min + 1),
                    valor.DecimosMilesimos() == 0 && ocorrencia == 0, [valor] { return FormatarDecimal(valor, 4); },
                    descricao, normalizar);
}

TDfeXmlNode TDfeXmlWriter::AddNode(TTipoCampoXml tipo, const QString& id, const QString& tag, int min, int max,
                                   int ocorrencia, double valor, const QString& descricao, bool normalizar)
{
    if (ocorrencia < 0)
        return {};
    // Text is sent back to the double overload for decimal kinds only, and this branch takes the
    // others, so the two overloads cannot call each other endlessly.
    if (!Decimal(tipo)) {
        const QString texto = QString::number(valor, 'g', 15);
        return AddNode(tipo, id, tag, min, max, ocorrencia, texto, descricao, normalizar);
    }
    const QString texto = FormatarDecimal(valor, Casas(tipo));
    return Escrever(tipo, id, tag, min, max, ocorrencia, PadEsquerda(texto, min + 1), valor == 0 && ocorrencia == 0,
                    [valor] { return QString::number(valor, 'g', 15); }, descricao, normalizar);
}

TDfeXmlNode TDfeXmlWriter::AddNode(TTipoCampoXml tipo, const QString& id, const QString& tag, int min, int max,
                                   int ocorrencia, const std::optional<core::DateTime>& valor,
                                   const QString& descricao, bool normalizar)
{
    if (ocorrencia < 0)
        return {};
    QString texto;
    bool vazio = true;
    if (tipo == TTipoCampoXml::ctHora) {
        // No value and midnight are treated alike: both count as empty, so an optional time of
        // 00:00:00 is left out.
        const QTime hora = valor ? valor->time() : QTime(0, 0);
        vazio = hora == QTime(0, 0);
        texto = hora.toString(QStringLiteral("HH:mm:ss"));
    } else {
        // The zero date (30/12/1899) is no date.
        vazio = !valor || std::floor(valor->value()) == 0;
        // The test above looks at the day part alone, so a value such as 0.75, a time with no
        // date, gives no text.
        texto = vazio ? QString() : valor->date().toString(QStringLiteral("yyyy-MM-dd"));
        if (tipo != TTipoCampoXml::ctData)
            vazio = texto.isEmpty();
    }
    return Escrever(tipo, id, tag, min, max, ocorrencia, texto, vazio, [&texto] { return texto; }, descricao, normalizar);
}

// Checks come first and only add alerts; then the result is one of three: no element, an empty
// element or a filled one. `vazio` comes from the caller because a formatted zero or midnight has
// text and may still count as absent.
TDfeXmlNode TDfeXmlWriter::Escrever(TTipoCampoXml tipo, const QString& idBruto, const QString& tagBruta, int min,
                                    int max, int ocorrencia, const QString& formatado, bool vazio,
                                    const std::function<QString()>& textoSimples, const QString& descricao,
                                    bool normalizar)
{
    const QString id = idBruto.trimmed();
    const QString tag = tagBruta.trimmed();
    if (Decimal(tipo)) {
        // Callers give limits in digits. A maximum of 15 with two places thus accepts
        // "1234567890123.45", which is 16 characters long.
        ++min; // the separator counts
        ++max;
    }
    if (tipo == TTipoCampoXml::ctDigitos && !TextoNumerico(formatado))
        AddAlert(id, tag, descricao, kConteudoInvalido);
    // The layout's decimals have no sign, and its texts stop at U+00FF: such a value is
    // written (or blanked by the normaliser) all the same, never without a word.
    if (Decimal(tipo) && formatado.startsWith(u'-'))
        AddAlert(id, tag, descricao, kConteudoInvalido);
    if (tipo == TTipoCampoXml::ctTexto && ForaDoLatin1(formatado))
        AddAlert(id, tag, descricao, kConteudoInvalido);

    // At most one message leaves this block: the missing value comes before the short text, and a
    // text over the maximum replaces either.
    QString mensagem;
    if (ocorrencia == 1 && vazio && min > 0)
        mensagem = kNenhumValor;
    // Any text shorter than its minimum is reported, one character included.
    if (!formatado.isEmpty() && formatado.size() < min && mensagem.isEmpty())
        mensagem = QStringLiteral("Tamanho menor que o mínimo permitido");
    if (formatado.size() > max)
        mensagem = QStringLiteral("Tamanho maior que o máximo permitido");
    // Quotes the value as given, before zero padding, so the alert shows what to look for. A
    // missing value has nothing to quote.
    if (!mensagem.isEmpty() && mensagem != kNenhumValor && !vazio)
        mensagem += QStringLiteral(" [") + textoSimples() + u']';
    // Called without a test, since `AddAlert` ignores an empty message.
    AddAlert(id, tag, descricao, mensagem);

    QString escrito;
    if (!vazio) {
        // Numbers are ASCII digits already: only texts go through the normaliser.
        escrito = normalizar && !Decimal(tipo) ? NormalizarTexto(formatado, m_opcoes.RetirarAcentos,
                                                                 m_opcoes.RetirarEspacos, m_opcoes.QuebradeLinha)
                                               : formatado;
        // A text the normaliser leaves empty is as good as none: an optional element is
        // left out, a required one is written empty and reported.
        if (escrito.isEmpty()) {
            vazio = true;
            // Skipped when a message already went out for this value, so a text that was too short
            // and then normalised to nothing is not reported twice.
            if (ocorrencia == 1 && min > 0 && mensagem.isEmpty())
                AddAlert(id, tag, descricao, kNenhumValor);
        }
    }
    // The null handle can go straight to `AppendChild`, which does nothing with it, so callers
    // need no test of their own.
    if (vazio && ocorrencia != 1)
        return {};
    TDfeXmlNode elemento = CreateElement(tag);
    // A required element without a value stays in the tree with no text.
    if (!vazio)
        elemento.SetText(escrito);
    return elemento;
}

// The count of letters and digits picks the tag: 1 to 11 is a CPF, while none or 12 and more is a
// CNPJ. Size minimums of 0 keep `Escrever` from reporting an empty or short number, which is left
// to the checks here.
TDfeXmlNode TDfeXmlWriter::AddNodeCNPJCPF(const QString& idCNPJ, const QString& idCPF, const QString& documento,
                                          int ocorrencia, bool completarZeros)
{
    QString numero = SoLetrasEDigitos(documento.trimmed());
    const qsizetype n = numero.size();
    TDfeXmlNode elemento;
    if (n >= 1 && n <= 11) {
        if (completarZeros && n != 11)
            numero = PadEsquerda(numero, 11);
        elemento = AddNode(TTipoCampoXml::ctTexto, idCPF, QStringLiteral("CPF"), 0, 11, ocorrencia, numero, {}, true);
        if (!ValidarCPF(numero))
            AddAlert(idCPF, QStringLiteral("CPF"), QStringLiteral("CPF"), kConteudoInvalido);
    } else {
        // An empty number is padded only when required. Fourteen zeros are a text like any other,
        // so padding an optional one would write an element that should be absent.
        if (completarZeros && n != 14 && (ocorrencia == 1 || n > 0))
            numero = PadEsquerda(numero, 14);
        elemento =
            AddNode(TTipoCampoXml::ctTexto, idCNPJ, QStringLiteral("CNPJ"), 0, 14, ocorrencia, numero, {}, true);
        if (!numero.isEmpty() && !ValidarCNPJ(numero))
            AddAlert(idCNPJ, QStringLiteral("CNPJ"), QStringLiteral("CNPJ"), kConteudoInvalido);
    }
    const qsizetype final = numero.size();
    // Looks at the number after padding, so it concerns lengths no padding brought to 11 or 14,
    // and it adds to the alert of the check digits. The id joins both, since the length does not
    // settle which number was meant.
    if (final != 0 && final != 11 && final != 14)
        AddAlert(idCNPJ + u'-' + idCPF, QStringLiteral("CNPJ-CPF"), QStringLiteral("CNPJ/CPF"), kConteudoInvalido);
    return elemento;
}

// Takes exactly 14 characters and pads nothing: a shorter number gets the size alert from
// `Escrever`, in addition to the one from the check below.
TDfeXmlNode TDfeXmlWriter::AddNodeCNPJ(const QString& id, const QString& cnpj, bool obrigatorio)
{
    const QString numero = SoLetrasEDigitos(cnpj.trimmed());
    TDfeXmlNode elemento = AddNode(TTipoCampoXml::ctDigitos, id, QStringLiteral("CNPJ"), 14, 14, obrigatorio ? 1 : 0,
                                   numero, QStringLiteral("CNPJ(MF)"), true);
    if (!ValidarCNPJ(numero))
        AddAlert(id, QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"), kConteudoInvalido);
    return elemento;
}

void TDfeXmlWriter::AddAlert(const QString& id, const QString& tag, const QString& descricao, const QString& mensagem)
{
    if (mensagem.trimmed().isEmpty())
        return;
    QString linha = m_opcoes.FormatoAlerta;
    linha.replace(QStringLiteral("%TAG%"), tag);
    linha.replace(QStringLiteral("%ID%"), id);
    linha.replace(QStringLiteral("%MSG%"), mensagem);
    linha.replace(QStringLiteral("%DESCRICAO%"), descricao.trimmed());
    // Lines pile up over the writer's life in the order the fields are written; only
    // `LimparAlertas`, open to derived classes, empties the list.
    m_alertas.append(linha);
}

// Lays out values computed elsewhere; nothing is digested or signed here. Each child is filled
// before it is moved into its parent, because the move leaves the local handle empty.
TDfeXmlNode TDfeXmlWriter::CreateSignatureNode(const TSignature& assinatura)
{
    const QString dsig = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");
    const QString c14n = QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
    // Children take no namespace of their own: they inherit the default one the root declares.
    auto comAlgoritmo = [this](const QString& nome, const QString& algoritmo) {
        TDfeXmlNode no = CreateElement(nome);
        no.SetAttribute(QStringLiteral("Algorithm"), algoritmo);
        return no;
    };
    // Sets the text as it comes, past `Escrever`: no normalising, no size check and no alert, so
    // the signature's values are not altered.
    auto comTexto = [this](const QString& nome, const QString& texto) {
        TDfeXmlNode no = CreateElement(nome);
        no.SetText(texto);
        return no;
    };

    TDfeXmlNode signature = CreateElement(QStringLiteral("Signature"), dsig);
    TDfeXmlNode signedInfo = CreateElement(QStringLiteral("SignedInfo"));
    signedInfo.AppendChild(comAlgoritmo(QStringLiteral("CanonicalizationMethod"), c14n));
    signedInfo.AppendChild(comAlgoritmo(QStringLiteral("SignatureMethod"), dsig + QStringLiteral("rsa-sha1")));
    TDfeXmlNode reference = CreateElement(QStringLiteral("Reference"));
    // Copied as given; a leading "#" must already be part of it.
    reference.SetAttribute(QStringLiteral("URI"), assinatura.URI);
    TDfeXmlNode transforms = CreateElement(QStringLiteral("Transforms"));
    // Transforms apply in document order: the signature is taken out of the signed content first,
    // and what remains is then canonicalised.
    transforms.AppendChild(comAlgoritmo(QStringLiteral("Transform"), dsig + QStringLiteral("enveloped-signature")));
    transforms.AppendChild(comAlgoritmo(QStringLiteral("Transform"), c14n));
    reference.AppendChild(std::move(transforms));
    reference.AppendChild(comAlgoritmo(QStringLiteral("DigestMethod"), dsig + QStringLiteral("sha1")));
    reference.AppendChild(comTexto(QStringLiteral("DigestValue"), assinatura.DigestValue));
    signedInfo.AppendChild(std::move(reference));
    signature.AppendChild(std::move(signedInfo));
    // The XML signature schema fixes the sequence `SignedInfo`, `SignatureValue`, `KeyInfo`, so
    // these appends cannot be reordered.
    signature.AppendChild(comTexto(QStringLiteral("SignatureValue"), assinatura.SignatureValue));
    TDfeXmlNode keyInfo = CreateElement(QStringLiteral("KeyInfo"));
    TDfeXmlNode x509Data = CreateElement(QStringLiteral("X509Data"));
    x509Data.AppendChild(comTexto(QStringLiteral("X509Certificate"), assinatura.X509Certificate));
    keyInfo.AppendChild(std::move(x509Data));
    signature.AppendChild(std::move(keyInfo));
    return signature;
}

} // namespace nfe_xml
