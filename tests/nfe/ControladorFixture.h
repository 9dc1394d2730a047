#pragma once
// The NFC-e controller's tests: a machine store holding the shop's certificate, a loopback
// SEFAZ trusting the test CA with the endpoint file pointing at it, a folder for the saved
// files, and the writer's one-item NFC-e.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include "nfe/NFCeControlador400.h"
#include "nfe_xml/NFeXmlWriter.h"
#include "tests/nfe/ConstantesSefazTeste.h"
#include "tests/nfe_xml/NotaValidaExemplo.h"
#include "tests/platform/PkiTeste.h"
#include "tests/platform/RepositorioCertificadosTeste.h"
#include "tests/platform/SefazPeer.h"

namespace controlador_teste {

using nfe::TNFCe_Controlador400;
using testutil::SefazPeer;


inline const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

// The controller with its file saving open to the tests, its pauses recorded instead of
// slept and, when set, an authoriser's web service of the test's own.
class ControladorTeste : public TNFCe_Controlador400
{
public:
    using TNFCe_Controlador400::TNFCe_Controlador400;
    using TNFCe_Controlador400::SalvarArquivoXml;

    std::vector<int> pausas;
    std::function<std::unique_ptr<platform::INfeWebService>()> webService;

protected:
    void Pausar(int milissegundos) override { pausas.push_back(milissegundos); }
    std::unique_ptr<platform::INfeWebService> CriarWebService() const override
    {
        return webService ? webService() : TNFCe_Controlador400::CriarWebService();
    }
};

// The error text of what the call raises; "" when it raises nothing.
template <class Erro>
QString ErroDe(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const Erro& e) {
        return e.message();
    }
    return {};
}

inline QByteArray Ler(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The writer's one-item NFC-e, unsigned and without its QR code (signing comes first).
inline QString NFCeDoEscritor(int nNF = 123, QString* chave = nullptr)
{
    nfe_xml::TNFe n;
    nfe_exemplo::PreencherNotaValida(n);
    n.ide.nNF = nNF;
    n.ide.tpAmb = nfe_xml::TDfeTipoAmbiente::taHomologacao;
    n.Signature.DigestValue.clear();
    n.Signature.SignatureValue.clear();
    n.Signature.X509Certificate.clear();
    nfe_xml::TNFeXmlWriter w(n);
    w.EscreverNFe({});
    if (chave)
        *chave = w.ChaveAcesso();
    return w.Documento().Xml();
}

// A machine store holding the shop's certificate, a SEFAZ peer trusting the test CA and the
// endpoint file pointing at it, and a folder for the saved files; fixtures of any kind hold
// one and call Preparar and Encerrar around each test.
class AmbienteSefazTeste
{
public:
    AmbienteSefazTeste() : sefaz(pki) {}

    void Preparar()
    {
        ASSERT_TRUE(loja.isValid() && servicos.isValid() && xmls.isValid());
        qputenv("PDV_CERTIFICADOS_MAQUINA", loja.path().toUtf8());
        cliente = pki.Cliente(QStringLiteral("LOJA EXEMPLO LTDA"), QStringLiteral("11222333000181"), 0xC0FFEE);
        ASSERT_FALSE(testutil::GravarCertificadoTeste(QDir(loja.path()), QStringLiteral("loja.pfx"),
                                                     pki.Pkcs12(cliente, QString::fromUtf8(kSenha)), kSenha)
                         .isEmpty());
        sefaz.EscreverServicos(servicos.path());
        opcoes.arquivoCa = sefaz.EscreverCa(servicos.path());
        opcoes.segundosConexao = 5;
        opcoes.segundosTotal = 20;
    }
    void Encerrar() { qunsetenv("PDV_CERTIFICADOS_MAQUINA"); }
    // Preparar, with the peer playing SEFAZ under the company's CSC.
    void PrepararSefaz()
    {
        Preparar();
        sefaz.SimularSefaz();
        sefaz.DefinirCsc(1, kCsc);
    }

    std::unique_ptr<ControladorTeste> Controlador(const QString& serial = kSerial, bool gravar = true)
    {
        auto c = std::make_unique<ControladorTeste>(2, QString::fromUtf8(PDV_SCHEMAS_NFE_FONTE), QStringLiteral("SP"),
                                                    QStringLiteral("SP"), serial, 2, 1, kCsc,
                                                    kUrlConsulta, kUrlChave);
        c->SetOpcoesTransporte(opcoes);
        c->SetPastaServicos(servicos.path());
        c->SetGravarXml(gravar);
        c->SetPastaXml(xmls.path());
        return c;
    }

    QStringList Arquivos() const { return QDir(xmls.path()).entryList(QDir::Files, QDir::Name); }

    // The station settings that point the program at the peer: the certificate's serial, the
    // schema package and the CA (the [NFe] section of the station's file).
    QByteArray AjustesEstacaoNFe() const
    {
        return "[NFe]\r\nnum_serie_cert=" + kSerial.toUtf8() + "\r\npasta_schemas=" PDV_SCHEMAS_NFE_FONTE
               "\r\narquivo_ca_sefaz=" + opcoes.arquivoCa.toUtf8() + "\r\n";
    }

    testutil::PkiTeste pki;
    SefazPeer sefaz;
    QTemporaryDir loja, servicos, xmls;
    testutil::TCertificadoTeste cliente;
    platform::TOpcoesTransporte opcoes;
};

class NFCeControladorTest : public ::testing::Test, public AmbienteSefazTeste
{
protected:
    void SetUp() override { Preparar(); }
    void TearDown() override { Encerrar(); }
};

} // namespace controlador_teste
