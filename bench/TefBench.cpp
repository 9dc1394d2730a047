// One card request's round trip through the payment client's folders: the request written
// and published, the client's acknowledgement and answer polled every millisecond, the
// approval recorded in the state file. The client is the simulator, a process of its own
// that answers at once. Figures: the wall time, the process's CPU time, "our side": the wall
// time less the sleeps between polls (the client's own time is spent while we sleep), and of
// it the two synced writes of the state file (the request before it is published, then its
// approval).
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench/Timings.h"
#include "core/Bundle.h"
#include "tef/TefDiscadoService.h"
#include "tests/tef/simulador/SimuladorTef.h"

namespace {

class ServicoMedido : public tef::TTefDiscadoService
{
public:
    using TTefDiscadoService::TTefDiscadoService;
    double dormidoUs = 0;
    double gravandoUs = 0;

protected:
    void Esperar(int ms) override
    {
        const auto inicio = std::chrono::steady_clock::now();
        TTefDiscadoService::Esperar(ms);
        dormidoUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inicio).count();
    }
    void GravarEstado(const QString& caminho, const QByteArray& conteudo) override
    {
        const auto inicio = std::chrono::steady_clock::now();
        TTefDiscadoService::GravarEstado(caminho, conteudo);
        gravandoUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inicio).count();
    }
};

void BM_RequisicaoCartao(benchmark::State& state)
{
    simulador_tef::SimuladorTef sim;
    if (!sim.Iniciar()) {
        state.SkipWithError("simulador não iniciou");
        return;
    }
    QTemporaryDir programa;
    QDir(programa.path()).mkpath(QStringLiteral("tef"));
    auto config = core::TConfiguration::Create();
    config->SetString(QStringLiteral("tef.cfg.pasta_gp"), sim.Pasta());
    config->SetString(QStringLiteral("tef.cfg.pasta_tef"), programa.path() + QStringLiteral("/tef"));
    config->SetString(QStringLiteral("tef.cfg.arquivo_dat"), programa.path() + QStringLiteral("/transacoes_tef.dat"));
    config->SetInteger(QStringLiteral("tef.cfg.tempo_entre_tentativas"), 1);
    config->SetInteger(QStringLiteral("tef.cfg.tempo_destaque_comprovante"), 0);
    config->SetBoolean(QStringLiteral("tef.cfg.ativar_gp_auto"), false);
    config->SetString(QStringLiteral("tef.cfg.logger.appender.FileAppender.FileName"),
                      programa.path() + QStringLiteral("/tef.log"));
    ServicoMedido servico(config);
    try {
        servico.Inicializar();
    } catch (const std::exception& erro) {
        state.SkipWithError(erro.what());
        return;
    }
    bench::Timings tempos(static_cast<size_t>(state.max_iterations), true);
    std::vector<double> nossoLado, gravacao;
    for (auto _ : state) {
        servico.dormidoUs = 0;
        servico.gravandoUs = 0;
        double parede = 0;
        tempos.Time([&] {
            const auto inicio = std::chrono::steady_clock::now();
            auto pedido = servico.NovaSolicitacaoCartao(QStringLiteral("03"), QStringLiteral("CARTAO CREDITO"),
                                                        QStringLiteral("0000001234"), 10.50);
            pedido->SetCampo(QStringLiteral("730-000"), QStringLiteral("1"));
            pedido->SetCampo(QStringLiteral("731-000"), QStringLiteral("1"));
            pedido->SetCampo(QStringLiteral("732-000"), QStringLiteral("1"));
            pedido->SetCampo(QStringLiteral("018-000"), QStringLiteral("1"));
            const tef::ITransacaoPtr t = servico.EnviarSolicitacaoCartao(pedido);
            benchmark::DoNotOptimize(t);
            parede = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inicio).count();
        });
        nossoLado.push_back(parede - servico.dormidoUs);
        gravacao.push_back(servico.gravandoUs);
        // Settled out of the measure: the next request would otherwise find it pending.
        state.PauseTiming();
        servico.ConcluirOperacoesPendentes();
        state.ResumeTiming();
    }
    tempos.Report(state);
    std::sort(nossoLado.begin(), nossoLado.end());
    state.counters["nosso_lado_p50_us"] = bench::Percentil(nossoLado, 0.50);
    state.counters["nosso_lado_p99_us"] = bench::Percentil(nossoLado, 0.99);
    std::sort(gravacao.begin(), gravacao.end());
    state.counters["gravacao_estado_p50_us"] = bench::Percentil(gravacao, 0.50);
}
BENCHMARK(BM_RequisicaoCartao)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
