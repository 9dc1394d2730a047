#pragma once
// The database of a test: a copy of the template the build made from the program's schema
// and the tests' own scripts (tests/db; the binary is set up with pdv_test_database). A
// copy takes milliseconds where running the scripts takes seconds, so only the tests of
// the creation itself run them.
#include <QFile>
#include <QString>
#include <QStringList>

namespace dbtest {

// The script folders a test database is made from, in order.
inline QStringList ScriptFolders()
{
    return {QStringLiteral(PDV_DB_SCHEMA_DIR), QStringLiteral(PDV_TEST_DB_SCRIPTS_DIR)};
}

// Opens the folder to every user: a server running under a user of its own creates and
// opens the test's files there too.
inline bool ShareFolder(const QString& path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

// A new test database at the path (a file that must not exist yet), opened either with
// the embedded engine or through a server that reaches the same file.
inline bool CopyTemplate(const QString& path)
{
    return QFile::copy(QStringLiteral(PDV_TEST_DB_TEMPLATE), path) &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                           QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
}

} // namespace dbtest
