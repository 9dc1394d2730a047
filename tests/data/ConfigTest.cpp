// The company parameters (TConfig over TABPARAM): the typed getters with their columns and
// defaults, the company filter, the application settings of app_config, the save rules,
// the process-wide instance, the cheque and title helpers, and the secrets kept out of the
// log.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <thread>

#include "tests/TestUtil.h"
#include "DataLayerFixture.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "data/NFCeConfig.h"
#include "data/ServiceFactories.h"
#include "nfe/NFeControlador.h"
#include "remote/ImageServices.h"
#include "platform/DbTypes.h"
#include "platform/IBQuery.h"

namespace {

using testutil::MessageOf;
using testutil::S;

using Column = std::pair<QString, QString>; // column, SQL literal

// The tests write TABPARAM rows in transactions of their own, read them through TConfig on the
// global connection and check what was stored from yet another connection. Each database test
// calls StartGlobal itself, because some have to add station settings first.
class ConfigTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        // Undone by FinalizeVarConst in TearDown, which runs in the reverse order: the base
        // fixture comes up first and goes down last.
        core::InitVarConst();
    }

    void TearDown() override
    {
        // The global instance uses the connection, so it goes before the base fixture takes that
        // down. The service registry is shared by the whole process: a creator left registered by
        // one test would be found by the next one. These calls run after every test, including
        // those that registered nothing.
        data::FreeConfig();
        core::RemoverServico(data::kServicosImagens);
        core::RemoverServico(data::kCriadorServicosImagens);
        core::RemoverServico(data::kCriadorControladorNFCe);
        data::FreeEmpresas();
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // Inserts (and commits) the row of a company.
    void InserirParametros(const QString& codEmpresa, const std::vector<Column>& colunas = {})
    {
        // Values are SQL literals pasted in as given, so texts carry their own quotes: {"UF",
        // "'PR'"} for company 01 gives "(ACODEMPRESA, UF) values ('01', 'PR')". Columns left out
        // take the schema's default, which is not necessarily Null.
        QString nomes = QStringLiteral("ACODEMPRESA");
        QString valores = u'\'' + codEmpresa + u'\'';
        for (const auto& [nome, valor] : colunas) {
            nomes += QStringLiteral(", ") + nome;
            valores += QStringLiteral(", ") + valor;
        }
        // arg with two values fills both markers in one pass, so a percent sign inside the values
        // is not taken for a marker.
        ExecCommitted(QStringLiteral("insert into TABPARAM (%1) values (%2)").arg(nomes, valores));
    }

    // Plays the part of another station: the change is committed at once, but a TConfig that has
    // already read the row keeps its old values until it reads again.
    void Atualizar(const QString& codEmpresa, const QString& set)
    {
        ExecCommitted(QStringLiteral("update TABPARAM set %1 where ACODEMPRESA = '%2'").arg(set, codEmpresa));
    }

    // A committed value of the row, as other stations see it.
    QString ValorGravado(const QString& codEmpresa, const QString& coluna) const
    {
        // A separate connection sees committed data only. A value still pending in the default
        // transaction would read as the old one, so tests call Commit() before asking.
        auto connection = OpenOther();
        auto session = connection->NewSession(data::kReadOnlyTransactionParams);
        session->StartTransaction();
        auto query = session->NewConsulta();
        query->GetSQL().SetText(QStringLiteral("select %1 from TABPARAM where ACODEMPRESA = '%2'").arg(coluna, codEmpresa));
        query->Open();
        // Two markers keep apart cases that an empty text would merge: no row for the company, and
        // a row whose column is Null.
        const QString valor = query->IsEmpty() ? QStringLiteral("<sem registro>")
                              : query->GetFields()[0].IsNull() ? QStringLiteral("<null>")
                                                               : query->GetFields()[0].AsString();
        // The query is released before its session commits, so no open statement is left on the
        // transaction.
        query.reset();
        session->Commit();
        return valor;
    }

    // Belongs between Salvar and ValorGravado. It also ends the current default transaction, so
    // that later reads start from what others have committed since.
    static void Commit() { data::Connection().GetDefaultSession()->Commit(); }
};

// ---- getters ---------------------------------------------------------------------------------

