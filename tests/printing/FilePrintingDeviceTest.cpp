/*
 * Checks what the file printing device leaves in its target file after Open, Write and Close,
 * using real files in a temporary folder. Print runs one whole open, write and close cycle and
 * Read fetches the resulting bytes, so the comparisons are made on the file itself. Failures are
 * recognised by the core::EFileError that Open throws, by its message and by Active() being false
 * afterwards.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "printing/FilePrintingDevice.h"

using namespace printing;

namespace {

// A file that can't be opened gives marker text, so it can't pass for an empty one in a
// comparison.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Print(const QString& path, const QByteArray& bytes)
{
    TFilePrintingDevice device(path);
    device.Open();
    device.Write(bytes);
    device.Close();
}

} // namespace

TEST(FilePrintingDeviceTest, CreatesAMissingFileThenAppendsEachPrint)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cupom.prn"));
    // The explicit length keeps the final zero byte, where a plain literal would be cut short: 2 +
    // 8 + 2 + 1 = 13 bytes.
    const QByteArray first("\x1b@primeiro\r\n\x00", 13);
    Print(path, first);
    EXPECT_TRUE(Read(path) == first);
    Print(path, "\xe7segundo");
    EXPECT_TRUE(Read(path) == first + QByteArray("\xe7segundo"));

    // The same object opened again appends as well.
    TFilePrintingDevice device(path);
    for (const char* part : {"a", "b"}) {
        device.Open();
        device.Write(part);
        device.Close();
    }
    EXPECT_TRUE(Read(path).endsWith("segundoab"));
}

TEST(FilePrintingDeviceTest, NoNameOrAFileThatCannotBeOpenedIsAFileError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An empty and a blank name share one message. The other two messages carry the path; the
    // folder "sem" is not created, so the file inside it can't be either.
    const struct
    {
        QString name;
        QString messageStart;
    } cases[] = {
        {QString(), QStringLiteral("Nenhum arquivo foi informado para a impressão.")},
        {QStringLiteral("  "), QStringLiteral("Nenhum arquivo foi informado para a impressão.")},
        {dir.filePath(QStringLiteral("sem/pasta.prn")),
         QStringLiteral("Não foi possível abrir o arquivo de impressão ") + dir.filePath(QStringLiteral("sem/pasta.prn")) + u':'},
        // A folder is not a file to print into.
        {dir.path(), QStringLiteral("Não foi possível abrir o arquivo de impressão ") + dir.path() + u':'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TFilePrintingDevice device(c.name);
        try {
            device.Open();
            ADD_FAILURE() << "opened";
        } catch (const core::EFileError& e) {
            EXPECT_TRUE(e.message().startsWith(c.messageStart)) << e.message().toStdString();
        }
        EXPECT_FALSE(device.Active());
    }
}

TEST(FilePrintingDeviceTest, AFileAnotherDeviceHoldsOpenIsRefusedUntilItCloses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cupom.prn"));
    TFilePrintingDevice first(path);
    first.Open();
    first.Write("um");
    TFilePrintingDevice second(path);
    try {
        second.Open();
        ADD_FAILURE() << "opened while the other device held the file";
    } catch (const core::EFileError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O arquivo de impressão %1 está em uso por outro programa.").arg(path));
    }
    EXPECT_FALSE(second.Active());
    first.Close();
    second.Open();
    second.Write("dois");
    second.Close();
    // The refused Open left the first device's bytes intact, and the later one appended after
    // them.
    EXPECT_EQ(Read(path), QByteArray("umdois"));
}
