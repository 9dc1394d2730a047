#pragma once
// A demo database (schema and demo rows, as "pdv_dbcreate <location> --demo" makes it) for
// the start-up tests: made once per test program, then copied for each test.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../db/TestDatabase.h"

namespace shelltest {

// The path of the demo database made for this run; empty when it could not be made.
inline QString DemoDatabase()
{
    static QTemporaryDir dir;
    static QString path;
    static bool tried = false;
    if (tried)
        return path;
    tried = true;
    if (!dir.isValid())
        return path;
    const QString target = dir.filePath(QStringLiteral("demo.fdb"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(PDV_DBCREATE_EXE), {QStringLiteral("embedded:") + target, QStringLiteral("--demo")});
    if (!process.waitForFinished(300000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdv_dbcreate: " << process.readAll().toStdString();
        return path;
    }
    path = target;
    return path;
}

// A copy of the demo database at the path, open to the server's user too.
inline bool CopyDemo(const QString& target)
{
    const QString demo = DemoDatabase();
    return !demo.isEmpty() && QFile::copy(demo, target) &&
           QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                             QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther);
}

} // namespace shelltest
