// The DANFE hand-off to the external program, against a stub that records its arguments and
// the files it was given: the arguments, the checks in their order, failures reported, no
// file left behind, and the stored document's DANFE by id and by key.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "../CapturaLog.h"
#include "NotasFixture.h"
#include "core/Exceptions.h"
#include "data/LocalConfig.h"
#include "nfe/ImpressaoNotas.h"
#include "tests/TestUtil.h"

namespace {

using testutil::S;

// The message of the core::Exception that f raises, "<nada>" when it raises none.
template <typename F>
QString Erro(F&& f)
{
    // Only core::Exception is turned into text. Anything else passes through and fails the test,
    // so an unexpected kind of error is not taken for a refusal.
    try {
        f();
    } catch (const core::Exception& e) {
        return e.message();
    }
    return QStringLiteral("<nada>");
}

const QString kChave = QStringLiteral("35261212345678000190650010000001231000001234");

// A folder for the program, one for what the stub saw and the process's temporary folder,
// all inside one folder of the test.
class Ambiente
{
public:
    // m_raiz is created before the body changes TMPDIR, so the test's own folder lies in the usual
    // temporary folder and never shows up in Restos.
    Ambiente() : m_tmpAnterior(qgetenv("TMPDIR"))
    {
        for (const char* nome : {"unidanfe", "saida", "tmp"})
            QDir(m_raiz.path()).mkdir(QString::fromLatin1(nome));
        // Qt takes its temporary folder from TMPDIR on Unix, which brings the files written for
        // the program into Tmp(), where they can be checked. The stub, a child process, inherits
        // all three variables.
        qputenv("TMPDIR", Tmp().toUtf8());
        qputenv("PDV_DANFE_STUB_PASTA", Saida().toUtf8());
        qputenv("PDV_DANFE_STUB_CODIGO", "0");
    }
    // The environment belongs to the whole process, so it is put back for the tests that follow.
    // This runs before m_raiz deletes its folder, so TMPDIR does not point to a folder already
    // removed.
    ~Ambiente()
    {
        qputenv("TMPDIR", m_tmpAnterior);
        qunsetenv("PDV_DANFE_STUB_PASTA");
        qunsetenv("PDV_DANFE_STUB_CODIGO");
    }
    QString Pasta() const { return m_raiz.filePath(QStringLiteral("unidanfe")); }
    QString Saida() const { return m_raiz.filePath(QStringLiteral("saida")); }
    QString Tmp() const { return m_raiz.filePath(QStringLiteral("tmp")); }