TEST_P(ConfigTest, EveryGetterReadsItsColumn)
{
    StartGlobal();
    // The switches mix 'T', 't', 'Y' and 'y', which read as true, with 'F' and 'N', which read as
    // false. COD_CLIENTE is 20 and not 6, because 6 would force the direct coupon issue whatever
    // its column says.
    InserirParametros(
        "01",
        {{"NMAIORDESCGLOBAL", "12.5"}, {"NMAIORDESCUNIT", "7.25"}, {"LVENDERSEMESTOQUE", "'T'"},
         {"LREFERENCIAOUCODIGO", "'y'"}, {"QTDEDIGCODPRODUTO", "6"}, {"LDIGITO_VERIFICADOR", "'T'"},
         {"PODE_CAD_PROD_SEM_NCM", "'t'"}, {"AUDITAR_ALT_PRECOS_PRODUTO", "'Y'"}, {"CB_INTERNO_INI_COD", "3"},
         {"CB_INTERNO_TAM_COD", "5"}, {"TABELA_PRECO_CUPOM", "2"}, {"METODO_ARRED", "'A'"},
         {"PERMITE_FZ_PRE_VENDAS", "'T'"}, {"PERMITE_FZ_DAV", "'F'"}, {"PERMITE_EMISSAO_ROMANEIO", "'T'"},
         {"EXIBIR_PRECOS_AB", "'T'"}, {"EXIBIR_PRECOS_ATACADO", "'N'"}, {"CATEGORIA_ID_VENDAS", "44"},
         {"EXIGIR_VENDEDOR_CX_STAND_ALONE", "'T'"}, {"INF_END_ENTG_CUPOM", "'T'"},
         {"IMPRIMIR_COMPROVANTE_ENTREGA", "'T'"}, {"EMI_CF_DIR_SE_TODOS_IT_ESTF", "'T'"},
         {"PERM_FECHAR_CX_COM_CFE_PEND", "'T'"}, {"ROBO_EMI_CF_CX_ATIVO", "'T'"}, {"ALINHACOM1", "'LINHA 1'"},
         {"ALINHACOM8", "'LINHA 8'"}, {"TEMA_SISTEMA", "1"}, {"NJUROSMORA", "2.5"}, {"NPERCMULTA", "2"},
         {"DIAS_ATRASO_CONTAS", "10"}, {"BLOQUEARCONTAAUTONDIASATRASO", "'T'"}, {"CONTROLAR_CREDITO", "'T'"},
         {"BX_CONTA_ID", "17"}, {"GERAR_CR_ADM_CARTAO", "'T'"}, {"TEF_HABILITADO", "'T'"},
         {"PERM_ADIANT_REC_TITULOS", "'T'"}, {"DESC_MAX_RECBTO_TITULOS", "3.5"},
         {"AGENTE_COBRANCA_EMISSAO_BOLETO", "9"}, {"ASITUACAO1", "'SUSTADO'"}, {"ASITUACAO5", "'QUINTA'"},
         {"REGISTRAR_COMISSOES", "'T'"}, {"GERAR_COMISS_SOB_CLASSE_PROD", "'F'"}, {"NCOMISSPZO", "1.5"},
         {"NCOMISSVST", "1.25"}, {"USAR_FATURA_COMISSOES", "'T'"}, {"TN_OUTRAS", "31"}, {"AMBIENTE", "2"},
         {"MODO_EMISSAO_NFE", "6"}, {"UF", "'PR'"}, {"LAYOUT_NFE", "5"}, {"GRAVAR_XML_WS", "'T'"},
         {"PASTA_XML_WS", "'/srv/xml'"}, {"INTERVALOENTRECONSULTASWS", "3000"}, {"NUMMAXTENTATIVASWS", "8"},
         {"ALIQ_CRED_SN", "2.56"}, {"FAT_12_MESES", "360000.5"}, {"LIM_ISENCAO_SN", "180000"},
         {"METODO_LEI_TRANSP", "'2'"}, {"EXIGIR_CPF_CNPJ_NO_CF", "'T'"}, {"LIMITE_MIN_CPF_CNPJ_NO_CF", "200"},
         {"COLOCAR_REFER_INF_AD_PROD", "'T'"}, {"CFOP_VENDA_CONS_ST", "'5405'"}, {"TABELA_IBPT_ID", "12"},
         {"VERSAO_LAYOUT_MFE_CFE", "'0.08'"}, {"ASSINATURA_AC", "'ASSINATURA'"}, {"ALIQ_BASE_IBS_UF", "0.1"},
         {"ALIQ_BASE_IBS_MUN", "0.05"}, {"ALIQ_BASE_CBS", "0.9"}, {"CNPJ_SOFTWARE_HOUSE", "'11222333000181'"},
         {"CONTATO_SOFTWARE_HOUSE", "'Maria'"}, {"EMAIL_SOFTWARE_HOUSE", "'sh@exemplo.com.br'"},
         {"FONE_SOFTWARE_HOUSE", "'4133334444'"}, {"ID_CSRT_SOFTWARE_HOUSE", "'01'"},
         {"HASH_CSRT_SOFTWARE_HOUSE", "'CSRT'"}, {"END_POINT_WMS", "'https://wms.exemplo'"},
         {"API_KEY_WMS", "'chave-wms'"}, {"TEM_INTEGRACAO_WMS", "'T'"}, {"TEM_CONFERENCIA_MERCADORIAS_WMS", "'T'"},
         {"USA_FOTOS_SERVIDOR_WMS", "'T'"}, {"COD_IDENT_SERVIDOR_FOTOS", "4"},
         {"END_POINT_ATIVMOB", "'https://ativmob.exemplo'"}, {"API_KEY_ATIVMOB", "'chave-ativmob'"},
         {"TEM_INTEGRACAO_ATIVMOB", "'T'"}, {"LTAB_ENTER", "'T'"}, {"IMPRIMIR_EMAIL_NOS_RELATORIOS", "'T'"},
         {"IMPRIMIR_CNPJ_NOS_RELATORIOS", "'T'"}, {"IMPRIMIR_RAZ_SCL_NOS_RELATORIOS", "'T'"},
         {"COD_CLIENTE", "20"}});
    // A code given here ties the object to that company, so no companies module is needed. The
    // constructor reads nothing; Recarregar does.
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    // Stops here when the row is missing, since the getters would answer with defaults and a long
    // list of failures would hide the one cause.
    ASSERT_TRUE(c.TemRegistro());

    EXPECT_DOUBLE_EQ(c.GetMaiorDescGlobal(), 12.5);
    EXPECT_DOUBLE_EQ(c.GetMaiorDescUnit(), 7.25);
    EXPECT_TRUE(c.GetVenderSemEstoque());
    EXPECT_TRUE(c.GetReferenciaOuCodigo());
    EXPECT_EQ(c.GetQtdeDigCodProduto(), 6);
    EXPECT_TRUE(c.GetDigitoVerificador());
    EXPECT_TRUE(c.GetPodeCadProdSemNcm());
    EXPECT_TRUE(c.GetAuditarAltPrecosProduto());
    EXPECT_EQ(c.GetCbInternoIniCod(), 3);
    EXPECT_EQ(c.GetCbInternoTamCod(), 5);
    EXPECT_EQ(c.GetTabelaPrecoCupom(), 2);
    EXPECT_EQ(S(c.GetMetodoArred()), "A");
    EXPECT_TRUE(c.GetPermiteFzPreVendas());
    EXPECT_FALSE(c.GetPermiteFzDav());
    EXPECT_TRUE(c.GetPermiteEmissaoRomaneio());
    EXPECT_TRUE(c.GetExibirPrecosAB());
    EXPECT_FALSE(c.GetExibirPrecosAtacado());
    EXPECT_TRUE(c.GetDestacarEstoqueNaPesquisa());
    // Identifiers come back as a Variant, so that Null stays distinct from 0.
    EXPECT_EQ(c.GetCategoriaIdVendas().toInt(), 44);
    EXPECT_TRUE(c.GetExigirVendedorCxStandAlone());
    EXPECT_TRUE(c.GetInfEndEntgCupom());
    EXPECT_TRUE(c.GetImprimirComprovanteEntrega());
    EXPECT_TRUE(c.GetEmiCfDirSeTodosItEstf());
    EXPECT_TRUE(c.GetPermFecharCxComCfePend());
    // Read from the row, because no station setting here hands the choice to the station.
    EXPECT_TRUE(c.GetRoboEmiCfCxAtivo());
    EXPECT_FALSE(c.GetRegistrarSaidaTroco());
    // The index starts at 0 while the columns start at 1: 0 reads ALINHACOM1 and 7 reads
    // ALINHACOM8. Index 1 is a column the insert left out.
    EXPECT_EQ(S(c.GetLinhaCom(0)), "LINHA 1");
    EXPECT_EQ(S(c.GetLinhaCom(1)), "");
    EXPECT_EQ(S(c.GetLinhaCom(7)), "LINHA 8");

    EXPECT_DOUBLE_EQ(c.GetJurosMora(), 2.5);
    EXPECT_DOUBLE_EQ(c.GetPercMulta(), 2);
    EXPECT_EQ(c.GetDiasAtrasoContas(), 10);
    EXPECT_TRUE(c.GetBloquearContaAutoNDiasAtraso());
    EXPECT_TRUE(c.GetControlarCredito());
    EXPECT_EQ(c.GetBxContaId().toInt(), 17);
    EXPECT_TRUE(c.GetGerarCrAdmCartao());
    EXPECT_TRUE(c.GetTefHabilitado());
    EXPECT_TRUE(c.GetPermAdiantRecTitulos());
    EXPECT_DOUBLE_EQ(c.GetDescMaxRecbtoTitulos(), 3.5);
    EXPECT_EQ(c.GetAgenteCobrancaEmissaoBoleto(), 9);
    // Here the index starts at 1, unlike GetLinhaCom: 5 reads ASITUACAO5.
    EXPECT_EQ(S(c.GetSituacao(1)), "SUSTADO");
    EXPECT_EQ(S(c.GetSituacao(5)), "QUINTA");

    // Either commission switch turns this on. The one by product class is 'F' in this row, so the
    // true comes from REGISTRAR_COMISSOES itself.
    EXPECT_TRUE(c.GetRegistrarComissoes());
    EXPECT_FALSE(c.GetGerarComissSobClasseProd());
    EXPECT_DOUBLE_EQ(c.GetComissaoPrazo(), 1.5);
    EXPECT_DOUBLE_EQ(c.GetComissaoVista(), 1.25);
    EXPECT_TRUE(c.GetUsarFaturaComissoes());

    EXPECT_EQ(c.GetTnOutras(), 31);
    EXPECT_EQ(c.GetAmbiente(), 2);
    EXPECT_EQ(c.GetModoEmissaoNFe(), 6);
    EXPECT_EQ(S(c.GetUF()), "PR");
    // Not a number to vary freely: the getter raises for layout 4.
    EXPECT_EQ(c.GetLayoutNFe(), 5);
    EXPECT_TRUE(c.GetGravarXmlWs());
    EXPECT_EQ(S(c.GetPastaXmlWs()), "/srv/xml");
    EXPECT_EQ(c.GetIntervaloEntreConsultasWS(), 3000);
    EXPECT_EQ(c.GetNumMaxTentativasWS(), 8);
    EXPECT_DOUBLE_EQ(c.GetAliqCredSN(), 2.56);
    EXPECT_DOUBLE_EQ(c.GetFat12Meses(), 360000.5);
    EXPECT_DOUBLE_EQ(c.GetLimIsencaoSN(), 180000);
    EXPECT_EQ(S(c.GetMetodoLeiTransp()), "2");
    EXPECT_TRUE(c.GetExigirCpfCnpjNoCf());
    EXPECT_DOUBLE_EQ(c.GetLimiteMinCpfCnpjNoCf(), 200);
    EXPECT_TRUE(c.GetColocarReferInfAdProd());
    EXPECT_EQ(S(c.GetCfopVendaConsSt()), "5405");
    EXPECT_EQ(c.GetTabelaIbptId().toInt(), 12);
    EXPECT_EQ(S(c.GetVersaoLayoutMfeCfe()), "0.08");
    EXPECT_EQ(S(c.GetAssinaturaAC()), "ASSINATURA");
    EXPECT_DOUBLE_EQ(c.GetAliqBaseIbsUf(), 0.1);
    EXPECT_DOUBLE_EQ(c.GetAliqBaseIbsMun(), 0.05);
    EXPECT_DOUBLE_EQ(c.GetAliqBaseCbs(), 0.9);

    EXPECT_EQ(S(c.GetCnpjSoftwareHouse()), "11222333000181");
    EXPECT_EQ(S(c.GetContatoSoftwareHouse()), "Maria");
    EXPECT_EQ(S(c.GetEmailSoftwareHouse()), "sh@exemplo.com.br");
    EXPECT_EQ(S(c.GetFoneSoftwareHouse()), "4133334444");
    EXPECT_EQ(S(c.GetIdCsrtSoftwareHouse()), "01");
    EXPECT_EQ(S(c.GetHashCsrtSoftwareHouse()), "CSRT");

    EXPECT_EQ(S(c.GetEndPointWms()), "https://wms.exemplo");
    EXPECT_EQ(S(c.GetApiKeyWms()), "chave-wms");
    EXPECT_TRUE(c.GetTemIntegracaoWms());
    EXPECT_TRUE(c.GetTemConferenciaMercadoriasWms());
    // True because both the integration and the goods check columns are 'T'.
    EXPECT_TRUE(c.GetUsaConferenciaMercadoriasWms());
    EXPECT_TRUE(c.GetUsaFotosServidorWms());
    EXPECT_EQ(c.GetCodIdentServidorFotos(), 4);
    EXPECT_EQ(S(c.GetEndPointAtivmob()), "https://ativmob.exemplo");
    EXPECT_EQ(S(c.GetApiKeyAtivmob()), "chave-ativmob");
    EXPECT_TRUE(c.GetTemIntegracaoAtivmob());
    EXPECT_TRUE(c.GetTabEnter());
    EXPECT_TRUE(c.GetImprimirEmailNosRelatorios());
    EXPECT_TRUE(c.GetImprimirCnpjNosRelatorios());
    EXPECT_TRUE(c.GetImprimirRazSclNosRelatorios());
    EXPECT_EQ(c.GetCodCliente(), 20);
}

