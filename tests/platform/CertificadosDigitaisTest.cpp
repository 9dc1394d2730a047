// The A1 certificate stores: found by serial, the password file beside each file readable
// by its owner alone, wrong passwords, expired certificates, old exports, the picker, and
// no secret in any message.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include "platform/CertificadosDigitais.h"
#include "tests/platform/PkiTeste.h"
#include "tests/platform/RepositorioCertificadosTeste.h"

namespace {

using namespace platform;

const QString kSenha = QStringLiteral("s3nh@-Secreta-42");

// A variable of the environment set for one test and put back afterwards.
class TVariavelAmbiente
{
public:
    TVariavelAmbiente(const char* nome, const QString& valor) : m_nome(nome), m_antes(qgetenv(nome)), m_tinha(qEnvironmentVariableIsSet(nome))
    {
        qputenv(nome, valor.toUtf8());
    }
    ~TVariavelAmbiente()
    {
        if (m_tinha)
            qputenv(m_nome, m_antes);
        else
            qunsetenv(m_nome);
    }

private:
    const char* m_nome;
    QByteArray m_antes;
    bool m_tinha;
};

class CertificadosDigitaisTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_pasta.isValid()); }

    // Writes "<nome>" and "<nome>.senha" (with that mode) into the machine's store.
    QString Gravar(const QString& nome, const QByteArray& pfx, const QByteArray& senha,
                   QFileDevice::Permissions modo = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
    {
        const QString arquivo = testutil::GravarCertificadoTeste(QDir(m_pasta.path()), nome, pfx, senha, modo);
        EXPECT_FALSE(arquivo.isEmpty()) << nome.toStdString();
        return arquivo;
    }

    testutil::TCertificadoTeste Cliente(quint64 serial, int dias = 365)
    {
        return m_pki.Cliente(QStringLiteral("LOJA EXEMPLO LTDA"), QStringLiteral("11222333000181"), serial, dias);
    }

    // No password, key or key fragment in a text meant for the operator or the log.
    void SemSegredo(const QString& texto, const testutil::TCertificadoTeste& c)
    {
        EXPECT_FALSE(texto.contains(kSenha)) << texto.toStdString();
        const QByteArray chave = c.chavePem;
        const QByteArray meio = chave.mid(chave.size() / 2, 24);
        EXPECT_FALSE(texto.toUtf8().contains(meio)) << texto.toStdString();
    }

    QTemporaryDir m_pasta;
    TVariavelAmbiente m_maquina{"PDV_CERTIFICADOS_MAQUINA", m_pasta.path()};
    testutil::PkiTeste m_pki;
};

TEST_F(CertificadosDigitaisTest, PastasDosRepositorios)
{
    EXPECT_EQ(PastaCertificados(kRepositorioMaquina), m_pasta.path());
    {
        TVariavelAmbiente semVariavel("PDV_CERTIFICADOS_MAQUINA", QString());
        EXPECT_EQ(PastaCertificados(kRepositorioMaquina), QStringLiteral("/etc/pdv/certificados"));
    }
    {
        TVariavelAmbiente usuario("PDV_CERTIFICADOS_USUARIO", QStringLiteral("/tmp/certs-usuario"));
        EXPECT_EQ(PastaCertificados(kRepositorioUsuario), QStringLiteral("/tmp/certs-usuario"));
    }
    {
        TVariavelAmbiente semUsuario("PDV_CERTIFICADOS_USUARIO", QString());
        EXPECT_TRUE(PastaCertificados(kRepositorioUsuario).endsWith(QStringLiteral("/pdv/certificados")));
    }
    for (int invalido : {0, 3, -1}) {
        try {
            PastaCertificados(invalido);
            ADD_FAILURE() << invalido;
        } catch (const EBibliotecaNFe& e) {
            EXPECT_TRUE(e.message().contains(QString::number(invalido))) << e.message().toStdString();
        }
    }
}

