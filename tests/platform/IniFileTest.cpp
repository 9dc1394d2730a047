#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "core/Exceptions.h"
#include "platform/IniFile.h"

using platform::TIniFile;

namespace {

class IniFileTest : public ::testing::Test
{
protected:
    QString Path() const { return m_dir.filePath(QStringLiteral("vx_config.ini")); }

    void WriteBytes(const QByteArray& bytes)
    {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray ReadBytes() const
    {
        QFile f(Path());
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    }

    QTemporaryDir m_dir;
};

// Mixed line ends, comments, odd spacing, broken lines and a key before any section.
const QByteArray kSample = "orphan=1\r\n"
                           "; comment=not a key\r\n"
                           "[Dispositivos]\r\n"
                           "  UsarBalanca = 1  \n"
                           "Porta=\r"
                           "broken line without separator\r\n"
                           "=no name\r\n"
                           "Nome=\"EPSON TM\"\r\n"
                           "Aspas='x'\r\n"
                           "Meia=\"abc\r\n"
                           "Velocidade=9600\r\n"
                           "velocidade=19200\r\n"
                           "[ Outra Secao ]\r\n"
                           "chave.com.pontos=v\r\n"
                           "[dispositivos]\r\n"
                           "Segunda=2\r\n"
                           "[Sem fim";

TEST_F(IniFileTest, ReadsStringsAsThePlatformDoes)
{
    WriteBytes(kSample);
    TIniFile ini(Path());
    struct Case
    {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"dispositivos", "usarbalanca", "1"},      // names without case, value trimmed
        {"Dispositivos", "Porta", ""},             // present and empty: empty, not the default
        {"Dispositivos", "Ausente", "def"},        // missing: the default
        {"Dispositivos", "Nome", "EPSON TM"},      // enclosing quotes dropped
        {"Dispositivos", "Aspas", "x"},
        {"Dispositivos", "Meia", "\"abc"},         // unmatched quote kept
        {"Dispositivos", "Velocidade", "9600"},    // first of a repeated key
        {"Dispositivos", "Segunda", "def"},        // a repeated section is not read
        {"Dispositivos", "broken line without separator", "def"},
        {"Dispositivos", "; comment", "def"},
        {"Outra Secao", "chave.com.pontos", "v"},  // header name trimmed
        {"", "orphan", "def"},                     // keys before any section belong to none
        {"Nada", "x", "def"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("def")),
                  QString::fromUtf8(c.expected))
            << c.section << "." << c.key;
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("SEM FIM")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Dispositivos"), QStringLiteral("porta")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Dispositivos"), QStringLiteral("Ausente")));
}

TEST_F(IniFileTest, ReadsIntegersAndBooleansWithTheirDefaults)
{
    struct Case
    {
        const char* value;
        int integer;
        bool boolean;
    };
    // Default -7 for integers, true for Booleans.
    const Case cases[] = {
        {"3", 3, true},          {" -5 ", -5, true},     {"0", 0, false},
        {"2", 2, true},          {"0x1F", 31, true},     {"0XfF", 255, true},
        {"0xFFFFFFFF", -1, true}, {"0x", -7, true},      {"0x1G", -7, true},
        {"abc", -7, true},       {"12abc", -7, true},    {"", -7, true},
        {"True", -7, true},      {"99999999999", -7, true}, {"1.5", -7, true},
    };
    for (const Case& c : cases) {
        WriteBytes(QByteArray("[S]\r\nk=") + c.value + "\r\n");
        TIniFile ini(Path());
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), -7), c.integer) << c.value;
        EXPECT_EQ(ini.ReadBool(QStringLiteral("S"), QStringLiteral("k"), true), c.boolean) << c.value;
    }
    TIniFile ini(Path());
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("missing"), false));
}

TEST_F(IniFileTest, MissingFileReadsDefaultsAndFirstWriteCreatesIt)
{
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("b"), 4), 4);
    EXPECT_TRUE(ini.ReadSectionValues(QStringLiteral("A")).isEmpty());
    ini.WriteBool(QStringLiteral("A"), QStringLiteral("b"), true);
    ini.WriteInteger(QStringLiteral("A"), QStringLiteral("c"), -12);
    EXPECT_EQ(ReadBytes(), QByteArray("[A]\r\nb=1\r\nc=-12\r\n"));
    ini.WriteBool(QStringLiteral("a"), QStringLiteral("B"), false);
    EXPECT_EQ(ReadBytes(), QByteArray("[A]\r\nb=0\r\nc=-12\r\n"));
}