TEST_P(ConfigTest, NullColumnsReadAsFalseZeroEmptyOrNull)
{
    StartGlobal();
    // Every column Null, the defaults of the schema included.
    InserirParametros("01");
    // Leaving a column out of the insert would give it the schema's default, so Null has to be
    // written by an update.
    Atualizar("01", "LVENDERSEMESTOQUE = NULL, CB_INTERNO_INI_COD = NULL, CB_INTERNO_TAM_COD = NULL, "
                    "LAYOUT_NFE = NULL, TEMA_SISTEMA = NULL");
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    EXPECT_FALSE(c.GetVenderSemEstoque());
    // Null gives 0 and not the default of 2; only a stored -1 brings that default.
    EXPECT_EQ(c.GetCbInternoIniCod(), 0);
    EXPECT_EQ(c.GetCbInternoTamCod(), 0);
    EXPECT_EQ(c.GetQtdeDigCodProduto(), 0);
    EXPECT_DOUBLE_EQ(c.GetMaiorDescGlobal(), 0);
    EXPECT_EQ(S(c.GetMetodoArred()), "");
    // The identifiers stay Null instead of turning into 0, so a caller can tell that none was
    // chosen.
    EXPECT_TRUE(c.GetCategoriaIdVendas().isNull());
    EXPECT_TRUE(c.GetBxContaId().isNull());
    EXPECT_TRUE(c.GetTabelaIbptId().isNull());
    EXPECT_FALSE(c.GetRegistrarComissoes());
    // A Null COD_CLIENTE reads as 0, which is not installation 6, so nothing forces this on.
    EXPECT_FALSE(c.GetEmiCfDirSeTodosItEstf());
    EXPECT_FALSE(c.GetUsaConferenciaMercadoriasWms());
    EXPECT_EQ(c.GetCodCliente(), 0);
}

TEST_P(ConfigTest, FlagsAreTrueOnlyForTtYyFirstCharacters)
{
    StartGlobal();
    InserirParametros("01");
    data::TConfig c(QStringLiteral("01"));
    // 'S' and '1' count as false although they look like a yes, so whoever writes these columns
    // has to use T or Y.
    const struct
    {
        const char* literal;
        bool esperado;
    } casos[] = {{"'T'", true}, {"'t'", true}, {"'Y'", true}, {"'y'", true}, {"'F'", false},
                 {"'S'", false}, {"'1'", false}, {"' '", false}, {"NULL", false}};
    for (const auto& caso : casos) {
        // Adds the literal to a failure message, which would otherwise not say which pass failed.
        SCOPED_TRACE(caso.literal);
        Atualizar("01", QStringLiteral("TEF_HABILITADO = %1").arg(QString::fromLatin1(caso.literal)));
        // The getter answers from memory, so without a reload each pass would test the value of
        // the one before.
        c.Recarregar();
        EXPECT_EQ(c.GetTefHabilitado(), caso.esperado);
    }
}

// Only -1 stands for the default: CB_INTERNO_INI_COD then reads as 2 and CB_INTERNO_TAM_COD as 4.
// Other values pass unchanged, even 0 and -2, so a caller can still receive a negative start.
TEST_P(ConfigTest, ScaleLabelCodePositionsReadMinusOneAsTheirDefaults)
{
    StartGlobal();
    InserirParametros("01", {{"CB_INTERNO_INI_COD", "-1"}, {"CB_INTERNO_TAM_COD", "-1"}});
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    EXPECT_EQ(c.GetCbInternoIniCod(), 2);
    EXPECT_EQ(c.GetCbInternoTamCod(), 4);
    Atualizar("01", "CB_INTERNO_INI_COD = 0, CB_INTERNO_TAM_COD = 0");
    c.Recarregar();
    EXPECT_EQ(c.GetCbInternoIniCod(), 0);
    EXPECT_EQ(c.GetCbInternoTamCod(), 0);
    Atualizar("01", "CB_INTERNO_INI_COD = -2, CB_INTERNO_TAM_COD = 6");
    c.Recarregar();
    EXPECT_EQ(c.GetCbInternoIniCod(), -2);
    EXPECT_EQ(c.GetCbInternoTamCod(), 6);
}

// The valid indexes are 0 to 7 for the lines and 1 to 5 for the situations. The first and last
// column of each group are filled, so an index clamped to the range, or one that is off by one,
// would return a text such as "H" or "S1" instead of nothing.
TEST_P(ConfigTest, IndexedTextsOutsideTheirRangeAreEmpty)
{
    StartGlobal();
    InserirParametros("01", {{"ALINHACOM1", "'A'"}, {"ALINHACOM8", "'H'"}, {"ASITUACAO1", "'S1'"},
                             {"ASITUACAO5", "'S5'"}});
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    EXPECT_EQ(S(c.GetLinhaCom(8)), "");
    EXPECT_EQ(S(c.GetLinhaCom(-1)), "");
    EXPECT_EQ(S(c.GetSituacao(0)), "");
    EXPECT_EQ(S(c.GetSituacao(6)), "");
    EXPECT_EQ(S(c.GetLinhaCom(0)), "A");
    EXPECT_EQ(S(c.GetSituacao(5)), "S5");
}

// The switch by product class implies the general one: 'F' with 'T' reads as true, and only when
// both are 'F' does the getter answer false.
TEST_P(ConfigTest, CommissionsByProductClassAlsoRegisterCommissions)
{
    StartGlobal();
    InserirParametros("01", {{"REGISTRAR_COMISSOES", "'F'"}, {"GERAR_COMISS_SOB_CLASSE_PROD", "'T'"}});
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    EXPECT_TRUE(c.GetRegistrarComissoes());
    Atualizar("01", "GERAR_COMISS_SOB_CLASSE_PROD = 'F'");
    c.Recarregar();
    EXPECT_FALSE(c.GetRegistrarComissoes());
}

// Code 6 overrides the column: 'F' still reads as true. With code 5 the column's own 'F' shows
// again.
TEST_P(ConfigTest, InstallationSixIssuesTheCouponDirectly)
{
    StartGlobal();
    InserirParametros("01", {{"EMI_CF_DIR_SE_TODOS_IT_ESTF", "'F'"}, {"COD_CLIENTE", "6"}});
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    EXPECT_TRUE(c.GetEmiCfDirSeTodosItEstf());
    Atualizar("01", "COD_CLIENTE = 5");
    c.Recarregar();
    EXPECT_FALSE(c.GetEmiCfDirSeTodosItEstf());
}

// The goods check works on top of the integration, so one switch alone does not enable it. The
// case with both on is in EveryGetterReadsItsColumn.
TEST_P(ConfigTest, GoodsCheckNeedsBothWmsSwitches)
{
    StartGlobal();
    InserirParametros("01", {{"TEM_INTEGRACAO_WMS", "'T'"}, {"TEM_CONFERENCIA_MERCADORIAS_WMS", "'F'"}});
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    EXPECT_FALSE(c.GetUsaConferenciaMercadoriasWms());
}

