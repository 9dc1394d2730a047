// One NFC-e access key as the writer builds it: the numeric code drawn from the
// process-wide generator and the check digit computed (target: under 0.1 ms).
#include <benchmark/benchmark.h>

#include <QDate>
#include <QString>

#include "nfe_xml/ChaveAcesso.h"

namespace {

void BM_ChaveAcessoComCodigoNumerico(benchmark::State& state)
{
    const QString cnpj = QStringLiteral("11.222.333/0001-81");
    const QDate emissao(2024, 5, 10);
    qint64 nNF = 1;
    for (auto _ : state) {
        QString chave = nfe_xml::GerarChaveAcesso(35, cnpj, 1, emissao, nNF, 1, 0, 65);
        benchmark::DoNotOptimize(chave);
        nNF = nNF % 999999999 + 1;
    }
}
BENCHMARK(BM_ChaveAcessoComCodigoNumerico)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
