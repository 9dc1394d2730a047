// The closing of a paid sale (F9) by the sale session without its screen, stages 1 to 9 in emulator mode: the
// document and its items with their taxes, the payment rows and the till entry (1), the
// issue's flags (2), the movement's text (3), the postings (4, the later units' services
// doing nothing), the sale closed (5), the document regular (6), no print (setting 2, 7), 8,
// 9, each stage committed with its number in the document and the recovery file rewritten,
// the station unbound and the file retired (the final pause 0). The till session is real
// (till 1, operator 5). Untimed: selling the items (each a product of its own) and the cash
// payment through the session's calls, and the next sale's preparation.
// state.range(0): the items of the sale (20, 500).
// Reports "p50_us", "p99_us", "mean_us", "max_us", the process's CPU time per closing
// ("cpu_p50_us", "cpu_p99_us", "cpu_mean_us"), what one closing asked of the database
// ("sql_preparos", "sql_execucoes", "sql_leituras" of cursors' rows, "sql_commits",
// "sql_inicios" of server transactions) and the round trips to a server ("viagens").
//
//   build-release/bench/bench_fechamento                                embedded engine
//   PDV_TEST_DB_SERVER=127.0.0.1 build-release/bench/bench_fechamento   through the server
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "bench/BenchDatabase.h"
#include "bench/CaixaVendaBench.h"
#include "bench/LojaBench.h"
#include "bench/MensagensBench.h"
#include "bench/ServicosFechamentoBench.h"
#include "bench/Timings.h"
#include "bench/ViagensRede.h"
#include "bench/WidgetBenchMain.h"
#include "commerce/DocFiscal.h"
#include "commerce/Produtos.h"
#include "data/ComandoSql.h"
#include "data/Usuarios.h"
#include "platform/ContadoresSql.h"
#include "salecore/ControladorVenda.h"
#include "salecore/FechamentoVenda.h"
#include "salecore/Caixa.h"
#include "salecore/CaixaMovimentosVenda.h"
#include "salecore/SessaoVenda.h"
#include "tests/salecore/VisaoSemTela.h"