TEST_P(ConfigTest, LayoutOtherThanFiveIsRefused)
{
    StartGlobal();
    InserirParametros("01", {{"LAYOUT_NFE", "4"}});
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    // Loading a row with layout 4 succeeds; the refusal comes when the layout is asked for. A
    // station that never asks is not stopped by it.
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { c.GetLayoutNFe(); })),
              "Versao de Layout da NF-e não suportada.");
    Atualizar("01", "LAYOUT_NFE = 5");
    c.Recarregar();
    EXPECT_EQ(c.GetLayoutNFe(), 5);
}

TEST_P(ConfigTest, RobotSwitchComesFromTheStationWhenItSaysSo)
{
    // With this switch at 1 the station's robo.ativo wins over the column: column 'F' reads as
    // true, then robo.ativo false over column 'T' reads as false. Settings go in before
    // StartGlobal, as in the other tests that add them.
    AddSettings("[Miscelaneas]\r\nUsarConfigRoboEmiCFCxLocal=1\r\n");
    StartGlobal();
    InserirParametros("01", {{"ROBO_EMI_CF_CX_ATIVO", "'F'"}});
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    EXPECT_TRUE(c.GetRoboEmiCfCxAtivo()); // robo.ativo defaults to true
    data::LocalConfig()->WriteBool(QStringLiteral("robo.ativo"), false);
    Atualizar("01", "ROBO_EMI_CF_CX_ATIVO = 'T'");
    c.Recarregar();
    EXPECT_FALSE(c.GetRoboEmiCfCxAtivo());
    // No reload follows: the station switch is looked up at each call, and the column's 'T' is
    // already in memory from the last Recarregar.
    data::LocalConfig()->WriteBool(QStringLiteral("Miscelaneas.UsarConfigRoboEmiCFCxLocal"), false);
    EXPECT_TRUE(c.GetRoboEmiCfCxAtivo());
}

TEST_P(ConfigTest, StationSectorComesFromTheStationsTable)
{
    AddSettings("[Estacao]\r\nID=3\r\n");
    StartGlobal();
    InserirParametros("01");
    // The stations table belongs to another module; made here when the schema lacks it.
    if (CommittedCount(QStringLiteral("rdb$relations where rdb$relation_name = 'ESTACOES'")) == 0)
        ExecCommitted(QStringLiteral("create table ESTACOES (ID integer not null primary key)"));
    // Checked apart from the table, because a schema may already have ESTACOES without this
    // column.
    if (CommittedCount(QStringLiteral("rdb$relation_fields where rdb$relation_name = 'ESTACOES' and "
                                      "rdb$field_name = 'SETOR_ID'")) == 0)
        ExecCommitted(QStringLiteral("alter table ESTACOES add SETOR_ID integer"));
    ExecCommitted(QStringLiteral("insert into ESTACOES (ID, SETOR_ID) values (3, 1001)"));
    // Station 4 has no sector, and station 9, used further down, has no row at all. Both must read
    // as Null, so callers need not tell the two apart.
    ExecCommitted(QStringLiteral("insert into ESTACOES (ID, SETOR_ID) values (4, NULL)"));
    Commit(); // the default transaction sees the new table and rows
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    EXPECT_EQ(c.GetSetorEstacao().toInt(), 1001);
    // The station number is looked up at each call, so changing it needs no reload of the
    // parameters.
    data::LocalConfig()->WriteInteger(QStringLiteral("Estacao.ID"), 4);
    EXPECT_TRUE(c.GetSetorEstacao().isNull());
    data::LocalConfig()->WriteInteger(QStringLiteral("Estacao.ID"), 9);
    EXPECT_TRUE(c.GetSetorEstacao().isNull());
}

TEST_P(ConfigTest, GettersBeforeLoadingAndUnknownColumnsRaise)
{
    StartGlobal();
    InserirParametros("01");
    data::TConfig c(QStringLiteral("01"));
    EXPECT_FALSE(c.Carregado());
    // Raising before the first load keeps a forgotten Recarregar from passing for a code of 0 or a
    // switch that is off.
    EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([&] { c.GetCodCliente(); })),
              "Os parâmetros da empresa (TABPARAM) ainda não foram carregados");
    c.Recarregar();
    // A misspelt column raises instead of reading as empty, and the message repeats the name as
    // the caller wrote it.
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { c.GetTexto(QStringLiteral("coluna_inexistente")); })),
              "Field 'coluna_inexistente' not found");
    // Following the current company needs the companies module.
    data::TConfig atual;
    // Built without a code, the object follows the current company, and this test has not called
    // CreateEmpresas.
    EXPECT_TRUE(atual.SegueEmpresaAtual());
    EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([&] { atual.Recarregar(); })),
              "A empresa atual não foi definida: o cadastro de empresas não foi aberto");
}

// ---- the company filter ------------------------------------------------------------------------

TEST_P(ConfigTest, EachCompanyReadsAndWritesOnlyItsOwnRow)
{
    StartGlobal();
    // The other company's row comes first in the table.
    InserirParametros("02", {{"COD_CLIENTE", "22"}, {"UF", "'RS'"}, {"TEMA_SISTEMA", "0"}});
    InserirParametros("01", {{"COD_CLIENTE", "11"}, {"UF", "'SC'"}, {"TEMA_SISTEMA", "0"}});

    // Both objects are open at once. If the filter were missing, both would be likely to show the
    // row that comes first, and um would read 22 instead of 11.
    data::TConfig um(QStringLiteral("01"));
    um.Recarregar();
    data::TConfig dois(QStringLiteral("02"));
    dois.Recarregar();
    EXPECT_EQ(um.GetCodCliente(), 11);
    EXPECT_EQ(S(um.GetUF()), "SC");
    EXPECT_EQ(dois.GetCodCliente(), 22);
    EXPECT_EQ(S(dois.GetUF()), "RS");

    // Both rows start with a TEMA_SISTEMA of 0, so a save that ignored the company would show up
    // as 1 in row 02.
    um.Editar();
    um.SetTemaSistema(1);
    um.Salvar();
    Commit();
    EXPECT_EQ(S(ValorGravado("01", "TEMA_SISTEMA")), "1");
    EXPECT_EQ(S(ValorGravado("02", "TEMA_SISTEMA")), "0");
}

TEST_P(ConfigTest, ByDefaultTheCurrentCompanysRowIsRead)
{
    StartGlobal();
    // Company 02 is inserted first, yet 01 is expected as the current one: the order of insertion
    // does not decide it.
    ExecCommitted(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL, AUF) values ('02', 'SEGUNDA', 'RS')"));
    ExecCommitted(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL, AUF) values ('01', 'PRIMEIRA', 'SC')"));
    InserirParametros("02", {{"COD_CLIENTE", "22"}});
    InserirParametros("01", {{"COD_CLIENTE", "11"}});
    data::CreateEmpresas();
    ASSERT_EQ(S(data::EmpresaAtual()), "01");

    // CreateConfig also loads the row, so the getters answer without a Recarregar.
    data::TConfig& c = data::CreateConfig();
    EXPECT_TRUE(c.SegueEmpresaAtual());
    EXPECT_EQ(S(c.GetCodEmpresa()), "01");
    EXPECT_EQ(c.GetCodCliente(), 11);

    // Another company becomes the current one: the next reload reads its row.
    ASSERT_TRUE(data::Empresas().Localizar(core::Variant(QStringLiteral("02"))));
    ASSERT_EQ(S(data::EmpresaAtual()), "02");
    // Moving to another company leaves the loaded values alone. Until the next Recarregar the
    // getters still describe company 01.
    EXPECT_EQ(c.GetCodCliente(), 11);
    c.Recarregar();
    EXPECT_EQ(S(c.GetCodEmpresa()), "02");
    EXPECT_EQ(c.GetCodCliente(), 22);
    c.Editar();
    // The instance was created while 01 was current, but the save has to follow the last reload
    // and reach the row of 02.
    c.SetTemaSistema(1);
    c.Salvar();
    Commit();
    EXPECT_EQ(S(ValorGravado("02", "TEMA_SISTEMA")), "1");
    EXPECT_EQ(S(ValorGravado("01", "TEMA_SISTEMA")), "0");
}

TEST_P(ConfigTest, WithoutAnyCompanyNothingIsReadAndNothingCanBeSaved)
{
    StartGlobal();
    InserirParametros("01", {{"COD_CLIENTE", "11"}});
    data::CreateEmpresas(); // CADEMP is empty
    data::TConfig c;
    // Reloading without a company is no error: there is simply no row, and the getters give their
    // empty values. Only Editar refuses, since there would be no company code to save under.
    c.Recarregar();
    EXPECT_FALSE(c.TemRegistro());
    EXPECT_EQ(c.GetCodCliente(), 0);
    EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([&] { c.Editar(); })),
              "Não há empresa atual: os parâmetros da empresa (TABPARAM) não podem ser alterados");
}

