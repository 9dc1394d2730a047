// The sending proxy through the real NFC-e controller and the loopback SEFAZ playing SEFAZ:
// an answer lost after SEFAZ authorised, a resend of a note SEFAZ already holds, and a lost
// answer with no queries allowed.
#include "nfe/NfeProxy.h"

#include <gtest/gtest.h>

#include "tests/nfe/NfeProxyFixture.h"
#include "tests/nfe/ControladorFixture.h"

namespace {

using namespace controlador_teste;
using nfe::TNfeProxy;

class NfeProxySefazTest : public NfeProxyFixture, public AmbienteSefazTeste
{
protected:
    void SetUp() override
    {
        NfeProxyFixture::SetUp();
        Preparar();
        sefaz.SimularSefaz();
        sefaz.DefinirCsc(1, kCsc);
    }
    void TearDown() override
    {
        Encerrar();
        NfeProxyFixture::TearDown();
    }

    // The requests that reached each service.
    int Pedidos(const QString& servico) const
    {
        int n = 0;
        for (const auto& p : sefaz.Pedidos())
            n += p.caminho == QStringLiteral("/ws/") + servico;
        return n;
    }
};

PDV_DB_BACKENDS(NfeProxySefazTest);

TEST_P(NfeProxySefazTest, AnAnswerLostAfterSefazAuthorisedIsFoundByTheSituation)
{
    Parametros(3, 100);
    sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {SefazPeer::Modo::SefazQueda});
    QString chave;
    QString xml = NFCeDoEscritor(401, &chave);
    int lote = 0;
    nfe::TnfeRetornoEnvio retorno;
    auto controlador = Controlador();
    EXPECT_EQ(TNfeProxy::EnviarNFe(*controlador, chave, xml, lote, retorno), TNfeProxy::kAutorizada);

    EXPECT_EQ(Pedidos(QStringLiteral("NFeAutorizacao4")), 1);
    EXPECT_EQ(Pedidos(QStringLiteral("NFeConsultaProtocolo4")), 1);
    const auto notas = sefaz.Notas();
    ASSERT_EQ(notas.size(), 1u);
    EXPECT_EQ(retorno.cStat, QStringLiteral("100"));
    EXPECT_EQ(retorno.nProt, notas[0].nProt);
    EXPECT_TRUE(retorno.xmlProt.contains(chave));
    EXPECT_TRUE(pausas.empty());
    EXPECT_GT(lote, 0);
}

TEST_P(NfeProxySefazTest, AResendOfTheSameNoteTakesTheProtocolSefazHolds)
{
    Parametros(3, 100);
    QString chave;
    const QString original = NFCeDoEscritor(402, &chave);
    QString primeira = original;
    nfe::TnfeRetornoEnvio primeiro;
    ASSERT_TRUE(Controlador()->AutorizarNFe(chave, 1, primeira, primeiro));

    // The same document again (a restart before the authorisation was stored): SEFAZ says
    // duplicate, and the protocol it holds carries our digest.
    QString xml = original;
    int lote = 0;
    nfe::TnfeRetornoEnvio retorno;
    auto controlador = Controlador();
    EXPECT_EQ(TNfeProxy::EnviarNFe(*controlador, chave, xml, lote, retorno), TNfeProxy::kAutorizada);
    EXPECT_EQ(retorno.nProt, primeiro.nProt);
    EXPECT_EQ(retorno.cStat, QStringLiteral("100"));
    EXPECT_EQ(sefaz.Notas().size(), 1u);

    // Another document under that key is not ours.
    QString outro = QString(original).replace(QStringLiteral("<cProd>001</cProd>"), QStringLiteral("<cProd>002</cProd>"));
    ASSERT_NE(outro, original);
    EXPECT_EQ(TNfeProxy::EnviarNFe(*controlador, chave, outro, lote, retorno), TNfeProxy::kRejeitada);
    EXPECT_EQ(retorno.cStat, QStringLiteral("204"));
}

TEST_P(NfeProxySefazTest, ALostAnswerWithoutQueriesLeavesTheFateUnknown)
{
    Parametros(0, 100);
    sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {SefazPeer::Modo::Queda});
    QString chave;
    QString xml = NFCeDoEscritor(403, &chave);
    int lote = 0;
    nfe::TnfeRetornoEnvio retorno;
    auto controlador = Controlador();
    EXPECT_EQ(TNfeProxy::EnviarNFe(*controlador, chave, xml, lote, retorno), TNfeProxy::kSemResposta);
    EXPECT_EQ(Pedidos(QStringLiteral("NFeConsultaProtocolo4")), 0);
    EXPECT_TRUE(xml.contains(QStringLiteral("<Signature")));
}

} // namespace
