// The QR code of a signed 100-item NFC-e, version 2 online as the synchronous authorisation
// adds it and version 1 as the batch send does (target: under 0.1 ms each). The access key
// has its own figure in bench_chave_acesso.
#include <benchmark/benchmark.h>

#include <QString>

#include "bench/NFCe100Itens.h"
#include "nfe/QRCodeNFCe.h"
#include "nfe_xml/NFeXmlWriter.h"
#include "platform/ArquivoXml.h"
#include "tests/platform/CertificadoLojaTeste.h"

namespace {

const QString kUrl = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
const QString kUrlChave = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
const QString kCsc = QStringLiteral("CSC-DO-BENCH-0123456789");

// The note signed with an A1 of the tests' CA, without its supplement: the text the
// controller hands the QR code.
QString NotaAssinada()
{
    nfe_xml::TNFe nfe;
    bench_nfce::PreencherNFCe(nfe);
    nfe.Signature = {};
    nfe.infNFeSupl = {};
    nfe_xml::TNFeXmlWriter w(nfe);
    w.EscreverNFe();
    platform::TArquivoXml documento;
    documento.CarregarXml(QString::fromUtf8(w.Documento().SaveToUtf8()));
    documento.Assinar(QStringLiteral("infNFe"), testutil::CertificadoLojaTeste());
    return documento.GetXml();
}

void BM_QRCodeV2Online(benchmark::State& state)
{
    const QString xml = NotaAssinada();
    QString resultado;
    for (auto _ : state) {
        nfe::AdicionarQRCodeV2(xml, 1, kUrl, kUrlChave, kCsc, true, resultado);
        benchmark::DoNotOptimize(resultado);
    }
    state.counters["bytes"] = static_cast<double>(xml.toUtf8().size());
}
BENCHMARK(BM_QRCodeV2Online)->Unit(benchmark::kMicrosecond);

void BM_QRCodeV1(benchmark::State& state)
{
    const QString xml = NotaAssinada();
    QString resultado;
    for (auto _ : state) {
        nfe::AdicionarQRCodeV1(xml, 1, kUrl, kCsc, resultado);
        benchmark::DoNotOptimize(resultado);
    }
}
BENCHMARK(BM_QRCodeV1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
