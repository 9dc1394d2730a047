#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "core/ArquivoPrivado.h"
#include "core/Exceptions.h"

namespace {

// The usual umask of a shop's machine, under which a plain write gives 0644.
class UmaskComum
{
public:
    UmaskComum() : m_antes(::umask(022)) {}
    ~UmaskComum() { ::umask(m_antes); }

private:
    mode_t m_antes;
};

class ArquivoPrivadoTest : public ::testing::Test
{
protected:
    QString Caminho(const char* nome = "venda_bck.dat") const { return m_pasta.filePath(QString::fromLatin1(nome)); }

    static mode_t Modo(const QString& caminho)
    {
        struct stat st{};
        return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(07777);
    }

    static void Escrever(const QString& caminho, const QByteArray& bytes)
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    static QByteArray Ler(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sem arquivo>");
    }

    QStringList Arquivos() const { return QDir(m_pasta.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    UmaskComum m_umask;
    QTemporaryDir m_pasta;
};

// A new file, one an older version left readable by all and a temporary a crash left behind
// with wider rights all end as the owner's only, holding just the new bytes.
TEST_F(ArquivoPrivadoTest, WhatIsWrittenIsTheOwnersOnlyWhateverWasThereBefore)
{
    core::GravarArquivoPrivado(Caminho(), "novo");
    EXPECT_EQ(Ler(Caminho()), "novo");
    EXPECT_EQ(Modo(Caminho()), 0600u);

    Escrever(Caminho("vx_config.ini"), "[Database]\r\nPassword=antiga\r\n");
    ASSERT_EQ(Modo(Caminho("vx_config.ini")), 0644u) << "the umask gives a plain write 0644";
    core::GravarArquivoPrivado(Caminho("vx_config.ini"), "[Database]\r\n");
    EXPECT_EQ(Ler(Caminho("vx_config.ini")), "[Database]\r\n");
    EXPECT_EQ(Modo(Caminho("vx_config.ini")), 0600u);

    Escrever(Caminho("venda_bck.dat.tmp"), "resto de uma queda, mais longo que o novo");
    ASSERT_EQ(::chmod(QFile::encodeName(Caminho("venda_bck.dat.tmp")).constData(), 0666), 0);
    core::GravarArquivoPrivado(Caminho(), "outro");
    EXPECT_EQ(Ler(Caminho()), "outro");
    EXPECT_EQ(Modo(Caminho()), 0600u);
    EXPECT_EQ(Arquivos(), (QStringList{QStringLiteral("venda_bck.dat"), QStringLiteral("vx_config.ini")}));
}

// A settings file kept behind a symbolic link is written through it: the link stays.
TEST_F(ArquivoPrivadoTest, ASymbolicLinkStaysAndItsTargetIsWritten)
{
    QDir(m_pasta.path()).mkdir(QStringLiteral("real"));
    const QString alvo = m_pasta.filePath(QStringLiteral("real/vx_config.ini"));
    Escrever(alvo, "velho");
    ASSERT_TRUE(QFile::link(alvo, Caminho("vx_config.ini")));
    core::GravarArquivoPrivado(Caminho("vx_config.ini"), "novo");
    EXPECT_TRUE(QFileInfo(Caminho("vx_config.ini")).isSymLink());
    EXPECT_EQ(Ler(alvo), "novo");
    EXPECT_EQ(Modo(alvo), 0600u);
}

// A write that cannot be made raises a file error naming the file and leaves the old one whole.
TEST_F(ArquivoPrivadoTest, AFailedWriteNamesTheFileAndKeepsTheOldOne)
{
    core::GravarArquivoPrivado(Caminho(), "anterior");
    // The temporary's name taken by a folder.
    ASSERT_TRUE(QDir(m_pasta.path()).mkdir(QStringLiteral("venda_bck.dat.tmp")));
    try {
        core::GravarArquivoPrivado(Caminho(), "novo");
        FAIL() << "no error";
    } catch (const core::EFileError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("venda_bck.dat"))) << e.message().toStdString();
    }
    EXPECT_EQ(Ler(Caminho()), "anterior");
    EXPECT_THROW(core::GravarArquivoPrivado(m_pasta.filePath(QStringLiteral("nao/existe.dat")), "x"), core::EFileError);
}

// Several threads writing one file take turns: the file is always one whole content.
TEST_F(ArquivoPrivadoTest, WritersOfOneFileTakeTurns)
{
    std::vector<std::thread> escritores;
    std::vector<QByteArray> conteudos;
    for (int t = 0; t < 4; ++t)
        conteudos.push_back(QByteArray(1000 + t * 100, static_cast<char>('a' + t)));
    std::atomic<int> falhas{0};
    for (int t = 0; t < 4; ++t)
        escritores.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                try {
                    core::GravarArquivoPrivado(Caminho(), conteudos[static_cast<size_t>(t)]);
                } catch (...) {
                    ++falhas;
                }
            }
        });
    for (std::thread& e : escritores)
        e.join();
    EXPECT_EQ(falhas, 0);
    EXPECT_NE(std::find(conteudos.begin(), conteudos.end(), Ler(Caminho())), conteudos.end());
    EXPECT_EQ(Arquivos(), QStringList{QStringLiteral("venda_bck.dat")});
}

// A file that must be new: owner-only when made, and a taken name is left alone.
TEST_F(ArquivoPrivadoTest, ANewFileIsMadeOwnerOnlyAndATakenNameIsLeftAlone)
{
    const QString nome = Caminho("20260409T101010123-nfe.xml");
    EXPECT_TRUE(core::CriarArquivoPrivado(nome, "<NFe/>"));
    EXPECT_EQ(Ler(nome), "<NFe/>");
    EXPECT_EQ(Modo(nome), 0600u);
    EXPECT_FALSE(core::CriarArquivoPrivado(nome, "<outro/>"));
    EXPECT_EQ(Ler(nome), "<NFe/>");
    EXPECT_THROW(core::CriarArquivoPrivado(m_pasta.filePath(QStringLiteral("nao/existe.xml")), "x"), core::EFileError);
}

// A file moved by a rename keeps its rights until they are taken away.
TEST_F(ArquivoPrivadoTest, RestringirAoDonoTakesTheOthersRightsAway)
{
    Escrever(Caminho(), "x");
    ASSERT_EQ(Modo(Caminho()), 0644u);
    core::RestringirAoDono(Caminho());
    EXPECT_EQ(Modo(Caminho()), 0600u);
    EXPECT_EQ(Ler(Caminho()), "x");
    EXPECT_THROW(core::RestringirAoDono(Caminho("nao_existe.dat")), core::EFileError);
}

} // namespace
