#pragma once
// The one-line labels a window shows that it cuts: too narrow for their text, or lying
// partly outside the window. Each as "name: text" for a test's message.
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace testutil {

inline QStringList RotulosCortados(const QWidget& janela)
{
    QStringList cortados;
    for (const QLabel* rotulo : janela.findChildren<QLabel*>()) {
        if (!rotulo->isVisibleTo(&janela) || rotulo->wordWrap() || rotulo->text().trimmed().isEmpty() ||
            !rotulo->pixmap().isNull())
            continue;
        const QRect area = rotulo->contentsRect();
        const QRect naJanela(rotulo->mapTo(&janela, QPoint(0, 0)), rotulo->size());
        const int largura = rotulo->fontMetrics().horizontalAdvance(rotulo->text());
        if (area.width() < largura || area.height() < rotulo->fontMetrics().height() ||
            !janela.rect().contains(naJanela))
            cortados << QStringLiteral("%1: \"%2\" (%3 de %4 px em %5,%6 %7x%8)")
                            .arg(rotulo->objectName(), rotulo->text())
                            .arg(area.width())
                            .arg(largura)
                            .arg(naJanela.x())
                            .arg(naJanela.y())
                            .arg(naJanela.width())
                            .arg(naJanela.height());
    }
    return cortados;
}

} // namespace testutil