TEST_F(CertificadosDigitaisTest, SerialComparadoSemCaixaNemZerosAEsquerda)
{
    struct Caso { const char* a; const char* b; bool igual; };
    const Caso casos[] = {
        {"1A2B3C", "1a2b3c", true},
        {"001A2B3C", "1A2B3C", true},
        {" 1A2B3C ", "1A2B3C", true},
        {"1A2B3C", "1A2B3D", false},
        {"1A2B3C0", "1A2B3C", false},
        {"0", "", true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(MesmoSerial(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.igual) << c.a << " / " << c.b;
}

TEST_F(CertificadosDigitaisTest, AchadoPeloSerialEntreOutros)
{
    const auto outro = Cliente(0x77);
    const auto meu = Cliente(0xABC123);
    Gravar(QStringLiteral("outro.pfx"), m_pki.Pkcs12(outro, kSenha), kSenha.toUtf8());
    // A password file ending with a line break, as an editor leaves it.
    const QString arquivo =
        Gravar(QStringLiteral("loja.p12"), m_pki.Pkcs12(meu, kSenha), kSenha.toUtf8() + "\n");
    const TCertificadoA1 c = CarregarCertificado(QStringLiteral("00abc123"), kRepositorioMaquina);
    EXPECT_EQ(c.SerialHex(), QStringLiteral("ABC123"));
    EXPECT_EQ(c.Arquivo(), arquivo);
    EXPECT_EQ(c.Titular(), meu.titular);
    EXPECT_EQ(c.CertificadoPem(), meu.certificadoPem);
    EXPECT_TRUE(c.ChavePem().startsWith("-----BEGIN PRIVATE KEY-----"));
    EXPECT_LT(c.ValidoDe(), QDateTime::currentDateTimeUtc());
    EXPECT_GT(c.ValidoAte(), QDateTime::currentDateTimeUtc().addDays(300));
}

TEST_F(CertificadosDigitaisTest, ExportacaoAntigaLidaComOProvedorLegado)
{
    const auto meu = Cliente(0x5150);
    Gravar(QStringLiteral("antigo.pfx"), m_pki.Pkcs12(meu, kSenha, true), kSenha.toUtf8());
    const TCertificadoA1 c = CarregarCertificado(QStringLiteral("5150"), kRepositorioMaquina);
    EXPECT_EQ(c.CertificadoPem(), meu.certificadoPem);
    EXPECT_TRUE(c.ChavePem().startsWith("-----BEGIN PRIVATE KEY-----"));
}

TEST_F(CertificadosDigitaisTest, SerialAusenteNomeiaSerialERepositorio)
{
    Gravar(QStringLiteral("loja.pfx"), m_pki.Pkcs12(Cliente(0x10), kSenha), kSenha.toUtf8());
    try {
        CarregarCertificado(QStringLiteral("DEADBEEF"), kRepositorioMaquina);
        FAIL();
    } catch (const ECertificadoNaoEncontrado& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("DEADBEEF"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("máquina"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(m_pasta.path())) << e.message().toStdString();
    }
    // An empty store says the same.
    TVariavelAmbiente vazio("PDV_CERTIFICADOS_MAQUINA", m_pasta.filePath(QStringLiteral("nenhuma")));
    EXPECT_THROW(CarregarCertificado(QStringLiteral("10"), kRepositorioMaquina), ECertificadoNaoEncontrado);
}

// Each broken file is refused with a message naming it, and no secret.
TEST_F(CertificadosDigitaisTest, ArquivosRecusados)
{
    const auto c = Cliente(0x2020);
    const QByteArray pfx = m_pki.Pkcs12(c, kSenha);
    const auto modo600 = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    struct Caso
    {
        const char* nome;
        QByteArray pfx;
        QByteArray senha;
        QFileDevice::Permissions modo;
        const char* esperado;
    };
    const Caso casos[] = {
        {"grupo", pfx, kSenha.toUtf8(), modo600 | QFileDevice::ReadGroup, "pode ser lido por outros"},
        {"outros", pfx, kSenha.toUtf8(), modo600 | QFileDevice::ReadOther, "pode ser lido por outros"},
        {"errada", pfx, "outra-senha", modo600, "Senha incorreta"},
        {"lixo", QByteArray("isto nao e um pfx"), kSenha.toUtf8(), modo600, "não é um certificado PKCS#12"},
        {"legado-errada", m_pki.Pkcs12(c, kSenha, true), "outra", modo600, "Senha incorreta"},
    };
    for (const auto& caso : casos) {
        QTemporaryDir pasta;
        TVariavelAmbiente maquina("PDV_CERTIFICADOS_MAQUINA", pasta.path());
        const QString arquivo = testutil::GravarCertificadoTeste(
            QDir(pasta.path()), QString::fromLatin1(caso.nome) + QStringLiteral(".pfx"), caso.pfx, caso.senha, caso.modo);
        ASSERT_FALSE(arquivo.isEmpty()) << caso.nome;
        try {
            LerCertificadoA1(arquivo);
            ADD_FAILURE() << caso.nome;
        } catch (const EBibliotecaNFe& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(caso.esperado))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(arquivo)) << e.message().toStdString();
            SemSegredo(e.message(), c);
        }
        // Looked up by its serial, the store gives the file's reason, not a plain "not found".
        try {
            CarregarCertificado(QStringLiteral("2020"), kRepositorioMaquina);
            ADD_FAILURE() << caso.nome;
        } catch (const ECertificadoNaoEncontrado& e) {
            ADD_FAILURE() << e.message().toStdString();
        } catch (const EBibliotecaNFe& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(caso.esperado))) << e.message().toStdString();
            SemSegredo(e.message(), c);
        }
    }
}

