// One station-settings getter (data::LocalConfig()->GetUsarBalanca()) on a settings file of
// a working station (about 150 lines in 12 sections, the key in the last one), with the
// file unchanged since the getter last read it: the common case on the sale screen. For
// comparison, the same read on a file object made for each call, which parses the whole
// file as every getter did before the parsed file was kept.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "core/VarConst.h"
#include "data/LocalConfig.h"
#include "platform/IniFile.h"

namespace {

QByteArray StationFile()
{
    QByteArray text = "; Estação 3 - caixa da frente\r\n"
                      "[Data Location]\r\nservername=srv01\r\nvendalux=/dados/vendalux.fdb\r\nModoStandAlone=0\r\n\r\n"
                      "[Estacao]\r\nID=3\r\n\r\n";
    const char* sections[] = {"Miscelaneas", "Impressora Caixa", "Impressora DAV", "Impressora Orcamento",
                              "Impressora Etiqueta", "NFe", "CFe", "Boletos", "Pesquisas", "log"};
    for (const char* section : sections) {
        text += QByteArray("[") + section + "]\r\n";
        for (int i = 0; i < 13; ++i)
            text += "Chave" + QByteArray::number(i) + "=valor de exemplo " + QByteArray::number(i * 7) + "\r\n";
        text += "\r\n";
    }
    text += "[Dispositivos]\r\nmodo_operacao_cx=1\r\npos_padrao=2\r\nUsarCodBarras=1\r\nUsarBalanca=1\r\n";
    return text;
}

void BM_LocalConfigGetter(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(data::LocalConfig()->GetUsarBalanca());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocalConfigGetter)->Unit(benchmark::kMicrosecond);

// Several threads reading at once (worker threads read the settings too).
BENCHMARK(BM_LocalConfigGetter)->Threads(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_WholeFileParsedPerRead(benchmark::State& state)
{
    const QString fileName = core::ArquivoConfigLocal();
    for (auto _ : state) {
        platform::TIniFile file(fileName);
        benchmark::DoNotOptimize(file.ReadBool(QStringLiteral("Dispositivos"), QStringLiteral("UsarBalanca"), false));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WholeFileParsedPerRead)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("vx_config.ini"));
    QFile file(ini);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(StationFile()) < 0) {
        std::fprintf(stderr, "could not write the settings file\n");
        return 1;
    }
    file.close();
    // Right after a change the file's bytes are compared at each read; a station's file
    // has settled long before.
    QThread::msleep(2100);
    try {
        core::SetArquivoConfigLocal(ini);
        data::CreateLocalConfig();
        benchmark::RunSpecifiedBenchmarks();
        data::FreeLocalConfig();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
