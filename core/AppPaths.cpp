/*
 * Works out the program folder anew on each call, from PDV_HOME or else from the executable, and
 * builds the other paths on it.
 */
#include "core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace core {

namespace {
QString ExecutablePath()
{
    QString path;
    if (QCoreApplication::instance())
        path = QCoreApplication::applicationFilePath();
    // Before the application object exists, Linux's link to the running executable supplies the
    // path.
    if (path.isEmpty())
        path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return path;
}
} // namespace

QString ProgramFolder()
{
    QString folder = qEnvironmentVariable("PDV_HOME");
    if (folder.isEmpty())
        folder = QFileInfo(ExecutablePath()).absolutePath();
    // cleanPath drops a trailing slash except on the root "/", hence the test below.
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString ProgramFilePath()
{
    return ProgramFolder() + QFileInfo(ExecutablePath()).fileName();
}

QString ProgramFile(const QString& fileName)
{
    return ProgramFolder() + fileName;
}

} // namespace core
