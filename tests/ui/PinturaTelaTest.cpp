#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QThreadPool>

#include "ui/PinturaTela.h"

namespace {

// A repaint large enough for Qt to split its fills over the pool (hundreds of lines of a
// scaled image and a gradient) still paints every line with one pool thread.
TEST(PinturaTelaTest, PintaTelaGrandeComUmaThreadNoPool)
{
    const int antes = QThreadPool::globalInstance()->maxThreadCount();
    ui::AjustarPinturaTela();
    EXPECT_EQ(QThreadPool::globalInstance()->maxThreadCount(), 1);

    QImage fundo(64, 64, QImage::Format_ARGB32_Premultiplied);
    fundo.fill(QColor(10, 120, 200));
    QLabel label;
    label.setScaledContents(true);
    label.setPixmap(QPixmap::fromImage(fundo));
    label.resize(1024, 768);
    const QImage tela = label.grab().toImage();
    ASSERT_EQ(tela.size(), QSize(1024, 768));
    for (const QPoint p : {QPoint(0, 0), QPoint(512, 384), QPoint(1023, 767), QPoint(3, 700)})
        EXPECT_EQ(QColor(tela.pixel(p)), QColor(10, 120, 200)) << p.x() << "," << p.y();

    QImage gradiente(600, 700, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter pintor(&gradiente);
        QLinearGradient g(0, 0, 0, 700);
        g.setColorAt(0, Qt::black);
        g.setColorAt(1, Qt::white);
        pintor.fillRect(gradiente.rect(), g);
        pintor.drawImage(QRect(0, 0, 600, 700), fundo);
    }
    EXPECT_EQ(QColor(gradiente.pixel(599, 699)), QColor(10, 120, 200));
    QThreadPool::globalInstance()->setMaxThreadCount(antes);
}

} // namespace