TEST_F(CertificadosDigitaisTest, SemArquivoDeSenha)
{
    const QString arquivo = m_pasta.filePath(QStringLiteral("sem-senha.pfx"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(m_pki.Pkcs12(Cliente(0x31), kSenha));
    f.close();
    try {
        LerCertificadoA1(arquivo);
        FAIL();
    } catch (const EBibliotecaNFe& e) {
        EXPECT_TRUE(e.message().contains(arquivo + QStringLiteral(".senha"))) << e.message().toStdString();
    }
}

TEST_F(CertificadosDigitaisTest, VencidoRecusadoComAValidade)
{
    const auto vencido = Cliente(0x4040, -1);
    Gravar(QStringLiteral("vencido.pfx"), m_pki.Pkcs12(vencido, kSenha), kSenha.toUtf8());
    const TCertificadoA1 lido = LerCertificadoA1(m_pasta.filePath(QStringLiteral("vencido.pfx")));
    try {
        CarregarCertificado(QStringLiteral("4040"), kRepositorioMaquina);
        FAIL();
    } catch (const ECertificadoNaoEncontrado&) {
        FAIL();
    } catch (const EBibliotecaNFe& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("fora da validade"))) << e.message().toStdString();
        const QString ate = lido.ValidoAte().toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        EXPECT_TRUE(e.message().contains(ate)) << e.message().toStdString();
        SemSegredo(e.message(), vencido);
    }
}

// The file is opened once: while it and its password file stay as they were, the store is
// not read again (a file overwritten with the same size and date still gives the
// certificate); any change to either, or its removal, makes it read again.
TEST_F(CertificadosDigitaisTest, LidoUmaVezERelidoQuandoOArquivoMuda)
{
    const auto a = m_pki.Cliente(QStringLiteral("LOJA A"), QStringLiteral("11222333000181"), 0x5050);
    const auto b = m_pki.Cliente(QStringLiteral("LOJA B DE OUTRO TAMANHO"), QStringLiteral("11222333000181"), 0x5050);
    const QString arquivo = Gravar(QStringLiteral("loja.pfx"), m_pki.Pkcs12(a, kSenha), kSenha.toUtf8());
    EXPECT_EQ(CarregarCertificado(QStringLiteral("5050"), kRepositorioMaquina).Titular(), a.titular);

    // Garbage of the same size, the date put back: the certificate kept in memory serves.
    struct stat antes{};
    ASSERT_EQ(::stat(QFile::encodeName(arquivo).constData(), &antes), 0);
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(QByteArray(f.size(), 'x')), f.size());
    }
    const timespec datas[2] = {antes.st_atim, antes.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(arquivo).constData(), datas, 0), 0);
    EXPECT_EQ(CarregarCertificado(QStringLiteral("5050"), kRepositorioMaquina).Titular(), a.titular);

    struct Caso
    {
        const char* mudanca;
        std::function<void()> mudar;
        const char* titular;   // the certificate then given, or
        const char* recusa;    // the refusal
    };
    const auto escrever = [&](const QString& nome, const QByteArray& dados) {
        QFile f(nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(dados), dados.size());
    };
    const Caso casos[] = {
        {"outro certificado no arquivo", [&] { escrever(arquivo, m_pki.Pkcs12(b, kSenha)); }, "LOJA B DE OUTRO TAMANHO", nullptr},
        {"senha trocada", [&] { escrever(arquivo + QStringLiteral(".senha"), "outra-senha"); }, nullptr, "Senha incorreta"},
        {"senha certa de novo", [&] { escrever(arquivo + QStringLiteral(".senha"), kSenha.toUtf8()); }, "LOJA B DE OUTRO TAMANHO", nullptr},
        {"senha aberta aos outros",
         [&] {
             QFile::setPermissions(arquivo + QStringLiteral(".senha"),
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
         },
         nullptr, "pode ser lido por outros"},
        {"senha fechada de novo",
         [&] { QFile::setPermissions(arquivo + QStringLiteral(".senha"), QFileDevice::ReadOwner | QFileDevice::WriteOwner); },
         "LOJA B DE OUTRO TAMANHO", nullptr},
        {"arquivo renomeado",
         [&] { ASSERT_TRUE(QFile::rename(arquivo + QStringLiteral(".senha"), m_pasta.filePath(QStringLiteral("nova.pfx.senha"))));
               ASSERT_TRUE(QFile::rename(arquivo, m_pasta.filePath(QStringLiteral("nova.pfx")))); },
         "LOJA B DE OUTRO TAMANHO", nullptr},
        {"arquivo removido", [&] { ASSERT_TRUE(QFile::remove(m_pasta.filePath(QStringLiteral("nova.pfx")))); }, nullptr,
         "não encontrado"},
    };
    for (const auto& caso : casos) {
        caso.mudar();
        try {
            const TCertificadoA1 c = CarregarCertificado(QStringLiteral("5050"), kRepositorioMaquina);
            EXPECT_EQ(c.Titular().section(QLatin1Char(':'), 0, 0), QString::fromUtf8(caso.titular ? caso.titular : ""))
                << caso.mudanca;
            EXPECT_TRUE(caso.titular) << caso.mudanca;
        } catch (const EBibliotecaNFe& e) {
            ASSERT_TRUE(caso.recusa) << caso.mudanca << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(caso.recusa))) << caso.mudanca << ": " << e.message().toStdString();
            SemSegredo(e.message(), b);
        }
    }
}

