// A 100-item NFC-e of a shop on the normal regime, from the model to its XML, and checked
// against the official schema with the parsed schema kept between notes; and the same note
// signed by the NFC-e controller with an A1 of the tests' CA and validated (target: under
// 10 ms).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <QDir>
#include <QTemporaryDir>

#include "core/DateTime.h"
#include "nfe/NFCeControlador400.h"
#include "nfe_xml/NFe.h"
#include "nfe_xml/NFeXmlWriter.h"
#include "platform/ArquivoXml.h"
#include "platform/CertificadosDigitais.h"
#include "platform/ValidadorXsd.h"
#include "bench/NFCe100Itens.h"
#include "tests/platform/PkiTeste.h"
#include "tests/platform/RepositorioCertificadosTeste.h"

namespace {

using namespace nfe_xml;
using bench_nfce::PreencherNFCe;

const QString kSchema = QStringLiteral(PDV_SCHEMAS_NFE_FONTE "/nfe_v4.00.xsd");

// The note with its NFC-e supplement, whose QR code carries the key a first writing gives.
struct Nota
{
    TNFe nfe;
    Nota()
    {
        PreencherNFCe(nfe);
        TNFeXmlWriter w(nfe);
        w.EscreverNFe();
        nfe.infNFeSupl.qrCode = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=") +
                                w.ChaveAcesso() + QStringLiteral("|2|2|1|") + QString(40, u'A');
    }
};

QByteArray Escrever(TNFe& nfe)
{
    TNFeXmlWriter w(nfe);
    w.EscreverNFe();
    return w.Documento().SaveToUtf8();
}

// The note is valid before anything is timed: a figure over an invalid note measures nothing.
bool ConferirValida(benchmark::State& state, const platform::TValidadorXsd& validador, const QByteArray& xml)
{
    QList<platform::TErroSchema> erros;
    if (validador.Validar(xml, &erros))
        return true;
    state.SkipWithError(platform::TextoErrosSchema(erros).toUtf8().constData());
    return false;
}

void BM_NFCe100ItensXml(benchmark::State& state)
{
    Nota nota;
    for (auto _ : state) {
        QByteArray xml = Escrever(nota.nfe);
        benchmark::DoNotOptimize(xml);
    }
}
BENCHMARK(BM_NFCe100ItensXml)->Unit(benchmark::kMillisecond);

void BM_NFCe100ItensXmlValidado(benchmark::State& state)
{
    Nota nota;
    const platform::TValidadorXsd validador(kSchema);
    if (!ConferirValida(state, validador, Escrever(nota.nfe)))
        return;
    for (auto _ : state) {
        const QByteArray xml = Escrever(nota.nfe);
        bool valida = validador.Validar(xml);
        benchmark::DoNotOptimize(valida);
    }
}
BENCHMARK(BM_NFCe100ItensXmlValidado)->Unit(benchmark::kMillisecond);

void BM_NFCe100ItensValidacao(benchmark::State& state)
{
    Nota nota;
    const platform::TValidadorXsd validador(kSchema);
    const QByteArray xml = Escrever(nota.nfe);
    if (!ConferirValida(state, validador, xml))
        return;
    for (auto _ : state) {
        bool valida = validador.Validar(xml);
        benchmark::DoNotOptimize(valida);
    }
}
BENCHMARK(BM_NFCe100ItensValidacao)->Unit(benchmark::kMillisecond);

// Model to XML, signed through the controller (the certificate read from the machine's store
// as at the till) and schema-validated.
void BM_NFCe100ItensAssinadaValidada(benchmark::State& state)
{
    QTemporaryDir loja;
    testutil::PkiTeste pki;
    const auto certificado = pki.Cliente(QStringLiteral("MERCADO EXEMPLO LTDA"), QStringLiteral("11222333000181"),
                                         0xC0FFEE);
    const QByteArray senha = "senha-do-bench";
    if (testutil::GravarCertificadoTeste(QDir(loja.path()), QStringLiteral("loja.pfx"),
                                         pki.Pkcs12(certificado, QString::fromUtf8(senha)), senha)
            .isEmpty()) {
        state.SkipWithError("certificado de teste não gravado");
        return;
    }
    qputenv("PDV_CERTIFICADOS_MAQUINA", loja.path().toUtf8());
    nfe::TNFCe_Controlador400 controlador(2, QStringLiteral(PDV_SCHEMAS_NFE_FONTE), QStringLiteral("SP"),
                                          QStringLiteral("SP"), certificado.serialHex, 2, 1, QString(), QString(),
                                          QString());
    // Signed before the QR code is added, as at the till.
    TNFe nfe;
    PreencherNFCe(nfe);
    nfe.Signature = {};
    nfe.infNFeSupl = {};
    QString assinado;
    controlador.AssinarNFe(QString::fromUtf8(Escrever(nfe)), assinado);
    if (!controlador.ValidarXml(assinado)) {
        state.SkipWithError("NFC-e assinada inválida");
        return;
    }
    for (auto _ : state) {
        controlador.AssinarNFe(QString::fromUtf8(Escrever(nfe)), assinado);
        bool valida = controlador.ValidarXml(assinado);
        benchmark::DoNotOptimize(valida);
    }
    qunsetenv("PDV_CERTIFICADOS_MAQUINA");
}
BENCHMARK(BM_NFCe100ItensAssinadaValidada)->Unit(benchmark::kMillisecond);

// The stages of the signing alone: the certificate read from the store, and the signature
// of the written note with the certificate already read.
void BM_CertificadoDoRepositorio(benchmark::State& state)
{
    QTemporaryDir loja;
    testutil::PkiTeste pki;
    const auto certificado = pki.Cliente(QStringLiteral("MERCADO EXEMPLO LTDA"), QStringLiteral("11222333000181"), 0xC0FFEE);
    if (testutil::GravarCertificadoTeste(QDir(loja.path()), QStringLiteral("loja.pfx"),
                                         pki.Pkcs12(certificado, QStringLiteral("s")), "s")
            .isEmpty()) {
        state.SkipWithError("certificado de teste não gravado");
        return;
    }
    qputenv("PDV_CERTIFICADOS_MAQUINA", loja.path().toUtf8());
    for (auto _ : state) {
        const platform::TCertificadoA1 lido = platform::CarregarCertificado(certificado.serialHex, 2);
        benchmark::DoNotOptimize(&lido);
    }
    qunsetenv("PDV_CERTIFICADOS_MAQUINA");
}
BENCHMARK(BM_CertificadoDoRepositorio)->Unit(benchmark::kMillisecond);

void BM_NFCe100ItensAssinatura(benchmark::State& state)
{
    QTemporaryDir pasta;
    testutil::PkiTeste pki;
    const auto certificado = pki.Cliente(QStringLiteral("MERCADO EXEMPLO LTDA"), QStringLiteral("11222333000181"), 0xC0FFEE);
    const QString arquivo = testutil::GravarCertificadoTeste(QDir(pasta.path()), QStringLiteral("loja.pfx"),
                                                             pki.Pkcs12(certificado, QStringLiteral("s")), "s");
    const platform::TCertificadoA1 lido = platform::LerCertificadoA1(arquivo);
    TNFe nfe;
    PreencherNFCe(nfe);
    nfe.Signature = {};
    nfe.infNFeSupl = {};
    const QString xml = QString::fromUtf8(Escrever(nfe));
    for (auto _ : state) {
        platform::TArquivoXml documento;
        documento.CarregarXml(xml);
        documento.Assinar(QStringLiteral("infNFe"), lido);
        benchmark::DoNotOptimize(documento.Xml());
    }
}
BENCHMARK(BM_NFCe100ItensAssinatura)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
