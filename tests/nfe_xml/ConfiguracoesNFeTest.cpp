// The configuration the notes are made from: its defaults, the model code that follows the
// model, and the alert pattern that falls back to the default when it names nothing.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "nfe_xml/ConfiguracoesNFe.h"
#include "tests/TestUtil.h"

namespace {

using namespace nfe_xml;
using testutil::S;

// Each setting as the text it goes into the model or the writer with.
TEST(ConfiguracoesNFeTest, UmaConfiguracaoNovaTemOsPadroes)
{
    const TConfiguracoesNFe c;
    struct Caso
    {
        const char* ajuste;
        QString valor;
        const char* padrao;
    };
    const auto sn = [](bool b) { return b ? QStringLiteral("T") : QStringLiteral("F"); };
    const auto numero = [](int n) { return QString::number(n); };
    const auto forcar = [&](TForcarGeracaoTag f) { return numero(static_cast<int>(f)); };
    const std::vector<Caso> casos{
        {"Geral.ModeloDF", ModeloDFParaTexto(c.Geral().ModeloDF()), "55"},
        {"Geral.ModeloDFCodigo", numero(c.Geral().ModeloDFCodigo()), "55"},
        {"Geral.VersaoDF", QString::number(VersaoDFParaNumero(c.Geral().VersaoDF), 'f', 2), "4.00"},
        {"Geral.FormaEmissao", TipoEmissaoParaTexto(c.Geral().FormaEmissao), "1"},
        {"WebServices.Ambiente", TipoAmbienteParaTexto(c.WebServices().Ambiente), "2"},
        {"Geral.FormatoAlerta", c.Geral().FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."},
        {"Geral.RetirarAcentos", sn(c.Geral().RetirarAcentos), "T"},
        {"Geral.RetirarEspacos", sn(c.Geral().RetirarEspacos), "T"},
        {"Geral.IdentarXML", sn(c.Geral().IdentarXML), "F"},
        {"Geral.CamposFatObrigatorios", sn(c.Geral().CamposFatObrigatorios), "T"},
        {"Geral.ForcarGerarTagRejeicao938", forcar(c.Geral().ForcarGerarTagRejeicao938),
         "0"}, // fgtNunca
        {"Geral.ForcarGerarTagRejeicao906", forcar(c.Geral().ForcarGerarTagRejeicao906), "0"},
        {"Arquivos.NormatizarMunicipios", sn(c.Arquivos().NormatizarMunicipios), "F"},
        {"Arquivos.PathArquivoMunicipios", c.Arquivos().PathArquivoMunicipios, ""},
        {"WebServices.QuebradeLinha", c.WebServices().QuebradeLinha, "|"},
        {"WebServices.TimeZoneConf.ModoDeteccao",
         numero(static_cast<int>(c.WebServices().TimeZoneConf.ModoDeteccao)), "0"}, // tzSistema
        {"WebServices.TimeZoneConf.TimeZoneStr", c.WebServices().TimeZoneConf.TimeZoneStr, ""},
        {"RespTec.IdCSRT", numero(c.RespTec().IdCSRT), "0"},
        {"RespTec.CSRT", c.RespTec().CSRT, ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.ajuste);
        EXPECT_EQ(S(caso.valor), caso.padrao);
    }
}

TEST(ConfiguracoesNFeTest, OCodigoDoModeloSegueOModelo)
{
    TGeralConfNFe geral;
    geral.SetModeloDF(TpcnModeloDF::moNFCe);
    EXPECT_EQ(geral.ModeloDFCodigo(), 65);
    geral.SetModeloDF(TpcnModeloDF::moNFe);
    EXPECT_EQ(geral.ModeloDFCodigo(), 55);
}

// A pattern is kept when it names any one placeholder (exactly, upper case); otherwise the
// alerts would say nothing of the element, so the default comes back.
TEST(ConfiguracoesNFeTest, OFormatoDeAlertaSemMarcadorVoltaAoPadrao)
{
    const QString padrao = TGeralConfNFe::FormatoAlertaPadrao();
    struct Caso
    {
        const char* gravado;
        QString lido;
    };
    const std::vector<Caso> casos{
        {"%MSG%", "%MSG%"},
        {"%TAGNIVEL%", "%TAGNIVEL%"},
        {"<%TAG%>", "<%TAG%>"},
        {"id %ID%", "id %ID%"},
        {"%DESCRICAO%: erro", "%DESCRICAO%: erro"},
        {"", padrao},
        {"Alerta sem marcador", padrao},
        {"%msg%", padrao},
        {"%MSG", padrao},
        {"% TAG %", padrao},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.gravado);
        TGeralConfNFe geral;
        geral.SetFormatoAlerta(QString::fromUtf8(caso.gravado));
        EXPECT_EQ(S(geral.FormatoAlerta()), S(caso.lido));
    }
}

} // namespace
