#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "core/Exceptions.h"
#include "core/SystemUtils.h"

using namespace core;

// This test program carries a version of its own, read back below.
PDV_EMBED_FILE_VERSION(7, 8, 9, 10);

namespace {

// Assembled at run time so this program holds no stray marker besides the embedded one.
QByteArray marker()
{
    QByteArray tag("PDV-FILE-");
    tag += "VERSION:";
    return tag;
}

class FileVersionTest : public ::testing::Test
{
protected:
    QString write(const QByteArray& contents)
    {
        const QString name = m_dir.filePath(QStringLiteral("f%1.bin").arg(++m_count));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return name;
    }
    // A binary-looking file with the marker between other bytes.
    QString withMarker(const QByteArray& value)
    {
        return write(QByteArray("\x7f" "ELF\0\0junk", 10) + marker() + value + QByteArray(1, '\0') + "tail");
    }

    QTemporaryDir m_dir;
    int m_count = 0;
};

} // namespace

TEST_F(FileVersionTest, ReadsTheFirstMarker)
{
    struct Case
    {
        QByteArray contents;
        QString expected;
    };
    const Case cases[] = {
        {"x" + marker() + "1.2.3.4" + QByteArray(1, '\0'), "1.2.3.4"},
        {marker() + "10.0.65535.7;flags=0x2B", "10.0.65535.7"}, // at the end, no NUL
        {marker() + "3.1.0.0" + QByteArray(1, '\0') + marker() + "9.9.9.9", "3.1.0.0"},
        {"no marker here", "0.0.0.0"},
        {"", "0.0.0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFileVersionText(write(c.contents)), c.expected) << c.contents.toStdString();

    uint16_t major = 1, minor = 1, release = 1, build = 1;
    GetFileVersion(withMarker("4.12.300.65535"), major, minor, release, build);
    EXPECT_EQ(major, 4);
    EXPECT_EQ(minor, 12);
    EXPECT_EQ(release, 300);
    EXPECT_EQ(build, 65535);
    GetFileVersion(m_dir.filePath("missing.exe"), major, minor, release, build);
    EXPECT_EQ(major + minor + release + build, 0);
    EXPECT_EQ(GetFileVersionText(m_dir.filePath("missing.exe")), "0.0.0.0");
}

// The version is kept per file, but a file that changed is read again.
TEST_F(FileVersionTest, AChangedFileIsReadAgain)
{
    const QString nome = withMarker("1.2.3.4");
    EXPECT_EQ(GetFileVersionText(nome), "1.2.3.4");
    EXPECT_EQ(GetFileVersionText(nome), "1.2.3.4");
    {
        QFile file(nome);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(marker() + "10.20.30.40" + QByteArray(1, '\0'));
    }
    EXPECT_EQ(GetFileVersionText(nome), "10.20.30.40");
    QFile::remove(nome);
    EXPECT_EQ(GetFileVersionText(nome), "0.0.0.0");
}

TEST_F(FileVersionTest, FormatFileVersionAppliesTheFormatInOrder)
{
    EXPECT_EQ(FormatFileVersion(withMarker("2.5.1.30"), "v%d.%d (release %d, build %.4d)"),
              "v2.5 (release 1, build 0030)");
}

TEST_F(FileVersionTest, UnreadableMarkerRaises)
{
    for (const QByteArray& value : {QByteArray("1.2.3"), QByteArray("1.2.x.4"), QByteArray("1.2.3.70000"),
                                   QByteArray(""), QByteArray("1..3.4"), QByteArray("1.2.3.4.5"),
                                   QByteArray("1.2.3.4;flags=zz"), QByteArray("1.2.3.4;x=1"),
                                   QByteArray("-1.2.3.4")}) {
        const QString file = withMarker(value);
        try {
            GetFileVersionText(file);
            ADD_FAILURE() << value.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), "Can't read fixed file information") << value.toStdString();
        }
        bool s, p, d, r;
        EXPECT_THROW(GetFileVersionFlags(file, s, p, d, r), Exception) << value.toStdString();
    }
}

