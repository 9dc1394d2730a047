// The sending proxy through the real NFC-e controller and the loopback SEFAZ playing SEFAZ:
// an answer lost after SEFAZ authorised, a resend of a note SEFAZ already holds, a lost
// answer with no queries allowed; and, with the controller the program creates from the
// station's time-outs behind the real status window, a SEFAZ that refuses connections and
// one that never answers.
#include "nfe/NfeProxy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <chrono>
#include <thread>

#include "tests/CapturaLog.h"
#include "tests/LoopbackHttp.h"
#include "tests/nfe/EmpresaNFCe.h"
#include "tests/nfe/NfeProxyFixture.h"
#include "tests/nfe/ControladorFixture.h"
#include "ui/MensagensOperadorTela.h"
#include "ui/StatusDialog.h"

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

// An authorisation answer the answer reader refuses (a NUL or "@" in an attribute name, which
// the SOAP layer once handed on) is no answer: the situation query settles the note, never a
// second send.
TEST_P(NfeProxySefazTest, AnUnreadableAnswerIsSettledByTheSituation)
{
    const struct
    {
        const char* nome;
        QByteArray corpo;
        bool sefazTem; // SEFAZ authorised the note before the unreadable answer
        int resultado;
    } casos[] = {
        {"@, SEFAZ has it", "<Envelope><nfeResultMsg><retEnviNFe @=\"\"></retEnviNFe>", true, TNfeProxy::kAutorizada},
        {"NUL, SEFAZ has it", QByteArray("<Envelope><nfeResultMsg><s m\0=\"\"/>", 34), true, TNfeProxy::kAutorizada},
        {"@, SEFAZ does not", "<Envelope><nfeResultMsg><retEnviNFe @=\"\"></retEnviNFe>", false,
         TNfeProxy::kSemResposta},
    };
    Parametros(2, 100);
    int nNF = 410;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const int autorizacoes = Pedidos(QStringLiteral("NFeAutorizacao4"));
        const int consultas = Pedidos(QStringLiteral("NFeConsultaProtocolo4"));
        QString chave;
        const QString original = NFCeDoEscritor(++nNF, &chave);
        nfe::TnfeRetornoEnvio primeiro;
        if (caso.sefazTem) {
            QString enviado = original;
            ASSERT_TRUE(Controlador()->AutorizarNFe(chave, 1, enviado, primeiro));
        }
        sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {SefazPeer::Modo::Bruto, caso.corpo});
        QString xml = original;
        int lote = 0;
        nfe::TnfeRetornoEnvio retorno;
        auto controlador = Controlador();
        EXPECT_EQ(TNfeProxy::EnviarNFe(*controlador, chave, xml, lote, retorno), caso.resultado);
        sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {SefazPeer::Modo::Sefaz});

        // One send through the proxy, and the queries its answer left.
        EXPECT_EQ(Pedidos(QStringLiteral("NFeAutorizacao4")) - autorizacoes, caso.sefazTem ? 2 : 1);
        EXPECT_EQ(Pedidos(QStringLiteral("NFeConsultaProtocolo4")) - consultas, caso.sefazTem ? 1 : 2);
        if (caso.sefazTem) {
            EXPECT_EQ(retorno.cStat, QStringLiteral("100"));
            EXPECT_EQ(retorno.nProt, primeiro.nProt);
        } else {
            EXPECT_TRUE(retorno.xMotivo.startsWith(QStringLiteral("A SEFAZ não respondeu em ")))
                << retorno.xMotivo.toStdString();
        }
    }
}

// The program's way: company "01" set for NFC-e, the controller from the company parameters'
// factory with the station's time-outs (1 s), 2 situation queries 100 ms apart, and the
// screens' status window running the exchange on its worker thread.
class NfeProxyLimitesTest : public NfeProxySefazTest
{
protected:
    static constexpr int kChamadaS = 1;
    static constexpr int kTentativas = 2;
    static constexpr int kIntervaloMs = 100;

    void SetUp() override
    {
        NfeProxySefazTest::SetUp();
        log = InstalarCapturaLog();
        ExecCommittedAll(empresa_nfce::LinhasEmpresaNFCe());
        empresa_nfce::PrepararEmissao(sefaz, servicos.path(), opcoes.arquivoCa);
        data::LocalConfig()->WriteInteger(QStringLiteral("NFe.TempoLimiteConexaoSefaz"), kChamadaS);
        data::LocalConfig()->WriteInteger(QStringLiteral("NFe.TempoLimiteSefaz"), kChamadaS);
        Parametros(kTentativas, kIntervaloMs);
    }
    void TearDown() override
    {
        empresa_nfce::EncerrarEmissao();
        RemoverCapturaLog(log);
        NfeProxySefazTest::TearDown();
    }

    // One send of the writer's note through the program's controller behind the real status
    // window; the window's texts seen meanwhile go to `textos`.
    int Enviar(int nNF, QString& xml, nfe::TnfeRetornoEnvio& retorno)
    {
        core::TServicoTemporario<core::IMensagensOperador> tela(core::kMensagensOperador,
                                                              std::make_shared<ui::TMensagensOperadorTela>());
        QTimer observador;
        observador.setInterval(10);
        QObject::connect(&observador, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* janela = qobject_cast<ui::TfrmDlgStatus*>(w); janela && janela->isVisible())
                    if (const QString texto = janela->Label1->text(); !textos.contains(texto))
                        textos << texto;
        });
        observador.start();
        QString chave;
        xml = NFCeDoEscritor(nNF, &chave);
        int lote = 0;
        const nfe::INFeControladorPtr controlador = data::Config().GetControladorNFCe();
        return TNfeProxy::EnviarNFe(*controlador, chave, xml, lote, retorno);
    }

    std::shared_ptr<CapturaLog> log;
    QStringList textos;
};