// The certificate kept in memory is judged on each use: once the clock passes its end, or
// stands before its start, it is refused as a freshly read one would be.
TEST_F(CertificadosDigitaisTest, GuardadoAindaRecusadoForaDaValidade)
{
    const auto c = Cliente(0x6060);
    Gravar(QStringLiteral("loja.pfx"), m_pki.Pkcs12(c, kSenha), kSenha.toUtf8());
    const TCertificadoA1 lido = CarregarCertificado(QStringLiteral("6060"), kRepositorioMaquina);
    struct Caso { const char* quando; QDateTime agora; bool aceito; };
    const Caso casos[] = {
        {"um minuto depois do fim", lido.ValidoAte().addSecs(60), false},
        {"no último segundo", lido.ValidoAte(), true},
        {"um minuto antes do início", lido.ValidoDe().addSecs(-60), false},
        {"dentro da validade", lido.ValidoDe().addDays(1), true},
    };
    for (const auto& caso : casos) {
        DefinirRelogioCertificados([&] { return caso.agora; });
        try {
            EXPECT_EQ(CarregarCertificado(QStringLiteral("6060"), kRepositorioMaquina).SerialHex(), QStringLiteral("6060"))
                << caso.quando;
            EXPECT_TRUE(caso.aceito) << caso.quando;
        } catch (const EBibliotecaNFe& e) {
            EXPECT_FALSE(caso.aceito) << caso.quando;
            EXPECT_TRUE(e.message().contains(QStringLiteral("fora da validade"))) << e.message().toStdString();
        }
    }
    DefinirRelogioCertificados({});
    EXPECT_EQ(CarregarCertificado(QStringLiteral("6060"), kRepositorioMaquina).SerialHex(), QStringLiteral("6060"));
}

TEST_F(CertificadosDigitaisTest, ListaDoRepositorioEPelaEscolha)
{
    const auto b = m_pki.Cliente(QStringLiteral("BETA"), QStringLiteral("11222333000181"), 0xB);
    const auto a = m_pki.Cliente(QStringLiteral("ALFA"), QStringLiteral("11222333000181"), 0xA);
    Gravar(QStringLiteral("b.pfx"), m_pki.Pkcs12(b, kSenha), kSenha.toUtf8());
    Gravar(QStringLiteral("a.pfx"), m_pki.Pkcs12(a, kSenha), kSenha.toUtf8());
    // One the store cannot open is left out of the list.
    Gravar(QStringLiteral("c.pfx"), m_pki.Pkcs12(Cliente(0xC), kSenha), "errada");
    const auto lista = ListarCertificados(kRepositorioMaquina);
    ASSERT_EQ(lista.size(), 2);
    EXPECT_EQ(lista[0].titular, a.titular);
    EXPECT_EQ(lista[0].serialHex, QStringLiteral("A"));
    EXPECT_EQ(lista[1].titular, b.titular);

    // The picker as the screens register it; without one the call says which service is missing.
    const auto antes = core::RemoverServico(kSeletorCertificado);
    QString serial = QStringLiteral("inalterado");
    bool escolhido = true;
    EXPECT_THROW(SelecionarCertificado(serial, kRepositorioMaquina, escolhido), core::EServicoNaoRegistrado);
    int repositorioPedido = 0;
    RegistrarSeletorCertificado([&](int repositorio, QString& s) {
        repositorioPedido = repositorio;
        s = QStringLiteral("B");
        return true;
    });
    SelecionarCertificado(serial, kRepositorioMaquina, escolhido);
    EXPECT_TRUE(escolhido);
    EXPECT_EQ(serial, QStringLiteral("B"));
    EXPECT_EQ(repositorioPedido, kRepositorioMaquina);
    RegistrarSeletorCertificado([](int, QString&) { return false; });
    serial = QStringLiteral("inalterado");
    SelecionarCertificado(serial, kRepositorioMaquina, escolhido);
    EXPECT_FALSE(escolhido);
    EXPECT_EQ(serial, QStringLiteral("inalterado"));
    EXPECT_THROW(SelecionarCertificado(serial, 7, escolhido), EBibliotecaNFe);
    core::RegistrarServico(kSeletorCertificado, antes);
}

} // namespace
