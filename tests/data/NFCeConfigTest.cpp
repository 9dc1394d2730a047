// The NFC-e settings and e-mail accounts of the company parameters, the NFC-e controller
// factory and the product-image services factory (data/NFCeConfig.h,
// data/ServiceFactories.h).
#include <QDir>
#include <gtest/gtest.h>

#include "tests/TestUtil.h"
#include "DataLayerFixture.h"
#include "core/Exceptions.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "data/NFCeConfig.h"
#include "data/ServiceFactories.h"
#include "nfe/NFeControlador.h"
#include "remote/ImageServices.h"

namespace {

using testutil::MessageOf;
using testutil::S;

using Column = std::pair<QString, QString>; // column, SQL literal

// A controller that only records its configuration; made as a creator must make one, with
// the XML files' settings of the arguments.
class ControladorFalso : public nfe::INFeControlador
{
public:
    explicit ControladorFalso(data::TNFCeControladorArgs args) : m_args(std::move(args))
    {
        SetGravarXml(m_args.gravarXml);
        SetPastaXml(m_args.pastaXml);
    }

    const data::TNFCeControladorArgs& Args() const { return m_args; }
    int ChamadasSetGravarXml = 0;
    int ChamadasSetPastaXml = 0;

    void SetGravarXml(bool value) override
    {
        ++ChamadasSetGravarXml;
        m_gravar = value;
    }
    bool GetGravarXml() override { return m_gravar; }
    void SetPastaXml(const QString& value) override
    {
        ++ChamadasSetPastaXml;
        m_pasta = value;
    }
    QString GetPastaXml() override { return m_pasta; }
    bool AguardarProcessamento(const QString&, int, int, QString&, QString&, QString&) override { return false; }
    bool AguardarProcessamentoRetorno(const QString&, int, int, nfe::TnfeRetornoEnvio&) override { return false; }
    void EnviarLote(int, const QString&, QString&) override {}
    void EnviarNFeAssincrono(const QString&, int, QString&, QString&) override {}
    void EnviarCartaCorrecao(const QString&, const QString&, const QString&, const QString&, int,
                             nfe::TnfeRetornoEvento&, QString&, nfe::TnfeDocumentoPtr&) override
    {
    }
    void EnviarEPEC(int, const core::IBundlePtr&, nfe::TnfeRetornoEnvio&, nfe::TnfeDocumentoPtr&) override {}
    void CancelarNFe(const QString&, const QString&, const QString&, const QString&, int, QString&, QString&, QString&,
                     bool, nfe::TnfeDocumentoPtr&) override
    {
    }
    void InutilizarNumeracao(uint8_t, const QString&, uint16_t, int, int, int, const QString&, QString&, QString&,
                             const QString&) override
    {
    }
    void ConsultarStatusServico(nfe::TnfeDocumentoPtr&) override {}
    void ConsultarSituacaoNFe(const QString&, nfe::TnfeDocumentoPtr&) override {}
    void ConsultarRecibo(const QString&, nfe::TnfeDocumentoPtr&) override {}
    void ConsultarCadastro(const QString&, nfe::TnfeDocumentoPtr&) override {}
    void AssinarXml(const QString& xml, QString& xmlAssinado) override { xmlAssinado = xml; }
    void AssinarNFe(const QString& xml, QString& xmlAssinado) override { xmlAssinado = xml; }
    bool ValidarXml(const QString&) override { return true; }
    void DownloadNFe(const QString&, const QString&, nfe::TnfeRetornoDownload&, nfe::TnfeDocumentoPtr&) override {}
    bool AutorizarNFe(const QString&, int, QString&, nfe::TnfeRetornoEnvio&) override { return false; }

private:
    data::TNFCeControladorArgs m_args;
    bool m_gravar = false;
    QString m_pasta = QStringLiteral("<não definida>");
};

class FabricaImagensFalsa : public remote::IProductImagesServicesFactory
{
public:
    FabricaImagensFalsa(QString endPoint, QString apiKey) : EndPoint(std::move(endPoint)), ApiKey(std::move(apiKey)) {}
    remote::IImageCacheProviderPtr CriarCacheImagens() override { return nullptr; }
    remote::IImagesServerClientPtr CriarClienteImagens() override { return nullptr; }
    QString EndPoint;
    QString ApiKey;
};

class NFCeConfigTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
    }

    void TearDown() override
    {
        m_config.reset();
        core::RemoverServico(data::kServicosImagens);
        core::RemoverServico(data::kCriadorServicosImagens);
        core::RemoverServico(data::kCriadorControladorNFCe);
        data::FreeEmpresas();
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // The station, the database and the company parameters over a row with these columns.
    data::TConfig& Iniciar(const std::vector<Column>& colunas)
    {
        StartGlobal();
        QString nomes = QStringLiteral("ACODEMPRESA");
        QString valores = QStringLiteral("'01'");
        for (const auto& [nome, valor] : colunas) {
            nomes += QStringLiteral(", ") + nome;
            valores += QStringLiteral(", ") + valor;
        }
        ExecCommitted(QStringLiteral("insert into TABPARAM (%1) values (%2)").arg(nomes, valores));
        m_config = std::make_unique<data::TConfig>(QStringLiteral("01"));
        m_config->Recarregar();
        return *m_config;
    }

    void Atualizar(const QString& set)
    {
        ExecCommitted(QStringLiteral("update TABPARAM set %1 where ACODEMPRESA = '01'").arg(set));
    }

    // Registers a creator that makes fake controllers and keeps the last one.
    void RegistrarControladorFalso()
    {
        core::RegistrarServico(data::kCriadorControladorNFCe, [this](const data::TNFCeControladorArgs& args) {
            ++m_criados;
            auto controlador = std::make_shared<ControladorFalso>(args);
            m_ultimo = controlador;
            return controlador;
        });
    }

    std::vector<Column> ColunasNFCe() const
    {
        return {{"NFCE_AMBIENTE", "1"},
                {"NFCE_CSC", "'CSC-123'"},
                {"NFCE_ID_TOKEN", "2"},
                {"PASTA_XML_WS_NFCE", "''"},
                {"NFCE_SERIE", "3"},
                {"NFCE_WS_CONS_PROD", "'https://prod.exemplo/qrcode'"},
                {"NFCE_WS_CONS_HOM", "'https://hom.exemplo/qrcode'"},
                {"NFCE_WS_CONS_QRCODE_CHAVE", "'https://chave.exemplo'"},
                {"NFCE_UF_SEFAZ", "'SP'"},
                {"GRAVAR_XML_WS", "'F'"}};
    }

    std::unique_ptr<data::TConfig> m_config;
    std::shared_ptr<ControladorFalso> m_ultimo;
    int m_criados = 0;
};