PDV_DB_BACKENDS(NfeProxyLimitesTest);

// Nothing listens where the authorisation goes: the note never left, so no situation is
// asked (the peer, which answers the queries, sees no request) and the reason is kept.
TEST_P(NfeProxyLimitesTest, ASendRefusedBeforeItLeftIsNotQueried)
{
    sefaz.EscreverServicos(servicos.path(), {{QStringLiteral("NFeAutorizacao4"), testutil::ClosedLoopbackPort()}});
    QString xml;
    nfe::TnfeRetornoEnvio retorno;
    EXPECT_EQ(Enviar(501, xml, retorno), TNfeProxy::kNaoEnviada);

    EXPECT_TRUE(sefaz.Pedidos().empty()) << "no situation query";
    EXPECT_TRUE(pausas.empty());
    EXPECT_EQ(retorno.cStat, QString());
    EXPECT_EQ(retorno.xMotivo, QStringLiteral("não foi possível conectar ao servidor"));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Signature"))) << "signed as it would have been sent";
    EXPECT_TRUE(log->ContemTrecho(core::LogLevel::Warn, QStringLiteral("a SEFAZ não foi consultada")));
    EXPECT_EQ(textos, QStringList{QStringLiteral("Aguarde... Contatando WebService da SEFAZ")});
}

// SEFAZ takes every request and never answers: one send and NumMaxTentativasWS queries, each
// ended by the station's call time-out, within the exchange's deadline on the peer's clock;
// the window tells which query runs, and the logs give the limits in force.
TEST_P(NfeProxyLimitesTest, ASilentSefazEndsWithinTheExchangesBound)
{
    sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {SefazPeer::Modo::Atraso});
    sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {SefazPeer::Modo::Atraso});
    nfe::TPausaNfeTemporaria pausaReal({}); // slept, as in the program
    QString xml;
    nfe::TnfeRetornoEnvio retorno;
    EXPECT_EQ(Enviar(502, xml, retorno), TNfeProxy::kSemResposta);

    const auto pedidos = sefaz.Pedidos();
    ASSERT_EQ(pedidos.size(), 1u + kTentativas);
    EXPECT_EQ(Pedidos(QStringLiteral("NFeAutorizacao4")), 1);
    EXPECT_EQ(Pedidos(QStringLiteral("NFeConsultaProtocolo4")), kTentativas);
    // The bound: the send and each query within the call time-out, the pauses between queries.
    const auto prazo = std::chrono::seconds(kChamadaS) * (1 + kTentativas)
                       + std::chrono::milliseconds(kIntervaloMs) * (kTentativas - 1);
    EXPECT_LE(pedidos.back().chegada - pedidos.front().chegada, prazo + std::chrono::seconds(kChamadaS));

    EXPECT_TRUE(retorno.xMotivo.startsWith(QStringLiteral("A SEFAZ não respondeu em "))) << retorno.xMotivo.toStdString();
    EXPECT_TRUE(retorno.xMotivo.endsWith(QStringLiteral("(o envio e 2 consulta(s) da situação).")))
        << retorno.xMotivo.toStdString();
    EXPECT_TRUE(log->ContemTrecho(core::LogLevel::Debug, QStringLiteral("conexão em até 1 s, cada chamada em até 1 s, até 2 "
                                                                 "consulta(s) da situação a 100 ms uma da outra; "
                                                                 "prazo da troca de 3100 ms")));
    EXPECT_TRUE(log->ContemTrecho(core::LogLevel::Error, QStringLiteral("a SEFAZ não respondeu em 1 s (tempo limite da chamada)")));
    EXPECT_FALSE(log->ContemTrecho(core::LogLevel::Error, QStringLiteral("60 s")));
    EXPECT_TRUE(textos.contains(QStringLiteral("Aguarde... Consultando a situação da NFC-e na SEFAZ (1/2)")))
        << textos.join(u'|').toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Aguarde... Consultando a situação da NFC-e na SEFAZ (2/2)")))
        << textos.join(u'|').toStdString();
}

// A pause that overruns (a machine too busy to wake in time) does not stretch the exchange:
// past its deadline no further query is made.
TEST_P(NfeProxyLimitesTest, NoQueryStartsPastTheExchangesDeadline)
{
    sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {SefazPeer::Modo::Atraso});
    sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {SefazPeer::Modo::Atraso});
    // Longer than the whole bound (3.1 s).
    nfe::TPausaNfeTemporaria pausaLonga([](int) { std::this_thread::sleep_for(std::chrono::milliseconds(3500)); });
    QString xml;
    nfe::TnfeRetornoEnvio retorno;
    EXPECT_EQ(Enviar(503, xml, retorno), TNfeProxy::kSemResposta);

    EXPECT_EQ(Pedidos(QStringLiteral("NFeAutorizacao4")), 1);
    EXPECT_EQ(Pedidos(QStringLiteral("NFeConsultaProtocolo4")), 1) << "the second query would start past the deadline";
    EXPECT_TRUE(log->ContemTrecho(core::LogLevel::Warn, QStringLiteral("o prazo de 3100 ms da troca com a SEFAZ se esgotou")));
    EXPECT_TRUE(retorno.xMotivo.endsWith(QStringLiteral("(o envio e 1 consulta(s) da situação).")))
        << retorno.xMotivo.toStdString();
}

} // namespace
