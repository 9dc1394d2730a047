#pragma once
// Leaves a picture of a widget in the build folder ("renders" beside the test program),
// for a look at how a control or dialog is drawn.
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Returns the path of the PNG written, or an empty text when it could not be written.
inline QString RenderWidgetToPng(QWidget* widget, const QString& fileName)
{
    if (!widget)
        return {};
    QDir dir(QCoreApplication::applicationDirPath());
    if (!dir.mkpath(QStringLiteral("renders")) || !dir.cd(QStringLiteral("renders")))
        return {};
    const QString path = dir.filePath(fileName.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)
                                          ? fileName
                                          : fileName + QStringLiteral(".png"));
    return widget->grab().save(path, "PNG") ? path : QString();
}