    // The stub's arguments, a= and au= reduced to the file's name once it is checked to lie
    // in a folder of its own inside the temporary folder. Empty when it did not run.
    QStringList Argumentos() const
    {
        // The stub leaves one argument on each line. A missing file means it did not run, which
        // the refusal tests rely on.
        QFile f(QDir(Saida()).filePath(QStringLiteral("argumentos.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList args = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (QString& a : args) {
            // Split at the first equals sign only, so a value that holds another one stays whole.
            // Arguments other than a and au are returned untouched.
            const qsizetype igual = a.indexOf(u'=');
            const QString nome = a.left(igual);
            if (nome != QStringLiteral("a") && nome != QStringLiteral("au"))
                continue;
            const QFileInfo arquivo(a.mid(igual + 1));
            // Two levels up from the file must be the temporary folder itself:
            // Tmp()/folder/key-nfe.xml passes, a file directly in Tmp() does not.
            EXPECT_EQ(S(QFileInfo(arquivo.absolutePath()).absolutePath()), S(QDir(Tmp()).absolutePath())) << S(a);
            a = nome + u'=' + arquivo.fileName();
        }
        return args;
    }
    // The files the stub found beside the document, by name, with their text.
    std::map<QString, QString> Arquivos() const
    {
        std::map<QString, QString> arquivos;
        for (const QFileInfo& i : QDir(Saida()).entryInfoList(QDir::Files))
            if (i.fileName() != QStringLiteral("argumentos.txt")) {
                QFile f(i.filePath());
                EXPECT_TRUE(f.open(QIODevice::ReadOnly));
                arquivos[i.fileName()] = QString::fromUtf8(f.readAll());
            }
        return arquivos;
    }
    // What is left in the temporary folder.
    QStringList Restos() const
    {
        // Hidden entries are included so that a leftover whose name starts with a dot is found
        // too. The dot entries are excluded, or the list would never be empty.
        return QDir(Tmp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Needed between two runs in the same Ambiente: otherwise the record of an earlier run could
    // pass for that of a run in which the stub never started.
    void Limpar() const
    {
        for (const QString& nome : QDir(Saida()).entryList(QDir::Files))
            QFile::remove(QDir(Saida()).filePath(nome));
    }

private:
    QTemporaryDir m_raiz;
    QByteArray m_tmpAnterior;
};

const QString kStub = QStringLiteral(PDV_UNIDANFE_STUB);

TEST(ImpressaoDanfeTest, ArgumentosEArquivosEntregues)
{
    Ambiente amb;
    struct Caso
    {
        int visualizar;
        const char* impressora;
        const char* autorizacao;
        const char* epec;
        const char* email;
        bool enviarEmail;
        int copias;
        // Both lists are compared in order. Arguments follow the command line, while file names
        // follow the map's sorting, where -nfe.xml comes before -nfedanfe.xml and -ret-DPEC.xml.
        QStringList esperado;
        QStringList arquivos;
    };
    const QString k = kChave;
    // The printer is passed on only when it is named and nothing is to be viewed: the second case
    // asks for viewing and gets v=1 with no i=, the third has an empty printer and gets neither.
    // The e-mail address is passed even when enviarEmail is false.
    const std::vector<Caso> casos{
        {0, "selecionar", "", "", "", false, 1, {"a=" + k + "-nfe.xml", "p=1", "i=selecionar", "iex=123"},
         {k + "-nfe.xml"}},
        {1, "selecionar", "<aut/>", "", "a@b.com", true, 2,
         {"a=" + k + "-nfe.xml", "p=2", "v=1", "au=" + k + "-nfedanfe.xml", "e=a@b.com", "iex=0"},
         {k + "-nfe.xml", k + "-nfedanfe.xml"}},
        // The prior-issue answer lies beside the document, never named.
        {0, "", "", "<epec/>", "Maria Souza <m@x.com.br>", false, 1,
         {"a=" + k + "-nfe.xml", "p=1", "e=Maria Souza <m@x.com.br>", "iex=123"},
         {k + "-nfe.xml", k + "-ret-DPEC.xml"}},
    };
    // The accented text makes the comparison fail if the document is written in any encoding other
    // than UTF-8.
    const QString xml = QStringLiteral("<nfeProc><NFe>Ação</NFe></nfeProc>");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.visualizar * 10 + c.copias);
        amb.Limpar();
        // The capture surrounds the call alone, and its lines are taken before it is removed, so
        // the checks below read a finished list.
        auto log = InstalarCapturaLog();
        nfe::ImprimirDanfeUniDanfe(amb.Pasta(), xml, QString::fromUtf8(c.autorizacao), QString::fromUtf8(c.epec), k,
                                   c.copias, c.visualizar, QString::fromUtf8(c.impressora),
                                   QString::fromUtf8(c.email), c.enviarEmail, kStub);
        const auto linhas = log->Linhas();
        RemoverCapturaLog(log);
        EXPECT_EQ(amb.Argumentos(), c.esperado);
        const auto arquivos = amb.Arquivos();
        QStringList nomes;
        for (const auto& [nome, texto] : arquivos)
            nomes << nome;
        EXPECT_EQ(nomes, c.arquivos);
        EXPECT_EQ(S(arquivos.at(k + "-nfe.xml")), S(xml));
        // An empty text means that no file is expected, and at() would throw for a name not in the
        // map.
        if (*c.autorizacao) {
            EXPECT_EQ(S(arquivos.at(k + "-nfedanfe.xml")), c.autorizacao);
        }
        if (*c.epec) {
            EXPECT_EQ(S(arquivos.at(k + "-ret-DPEC.xml")), c.epec);
        }
        // The stub has already copied what it saw, so the originals must be gone once the call
        // returns.
        EXPECT_TRUE(amb.Restos().isEmpty()) << S(amb.Restos().join(u' '));
        bool logado = false;
        for (const auto& [nivel, texto] : linhas)
            logado |= nivel == core::LogLevel::Debug &&
                      texto.startsWith(QStringLiteral("Comando para impressão do DANFE: ") + kStub + " a=");
        EXPECT_TRUE(logado);
    }
}

TEST(ImpressaoDanfeTest, VerificacoesNaOrdem)
{
    Ambiente amb;
    const QString ok = QStringLiteral("<nfeProc/>");
    const QString inexistente = QDir(amb.Pasta()).filePath(QStringLiteral("nao-existe"));
    struct Caso
    {
        QString pasta, xml, chave, programa;
        const char* mensagem;
    };
    // The early rows break several rules at once and expect the message of the first one: with
    // everything empty the folder is reported, and with a blank XML and an empty key the XML is. A
    // text of one space counts as empty for both. Each later row puts one more value right.
    const std::vector<Caso> casos{
        {"", "", "", "", "A pasta do aplicativo UniDANFE não está definida ou é inválida"},
        {inexistente, "", "", kStub, "A pasta do aplicativo UniDANFE não está definida ou é inválida"},
        {amb.Pasta(), " ", "", "", "O Xml não pode estar vazio"},
        {amb.Pasta(), ok, " ", "", "A chave de acesso não pode estar vazia"},
        // The default program, unidanfe.exe, is not in the folder.
        {amb.Pasta(), ok, kChave, "", "Aplicativo para impressão do DANFE não encontrado"},
        {amb.Pasta(), ok, kChave, inexistente, "Aplicativo para impressão do DANFE não encontrado"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(S(c.mensagem));
        const QString mensagem = Erro([&] {
            nfe::ImprimirDanfeUniDanfe(c.pasta, c.xml, {}, {}, c.chave, 1, 0, QStringLiteral("selecionar"), {}, false,
                                       c.programa);
        });
        EXPECT_EQ(S(mensagem), c.mensagem);
        EXPECT_TRUE(amb.Argumentos().isEmpty());
        EXPECT_TRUE(amb.Restos().isEmpty());
    }
    // The loop above compares messages only; this one pins the exception's type for a missing
    // folder.
    EXPECT_THROW(nfe::ImprimirDanfeUniDanfe({}, ok, {}, {}, kChave, 1, 0, {}, {}, false, kStub),
                 core::EArgumentoInvalido);
    // A relative name, the default one included, is taken inside the folder.
    for (const QString& nome : {QStringLiteral("unidanfe.exe"), QStringLiteral("danfe-local")}) {
        // The stub is copied under both names because the cases above need the folder to be
        // without unidanfe.exe. This part must therefore stay after them.
        ASSERT_TRUE(QFile::copy(kStub, QDir(amb.Pasta()).filePath(nome)));
        amb.Limpar();
        nfe::ImprimirDanfeUniDanfe(amb.Pasta(), ok, {}, {}, kChave, 1, 0, {}, {}, false,
                                   nome == QStringLiteral("unidanfe.exe") ? QString() : nome);
        EXPECT_EQ(amb.Argumentos(), QStringList({"a=" + kChave + "-nfe.xml", "p=1", "iex=123"})) << S(nome);
    }
}

TEST(ImpressaoDanfeTest, FalhaDoProgramaInformada)
{
    Ambiente amb;
    const QString naoExecutavel = QDir(amb.Pasta()).filePath(QStringLiteral("texto.exe"));
    {
        // The block closes the file before anything tries to run it. The file exists, so it passes
        // the check for the program and fails only when it is started.
        QFile f(naoExecutavel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("não é um programa");
    }
    struct Caso
    {
        QString programa;
        QByteArray codigo;
        QString inicio;
    };
    // The three ways to fail are an exit code other than 0, an abnormal end and a program that
    // cannot be started. The texts are compared by their beginning, so whatever follows it is left
    // open.
    const std::vector<Caso> casos{
        {kStub, "3", "O aplicativo de impressão do DANFE \"" + kStub + "\" terminou com o código 3."},
        {kStub, "abortar", "O aplicativo de impressão do DANFE \"" + kStub + "\" terminou de forma anormal"},
        {naoExecutavel, "0", "Não foi possível iniciar o aplicativo de impressão do DANFE \"" + naoExecutavel + "\""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(S(c.inicio));
        qputenv("PDV_DANFE_STUB_CODIGO", c.codigo);
        const QString mensagem = Erro([&] {
            // All three documents are passed, so each failure has the full set of files to clean
            // up, not just the main one.
            nfe::ImprimirDanfeUniDanfe(amb.Pasta(), QStringLiteral("<nfeProc/>"), QStringLiteral("<aut/>"),
                                       QStringLiteral("<epec/>"), kChave, 1, 0, {}, {}, false, c.programa);
        });
        EXPECT_TRUE(mensagem.startsWith(c.inicio)) << S(mensagem);
        EXPECT_TRUE(amb.Restos().isEmpty()) << S(amb.Restos().join(u' '));
    }
}

// The stored document, through the registered printer and the station's settings.
class ImpressaoDanfeNotaTest : public NotasFixture
{
protected:
    // The printer is registered for the whole process, so it is removed here even when a test
    // stops halfway. Otherwise later tests would find it still in place.
    void TearDown() override
    {
        core::RemoverServico(nfe::kImpressorDANFE);
        NotasFixture::TearDown();
    }
};

PDV_DB_BACKENDS(ImpressaoDanfeNotaTest);

TEST_P(ImpressaoDanfeNotaTest, DocumentoGuardadoPorIdEPorChave)
{
    Ambiente amb;
    auto estacao = data::LocalConfig();
    estacao->WriteString(QStringLiteral("NFe.PastaUNIDANFE"), amb.Pasta());
    estacao->WriteString(QStringLiteral("NFe.ProgramaUNIDANFE"), kStub);
    nfe::RegistrarImpressorDANFE();

    // The document is stored and committed in a scope of its own. The printing calls below are
    // static and get only an id or a key, so they have to find everything in the database.
    int id = 0;
    {
        nfe::TNotas notas;
        id = NovoDocumento(notas, QStringLiteral("SP"), {{.produto = "X"}});
        notas.AtualizarDadosEnvio(QStringLiteral("notas"), id, 3, QStringLiteral("R"), kChave,
                                  QStringLiteral("<NFe><infNFe>Ação</infNFe></NFe>"), QStringLiteral("E"),
                                  QStringLiteral("<aux/>"));
        Confirmar();
    }
    // Adds the two answers kept outside the sending data: the authorization in the note's own row
    // and the prior-issue answer in an event row linked by NOTA_ID.
    ExecCommittedAll({QStringLiteral("update NOTAS set AUT_XML = '<protNFe/>' where ID = %1").arg(id),
                      QStringLiteral("insert into NOTAS_EVENTOS (ID, NOTA_ID, TIPO_EVENTO, AUT_XML) values "
                                     "(2, %1, '110140', '<epec/>')")
                          .arg(id)});
    // The program receives the stored document and its authorization joined under nfeProc, with
    // the text of the NFe unchanged, and not the bare NFe.
    const QString proc = QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                                        "<NFe><infNFe>Ação</infNFe></NFe><protNFe/></nfeProc>");
    const std::map<QString, QString> arquivos{
        {kChave + "-nfe.xml", proc}, {kChave + "-nfedanfe.xml", "<aux/>"}, {kChave + "-ret-DPEC.xml", "<epec/>"}};

    nfe::TNotas::ImprimirDANFEPorId(id, false, 1, 0, QStringLiteral("a@b.com"), QStringLiteral("selecionar"));
    EXPECT_EQ(amb.Argumentos(), QStringList({"a=" + kChave + "-nfe.xml", "p=1", "i=selecionar",
                                             "au=" + kChave + "-nfedanfe.xml", "e=a@b.com", "iex=123"}));
    EXPECT_EQ(amb.Arquivos(), arquivos);

    amb.Limpar();
    // Found by key, the same document must give the same three files; only the arguments differ.
    // The empty address leaves out e=.
    nfe::TNotas::ImprimirDANFEPorChave(kChave, true, 2, 1, QString(), QStringLiteral("selecionar"));
    EXPECT_EQ(amb.Argumentos(), QStringList({"a=" + kChave + "-nfe.xml", "p=2", "v=1",
                                             "au=" + kChave + "-nfedanfe.xml", "iex=0"}));
    EXPECT_EQ(amb.Arquivos(), arquivos);
    // Nothing clears the temporary folder between the two runs, so this one check covers both.
    EXPECT_TRUE(amb.Restos().isEmpty());

    // Sent and rejected: refused before any file or program.
    ExecCommitted(QStringLiteral("update NOTAS set ASTATUS = 'R' where ID = %1").arg(id));
    amb.Limpar();
    // Only the status was changed: the XML and its authorization are still stored, so the refusal
    // comes from the status and not from missing data. Both ways in are tried because each finds
    // the document differently.
    for (const auto& imprimir : std::vector<std::function<void()>>{
             [&] { nfe::TNotas::ImprimirDANFEPorId(id, false, 1, 0, {}, QStringLiteral("selecionar")); },
             [&] { nfe::TNotas::ImprimirDANFEPorChave(kChave, false, 1, 0, {}, QStringLiteral("selecionar")); }}) {
        EXPECT_EQ(S(Erro(imprimir)), "Operação inválida: Nota Fiscal não autorizada.");
        EXPECT_TRUE(amb.Argumentos().isEmpty());
        EXPECT_TRUE(amb.Restos().isEmpty());
    }
}

} // namespace
