/*
 * Checks how TServicosNFe turns an authoriser, a document model, an environment and a service name
 * into a web service address read from DfeNFeServicos.ini. The lookup has two steps: Autorizador
 * picks the authoriser for a state and model, and Url takes that answer; UrlNacional skips the
 * first step. Failures are collected through Erro, so the tests can look for the names a message
 * must carry. The last test changes PDV_HOME for the whole process and puts it back before its
 * checks.
 */
#include "platform/ServicosNFe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/AppPaths.h"
#include "platform/NfeCoreErro.h"

using platform::EBibliotecaNFe;
using platform::TModeloDfe;
using platform::TServicosNFe;

namespace {

// The library error's text of a lookup that must fail.
template <typename Consulta>
QString Erro(Consulta consulta)
{
    try {
        consulta();
    } catch (const EBibliotecaNFe& e) {
        return e.message();
    }
    // ADD_FAILURE is used because FAIL returns without a value, which a function returning QString
    // cannot do. The test goes on with an empty text, so the contains checks after it fail as
    // well.
    ADD_FAILURE() << "no EBibliotecaNFe";
    return {};
}

// The shipped endpoint file, as the build places it beside the program.
TEST(ServicosNFeTest, TheShippedFileChoosesAuthoriserModelEnvironmentAndService)
{
    const TServicosNFe servicos(QFileInfo(QStringLiteral(PDV_SERVICOS_NFE)).path());
    const struct
    {
        TModeloDfe modelo;
        const char* uf;
        // 1 is production and 2 is homologation, the values of tpAmb: SP with 2 gives the
        // homologacao host, with 1 the plain one.
        int ambiente;
        const char* servico;
        const char* url;
    } casos[] = {
        {TModeloDfe::NFCe, "SP", 2, "NFeStatusServico4", "https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeStatusServico4.asmx"},
        {TModeloDfe::NFCe, "SP", 1, "NFeAutorizacao4", "https://nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx"},
        {TModeloDfe::NFCe, "mg", 1, "NFeRecepcaoEvento4", "https://nfce.fazenda.mg.gov.br/nfce/services/NFeRecepcaoEvento4"},
        // A state without an NFC-e authoriser of its own, and the virtual one by its code.
        {TModeloDfe::NFCe, "BA", 1, "NFeStatusServico4", "https://nfce.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx"},
        {TModeloDfe::NFCe, "VR", 2, "NFeInutilizacao4", "https://nfce-homologacao.svrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx"},
        {TModeloDfe::NFe, "SP", 1, "NFeStatusServico4", "https://nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx"},
        {TModeloDfe::NFe, "SC", 2, "CadConsultaCadastro4", "https://cad-homologacao.svrs.rs.gov.br/ws/cadconsultacadastro/cadconsultacadastro4.asmx"},
        {TModeloDfe::NFe, "MA", 1, "NFeAutorizacao4", "https://www.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.uf);
        const QString autorizador = servicos.Autorizador(caso.modelo, QString::fromLatin1(caso.uf));
        EXPECT_EQ(servicos.Url(autorizador, caso.modelo, caso.ambiente, QString::fromLatin1(caso.servico)),
                  QString::fromLatin1(caso.url));
    }
    EXPECT_EQ(servicos.UrlNacional(1, QStringLiteral("NFeDistribuicaoDFe")),
              QStringLiteral("https://www1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx"));
    // The shipped copy is the one in the sources.
    QFile fonte(QStringLiteral(PDV_SERVICOS_NFE_FONTE)), copia(QStringLiteral(PDV_SERVICOS_NFE));
    // Two files that failed to open would both read as empty and compare equal, so both must be
    // open first.
    ASSERT_TRUE(fonte.open(QIODevice::ReadOnly) && copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(fonte.readAll(), copia.readAll());
}

TEST(ServicosNFeTest, AMissingFileOrKeyNamesTheAuthoriserAndService)
{
    QTemporaryDir pasta;
    // Built outside Erro: a folder without the file must not make the constructor fail, only the
    // lookups.
    const TServicosNFe vazio(pasta.path());
    const QString semArquivo = Erro([&] { vazio.Url(QStringLiteral("SP"), TModeloDfe::NFCe, 2, QStringLiteral("NFeStatusServico4")); });
    EXPECT_TRUE(semArquivo.contains(QStringLiteral("Arquivo de serviços da SEFAZ não encontrado"))) << semArquivo.toStdString();
    EXPECT_TRUE(semArquivo.contains(QStringLiteral("DfeNFeServicos.ini")));
    EXPECT_TRUE(semArquivo.contains(QStringLiteral("NFeStatusServico4")));
    EXPECT_THROW(vazio.Autorizador(TModeloDfe::NFCe, QStringLiteral("SP")), EBibliotecaNFe);

    const TServicosNFe servicos(QFileInfo(QStringLiteral(PDV_SERVICOS_NFE)).path());
    // An NF-e authoriser whose addresses are not shipped.
    const QString semSecao = Erro([&] {
        // Either call could throw here, but Autorizador is not given the service name, so a
        // message with both NFeAutorizacao4 and MG shows that the state was resolved and Url
        // failed.
        servicos.Url(servicos.Autorizador(TModeloDfe::NFe, QStringLiteral("MG")), TModeloDfe::NFe, 1,
                     QStringLiteral("NFeAutorizacao4"));
    });
    EXPECT_TRUE(semSecao.contains(QStringLiteral("Serviço NFeAutorizacao4 de MG"))) << semSecao.toStdString();
    // A national lookup has no state to name, so its message must say Ambiente Nacional instead.
    const QString semChave = Erro([&] { servicos.UrlNacional(2, QStringLiteral("NFeInexistente")); });
    EXPECT_TRUE(semChave.contains(QStringLiteral("NFeInexistente"))) << semChave.toStdString();
    EXPECT_TRUE(semChave.contains(QStringLiteral("Ambiente Nacional")));
    EXPECT_THROW(servicos.Autorizador(TModeloDfe::NFCe, QStringLiteral("  ")), EBibliotecaNFe);
}

// Without a folder the file is the program folder's: the executable's, or the station folder
// PDV_HOME names, where a station keeps its own endpoints beside its settings.
TEST(ServicosNFeTest, WithoutAFolderTheFileIsTheProgramFolders)
{
    // qgetenv gives an empty array for an unset variable and an empty one alike; the flag keeps
    // the two apart when the value is put back.
    const bool tinha = qEnvironmentVariableIsSet("PDV_HOME");
    const QByteArray antes = qgetenv("PDV_HOME");
    QTemporaryDir estacao;
    ASSERT_TRUE(estacao.isValid());
    qputenv("PDV_HOME", estacao.path().toUtf8());
    // Asked before the copy below exists: the station's path is the answer even when no file is
    // there yet.
    const QString naEstacao = TServicosNFe().Arquivo();
    QFile::copy(QStringLiteral(PDV_SERVICOS_NFE), estacao.filePath(TServicosNFe::kNomeArquivo));
    const QString autorizador = TServicosNFe().Autorizador(TModeloDfe::NFCe, QStringLiteral("SP"));
    qunsetenv("PDV_HOME");
    const QString doPrograma = TServicosNFe().Arquivo();
    if (tinha)
        qputenv("PDV_HOME", antes);
    EXPECT_EQ(naEstacao, QDir(estacao.path()).filePath(QStringLiteral("DfeNFeServicos.ini")));
    EXPECT_EQ(autorizador, QStringLiteral("SP"));
    EXPECT_EQ(doPrograma, core::ProgramFile(QStringLiteral("DfeNFeServicos.ini")));
    EXPECT_NE(doPrograma, naEstacao);
}

} // namespace