// ---- NFC-e settings ----------------------------------------------------------------------------

TEST_P(NFCeConfigTest, SettingsReadTheirColumnsAtEachCall)
{
    data::TConfig& c = Iniciar(ColunasNFCe());
    const data::TNFCeConfig& n = c.GetNFCeConfig();
    EXPECT_EQ(n.GetAmbiente(), 1);
    EXPECT_EQ(S(n.GetCsc()), "CSC-123");
    EXPECT_EQ(n.GetIdToken(), 2);
    EXPECT_EQ(S(n.GetPastaXmlWs()), "");
    EXPECT_EQ(n.GetSerie(), 3);
    EXPECT_EQ(S(n.GetWsConsProd()), "https://prod.exemplo/qrcode");
    EXPECT_EQ(S(n.GetWsConsHom()), "https://hom.exemplo/qrcode");
    EXPECT_EQ(S(n.GetWsConsQrcodeChave()), "https://chave.exemplo");
    EXPECT_EQ(S(n.GetUfSefaz()), "SP");

    // The current row, as the module holds it.
    c.Editar();
    c.GetDataSet().FieldByName(QStringLiteral("nfce_serie")).SetAsInteger(9);
    EXPECT_EQ(n.GetSerie(), 9);
    c.Cancelar();
    EXPECT_EQ(n.GetSerie(), 3);
}

TEST_P(NFCeConfigTest, NullSettingsReadAsZeroOrEmpty)
{
    data::TConfig& c = Iniciar({});
    const data::TNFCeConfig& n = c.GetNFCeConfig();
    EXPECT_EQ(n.GetAmbiente(), 0);
    EXPECT_EQ(S(n.GetCsc()), "");
    EXPECT_EQ(n.GetIdToken(), 0);
    EXPECT_EQ(n.GetSerie(), 0);
    EXPECT_EQ(S(n.GetUfSefaz()), "");
}

