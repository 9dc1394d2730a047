// The closing receipt of a till session: its data document written by paths, serialised
// and sealed as the till does, read back, and turned into receipt text.
#include <benchmark/benchmark.h>

#include "core/Bundle.h"
#include "core/CryptService.h"
#include "core/JsonValue.h"
#include "printing/ComprovantesCaixa.h"

namespace {

core::JsonValue Fechamento()
{
    core::JsonValue doc = core::JsonValue::Object();
    for (const char* chave : {"fantasia", "nome", "endereco", "bairro", "cidade", "uf", "cnpj", "ie"})
        doc.Put(QStringLiteral("empresa.") + QLatin1String(chave), QStringLiteral("Valor de ") + QLatin1String(chave));
    doc.Put(QStringLiteral("empresa.numero"), 120);
    doc.Put(QStringLiteral("cgo"), 98765);
    doc.Put(QStringLiteral("caixa.numero"), 3);
    doc.Put(QStringLiteral("caixa.sessao"), 4321);
    doc.Put(QStringLiteral("caixa.dt_mov"), QStringLiteral("2026-12-14T00:00:00.000-03:00"));
    doc.Put(QStringLiteral("caixa.dh_fechamento"), QStringLiteral("2026-12-14T22:03:04.000-03:00"));
    doc.Put(QStringLiteral("caixa.operador.nome"), QStringLiteral("ANA"));
    doc.Put(QStringLiteral("caixa.operador.codigo"), 7);
    for (const char* grupo : {"cfe", "nfce", "entregas", "recebimentos", "pagamentos", "despesas", "adiantamentos",
                              "ressarcimentos"})
        for (const char* campo : {"ini", "fin", "qtd_total", "qtd_emitidos", "qtd_cancelados"})
            doc.Put(QStringLiteral("contadores.%1.%2").arg(QLatin1String(grupo), QLatin1String(campo)), 123456);
    for (const char* total : {"vr_venda_bruta", "vr_cancelamentos", "vr_venda_liquida", "vr_suprimentos", "vr_sangrias",
                              "vr_adiantamentos", "vr_ressarcimentos", "vr_recebimentos", "vr_pagamentos", "vr_fechamento"})
        doc.Put(QStringLiteral("totalizadores.") + QLatin1String(total), 12345.67);
    core::JsonValue meios = core::JsonValue::Array();
    for (int i = 0; i < 8; ++i) {
        core::JsonValue meio = core::JsonValue::Object();
        meio.Set(QStringLiteral("codigo"), QStringLiteral("%1").arg(i, 2, 10, QChar(u'0')));
        meio.Set(QStringLiteral("descricao"), QStringLiteral("FORMA DE PAGAMENTO %1").arg(i));
        meio.Set(QStringLiteral("valor"), 1000.1 * (i + 1));
        meios.Append(std::move(meio));
    }
    doc.Put(QStringLiteral("meios_pagamentos"), std::move(meios));
    return doc;
}

// Written by paths, serialised and sealed with its md5, as the till does after closing.
void BM_DocumentWriteAndSeal(benchmark::State& state)
{
    for (auto _ : state) {
        core::JsonValue doc = Fechamento();
        doc.Put(QStringLiteral("md5"), core::TCryptService::MD5(doc.ToJson()));
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_DocumentWriteAndSeal)->Unit(benchmark::kMicrosecond);

void BM_DocumentParse(benchmark::State& state)
{
    const QString text = Fechamento().ToJson();
    for (auto _ : state)
        benchmark::DoNotOptimize(core::JsonValue::Parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_DocumentParse)->Unit(benchmark::kMicrosecond);

void BM_ClosingReceiptText(benchmark::State& state)
{
    const auto doc = std::make_shared<const core::JsonValue>(Fechamento());
    auto ajustes = core::TConfiguration::Create();
    ajustes->SetBoolean(QStringLiteral("impressao_comprovante.ativar_guilhotina"), true);
    for (auto _ : state) {
        printing::TComprovanteFechamentoCaixa comprovante(doc, ajustes);
        benchmark::DoNotOptimize(comprovante.GerarTexto());
    }
}
BENCHMARK(BM_ClosingReceiptText)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