namespace {

constexpr int kProdutos = 500;

// The store with its products, company "01" loaded, and till 1's session opened by operator 5.
bool PrepararLoja()
{
    bench::PrepararLojaFechamento(kProdutos);
    core::InitVarConst();
    data::CreateEmpresas();
    data::CreateConfig(QStringLiteral("01"));
    return bench::AbrirCaixaOperador(5);
}

void BM_FechamentoVenda(benchmark::State& state)
{
    QTemporaryDir dir;
    QString backend;
    if (!bench::BancoFechamentoBench(dir, backend, PrepararLoja)) {
        state.SkipWithError("no benchmark database");
        return;
    }
    const bool semLancamentos = state.range(1) == 0;
    core::RegistrarServico<salecore::IServicosFechamentoVenda>(salecore::kServicosFechamentoVenda, std::make_shared<bench::ServicosFechamentoBench>(semLancamentos));
    const int itens = static_cast<int>(state.range(0));
    const QString arquivo = dir.filePath(QStringLiteral("venda_bck.dat"));
    bench::TMensagensBenchTemporarias mensagens;
    QString& erro = mensagens->ultima;
    {
        // Emulator: no fiscal transmission. The sale session alone, as a station without its
        // screen runs it: no form, no status window.
        salecore::TConfiguracaoVenda config;
        config.usarCodBarras = false;
        config.arquivoRecuperacao = arquivo;
        VisaoSemTela visao;
        salecore::TCaixaMovimentosVenda movimentos;
        salecore::TSessaoVenda sessao(config, salecore::TVisoesSessaoVenda{nullptr, nullptr, visao, visao, visao},
                                      std::make_shared<commerce::TProdutosHack>(), &movimentos);
        sessao.Fechamento().SetPausaFinal(0);

        // Each of the products "1001".."1000+kProdutos" in turn, paid in cash (2,00 an item):
        // false with the refusal in `erro` when a step was not done.
        auto vendaPaga = [&] {
            for (int i = 0; i < itens; ++i) {
                const salecore::TResultadoVenda r = sessao.VenderItem(QString::number(1001 + i % kProdutos));
                if (!r.feito) {
                    erro = QStringLiteral("item %1 refused: %2").arg(i + 1).arg(r.mensagem);
                    return false;
                }
            }
            const salecore::TResultadoVenda pago = sessao.Pagar(salecore::TAcaoVenda::actDinheiro, 2.0 * itens);
            if (!pago.feito)
                erro = QStringLiteral("payment refused: ") + pago.mensagem;
            // The recovery file's writer catches up outside the timing, as between two keys.
            sessao.AguardarGravacao();
            return pago.feito;
        };
        auto fechar = [&] {
            const salecore::TResultadoVenda r = sessao.FecharVenda(0);
            if (!r.feito && erro.isEmpty())
                erro = r.mensagem;
        };
        // Warm-up, untimed: the statements prepared, the caches filled.
        for (int i = 0; i < 2 && erro.isEmpty(); ++i) {
            if (!vendaPaga())
                break;
            fechar();
            sessao.NovaVenda();
        }
        bool fechou = erro.isEmpty();
        bench::Timings timings(static_cast<size_t>(state.max_iterations), true);
        platform::TContagemSql sql;
        uint64_t viagens = 0;
        int fechamentos = 0;
        for (auto _ : state) {
            state.PauseTiming();
            if (!fechou || !vendaPaga()) {
                fechou = false;
                state.ResumeTiming();
                break;
            }
            state.ResumeTiming();
            const platform::TContagemSql antes = platform::ContadoresSql().Agora();
            const uint64_t segmentos = bench::SegmentosEnviados();
            timings.Time(fechar);
            viagens += bench::SegmentosEnviados() - segmentos;
            const platform::TContagemSql feito = platform::ContadoresSql().Agora() - antes;
            sql.preparos += feito.preparos;
            sql.execucoes += feito.execucoes;
            sql.leituras += feito.leituras;
            sql.inicios += feito.inicios;
            sql.commits += feito.commits;
            ++fechamentos;
            state.PauseTiming();
            fechou = erro.isEmpty() && sessao.Dados().estagio == 9 && !QFileInfo::exists(arquivo);
            if (!fechou && erro.isEmpty())
                erro = QStringLiteral("stage %1, recovery file %2")
                           .arg(sessao.Dados().estagio)
                           .arg(QFileInfo::exists(arquivo) ? QStringLiteral("kept") : QStringLiteral("retired"));
            sessao.NovaVenda();
            state.ResumeTiming();
        }
        if (!fechou)
            state.SkipWithError(("a sale was not closed: " + erro).toStdString().c_str());
        timings.Report(state);
        if (fechamentos > 0) {
            const auto media = [&](uint64_t total) { return static_cast<double>(total) / fechamentos; };
            state.counters["sql_preparos"] = media(sql.preparos);
            state.counters["sql_execucoes"] = media(sql.execucoes);
            state.counters["sql_leituras"] = media(sql.leituras);
            state.counters["sql_inicios"] = media(sql.inicios);
            state.counters["sql_commits"] = media(sql.commits);
            state.counters["viagens"] = media(viagens);
        }
        state.SetLabel(backend.toStdString() + ", sale of " + std::to_string(itens) + " items" +
                       (semLancamentos ? ", stage 4 without postings" : ", stage 4 posting"));
    }
    core::RemoverServico(salecore::kServicosFechamentoVenda);
    salecore::FreeCaixa();
    data::FreeUsuarios();
    bench::CloseCompany();
}
// Second argument: 1 with stage 4's postings, 0 without them.
BENCHMARK(BM_FechamentoVenda)->Args({20, 1})->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FechamentoVenda)->Args({500, 1})->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FechamentoVenda)->Args({20, 0})->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FechamentoVenda)->Args({500, 0})->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWidgetBenchmarks(argc, argv);
}
