#pragma once
// A picture of a dialog for a look at how it is drawn: PDV_RENDER_DIR/<name>.png, checked to be
// drawn at the expected size and written whole.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <gtest/gtest.h>

namespace shelltest {

// `tamanho` empty: the widget's own size.
inline void Retratar(QWidget& janela, const QString& nome, QSize tamanho = {})
{
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(PDV_RENDER_DIR)));
    const QString path = QStringLiteral(PDV_RENDER_DIR "/%1.png").arg(nome);
    // Written aside and moved into place in one step: the same picture taken by the test's
    // run on the other database at the same time never reads half a file.
    const QString temporario = path + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
    const QPixmap picture = janela.grab();
    EXPECT_EQ(picture.size(), tamanho.isValid() ? tamanho : janela.size());
    EXPECT_TRUE(picture.save(temporario, "PNG")) << temporario.toStdString();
    EXPECT_GT(QFile(temporario).size(), 1000) << temporario.toStdString();
    EXPECT_EQ(std::rename(QFile::encodeName(temporario).constData(), QFile::encodeName(path).constData()), 0)
        << path.toStdString();
}

} // namespace shelltest
