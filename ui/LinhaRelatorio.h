#pragma once
// The tags a textual report's line carries to style itself: "<h>" a silver bar behind the
// line, "<b>" bold type, "<h1>" the heading size, and "<c=" value ">" the type's colour (a
// Windows colour value, red in the low byte, in decimal or "$" hexadecimal; the first tag
// counts). Each tag styles the whole line wherever it stands, and none is printed.
#include <QColor>
#include <QString>

namespace ui {

struct TLinhaRelatorio
{
    QString texto;         // the line without its tags
    bool faixa = false;    // "<h>"
    bool negrito = false;  // "<b>"
    bool destaque = false; // "<h1>"
    QColor cor = Qt::black;

    // Reads the tags of a line. A colour value that is no number (hexadecimal letters
    // without "$") or does not fit in a colour leaves the type black; the tag is removed.
    static TLinhaRelatorio Ler(const QString& linha);
};

} // namespace ui
