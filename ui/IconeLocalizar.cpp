/*
 * Supplies the magnifier icon, from a loaded image or from a small drawing.
 */
#include "ui/IconeLocalizar.h"

#include <QPainter>
#include <QPixmap>

#include "data/AddrBizObj.h"

namespace ui {

QIcon IconeLocalizar()
{
    // Tested first, so ImageLists() is not called before the lists exist. A null image also falls
    // through to the drawing.
    if (data::ImageListsCreated()) {
        const QImage imagem = data::ImageLists().ImagesDaBarra.Image(data::TImageLists::kIndiceLocalizar);
        if (!imagem.isNull())
            return QIcon(QPixmap::fromImage(imagem));
    }
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 70, 130), 2));
    p.drawEllipse(QRectF(2, 2, 8, 8));
    // The handle starts at the rim of the lens, a circle of radius 4 around (6, 6).
    p.drawLine(QPointF(9, 9), QPointF(14, 14));
    return QIcon(pixmap);
}

} // namespace ui
