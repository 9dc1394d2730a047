// A customer's sale at the demo till, by keys, under the usual umask (022) and the DEBUG log
// level: the CPF and name typed with F10 reach the recovery file, which is its owner's only
// while the sale is open and after it is retired (over a retired copy an older version left
// readable by all), and the coupon copy too; no log line holds the customer's CPF or name, as
// typed or as the file keeps them (the printer's line of the bytes printed aside), while the
// recovery file's line shows them masked; and nothing the run wrote holds a database password
// it was not given.
#include <QDirIterator>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "DiaCaixaFixture.h"
#include "core/Variant.h"
#include "data/LocalConfig.h"
#include "sale/DlgEditarDadosConsumidor.h"
#include "salecore/RecuperacaoVenda.h"
#include "salecore/SegundaViaCupom.h"
#include "tests/CapturaLog.h"
#include "ui/zvButton.h"

namespace {

using namespace dia_caixa;

const QString kCpf = QStringLiteral("52998224725");
const QString kNome = QStringLiteral("MARIA DA SILVA");

mode_t Modo(const QString& caminho)
{
    struct stat st{};
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? (st.st_mode & 0777) : mode_t(0777);
}

QByteArray LerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DiaCaixaSegredosTest : public DiaCaixaFixture
{
protected:
    void SetUp() override
    {
        m_umaskAntes = ::umask(022);
        DiaCaixaFixture::SetUp();
        m_janelasEsperadas << QStringLiteral("frmDlgEditarDadosConsumidor");
        salecore::SetPastaSegundaViaCupom(m_dir.path());
        m_log = InstalarCapturaLog(false);
    }

    void TearDown() override
    {
        RemoverCapturaLog(m_log);
        salecore::SetPastaSegundaViaCupom(QString());
        DiaCaixaFixture::TearDown();
        ::umask(m_umaskAntes);
    }

    QString Arquivo(const char* nome) const { return m_dir.filePath(QString::fromLatin1(nome)); }

    mode_t m_umaskAntes = 0;
    std::shared_ptr<CapturaLog> m_log;
};

TEST_P(DiaCaixaSegredosTest, ACustomersSaleIsKeptForTheOwnerAloneAndLoggedMasked)
{
    Estacao("[log]\r\nlog_level=DEBUG\r\n");
    const QByteArray iniEscrito = ReadIni();
    ASSERT_EQ(Modo(IniPath()), 0644u) << "the installer's file, readable by all";
    QFile antigo(Arquivo("venda_bck_temp.dat"));
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write("{}");
    antigo.close();
    ASSERT_EQ(Modo(antigo.fileName()), 0644u);

    const QByteArray nomeNoArquivo = salecore::VarianteParaTexto(core::Variant(kNome)).toLatin1();
    const QByteArray cpfNoArquivo = salecore::VarianteParaTexto(core::Variant(kCpf)).toLatin1();
    Entrar();
    AbrirCaixa();
    RegistrarCodigo(QStringLiteral("arroz digitado"), kCodigoArroz);
    m_etapas.push_back({QStringLiteral("F10 abre os dados do consumidor"),
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            return t && t->DocumentoAberto() &&
                                   t->findChild<QLabel*>(QStringLiteral("lblVolumes"))->text() == QStringLiteral("1");
                        },
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            Depois([t] { QTest::keyClick(t, Qt::Key_F10); });
                        }});
    m_etapas.push_back({QStringLiteral("CPF e nome digitados"),
                        [] { return Modal(QStringLiteral("frmDlgEditarDadosConsumidor")) != nullptr; },
                        [] {
                            auto* d = static_cast<sale::TfrmDlgEditarDadosConsumidor*>(
                                Modal(QStringLiteral("frmDlgEditarDadosConsumidor")));
                            Digitar(d->edtCNPJ, kCpf);
                            QTest::keyClick(d->edtCNPJ, Qt::Key_Tab);
                            Digitar(d->edtNomeCliente, kNome);
                            Depois([d] { d->btnOk->Click(); });
                        }});
    PagarEmDinheiro(QStringLiteral("pago em dinheiro"), QStringLiteral("24,90"), true, QStringLiteral("50"));
    // The payment's save point wrote the consumer into the file (off the keyboard's thread).
    QByteArray duranteAVenda;
    mode_t modoDuranteAVenda = 0;
    m_etapas.push_back({QStringLiteral("o consumidor no arquivo de recuperação"),
                        [this, &nomeNoArquivo] {
                            sale::TfrmVenda* t = TelaLivre();
                            return t && t->findChild<QLabel*>(QStringLiteral("lblAvisos"))->text() ==
                                            QStringLiteral("Aguardando Fechamento (F9)") &&
                                   LerArquivo(Arquivo("venda_bck.dat")).contains(nomeNoArquivo);
                        },
                        [&] {
                            duranteAVenda = LerArquivo(Arquivo("venda_bck.dat"));
                            modoDuranteAVenda = Modo(Arquivo("venda_bck.dat"));
                        }});
    FecharVendaComF9();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({})) << relato;

    EXPECT_TRUE(duranteAVenda.contains(cpfNoArquivo)) << duranteAVenda.toStdString();
    EXPECT_EQ(modoDuranteAVenda, 0600u) << "the open sale's file";
    EXPECT_FALSE(QFile::exists(Arquivo("venda_bck.dat")));
    EXPECT_TRUE(LerArquivo(Arquivo("venda_bck_temp.dat")).contains(nomeNoArquivo));
    EXPECT_EQ(Modo(Arquivo("venda_bck_temp.dat")), 0600u) << "the retired copy, over the older one";
    const QStringList copias = QDir(Arquivo("cupom")).entryList(QDir::Files);
    EXPECT_EQ(copias.size(), 1) << relato;
    for (const QString& copia : copias)
        EXPECT_EQ(Modo(QDir(Arquivo("cupom")).filePath(copia)), 0600u) << copia.toStdString();

    // The recovery file's lines show the consumer masked; no line shows the consumer.
    const QString nomeMascarado = salecore::VarianteParaTexto(core::Variant(QStringLiteral("M**** D* S****")));
    const QString cpfMascarado = salecore::VarianteParaTexto(core::Variant(QStringLiteral("5**********")));
    bool mascarado = false;
    bool impressora = false;
    for (const auto& [nivel, texto] : m_log->Linhas()) {
        if (texto.startsWith(QStringLiteral("SalvarVenda executado com sucesso")) && texto.contains(nomeMascarado) &&
            texto.contains(cpfMascarado))
            mascarado = true;
        // The printer's DEBUG line too: it shows the receipt's shape, not its consumer block.
        if (texto.startsWith(QStringLiteral("Texto enviado p/ impressora: ")))
            impressora = true;
        for (const QString& dado : {kCpf, QStringLiteral("529.982.247-25"), kNome, QString::fromLatin1(nomeNoArquivo),
                                    QString::fromLatin1(cpfNoArquivo)})
            EXPECT_FALSE(texto.contains(dado)) << texto.toStdString();
    }
    EXPECT_TRUE(mascarado) << "the recovery file's DEBUG line";
    EXPECT_TRUE(impressora) << "the printer's DEBUG line";

    // Nothing the run wrote (settings, logs, recovery and coupon files; the database and the
    // printer's files aside) holds a database password; the settings are as the test wrote them.
    QStringList senhas{data::kSenhaBancoDemo, data::kSenhaAdministradorDemo};
    if (qEnvironmentVariableIsSet("PDV_DB_PASSWORD"))
        senhas << qEnvironmentVariable("PDV_DB_PASSWORD");
    EXPECT_EQ(ReadIni(), iniEscrito);
    QDirIterator arquivos(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (arquivos.hasNext()) {
        const QString caminho = arquivos.next();
        if (caminho == IniPath() || caminho.endsWith(QStringLiteral(".fdb")) || caminho.startsWith(m_impressora))
            continue;
        const QByteArray bytes = LerArquivo(caminho);
        for (const QString& senha : senhas)
            EXPECT_FALSE(bytes.contains(senha.toUtf8())) << caminho.toStdString();
    }
    for (const auto& [nivel, texto] : m_log->Linhas())
        for (const QString& senha : senhas)
            EXPECT_FALSE(texto.contains(senha)) << texto.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, DiaCaixaSegredosTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