TEST_P(ConfigTest, CompanyWithoutRowReadsDefaultsAndGetsOneWhenSaved)
{
    StartGlobal();
    InserirParametros("02", {{"COD_CLIENTE", "22"}});
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    // The table does hold a row, that of company 02, but it must not be taken in place of the
    // missing one.
    EXPECT_FALSE(c.TemRegistro());
    EXPECT_EQ(c.GetCodCliente(), 0);
    EXPECT_FALSE(c.GetTefHabilitado());

    // With no row to change, the edit ends up creating one for company 01. Columns that were not
    // set get the schema's default, so LAYOUT_NFE is stored as 5 and not as Null.
    c.Editar();
    c.SetTemaSistema(1);
    c.Salvar();
    Commit();
    EXPECT_EQ(S(ValorGravado("01", "TEMA_SISTEMA")), "1");
    EXPECT_EQ(S(ValorGravado("01", "LAYOUT_NFE")), "5"); // the schema's default
    // The neighbour's row is neither reused nor altered by the new one.
    EXPECT_EQ(S(ValorGravado("02", "COD_CLIENTE")), "22");
}

// ---- saving --------------------------------------------------------------------------------------

TEST_P(ConfigTest, PostingCutsTheQrCodeAddressesAtTheFirstQuestionMark)
{
    StartGlobal();
    InserirParametros("01");
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    c.Editar();
    platform::TIBQuery& ds = c.GetDataSet();
    // The cut is at the first question mark, not the last: of "qrcode?p=123|2|1?x=1" only "qrcode"
    // remains. The address after this one shows that a lone mark at the end goes too.
    ds.FieldByName(QStringLiteral("nfce_ws_cons_prod"))
        .SetAsString(QStringLiteral("https://nfce.sefaz.exemplo/qrcode?p=123|2|1?x=1"));
    ds.FieldByName(QStringLiteral("nfce_ws_cons_hom")).SetAsString(QStringLiteral("https://hom.exemplo/qrcode?"));
    ds.FieldByName(QStringLiteral("nfce_ws_cons_qrcode_chave"))
        .SetAsString(QStringLiteral("https://chave.exemplo/consulta?chave=1"));
    c.Salvar();
    Commit();
    // Asked without a reload: after saving, the object itself already holds the shortened address,
    // the same as the row.
    EXPECT_EQ(S(c.GetNFCeConfig().GetWsConsProd()), "https://nfce.sefaz.exemplo/qrcode");
    EXPECT_EQ(S(ValorGravado("01", "NFCE_WS_CONS_PROD")), "https://nfce.sefaz.exemplo/qrcode");
    EXPECT_EQ(S(ValorGravado("01", "NFCE_WS_CONS_HOM")), "https://hom.exemplo/qrcode");
    // Only the two QR-code addresses are cut.
    EXPECT_EQ(S(ValorGravado("01", "NFCE_WS_CONS_QRCODE_CHAVE")), "https://chave.exemplo/consulta?chave=1");
}

TEST_P(ConfigTest, SavingWritesOnlyTheChangedColumnsAndNeverUpdated)
{
    StartGlobal();
    InserirParametros("01", {{"TEMA_SISTEMA", "0"}, {"COD_CLIENTE", "1"}, {"UPDATED", "'T'"}});
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    // The back office changes another column after this station read the row.
    Atualizar("01", "COD_CLIENTE = 7");
    // This station still holds 1 in COD_CLIENTE while the table has 7. A save that wrote the whole
    // row would silently put the 1 back.
    c.Editar();
    c.SetTemaSistema(1);
    // The assignment is accepted in memory, but the column is left out of the update, so the
    // stored 'T' stays.
    c.GetDataSet().FieldByName(QStringLiteral("UPDATED")).SetAsString(QStringLiteral("F"));
    // Succeeds although the row has changed since it was read, because the other station touched a
    // different column. AConflictingChangeFailsAndStaysPending shows the same column changed on
    // both sides.
    c.Salvar();
    Commit();
    EXPECT_EQ(S(ValorGravado("01", "TEMA_SISTEMA")), "1");
    EXPECT_EQ(S(ValorGravado("01", "COD_CLIENTE")), "7");
    EXPECT_EQ(S(ValorGravado("01", "UPDATED")), "T");
}

TEST_P(ConfigTest, AConflictingChangeFailsAndStaysPending)
{
    StartGlobal();
    InserirParametros("01", {{"TEMA_SISTEMA", "0"}});
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    // This station read 0 and the table now holds 2. Writing 1 over it would lose the other
    // station's change, so the save has to raise.
    Atualizar("01", "TEMA_SISTEMA = 2");
    c.Editar();
    c.SetTemaSistema(1);
    EXPECT_THROW(c.Salvar(), platform::ERecordChangedError);
    // A failed save does not discard the edit: it stays pending until Cancelar drops it. The
    // reload after that brings the other station's 2.
    EXPECT_TRUE(c.GetDataSet().UpdatesPending());
    c.Cancelar();
    EXPECT_FALSE(c.GetDataSet().UpdatesPending());
    c.Recarregar();
    EXPECT_EQ(c.GetInteiro(QStringLiteral("tema_sistema")), 2);
}

TEST_P(ConfigTest, SettersNeedTheRowInEditState)
{
    StartGlobal();
    InserirParametros("01");
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    // The row is loaded but not being edited; setters do not start an edit by themselves.
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { c.SetTemaSistema(1); })), "Dataset not in edit or insert mode");
    c.Editar();
    EXPECT_TRUE(c.Editando());
    c.SetTabelaIbptId(core::Variant(33));
    c.Salvar();
    // Salvar ends the edit, which is why the next change needs its own Editar.
    EXPECT_FALSE(c.Editando());
    Commit();
    EXPECT_EQ(S(ValorGravado("01", "TABELA_IBPT_ID")), "33");
    c.Editar();
    // Null clears the column; a plain integer parameter could not express that.
    c.SetTabelaIbptId(core::Variant::null());
    c.Salvar();
    Commit();
    EXPECT_EQ(S(ValorGravado("01", "TABELA_IBPT_ID")), "<null>");
}

TEST_P(ConfigTest, ServiceModelsGoToTheStationWhenSwitchedToLocal)
{
    AddSettings("[Miscelaneas]\r\nUsarModeloServiceOSLocal=1\r\n");
    StartGlobal();
    InserirParametros("01");
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    c.Editar();
    c.SetModeloServiceOS(2);
    c.SetModeloServiceOrcamento(3);
    c.Salvar();
    Commit();
    // The station switch covers the service order model only: 2 goes to the station settings and
    // the column stays Null, while the quote model, 3, goes to the row. The -1 read further down
    // is the default passed in, showing that the station never got a quote model.
    EXPECT_EQ(data::LocalConfig()->ReadInteger(QStringLiteral("Miscelaneas.ModeloServiceOS"), -1), 2);
    EXPECT_EQ(S(ValorGravado("01", "MODELO_SERVICE_OS")), "<null>");
    EXPECT_EQ(S(ValorGravado("01", "MODELO_SERVICE_ORCAMENTO")), "3");
    EXPECT_EQ(data::LocalConfig()->ReadInteger(QStringLiteral("Miscelaneas.ModeloServiceOrcamento"), -1), -1);
}

// ---- re-reads --------------------------------------------------------------------------------------

TEST_P(ConfigTest, CreditAndTransparencyGettersReReadTheRowUnlessEditing)
{
    StartGlobal();
    InserirParametros("01", {{"CONTROLAR_CREDITO", "'F'"}, {"METODO_LEI_TRANSP", "'1'"}, {"TEF_HABILITADO", "'F'"}});
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    Atualizar("01", "CONTROLAR_CREDITO = 'T', METODO_LEI_TRANSP = '2', TEF_HABILITADO = 'T'");
    EXPECT_FALSE(c.GetTefHabilitado()); // read from memory
    // This getter reads the row again before it answers, so it sees the change without a
    // Recarregar. The whole row comes along: TEF_HABILITADO, false a moment ago, is true
    // afterwards.
    EXPECT_TRUE(c.GetControlarCredito());
    EXPECT_EQ(S(c.GetMetodoLeiTransp()), "2");
    EXPECT_TRUE(c.GetTefHabilitado()); // the re-read brought the whole row

    Atualizar("01", "CONTROLAR_CREDITO = 'F'");
    c.Editar();
    // Reading again would throw the edit away, so the getter answers from memory: still true,
    // although the table now says 'F'.
    EXPECT_TRUE(c.GetControlarCredito()); // the edit is kept
    EXPECT_TRUE(c.Editando());
    c.Cancelar();
    // With the edit cancelled the getter reads the row again and finds the 'F'.
    EXPECT_FALSE(c.GetControlarCredito());
}