// Each write must change exactly the bytes of its own line and leave every other byte alone.
TEST_F(IniFileTest, WriteTouchesOnlyItsOwnLine)
{
    const QByteArray original = "; station settings\r\n"
                                "[Data Location]\r\n"
                                "VendaLux = C:\\dados\\base.fdb\r\n"
                                "ServerName=srv\n"
                                "; trailing comment of the section\r\n"
                                "\r\n"
                                "[Desconhecida]\r\n"
                                "Z=1\r\n"
                                "A=2\r\n"
                                "\r\n"
                                "[Ultima]\r\n"
                                "x=1";
    // Lines the file's encoding cannot decode (FF after a UTF-8 byte-order mark, a broken
    // UTF-8 sequence), in the written line's own name and elsewhere.
    const QByteArray bom = "\xEF\xBB\xBF; config\r\n[A]\r\nK=1\r\n;\xFF\r\n";
    const QByteArray bomName = "\xEF\xBB\xBF[A]\r\nK\xC3 = 1\r\nL=\xE9\r\n";
    struct Case
    {
        QByteArray before;
        const char* section;
        const char* key;
        const char* value;
        QByteArray expected;
    };
    const Case cases[] = {
        // Existing key, named in another case: its name and spacing before "=" stay.
        {original, "data location", "VENDALUX", "D:\\nova.fdb",
         QByteArray(original).replace("VendaLux = C:\\dados\\base.fdb", "VendaLux = D:\\nova.fdb")},
        // LF-ended line keeps its LF.
        {original, "Data Location", "servername", "", QByteArray(original).replace("ServerName=srv\n", "ServerName=\n")},
        // New key: after the section's last key, before its trailing comment and blank line.
        {original, "Data Location", "ModoStandAlone", "1",
         QByteArray(original).replace("ServerName=srv\n", "ServerName=srv\nModoStandAlone=1\r\n")},
        {original, "Desconhecida", "M", "3", QByteArray(original).replace("A=2\r\n", "A=2\r\nM=3\r\n")},
        // Last line without an end gets one before the new line follows it.
        {original, "Ultima", "y", "2", original + "\r\ny=2\r\n"},
        {original, "Ultima", "X", "9", QByteArray(original).replace("x=1", "x=9")},
        // New section at the end.
        {original, "Nova", "k", "v", original + "\r\n[Nova]\r\nk=v\r\n"},
        // Undecodable bytes stay as they were, in other lines and before the written value.
        {bom, "A", "K", "2", QByteArray(bom).replace("K=1", "K=2")},
        {bom, "A", "N", "\xC3\xA7", QByteArray(bom).replace("K=1\r\n", "K=1\r\nN=\xC3\xA7\r\n")},
        {bomName, "A", "K\xEF\xBF\xBD", "2", QByteArray(bomName).replace("K\xC3 = 1", "K\xC3 = 2")},
        {bomName, "A", "L", "x", QByteArray(bomName).replace("L=\xE9", "L=x")},
    };
    for (const Case& c : cases) {
        WriteBytes(c.before);
        TIniFile ini(Path());
        ini.WriteString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.value));
        EXPECT_EQ(ReadBytes(), c.expected) << c.section << "." << c.key;
    }
}

TEST_F(IniFileTest, NewKeyInEmptySectionGoesRightAfterHeader)
{
    WriteBytes("[A]\r\n\r\n; about B\r\n[B]\r\nk=1\r\n");
    TIniFile ini(Path());
    ini.WriteString(QStringLiteral("A"), QStringLiteral("n"), QStringLiteral("v"));
    EXPECT_EQ(ReadBytes(), QByteArray("[A]\r\nn=v\r\n\r\n; about B\r\n[B]\r\nk=1\r\n"));
}

TEST_F(IniFileTest, DeleteKeyAndEraseSectionRemoveOnlyTheirLinesInAnyCase)
{
    const QByteArray inicial = "[A]\r\nk=1\r\nK = 2\r\noutra=3\r\n[B]\r\nk=4\r\n[a]\r\nk=5\r\n";
    struct Caso
    {
        std::function<void(TIniFile&)> operacao;
        QByteArray esperado;
    };
    const std::vector<Caso> casos{
        {[](TIniFile& i) { i.DeleteKey(QStringLiteral("a"), QStringLiteral("k")); },
         "[A]\r\noutra=3\r\n[B]\r\nk=4\r\n[a]\r\n"},
        {[](TIniFile& i) { i.DeleteKey(QStringLiteral("B"), QStringLiteral("nenhuma")); }, inicial},
        {[](TIniFile& i) { i.EraseSection(QStringLiteral("a")); }, "[B]\r\nk=4\r\n"},
        {[](TIniFile& i) { i.EraseSection(QStringLiteral("C")); }, inicial},
    };
    for (const Caso& c : casos) {
        WriteBytes(inicial);
        TIniFile ini(Path());
        c.operacao(ini);
        EXPECT_EQ(ReadBytes(), c.esperado);
        EXPECT_EQ(ini.ReadString(QStringLiteral("B"), QStringLiteral("k"), QString()), c.esperado.contains("[B]") ? "4" : "");
    }
}