TEST_F(FileVersionTest, Flags)
{
    struct Case
    {
        QByteArray value;
        bool special, privateBuild, debug, prerelease;
    };
    const Case cases[] = {
        {"1.0.0.0", false, false, false, false},
        {"1.0.0.0;flags=0x20", true, false, false, false},
        {"1.0.0.0;flags=0x08", false, true, false, false},
        {"1.0.0.0;flags=0x01", false, false, true, false},
        {"1.0.0.0;flags=0x02", false, false, false, true},
        {"1.0.0.0;flags=0x2B", true, true, true, true},
        {"1.0.0.0;flags=0x14", false, false, false, false}, // bits nobody tests
    };
    for (const auto& c : cases) {
        bool s = !c.special, p = !c.privateBuild, d = !c.debug, r = !c.prerelease;
        EXPECT_TRUE(GetFileVersionFlags(withMarker(c.value), s, p, d, r));
        EXPECT_EQ(s, c.special) << c.value.toStdString();
        EXPECT_EQ(p, c.privateBuild) << c.value.toStdString();
        EXPECT_EQ(d, c.debug) << c.value.toStdString();
        EXPECT_EQ(r, c.prerelease) << c.value.toStdString();
    }
    bool s = true, p = true, d = true, r = true;
    EXPECT_FALSE(GetFileVersionFlags(write("plain"), s, p, d, r));
    EXPECT_FALSE(s || p || d || r);
}

TEST(SystemUtils, EmbeddedVersionIsTheOnlyMarkerOfTheProgram)
{
    EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationFilePath()), "7.8.9.10");
}

TEST(SystemUtils, FileSizeByName)
{
    QTemporaryDir dir;
    const auto make = [&](const QString& name, int size) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    };
    make("b.dat", 3);
    make("a.dat", 7);
    make("[x].txt", 11);
    make(".oculto", 2);
    struct Case
    {
        QString name;
        int64_t size;
    };
    const Case cases[] = {
        {"b.dat", 3},
        {"missing.dat", -1},
        {"*.dat", 7}, // the first by name
        {"b.d?t", 3},
        {"?.dat", 7},
        {"*.zip", -1},
        {"[x].txt", 11}, // brackets are plain characters
        {"[x]*", 11},
        {".oculto", 2},
        {"*culto", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSizeByName(dir.filePath(c.name)), c.size) << c.name.toStdString();
    EXPECT_EQ(FileSizeByName(QString()), -1);
    EXPECT_EQ(FileSizeByName(dir.filePath("nowhere/*.dat")), -1);
}

TEST(SystemUtils, GetTempDirEndsWithSlash)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", dir.path().toUtf8());
    const QString temp = GetTempDir();
    qputenv("TMPDIR", saved);
    EXPECT_EQ(temp, QDir(dir.path()).canonicalPath() + "/");
    EXPECT_TRUE(GetTempDir().endsWith('/'));
}

TEST(ExecuteAndWait, ReturnsTheExitCodeOrAnErrorCode)
{
    struct Case
    {
        QString commandLine;
        int expected;
    };
    const Case cases[] = {
        {"/bin/sh -c 'exit 3'", 3},
        {"/bin/sh -c \"exit 0\"", 0},
        {R"(/bin/sh -c 'exit "$0"' 5)", 5},
        {R"(/bin/sh -c "exit \$#" a\ b "c d" 'e "f')", 2}, // $0 is "a b"; "c d" and 'e "f' follow
        {"/bin/sh -c 'kill -9 $$'", 128 + 9},
        {"/nonexistent/program --flag", ExecuteStartFailed},
        {"", ExecuteStartFailed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExecuteAndWait(c.commandLine, 1), c.expected) << c.commandLine.toStdString();
}

TEST(ExecuteAndWait, UsesAtMostTheFirst260Characters)
{
    // "exit $#" gives the number of arguments that reached the program.
    QString commandLine = QStringLiteral("/bin/sh -c 'exit $#' p");
    const int fitting = (260 - commandLine.size()) / 2;
    commandLine += QStringLiteral(" a").repeated(fitting + 50);
    EXPECT_EQ(ExecuteAndWait(commandLine, 1), fitting);
}

TEST(ExecuteAndWait, TimeOutKillsTheProgram)
{
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(ExecuteAndWait("sleep 5", 1, 200), ExecuteTimedOut);
    EXPECT_LT(elapsed.elapsed(), 3000);
    EXPECT_EQ(ExecuteAndWait("/bin/sh -c 'exit 4'", 1, 5000), 4);
}

TEST(ExecuteAndWait, EventLoopKeepsRunningWhileWaiting)
{
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    EXPECT_EQ(ExecuteAndWait("sleep 0.4", 1), 0);
    EXPECT_TRUE(fired);
}
