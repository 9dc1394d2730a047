/*
 * Converts between the bytes of an exchange file and a map of its fields. Ler decodes the whole
 * text, then splits it into lines and collects format errors beside the fields instead of
 * stopping; Bytes goes the other way from the map alone, so neither the original text nor its
 * errors influence what is written. Both directions share the kAlto table.
 */
#include "tests/tef/simulador/ArquivoTroca.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace simulador {

namespace {

// 0x80..0x9F of Windows-1252; 0 where the code page leaves the byte undefined.
constexpr char16_t kAlto[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

// Byte 0x80 takes kAlto[0] and becomes U+20AC; 0x81 finds 0 there, becomes U+FFFD and sets the
// invalid flag. The output has one character per byte.
QString ArquivoTroca::DeWindows1252(const QByteArray& bytes, bool* invalido)
{
    QString s;
    s.reserve(bytes.size());
    bool ruim = false;
    for (const char c : bytes) {
        // Plain char may be signed, and a negative value would miss the range test below.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0) {
            const char16_t u = kAlto[b - 0x80];
            ruim = ruim || u == 0;
            s += QChar(u == 0 ? char16_t(0xFFFD) : u);
        } else {
            // Outside 0x80 to 0x9F the byte value is itself the Unicode code point.
            s += QChar(char16_t(b));
        }
    }
    if (invalido)
        *invalido = ruim;
    return s;
}

// Works per UTF-16 unit; what the code page lacks becomes '?', so a character outside the basic
// plane gives two of them.
QByteArray ArquivoTroca::ParaWindows1252(const QString& texto)
{
    QByteArray b;
    b.reserve(texto.size());
    for (const QChar ch : texto) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            b += char(u);
            continue;
        }
        char achado = '?';
        for (int i = 0; i < 32; ++i)
            if (kAlto[i] != 0 && kAlto[i] == u)
                achado = char(0x80 + i);
        b += achado;
    }
    return b;
}

ArquivoTroca ArquivoTroca::Ler(const QByteArray& bytes)
{
    static const QRegularExpression formatoChave(QStringLiteral("^\\d{3}-\\d{3}$"));
    ArquivoTroca a;
    bool invalido = false;
    a.texto = DeWindows1252(bytes, &invalido);
    if (invalido)
        a.erros << QStringLiteral("bytes que o Windows-1252 não define");
    // Text the till sent as UTF-8 would reach a real client garbled.
    bool temAlto = false;
    // Pure ASCII is valid in both encodings, so only a high byte makes the UTF-8 test below
    // meaningful.
    for (const char c : bytes)
        temAlto = temAlto || static_cast<unsigned char>(c) >= 0x80;
    if (temAlto) {
        // The decoder works lazily: its error state is set only once the result is converted to a
        // QString, hence the discarded conversion.
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)QString(utf8(bytes));
        if (!utf8.hasError())
            a.erros << QStringLiteral("o texto parece UTF-8, não Windows-1252");
    }

    // Text ending in a line feed yields one empty last piece, which is dropped and not counted as
    // a line.
    QList<QByteArray> linhas = bytes.split('\n');
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    else if (!linhas.isEmpty())
        a.erros << QStringLiteral("a última linha não termina em CRLF");
    QString anterior;
    int numero = 0;
    for (QByteArray linha : linhas) {
        ++numero;
        if (linha.endsWith('\r'))
            linha.chop(1);
        else if (numero <= linhas.size() - 1 || bytes.endsWith('\n'))
            a.erros << QStringLiteral("linha %1 termina só em LF, sem CR").arg(numero);
        const QString l = DeWindows1252(linha);
        // The first '=' divides the line, so a value may contain more of them.
        const qsizetype igual = l.indexOf(u'=');
        if (igual < 0) {
            a.erros << QStringLiteral("linha %1 sem '=': %2").arg(numero).arg(l);
            continue;
        }
        const QString chave = l.left(igual).trimmed().toLower();
        const QString valor = l.mid(igual + 1).trimmed();
        if (!formatoChave.match(chave).hasMatch()) {
            a.erros << QStringLiteral("linha %1 com chave fora do formato KKK-III: %2").arg(numero).arg(chave);
            continue;
        }
        // Tested before this line is stored, so the trailer does not accuse itself.
        if (a.Completo())
            a.erros << QStringLiteral("linha %1 depois do 999-999").arg(numero);
        // A repeated key is reported, yet its last value wins below. Comparing keys as text is
        // enough because their digits have fixed width.
        if (a.campos.count(chave))
            a.erros << QStringLiteral("chave %1 repetida").arg(chave);
        else if (!anterior.isEmpty() && chave < anterior)
            a.erros << QStringLiteral("chave %1 fora de ordem (depois de %2)").arg(chave, anterior);
        if (chave == kTrailer && valor != QStringLiteral("0"))
            a.erros << QStringLiteral("999-999 com valor %1 em vez de 0").arg(valor);
        anterior = chave;
        a.campos[chave] = valor;
    }
    return a;
}

// The map's order sorts the fields, which puts 999-999 after any other key of the format.
QByteArray ArquivoTroca::Bytes(bool comTrailer) const
{
    QByteArray b;
    for (const auto& [chave, valor] : campos) {
        if (chave == kTrailer && !comTrailer)
            continue;
        b += ParaWindows1252(chave + QStringLiteral(" = ") + valor);
        b += "\r\n";
    }
    return b;
}

void ArquivoTroca::Definir(const QString& chave, const QString& valor)
{
    campos[chave.toLower()] = valor;
}

// An absent field and an empty one both give an empty string; Tem tells them apart.
QString ArquivoTroca::Valor(const QString& chave) const
{
    const auto it = campos.find(chave.toLower());
    return it == campos.end() ? QString() : it->second;
}

} // namespace simulador