TEST_F(IniFileTest, TextIsWindows1252)
{
    WriteBytes("[Empresa]\r\nNome=A\xE7\xE3o\r\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Empresa"), QStringLiteral("Nome"), QString()), QStringLiteral("Ação"));
    ini.WriteString(QStringLiteral("Empresa"), QStringLiteral("Cidade"), QStringLiteral("São Paulo €"));
    EXPECT_EQ(ReadBytes(), QByteArray("[Empresa]\r\nNome=A\xE7\xE3o\r\nCidade=S\xE3o Paulo \x80\r\n"));
}

TEST_F(IniFileTest, Utf8FileWithByteOrderMarkStaysUtf8)
{
    WriteBytes("\xEF\xBB\xBF[Data Location]\r\nvendalux=C:\\A\xC3\xA7\xC3\xA3o.fdb\r\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Data Location"), QStringLiteral("vendalux"), QString()),
              QStringLiteral("C:\\Ação.fdb"));
    ini.WriteString(QStringLiteral("Data Location"), QStringLiteral("servername"), QStringLiteral("ç"));
    EXPECT_EQ(ReadBytes(),
              QByteArray("\xEF\xBB\xBF[Data Location]\r\nvendalux=C:\\A\xC3\xA7\xC3\xA3o.fdb\r\nservername=\xC3\xA7\r\n"));
}

TEST_F(IniFileTest, ValueWithLineBreaksCannotSplitTheFile)
{
    TIniFile ini(Path());
    ini.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("x\r\n[B]\ny=1"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("B")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("k"), QString()), QStringLiteral("x [B] y=1"));
}

TEST_F(IniFileTest, SectionValuesInFileOrder)
{
    WriteBytes(kSample);
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("DISPOSITIVOS")),
              (QStringList{QStringLiteral("UsarBalanca=1"), QStringLiteral("Porta="), QStringLiteral("Nome=EPSON TM"),
                           QStringLiteral("Aspas=x"), QStringLiteral("Meia=\"abc"),
                           QStringLiteral("Velocidade=9600")}));
}

TEST_F(IniFileTest, WritesLeaveNoTemporaryFilesBehind)
{
    TIniFile ini(Path());
    for (int i = 0; i < 5; ++i)
        ini.WriteInteger(QStringLiteral("A"), QStringLiteral("k%1").arg(i), i);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("vx_config.ini")});
}

// The station's file holds the database password: under the usual umask, a file readable
// by all before the write is its owner's only after it, and a file the write makes is too.
TEST_F(IniFileTest, AWrittenFileIsItsOwnersOnly)
{
    const mode_t umaskAntes = ::umask(022);
    const auto modo = [](const QString& caminho) {
        struct stat st{};
        return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? (st.st_mode & 0777) : mode_t(0777);
    };
    WriteBytes("[Database]\r\nPassword=s3gr3d0\r\n");
    EXPECT_EQ(modo(Path()), 0644u);
    TIniFile ini(Path());
    ini.WriteString(QStringLiteral("Estacao"), QStringLiteral("ID"), QStringLiteral("2"));
    EXPECT_EQ(modo(Path()), 0600u);
    EXPECT_EQ(ReadBytes(), QByteArray("[Database]\r\nPassword=s3gr3d0\r\n[Estacao]\r\nID=2\r\n"));

    const QString novo = m_dir.filePath(QStringLiteral("nova.ini"));
    TIniFile(novo).WriteInteger(QStringLiteral("Estacao"), QStringLiteral("ID"), 3);
    EXPECT_EQ(modo(novo), 0600u);
    ::umask(umaskAntes);
}

TEST_F(IniFileTest, FailedWriteRaisesFileErrorWithoutTheValue)
{
    // The parent of the target is a regular file, so nothing can be created there.
    const QString blocker = m_dir.filePath(QStringLiteral("arquivo"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TIniFile ini(blocker + QStringLiteral("/vx_config.ini"));
    try {
        ini.WriteString(QStringLiteral("Banco"), QStringLiteral("Senha"), QStringLiteral("s3gr3d0"));
        FAIL() << "no error";
    } catch (const core::EFileError& e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("s3gr3d0")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("vx_config.ini")));
    }
}

// Concurrent writers of one object must not lose each other's keys.
TEST_F(IniFileTest, ConcurrentWritesKeepEveryKey)
{
    TIniFile ini(Path());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&ini, t] {
            for (int i = 0; i < 10; ++i)
                ini.WriteInteger(QStringLiteral("T%1").arg(t), QStringLiteral("k%1").arg(i), t * 100 + i);
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(ini.ReadInteger(QStringLiteral("T%1").arg(t), QStringLiteral("k%1").arg(i), -1), t * 100 + i);
}