// ---- e-mail accounts -------------------------------------------------------------------------------

TEST_P(NFCeConfigTest, EachAccountReadsTheColumnsOfItsSuffix)
{
    data::TConfig& c = Iniciar({{"SMTPSERVER_GERAL", "'smtp.geral'"},
                                {"SMTPSERVERPORT_GERAL", "25"},
                                {"USUARIOEMAIL_GERAL", "'geral@loja'"},
                                {"SENHAEMAIL_GERAL", "'s-geral'"},
                                {"TIPOCRIPTOGRAFIA_GERAL", "0"},
                                {"SMTPSERVER_NFE", "'smtp.nfe'"},
                                {"SMTPSERVERPORT_NFE", "465"},
                                {"USUARIOEMAIL_NFE", "'nfe@loja'"},
                                {"SENHAEMAIL_NFE", "'s-nfe'"},
                                {"TIPOCRIPTOGRAFIA_NFE", "1"},
                                {"SMTPSERVER_BOLETO", "'smtp.boleto'"},
                                {"SMTPSERVERPORT_BOLETO", "587"},
                                {"USUARIOEMAIL_BOLETO", "'boleto@loja'"},
                                {"SENHAEMAIL_BOLETO", "'s-boleto'"},
                                {"TIPOCRIPTOGRAFIA_BOLETO", "2"}});
    const data::TEmailAccount& geral = c.GetContaEmailGeral();
    EXPECT_EQ(geral.GetIndex(), 0);
    EXPECT_EQ(S(geral.GetServidorSmtp()), "smtp.geral");
    EXPECT_EQ(geral.GetPortaSmtp(), 25);
    EXPECT_EQ(S(geral.GetUsuario()), "geral@loja");
    EXPECT_EQ(S(geral.GetSenha()), "s-geral");
    EXPECT_EQ(geral.GetTipoCriptografia(), 0);

    const data::TEmailAccount& nfe = c.GetContaEmailNFe();
    EXPECT_EQ(nfe.GetIndex(), 1);
    EXPECT_EQ(S(nfe.GetServidorSmtp()), "smtp.nfe");
    EXPECT_EQ(nfe.GetPortaSmtp(), 465);
    EXPECT_EQ(S(nfe.GetUsuario()), "nfe@loja");
    EXPECT_EQ(S(nfe.GetSenha()), "s-nfe");
    EXPECT_EQ(nfe.GetTipoCriptografia(), 1);

    const data::TEmailAccount& boleto = c.GetContaEmailBoleto();
    EXPECT_EQ(boleto.GetIndex(), 2);
    EXPECT_EQ(S(boleto.GetServidorSmtp()), "smtp.boleto");
    EXPECT_EQ(boleto.GetPortaSmtp(), 587);
    EXPECT_EQ(S(boleto.GetUsuario()), "boleto@loja");
    EXPECT_EQ(S(boleto.GetSenha()), "s-boleto");
    EXPECT_EQ(boleto.GetTipoCriptografia(), 2);

    // Any other index reads the general account.
    const data::TEmailAccount outra(c, 7);
    EXPECT_EQ(S(outra.Sufixo()), "_geral");
    EXPECT_EQ(S(outra.GetServidorSmtp()), "smtp.geral");
}

// ---- the NFC-e controller factory ---------------------------------------------------------------------

TEST_P(NFCeConfigTest, WithoutTheNFeSubsystemTheFactoryRaisesAClearError)
{
    data::TConfig& c = Iniciar(ColunasNFCe());
    EXPECT_FALSE(core::ServicoRegistrado(data::kCriadorControladorNFCe));
    EXPECT_EQ(S(MessageOf<data::EServicoIndisponivel>([&] { c.CriarControladorNFCe(); })),
              "O controlador da NFC-e (comunicação com a SEFAZ) não está disponível nesta versão do programa");
    EXPECT_THROW(c.GetControladorNFCe(), core::EOperacaoInvalida);
}

