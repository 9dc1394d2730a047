// NFC-e numbers drawn per second from one series of an embedded database made from the
// schema scripts, each draw in a transaction of its own ("wait", committed at once, as a
// sale's first stage does), by one station and by four stations at once (threads, each
// with its own connection). The four contend for the same counter row.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <memory>

#include "bench/BenchDatabase.h"
#include "core/VarConst.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/LocalConfig.h"
#include "data/Sequencias.h"
#include "platform/Database.h"

namespace {

const QString kWait = QStringLiteral("read_committed\nrec_version\nwait");

// The station, its database and the query factory, for the whole run.
struct Environment
{
    QTemporaryDir dir;

    bool Start()
    {
        if (!bench::CreateBenchDatabase(dir))
            return false;
        data::CreateConsultaFactory();
        return true;
    }

    void Stop()
    {
        data::FreeConsultaFactory();
        data::FreeLocalConfig();
    }
};

std::atomic<bool> g_falhou{false};

void BM_SortearNFCe(benchmark::State& state)
{
    // One series per number of stations.
    const int serie = state.threads();
    std::unique_ptr<data::TConnection> conexao;
    data::IConnectionSessionPtr sessao;
    data::ISequenciasPtr seq;
    try {
        conexao = std::make_unique<data::TConnection>();
        conexao->SetDatabaseName(core::PrefixoServidor() + core::CaminhoBanco());
        conexao->Open();
        sessao = conexao->NewSession(kWait);
        seq = data::TSequencias::CreateWith(sessao->GetDatabase(), sessao->GetTransaction());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    int ultimo = 0;
    for (auto _ : state) {
        try {
            sessao->StartTransaction();
            const int numero = seq->ProximoNumeroNFCeAmbiente(serie, 2, 1);
            sessao->Commit();
            if (numero <= ultimo)
                g_falhou = true;
            ultimo = numero;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    seq.reset();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SortearNFCe)->Threads(1)->Threads(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    Environment environment;
    const int code =
        bench::RunBenchmarks(argc, argv, [&] { return environment.Start(); }, [&] { environment.Stop(); });
    if (code == 0 && g_falhou) {
        std::fprintf(stderr, "a station got a number not above its previous one\n");
        return 1;
    }
    return code;
}