// ---- application settings (app_config) --------------------------------------------------------------

TEST_P(ConfigTest, AppConfigLoadsIntoTheApplicationSettings)
{
    StartGlobal();
    // The column holds name=value items separated by semicolons. Loading the row copies them into
    // the process-wide application settings, where code without a TConfig can read them.
    InserirParametros("01", {{"APP_CONFIG", "'produtos.marca_requerida=True;fiscal.enviar_tags_reforma_tributaria=False'"}});
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    const core::IConfigurationPtr app = core::ConfigAplicacao();
    // The default passed is the opposite of the stored value, here and on the next line, so a
    // setting that was not loaded cannot pass by luck.
    EXPECT_TRUE(app->GetBooleanDef(QStringLiteral("produtos.marca_requerida"), false));
    EXPECT_FALSE(app->GetBooleanDef(QStringLiteral("fiscal.enviar_tags_reforma_tributaria"), true));
    // This key is not in the text, so the default passed in is the answer.
    EXPECT_FALSE(app->GetBooleanDef(QStringLiteral("produtos.grupo_requerido"), false));
}

TEST_P(ConfigTest, AppConfigToleratesOddSpacingAndEmptyItems)
{
    StartGlobal();
    // Blanks around names and values are dropped, and "true" in lower case counts too. Empty
    // items, the one without an equals sign and the one without a name add nothing.
    InserirParametros(
        "01", {{"APP_CONFIG", "'  produtos.marca_requerida =  True ;;  ; fiscal.enviar_tags_reforma_tributaria=False  ;"
                              "sem_sinal_de_igual; =sem_nome;produtos.grupo_requerido=   ;"
                              "   produtos.fornecedor_requerido  = true;'"}});
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    const core::IConfigurationPtr app = core::ConfigAplicacao();
    EXPECT_TRUE(app->GetBooleanDef(QStringLiteral("produtos.marca_requerida"), false));
    EXPECT_FALSE(app->GetBooleanDef(QStringLiteral("fiscal.enviar_tags_reforma_tributaria"), true));
    EXPECT_TRUE(app->GetBooleanDef(QStringLiteral("produtos.fornecedor_requerido"), false));
    // An empty value is not a Boolean: the default answers.
    EXPECT_FALSE(app->GetBooleanDef(QStringLiteral("produtos.grupo_requerido"), false));
    // The key exists but its value is empty, so the answer changes with the default: false above,
    // true here.
    EXPECT_TRUE(app->GetBooleanDef(QStringLiteral("produtos.grupo_requerido"), true));
    // Items without a name are skipped.
    EXPECT_FALSE(app->Contains(QStringLiteral("sem_sinal_de_igual")));
    // Lists all the names, so a stray entry, such as one with an empty name, would show up. They
    // are sorted because the order of the settings is not under test.
    QStringList nomes;
    for (int i = 0; i < app->Count(); ++i)
        nomes << app->GetName(i);
    nomes.sort();
    EXPECT_EQ(nomes, (QStringList{"fiscal.enviar_tags_reforma_tributaria", "produtos.fornecedor_requerido",
                                  "produtos.grupo_requerido", "produtos.marca_requerida"}));
}

TEST_P(ConfigTest, ReloadReplacesTheApplicationSettingsWholly)
{
    StartGlobal();
    InserirParametros("01", {{"APP_CONFIG", "'produtos.marca_requerida=True;produtos.grupo_requerido=True'"}});
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    // Taken once and used across all the reloads below: a reload refills the same settings object,
    // so pointers held elsewhere stay current.
    const core::IConfigurationPtr app = core::ConfigAplicacao();
    ASSERT_TRUE(app->GetBooleanDef(QStringLiteral("produtos.grupo_requerido"), false));

    // The back office removes one key and changes the other.
    Atualizar("01", "APP_CONFIG = 'PRODUTOS.MARCA_REQUERIDA=False'");
    c.Recarregar();
    EXPECT_FALSE(app->Contains(QStringLiteral("produtos.grupo_requerido")));
    EXPECT_FALSE(app->GetBooleanDef(QStringLiteral("produtos.grupo_requerido"), false));
    // The new text has the name in upper case and is still found in lower case.
    EXPECT_FALSE(app->GetBooleanDef(QStringLiteral("produtos.marca_requerida"), true));
    // Two keys were loaded before. Merging instead of replacing would leave both, with the removed
    // one still in force.
    EXPECT_EQ(app->Count(), 1);

    // A blank text, and then Null, leave no setting: the defaults answer again.
    Atualizar("01", "APP_CONFIG = '   '");
    c.Recarregar();
    EXPECT_EQ(app->Count(), 0);
    // One setting is put back first, because the blank text has already emptied the list and the
    // Null case would have nothing to clear.
    Atualizar("01", "APP_CONFIG = 'fiscal.enviar_tags_reforma_tributaria=False'");
    c.Recarregar();
    EXPECT_EQ(app->Count(), 1);
    Atualizar("01", "APP_CONFIG = NULL");
    c.Recarregar();
    EXPECT_EQ(app->Count(), 0);
    EXPECT_TRUE(app->GetBooleanDef(QStringLiteral("fiscal.enviar_tags_reforma_tributaria"), true));
}

// ---- the process-wide instance -------------------------------------------------------------------

TEST_P(ConfigTest, GlobalInstanceAnswersTheStationsInstallationCodeQuestion)
{
    StartGlobal();
    InserirParametros("01", {{"COD_CLIENTE", "6"}});
    EXPECT_FALSE(data::ConfigCreated());
    EXPECT_THROW(data::Config(), core::EOperacaoInvalida);
    // This station setting depends on the installation code, which the global instance supplies.
    // Without the instance it raises instead of assuming a code.
    EXPECT_THROW(data::LocalConfig()->GetImprimirCupomCaixa(), core::EOperacaoInvalida);

    data::TConfig& c = data::CreateConfig(QStringLiteral("01"));
    EXPECT_TRUE(data::ConfigCreated());
    EXPECT_EQ(&data::Config(), &c);
    EXPECT_TRUE(c.Carregado());
    // Installation 6 gives 0; after the reload with code 5 the same question gives 1.
    EXPECT_EQ(data::LocalConfig()->GetImprimirCupomCaixa(), 0);
    Atualizar("01", "COD_CLIENTE = 5");
    c.Recarregar();
    EXPECT_EQ(data::LocalConfig()->GetImprimirCupomCaixa(), 1);

    data::FreeConfig();
    EXPECT_FALSE(data::ConfigCreated());
    // Freeing the instance withdraws the code as well, so the answer does not go stale.
    EXPECT_THROW(data::LocalConfig()->GetImprimirCupomCaixa(), core::EOperacaoInvalida);
}

// The global instance rides on the user-interface thread's connection: other threads are
// refused it, yet may ask the station settings' installation code question, which follows
// what the instance last read or saved.
TEST_P(ConfigTest, GlobalInstanceBelongsToTheThreadThatCreatedIt)
{
    StartGlobal();
    InserirParametros("01", {{"COD_CLIENTE", "6"}});
    data::TConfig& c = data::CreateConfig(QStringLiteral("01"));

    // Gathers what the other thread saw, so that the checks run on the test's own thread. A cupom
    // of -1 would mean that the question was never answered.
    struct Visto
    {
        bool criada = false;
        QString config, criar, liberar;
        int cupom = -1;
    };
    const auto deOutraThread = [] {
        Visto v;
        // The three calls expected to be refused go through MessageOf, because an exception that
        // leaves a thread's function ends the process.
        std::thread t([&v] {
            v.criada = data::ConfigCreated();
            v.config = MessageOf<core::EOperacaoInvalida>([] { data::Config(); });
            v.criar = MessageOf<core::EOperacaoInvalida>([] { data::CreateConfig(QStringLiteral("01")); });
            v.liberar = MessageOf<core::EOperacaoInvalida>([] { data::FreeConfig(); });
            v.cupom = data::LocalConfig()->GetImprimirCupomCaixa();
        });
        // The thread writes into v by reference, so it must have finished before v is read and
        // returned.
        t.join();
        return v;
    };
    const QString recusa = QStringLiteral("Os parâmetros da empresa só podem ser usados pela thread que os criou; uma "
                                          "tarefa em segundo plano cria os seus próprios, na sua conexão");
    Visto v = deOutraThread();
    // Asking whether the instance exists is allowed from any thread; using, creating or freeing it
    // is not.
    EXPECT_TRUE(v.criada);
    EXPECT_EQ(v.config, recusa);
    EXPECT_EQ(v.criar, recusa);
    EXPECT_EQ(v.liberar, recusa);
    EXPECT_EQ(v.cupom, 0);
    EXPECT_EQ(&data::Config(), &c); // still there, and still its thread's

    // Saved on this thread: the other thread's answer follows.
    c.Editar();
    c.GetDataSet().FieldByName(QStringLiteral("COD_CLIENTE")).SetAsInteger(5);
    // Saving alone is enough: code 5 gives the other thread a 1 without a Recarregar in between.
    c.Salvar();
    Commit();
    EXPECT_EQ(deOutraThread().cupom, 1);
    // Changed by another station and read again here.
    Atualizar("01", "COD_CLIENTE = 6");
    c.Recarregar();
    EXPECT_EQ(deOutraThread().cupom, 0);
}