TEST_P(NFCeConfigTest, ControllerGetsItsArgumentsInOrderFromRowAndStation)
{
    AddSettings("[NFe]\r\npasta_schemas=/opt/schemas\r\nnum_serie_cert=ABCDEF0123\r\nCertificadoCurrentUser=1\r\n");
    data::TConfig& c = Iniciar(ColunasNFCe());
    // The issuer's state is the current company's.
    ExecCommitted(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL, AUF) values ('01', 'LOJA', 'PR')"));
    data::CreateEmpresas();
    RegistrarControladorFalso();

    nfe::INFeControladorPtr controlador = c.CriarControladorNFCe();
    ASSERT_TRUE(controlador);
    ASSERT_EQ(controlador.get(), m_ultimo.get());
    const data::TNFCeControladorArgs& a = m_ultimo->Args();
    EXPECT_EQ(a.ambiente, 1);
    EXPECT_EQ(S(a.pastaSchemas), "/opt/schemas");
    EXPECT_EQ(S(a.ufEmitente), "PR");
    EXPECT_EQ(S(a.ufSefaz), "SP");
    EXPECT_EQ(S(a.numeroSerie), "ABCDEF0123");
    EXPECT_EQ(a.lojaCertificado, 1);
    EXPECT_EQ(a.idToken, 2);
    EXPECT_EQ(S(a.csc), "CSC-123");
    EXPECT_EQ(S(a.urlConsulta), "https://prod.exemplo/qrcode");
    EXPECT_EQ(S(a.urlChave), "https://chave.exemplo");
}

TEST_P(NFCeConfigTest, HomologationAndAnyOtherEnvironmentUseTheHomologationAddress)
{
    data::TConfig& c = Iniciar(ColunasNFCe());
    RegistrarControladorFalso();
    for (int ambiente : {2, 0, 3}) {
        SCOPED_TRACE(ambiente);
        Atualizar(QStringLiteral("NFCE_AMBIENTE = %1").arg(ambiente));
        c.CriarControladorNFCe(); // re-reads the row
        EXPECT_EQ(m_ultimo->Args().ambiente, ambiente);
        EXPECT_EQ(S(m_ultimo->Args().urlConsulta), "https://hom.exemplo/qrcode");
        EXPECT_EQ(m_ultimo->Args().lojaCertificado, 2); // CertificadoCurrentUser defaults to False
    }
}

TEST_P(NFCeConfigTest, NotSavingFilesNeedsNoFolder)
{
    data::TConfig& c = Iniciar(ColunasNFCe());
    RegistrarControladorFalso();
    nfe::INFeControladorPtr controlador = c.CriarControladorNFCe();
    EXPECT_EQ(S(m_ultimo->Args().ufEmitente), ""); // no companies module open
    EXPECT_FALSE(controlador->GetGravarXml());
    EXPECT_EQ(m_ultimo->ChamadasSetGravarXml, 1);
    EXPECT_EQ(m_ultimo->ChamadasSetPastaXml, 1);
    EXPECT_EQ(S(controlador->GetPastaXml()), "");
}

TEST_P(NFCeConfigTest, SavingFilesNeedsAnExistingFolder)
{
    data::TConfig& c = Iniciar(ColunasNFCe());
    RegistrarControladorFalso();
    const QString erro = QStringLiteral(
        "A pasta de armazenamento dos XMLs de comunicação da NFC-e com a SEFAZ é inválida. Verifique nas "
        "configurações e tente novamente");
    const QString pasta = m_dir.filePath(QStringLiteral("xml-nfce"));
    const QString casos[] = {QStringLiteral("GRAVAR_XML_WS = 'T', PASTA_XML_WS_NFCE = '   '"),
                             QStringLiteral("GRAVAR_XML_WS = 'T', PASTA_XML_WS_NFCE = NULL"),
                             QStringLiteral("GRAVAR_XML_WS = 'T', PASTA_XML_WS_NFCE = '%1'").arg(pasta)};
    for (const QString& caso : casos) {
        SCOPED_TRACE(S(caso));
        Atualizar(caso);
        EXPECT_EQ(MessageOf<core::EValidationError>([&] { c.CriarControladorNFCe(); }), erro);
    }
    EXPECT_EQ(m_criados, 0);

    ASSERT_TRUE(QDir().mkpath(pasta));
    nfe::INFeControladorPtr controlador = c.CriarControladorNFCe();
    EXPECT_TRUE(controlador->GetGravarXml());
    EXPECT_EQ(controlador->GetPastaXml(), pasta);
}

