#pragma once
// A picture of a dialog for a look at how it is drawn: PDV_RENDER_DIR/<name>.png, checked to be
// drawn at the expected size and written whole.
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace shelltest {

// `tamanho` empty: the widget's own size.
inline void Retratar(QWidget& janela, const QString& nome, QSize tamanho = {})
{
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(PDV_RENDER_DIR)));
    const QString path = QStringLiteral(PDV_RENDER_DIR "/%1.png").arg(nome);
    QFile::remove(path);
    const QPixmap picture = janela.grab();
    EXPECT_EQ(picture.size(), tamanho.isValid() ? tamanho : janela.size());
    EXPECT_TRUE(picture.save(path, "PNG")) << path.toStdString();
    EXPECT_GT(QFile(path).size(), 1000) << path.toStdString();
}

} // namespace shelltest