// ---- cheque situations and title kinds -----------------------------------------------------------

TEST_P(ConfigTest, ChequeSituationNames)
{
    StartGlobal();
    // Situations 3 and 4 are left without a name, which the list below has to cope with.
    InserirParametros("01", {{"ASITUACAO1", "'SUSTADO'"}, {"ASITUACAO2", "'EM COBRANCA'"}, {"ASITUACAO5", "'PERDIDO'"}});
    data::CreateConfig(QStringLiteral("01"));
    EXPECT_EQ(S(data::DescricaoSituacaoCheque("O")), "Ok");
    EXPECT_EQ(S(data::DescricaoSituacaoCheque("E")), "Em Carteira");
    EXPECT_EQ(S(data::DescricaoSituacaoCheque("V")), "Em Advogado");
    EXPECT_EQ(S(data::DescricaoSituacaoCheque("P")), "Em Protesto");
    EXPECT_EQ(S(data::DescricaoSituacaoCheque("C")), "Custodiado");
    EXPECT_EQ(S(data::DescricaoSituacaoCheque("1")), "Devolvido 1 Vez");
    EXPECT_EQ(S(data::DescricaoSituacaoCheque("2")), "Devolvido 2 Vezes");
    EXPECT_EQ(S(data::DescricaoSituacaoCheque("D")), "Em Compensacao");
    // The codes from '3' on are the company's own situations, two ahead of their columns: '3'
    // reads ASITUACAO1, '4' reads ASITUACAO2 and '7' reads ASITUACAO5.
    EXPECT_EQ(S(data::DescricaoSituacaoCheque("3")), "SUSTADO");
    EXPECT_EQ(S(data::DescricaoSituacaoCheque("4")), "EM COBRANCA");
    EXPECT_EQ(S(data::DescricaoSituacaoCheque("7")), "PERDIDO");
    // Unknown and empty codes give an empty text instead of an error. Case matters: 'O' is known
    // and 'o' is not.
    EXPECT_EQ(S(data::DescricaoSituacaoCheque("9")), "");
    EXPECT_EQ(S(data::DescricaoSituacaoCheque("")), "");
    EXPECT_EQ(S(data::DescricaoSituacaoCheque("o")), "");

    const QStringList lista = data::ListarSituacoesCheque();
    // Eight fixed captions and five from the row make 13. Stops on any other size, because the
    // checks below index up to 12.
    ASSERT_EQ(lista.size(), 13);
    // These captions are worded differently from DescricaoSituacaoCheque, so the two cannot be
    // matched by text.
    EXPECT_EQ(lista.mid(0, 8), (QStringList{"OK", "CARTEIRA", "ADVOGADO", "PROTESTO", "CUSTODIADO", "DEV 1 VEZ",
                                            "DEV 2 VEZES", "COMPENSACAO"}));
    EXPECT_EQ(S(lista[8]), "SUSTADO");
    EXPECT_EQ(S(lista[9]), "EM COBRANCA");
    // An unnamed situation keeps its place as an empty entry. Dropping it would move ASITUACAO5
    // away from index 12 and break the tie between position and situation.
    EXPECT_EQ(S(lista[10]), "");
    EXPECT_EQ(S(lista[12]), "PERDIDO");
}

// Uses no fixture, since the descriptions need neither the database nor the company parameters.
TEST(TipoTituloTest, DescriptionsInTableOrder)
{
    const std::pair<const char*, const char*> tipos[] = {
        {"C", "Cheque"}, {"D", "Duplicata"}, {"T", "Cartão"}, {"B", "Boleto"},  {"P", "Depósito"},
        {"E", "Carteira"}, {"V", "Convênio"}, {"L", "Vale"},  {"O", "Outro"},   {"F", "A Faturar"},
        {"0", "Fatura"},  {"1", "DARF"},     {"2", "DAE"},    {"3", "DAS"},     {"4", "DAM"},
        {"H", "Contra-Cheque"}, {"N", "Carnê"}, {"X", "Pix"}};
    for (const auto& [codigo, descricao] : tipos)
        EXPECT_EQ(S(data::DescricaoTipoTitulo(QString::fromUtf8(codigo))), descricao) << codigo;
    // An unknown kind gives a visible marker here, where cheque situations give an empty text.
    // Case matters again: 'X' is Pix, 'x' is unknown.
    EXPECT_EQ(S(data::DescricaoTipoTitulo("Z")), "*ERRO*");
    EXPECT_EQ(S(data::DescricaoTipoTitulo("x")), "*ERRO*");
    EXPECT_EQ(S(data::DescricaoTipoTitulo("")), "*ERRO*");
}

// ---- secrets never reach the log ------------------------------------------------------------------

// An image services factory that makes nothing (the real one comes with its subsystem).
class FabricaImagensVazia : public remote::IProductImagesServicesFactory
{
public:
    // Both functions return null, so a test may check that the factory was made and with which
    // key, but must not go on to use the cache or the client.
    remote::IImageCacheProviderPtr CriarCacheImagens() override { return nullptr; }
    remote::IImagesServerClientPtr CriarClienteImagens() override { return nullptr; }
};