TEST_P(NFCeConfigTest, EveryCallGivesANewControllerFromAFreshRow)
{
    data::TConfig& c = Iniciar(ColunasNFCe());
    RegistrarControladorFalso();
    nfe::INFeControladorPtr um = c.GetControladorNFCe();
    Atualizar(QStringLiteral("NFCE_ID_TOKEN = 5"));
    nfe::INFeControladorPtr dois = c.GetControladorNFCe();
    EXPECT_NE(um.get(), dois.get());
    EXPECT_EQ(m_criados, 2);
    EXPECT_EQ(m_ultimo->Args().idToken, 5);
    EXPECT_EQ(c.GetNFCeConfig().GetIdToken(), 5);
}

TEST_P(NFCeConfigTest, ConstructorErrorsReachTheCaller)
{
    data::TConfig& c = Iniciar(ColunasNFCe());
    core::RegistrarServico(data::kCriadorControladorNFCe, [](const data::TNFCeControladorArgs&) -> nfe::INFeControladorPtr {
        throw core::EOperationError(QStringLiteral("Pasta de Schemas inválida"));
    });
    EXPECT_EQ(S(MessageOf<core::EOperationError>([&] { c.CriarControladorNFCe(); })), "Pasta de Schemas inválida");
    core::RegistrarServico(data::kCriadorControladorNFCe, [](const data::TNFCeControladorArgs&) { return nfe::INFeControladorPtr(); });
    EXPECT_EQ(S(MessageOf<core::EOperationError>([&] { c.CriarControladorNFCe(); })),
              "O controlador da NFC-e não foi criado");
}

// ---- the product-image services factory ---------------------------------------------------------------

TEST_P(NFCeConfigTest, WithoutTheRemoteSubsystemNoImageFactoryIsMadeAndAskingRaises)
{
    Iniciar({{"END_POINT_WMS", "'https://wms.exemplo'"}, {"API_KEY_WMS", "'k'"}});
    EXPECT_FALSE(core::ServicoRegistrado(data::kServicosImagens));
    EXPECT_EQ(S(MessageOf<data::EServicoIndisponivel>([] { data::ProductImagesServicesFactory(); })),
              "Os serviços de imagens de produtos não estão disponíveis nesta versão do programa");
    EXPECT_THROW(data::NovaProductImagesServicesFactory("x", "y"), data::EServicoIndisponivel);
}

TEST_P(NFCeConfigTest, ReloadReplacesTheImageFactoryFromEndPointAndKey)
{
    core::RegistrarServico(data::kCriadorServicosImagens, [](const QString& endPoint, const QString& apiKey) {
        return std::make_shared<FabricaImagensFalsa>(endPoint, apiKey);
    });
    data::TConfig& c = Iniciar({{"END_POINT_WMS", "'https://wms.exemplo'"}, {"API_KEY_WMS", "'chave-1'"}});
    auto primeira = std::dynamic_pointer_cast<FabricaImagensFalsa>(data::ProductImagesServicesFactory());
    ASSERT_TRUE(primeira);
    EXPECT_EQ(S(primeira->EndPoint), "https://wms.exemplo");
    EXPECT_EQ(S(primeira->ApiKey), "chave-1");
    std::weak_ptr<FabricaImagensFalsa> antiga = primeira;
    primeira.reset();

    Atualizar(QStringLiteral("API_KEY_WMS = 'chave-2'"));
    c.Recarregar();
    auto segunda = std::dynamic_pointer_cast<FabricaImagensFalsa>(data::ProductImagesServicesFactory());
    ASSERT_TRUE(segunda);
    EXPECT_EQ(S(segunda->ApiKey), "chave-2");
    EXPECT_TRUE(antiga.expired()); // the one held before was released

    // The subsystem gone again: the next reload releases the reference.
    core::RemoverServico(data::kCriadorServicosImagens);
    c.Recarregar();
    EXPECT_FALSE(core::ServicoRegistrado(data::kServicosImagens));
}

} // namespace

PDV_DB_BACKENDS(NFCeConfigTest);