// The file is kept parsed between reads, yet every change made by anyone else is seen by
// the very next read: in place with the same size in the same instant, in place with its
// modification time put back, replaced by a rename, removed and made again.
TEST_F(IniFileTest, EveryChangeOfTheFileIsSeenByTheNextRead)
{
    const auto inPlace = [this](const QByteArray& bytes) {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite)); // same inode, no truncation
        f.write(bytes);
    };
    const auto oldTimesKept = [this](const QByteArray& bytes) {
        struct stat before{};
        ASSERT_EQ(::stat(QFile::encodeName(Path()).constData(), &before), 0);
        {
            QFile f(Path());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.write(bytes);
        }
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Path()).constData(), times, 0), 0);
    };
    const auto renamedOver = [this](const QByteArray& bytes) {
        const QString temp = m_dir.filePath(QStringLiteral("novo.tmp"));
        {
            QFile f(temp);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        ASSERT_EQ(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(Path()).constData()), 0);
    };
    const auto removed = [this](const QByteArray&) { ASSERT_TRUE(QFile::remove(Path())); };
    struct Case
    {
        const char* name;
        std::function<void(const QByteArray&)> change;
        QByteArray after;
        const char* expected;
    };
    const Case cases[] = {
        {"in place, same size", inPlace, "[Estacao]\r\nID=4\r\n", "4"},
        {"in place, times put back", oldTimesKept, "[Estacao]\r\nID=5\r\n", "5"},
        {"renamed over", renamedOver, "[Estacao]\r\nID=6\r\n", "6"},
        {"longer in place", inPlace, "[Estacao]\r\nID=17\r\n", "17"},
        {"removed", removed, QByteArray(), "def"},
        {"made again", [this](const QByteArray& b) { WriteBytes(b); }, "[Estacao]\r\nID=8\r\n", "8"},
    };
    WriteBytes("[Estacao]\r\nID=3\r\n");
    TIniFile ini(Path());
    ASSERT_EQ(ini.ReadString(QStringLiteral("Estacao"), QStringLiteral("ID"), QStringLiteral("def")), QStringLiteral("3"));
    for (const Case& c : cases) {
        // A second read with nothing changed keeps the kept copy right.
        const QString before = ini.ReadString(QStringLiteral("Estacao"), QStringLiteral("ID"), QStringLiteral("def"));
        c.change(c.after);
        EXPECT_EQ(ini.ReadString(QStringLiteral("Estacao"), QStringLiteral("ID"), QStringLiteral("def")),
                  QString::fromLatin1(c.expected))
            << c.name << " (was " << before.toStdString() << ")";
    }
}

// Past the first moments after a change the file's stamps alone decide; an edit in place
// of the same size must still move them.
TEST_F(IniFileTest, SettledFileChangedInPlaceIsSeen)
{
    WriteBytes("[S]\r\nk=aaaa\r\n");
    TIniFile ini(Path());
    QThread::msleep(2100);
    ASSERT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("aaaa"));
    ASSERT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("aaaa"));
    {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write("[S]\r\nk=bbbb\r\n");
    }
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("bbbb"));
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("s")), QStringList{QStringLiteral("k=bbbb")});
}

// A write puts a whole new file in place by a rename: another reader of the file sees the
// old file or the new one, never a part, and sees each write at its next read.
TEST_F(IniFileTest, WritesReplaceTheFileWholeForOtherReaders)
{
    WriteBytes("; mantido\r\n[A]\r\nx=0\r\ny=0\r\n");
    const auto inode = [this] {
        struct stat st{};
        return ::stat(QFile::encodeName(Path()).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    TIniFile writer(Path());
    TIniFile reader(Path());
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread other([&] {
        while (!done) {
            // x is written first: y never runs ahead of it.
            const QStringList values = reader.ReadSectionValues(QStringLiteral("A"));
            if (values.size() != 2 || values[1].mid(2).toInt() > values[0].mid(2).toInt())
                ++torn;
            ++reads;
        }
    });
    for (int i = 1; i <= 30; ++i) {
        const ino_t before = inode();
        writer.WriteInteger(QStringLiteral("A"), QStringLiteral("x"), i);
        EXPECT_NE(inode(), before) << i;
        EXPECT_EQ(reader.ReadInteger(QStringLiteral("A"), QStringLiteral("x"), -1), i);
        writer.WriteInteger(QStringLiteral("A"), QStringLiteral("y"), i);
        EXPECT_EQ(reader.ReadInteger(QStringLiteral("A"), QStringLiteral("y"), -1), i);
    }
    done = true;
    other.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(ReadBytes(), QByteArray("; mantido\r\n[A]\r\nx=30\r\ny=30\r\n"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("vx_config.ini")});
}

} // namespace
