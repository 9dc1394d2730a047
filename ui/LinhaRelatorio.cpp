/*
 * Parses a report line's style tags into flags and a colour, then strips them to leave the
 * printable text. Ler reads the tags from the untouched line first and removes them from a copy
 * afterwards.
 */
#include "ui/LinhaRelatorio.h"

#include <QRegularExpression>

namespace ui {

namespace {

const QRegularExpression& ExpressaoCor()
{
    static const QRegularExpression expressao(QStringLiteral("<c=(\\$?[a-fA-F0-9]+)>"));
    return expressao;
}

// A Windows colour value: red in the low byte, green in the second, blue in the third.
bool LerCor(const QString& valor, QColor& cor)
{
    bool ok = false;
    const qulonglong numero = valor.startsWith(u'$') ? valor.mid(1).toULongLong(&ok, 16) : valor.toULongLong(&ok, 10);
    if (!ok || numero > 0xFFFFFFu)
        return false;
    // "$FF0000" gives red 0, green 0, blue 255; decimal "255" is pure red. A value above 24 bits,
    // such as "$1000000", was refused above and left cor untouched.
    cor = QColor(int(numero & 0xFF), int((numero >> 8) & 0xFF), int((numero >> 16) & 0xFF));
    return true;
}

} // namespace

TLinhaRelatorio TLinhaRelatorio::Ler(const QString& linha)
{
    TLinhaRelatorio resultado;
    const QRegularExpressionMatch primeira = ExpressaoCor().match(linha);
    if (primeira.hasMatch()) {
        QColor cor;
        if (LerCor(primeira.captured(1), cor))
            resultado.cor = cor;
    }
    // "<h>" is not found inside "<h1>", as the closing bracket is part of the search.
    resultado.faixa = linha.contains(QStringLiteral("<h>"));
    resultado.negrito = linha.contains(QStringLiteral("<b>"));
    resultado.destaque = linha.contains(QStringLiteral("<h1>"));

    QString texto = linha;
    texto.remove(QStringLiteral("<h>"));
    texto.remove(QStringLiteral("<b>"));
    texto.remove(QStringLiteral("<h1>"));
    texto.remove(ExpressaoCor());
    resultado.texto = texto;
    return resultado;
}

} // namespace ui
