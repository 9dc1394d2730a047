/*
 * Checks that the program folder is the executable's own unless PDV_HOME names another, and that
 * file paths are built on it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

#include "core/AppPaths.h"

namespace {

TEST(AppPathsTest, ExecutableFolderOrPdvHome)
{
    const QByteArray saved = qgetenv("PDV_HOME");
    qunsetenv("PDV_HOME");
    const QString exeFolder = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + u'/';
    EXPECT_EQ(core::ProgramFolder(), exeFolder);
    qputenv("PDV_HOME", "/tmp/estacao01/");
    EXPECT_EQ(core::ProgramFolder(), QStringLiteral("/tmp/estacao01/"));
    EXPECT_EQ(core::ProgramFile(QStringLiteral("vx_config.ini")), QStringLiteral("/tmp/estacao01/vx_config.ini"));
    EXPECT_EQ(core::ProgramFilePath(),
              QStringLiteral("/tmp/estacao01/") + QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // qgetenv gives an empty array for an unset variable too, so an empty saved value is put back
    // as unset.
    if (saved.isEmpty())
        qunsetenv("PDV_HOME");
    else
        qputenv("PDV_HOME", saved);
}

} // namespace