// Adds a log file at DEBUG level to the fixture above. The file can be read only after the logger
// is shut down, so a test does all its work first and calls LerLog last.
class SecretsLogTest : public ConfigTest
{
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // The process-wide logger at DEBUG, writing the default pattern (data lines
        // included) into a file of the temporary program folder.
        core::ShutdownLogger();
        m_log = m_dir.filePath(QStringLiteral("caixa.log"));
        QFile conf(m_dir.filePath(QStringLiteral("logger.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("level=DEBUG\r\nappender.FileAppender.FileName=" + m_log.toUtf8() + "\r\n");
        // Closed before the next call to Logger(), which starts a new logger: the settings must be
        // completely on disk by then.
        conf.close();
        core::Logger()->Debug(QStringLiteral("Início do teste"));
    }

    void TearDown() override
    {
        // The log file lies in the temporary folder, so it is closed before the base fixture takes
        // its turn.
        core::ShutdownLogger();
        ConfigTest::TearDown();
    }

    QString LerLog()
    {
        core::ShutdownLogger(); // flushes and closes the file
        QFile f(m_log);
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value. If the
        // file does not open, the text comes back empty and the searches for expected lines fail
        // too.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << S(m_log);
        return QString::fromUtf8(f.readAll());
    }

    QString m_log;
};

TEST_P(SecretsLogTest, NoSecretReachesTheLogAtDebugLevel)
{
    // Each secret is a text found nowhere else, so a match in the log can only be a leak. The
    // order matters, as the row below picks them by position: 3 is the general e-mail password and
    // 7 goes inside APP_CONFIG.
    const QStringList segredos{"SEGREDO-WMS-4f1c9", "SEGREDO-ATIVMOB-88d2", "SEGREDO-CSC-0a7e6",
                               "SEGREDO-SMTP-GERAL-51", "SEGREDO-SMTP-NFE-52", "SEGREDO-SMTP-BOLETO-53",
                               "SEGREDO-CSRT-7b", "SEGREDO-APP-9c3"};
    // Written later over the first values: 0 as the CSC, 1 as the general e-mail password and 2 as
    // the WMS key.
    const QStringList novos{"NOVO-CSC-e19", "NOVO-SMTP-GERAL-77", "NOVO-WMS-6aa"};
    AddSettings("[NFe]\r\npasta_schemas=/tmp\r\nnum_serie_cert=ABC123\r\n");
    StartGlobal();
    InserirParametros("01", {{"API_KEY_WMS", "'" + segredos[0] + "'"},
                             {"END_POINT_WMS", "'https://wms.exemplo'"},
                             {"API_KEY_ATIVMOB", "'" + segredos[1] + "'"},
                             {"NFCE_CSC", "'" + segredos[2] + "'"},
                             {"SENHAEMAIL_GERAL", "'" + segredos[3] + "'"},
                             {"SENHAEMAIL_NFE", "'" + segredos[4] + "'"},
                             {"SENHAEMAIL_BOLETO", "'" + segredos[5] + "'"},
                             {"HASH_CSRT_SOFTWARE_HOUSE", "'" + segredos[6] + "'"},
                             {"APP_CONFIG", "'integracao.token=" + segredos[7] + ";produtos.marca_requerida=True'"},
                             {"NFCE_AMBIENTE", "2"},
                             {"NFCE_ID_TOKEN", "1"},
                             {"NFCE_UF_SEFAZ", "'SP'"},
                             {"GRAVAR_XML_WS", "'F'"},
                             {"TEMA_SISTEMA", "0"}});
    // A trigger of the shared database that quotes the row's secrets in its error.
    ExecCommitted(QStringLiteral("create exception E_TESTE_TABPARAM 'recusado'"));
    // Refuses only a TEMA_SISTEMA of 99, so the ordinary save before it goes through. The coalesce
    // calls matter because joining a Null to a text gives Null, and the whole message would be
    // lost.
    ExecCommitted(QStringLiteral(
        "create trigger TABPARAM_TESTE_RECUSA for TABPARAM before update as "
        "begin "
        "  if (new.TEMA_SISTEMA = 99) then "
        "    exception E_TESTE_TABPARAM 'Recusado: ' || coalesce(new.SENHAEMAIL_GERAL, '') || ' / ' || "
        "      coalesce(old.SENHAEMAIL_GERAL, '') || ' / ' || coalesce(new.NFCE_CSC, '') || ' / ' || "
        "      coalesce(new.API_KEY_WMS, ''); "
        "end"));
    // Ends the default transaction, so that the work below starts after the trigger exists.
    Commit();

    // Image services available: the factory is built from the key, which is not logged.
    QString chaveRecebida;
    // Registered before the first Recarregar, because loading the row is what creates the image
    // services and hands over the key.
    core::RegistrarServico(data::kCriadorServicosImagens, [&](const QString&, const QString& apiKey) {
        chaveRecebida = apiKey;
        return std::make_shared<FabricaImagensVazia>();
    });

    // Load: the row, the application settings and the image services.
    data::TConfig c(QStringLiteral("01"));
    c.Recarregar();
    // The factory receives the key whole: masking concerns messages and the log, not the values in
    // use.
    EXPECT_EQ(chaveRecebida, segredos[0]);
    EXPECT_TRUE(core::ServicoRegistrado(data::kServicosImagens));
    // The getters return the true secrets. Without these checks the search of the log could pass
    // merely because nothing had been loaded.
    EXPECT_EQ(c.GetApiKeyWms(), segredos[0]);
    EXPECT_EQ(c.GetApiKeyAtivmob(), segredos[1]);
    EXPECT_EQ(c.GetNFCeConfig().GetCsc(), segredos[2]);
    EXPECT_EQ(c.GetContaEmailGeral().GetSenha(), segredos[3]);
    EXPECT_EQ(c.GetContaEmailNFe().GetSenha(), segredos[4]);
    EXPECT_EQ(c.GetContaEmailBoleto().GetSenha(), segredos[5]);
    EXPECT_EQ(c.GetHashCsrtSoftwareHouse(), segredos[6]);
    EXPECT_EQ(core::ConfigAplicacao()->GetString(QStringLiteral("integracao.token")), segredos[7]);

    // Save: new secrets written.
    c.Editar();
    c.GetDataSet().FieldByName(QStringLiteral("nfce_csc")).SetAsString(novos[0]);
    c.GetDataSet().FieldByName(QStringLiteral("senhaemail_geral")).SetAsString(novos[1]);
    c.GetDataSet().FieldByName(QStringLiteral("api_key_wms")).SetAsString(novos[2]);
    c.Salvar();
    Commit();
    EXPECT_EQ(ValorGravado("01", "NFCE_CSC"), novos[0]);

    // Errors: a refused write whose database message quotes the secrets.
    c.Editar();
    c.SetTemaSistema(99);
    // The password changes in the same save, so the database message quotes four secrets:
    // segredos[3] as the new password, novos[1] as the old one, then novos[0] and novos[2] from
    // the columns saved before.
    c.GetDataSet().FieldByName(QStringLiteral("senhaemail_geral")).SetAsString(segredos[3]);
    try {
        c.Salvar();
        ADD_FAILURE() << "the trigger did not refuse the row";
    } catch (const platform::EDatabaseError& e) {
        // The asterisks stand where the first secret was. The exception itself is already masked,
        // so a caller may log or show it as it is.
        EXPECT_TRUE(e.message().contains(QStringLiteral("Recusado: ****"))) << S(e.message());
        for (const QString& s : segredos + novos)
            EXPECT_FALSE(e.message().contains(s)) << S(s);
        core::Logger()->LogException(e); // what a caller does with it
    }
    // Drops the refused values; the row keeps what the earlier save stored.
    c.Cancelar();
    Commit();

    // The NFC-e controller: not in this build, then a stand-in that records its arguments.
    try {
        // No creator is registered yet, so this raises an error that callers can tell from a
        // failed creation.
        c.CriarControladorNFCe();
        ADD_FAILURE() << "no controller should exist";
    } catch (const data::EServicoIndisponivel& e) {
        core::Logger()->LogException(e);
    }
    data::TNFCeControladorArgs recebidos;
    // The return type is spelled out because the body only throws, and the compiler would
    // otherwise deduce void.
    core::RegistrarServico(data::kCriadorControladorNFCe, [&](const data::TNFCeControladorArgs& args) -> nfe::INFeControladorPtr {
        // Copied before throwing, so the arguments can be checked although no controller is made.
        recebidos = args;
        throw core::EOperationError(QStringLiteral("Biblioteca da NF-e ausente"));
    });
    try {
        c.GetControladorNFCe();
        ADD_FAILURE() << "the creator refused";
    } catch (const core::EOperationError& e) {
        core::Logger()->LogException(e);
    }
    // The creator gets the CSC that was saved above, not the one loaded first, and gets it in
    // full.
    EXPECT_EQ(recebidos.csc, novos[0]);
    // A reload after the changes, and a getter's error.
    c.Recarregar();
    try {
        // Has no failure line for a missing exception: the search of the log for this column's
        // name further down catches that case.
        c.GetTexto(QStringLiteral("coluna_que_nao_existe"));
    } catch (const core::Exception& e) {
        core::Logger()->LogException(e);
    }

    // Shuts the logger down, so nothing after this point would reach the text being searched.
    const QString log = LerLog();
    // The log did record the work...
    EXPECT_TRUE(log.contains(QStringLiteral("Parâmetros da empresa 01 carregados"))) << S(log);
    // The two keys are integracao.token and produtos.marca_requerida. The line gives their number
    // and not their values, one of which is a secret. Without checks like this an empty log would
    // pass the search for secrets.
    EXPECT_TRUE(log.contains(QStringLiteral("Configurações da aplicação (app_config) carregadas: 2 chave(s)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Gravando os parâmetros da empresa 01 (TABPARAM): ")));
    // The name of a changed column may appear in the log; its value may not.
    EXPECT_TRUE(log.contains(QStringLiteral("NFCE_CSC")));
    EXPECT_TRUE(log.contains(QStringLiteral("Falha ao gravar os parâmetros da empresa 01")));
    EXPECT_TRUE(log.contains(QStringLiteral("Recusado: ****")));
    // The 2 and SP come from NFCE_AMBIENTE and NFCE_UF_SEFAZ in the row.
    EXPECT_TRUE(log.contains(QStringLiteral("Criando o controlador da NFC-e: ambiente 2, UF da SEFAZ SP")));
    EXPECT_TRUE(log.contains(QStringLiteral("EServicoIndisponivel")));
    EXPECT_TRUE(log.contains(QStringLiteral("Biblioteca da NF-e ausente")));
    EXPECT_TRUE(log.contains(QStringLiteral("Field 'coluna_que_nao_existe' not found")));
    // ...and no secret, old or new, in any case.
    for (const QString& s : segredos + novos)
        EXPECT_FALSE(log.contains(s, Qt::CaseInsensitive)) << S(s) << "\n" << S(log);
}

} // namespace

PDV_DB_BACKENDS(ConfigTest);
// Needs its own line: GoogleTest instantiates each suite by name. The tests of ConfigTest are not
// repeated here, although the fixture derives from it.
PDV_DB_BACKENDS(SecretsLogTest);
