/*
 * Fits a text to a connection's character set by keeping, replacing or refusing each character. A
 * first scan returns texts that need no change as they are; otherwise the rest is walked by whole
 * characters, trying the plain equivalent first and then whether the set can hold it. The walk
 * ends at the first refusal.
 */
#include "platform/TextoConexao.h"

#include "core/Cp1252.h"
#include "platform/FbClient.h"

namespace platform {

namespace {

// The list is in the header.
const char* EquivalenteSimples(char32_t c)
{
    switch (c) {
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
        return "-";
    case 0x2018: case 0x2019: case 0x201A: case 0x201B:
        return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F:
        return "\"";
    case 0x2026:
        return "...";
    case 0x00A0: case 0x202F:
        return " ";
    default:
        return nullptr;
    }
}

bool Guarda(unsigned charsetId, char32_t c)
{
    switch (charsetId) {
    case fb::CsUtf8:
    case fb::CsUnicodeFss:
        return true;
    case fb::CsAscii:
        return c <= 0x7F;
    case fb::CsWin1252:
        // An answer of "?" is read as no place in the set, so a real question mark is accepted
        // before asking.
        return c == u'?' || (c <= 0xFFFF && core::ToCp1252(QString(QChar(static_cast<char16_t>(c)))) != "?");
    default:
        return c <= 0xFF;
    }
}

} // namespace

QString TextoNaConexao(const QString& texto, unsigned charsetId, QString* recusado)
{
    if (recusado)
        recusado->clear();
    if (charsetId == fb::CsUtf8 || charsetId == fb::CsUnicodeFss)
        return texto;
    // The common case: nothing to replace or refuse.
    const char16_t limite = charsetId == fb::CsAscii ? 0x7F : 0xFF;
    const bool simples = charsetId != fb::CsWin1252; // Windows-1252 holds every listed character
    qsizetype i = 0;
    // The no-break space is within Latin-1 but has to be replaced, so it ends the quick scan.
    while (i < texto.size() && texto.at(i).unicode() <= limite && !(simples && texto.at(i).unicode() == 0xA0))
        ++i;
    if (i == texto.size())
        return texto;

    QString saida = texto.left(i);
    while (i < texto.size()) {
        const char16_t unidade = texto.at(i).unicode();
        // A pair is taken as one character, so a refusal reports both halves.
        const bool par = QChar::isHighSurrogate(unidade) && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate();
        const char32_t c = par ? QChar::surrogateToUcs4(unidade, texto.at(i + 1).unicode()) : unidade;
        const qsizetype tamanho = par ? 2 : 1;
        // On Latin-1, "a–b" becomes "a-b", while "10 €" stops at the euro sign: "10 " is returned
        // and `recusado` gets "€".
        if (const char* equivalente = simples ? EquivalenteSimples(c) : nullptr) {
            saida += QLatin1String(equivalente);
        } else if (Guarda(charsetId, c) && !QChar::isSurrogate(c)) {
            saida += texto.mid(i, tamanho);
        } else {
            if (recusado)
                *recusado = texto.mid(i, tamanho);
            return saida;
        }
        i += tamanho;
    }
    return saida;
}

} // namespace platform
