// The component one issue creates: it comes with the default configuration, keeps what is set
// on it, and names the document's namespace and model.
#include <gtest/gtest.h>

#include "nfe_xml/NFeComponente.h"
#include "tests/TestUtil.h"

namespace {

using namespace nfe_xml;
using testutil::S;

// The component is const and nothing is set on it, so the values read are those its construction
// leaves. Enums are compared through the code text they convert to.
TEST(NFeComponenteTest, UmComponenteSemAjustesFazNotasModelo55Versao400NormaisEmHomologacao)
{
    const TNFeComponente componente;
    const TConfiguracoesNFe& c = componente.Configuracoes();
    EXPECT_EQ(c.Geral().ModeloDFCodigo(), 55);
    EXPECT_EQ(VersaoDFParaNumero(c.Geral().VersaoDF), 4.00);
    EXPECT_EQ(S(TipoEmissaoParaTexto(c.Geral().FormaEmissao)), "1");
    EXPECT_EQ(S(TipoAmbienteParaTexto(c.WebServices().Ambiente)), "2");
    EXPECT_EQ(S(componente.GetNomeModeloDFe()), "NFe");
}

TEST(NFeComponenteTest, OQueSeAjustaNoComponentePermanece)
{
    TNFeComponente componente;
    // Bound by reference: with a plain `auto` the settings below would go into a copy and never
    // reach `componente`.
    auto& c = componente.Configuracoes();
    c.Geral().SetModeloDF(TpcnModeloDF::moNFCe);
    c.WebServices().Ambiente = TDfeTipoAmbiente::taProducao;
    c.Geral().FormaEmissao = TDfeTipoEmissao::teOffLine;

    // The settings are read back through the component, not through `c`, so the checks see what it
    // holds.
    const TConfiguracoesNFe& lida = componente.Configuracoes();
    EXPECT_EQ(lida.Geral().ModeloDFCodigo(), 65);
    EXPECT_EQ(S(componente.GetNomeModeloDFe()), "NFCe");
    EXPECT_EQ(S(TipoAmbienteParaTexto(lida.WebServices().Ambiente)), "1");
    EXPECT_EQ(S(TipoEmissaoParaTexto(lida.Geral().FormaEmissao)), "9");
    // Nothing above touches the version, so this checks that moving the model to 65 leaves 4.00 in
    // place.
    EXPECT_EQ(VersaoDFParaNumero(lida.Geral().VersaoDF), 4.00);
}

TEST(NFeComponenteTest, ONamespaceEODaNFe)
{
    EXPECT_EQ(S(TNFeComponente::GetNameSpaceURI()), "http://www.portalfiscal.inf.br/nfe");
}

} // namespace
