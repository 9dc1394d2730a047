// Stock decrements per second: the standard strategy's BaixarDisponivel of one unit with the
// guard on, each in a transaction of its own ended with commit-retaining on the station's
// default transaction (the station's lines, with the lock time-out), as a closed sale does.
// One station and twenty at once (threads, each with its own connection), each selling a
// product of its own ("distinct") or all selling the same one ("one_product"), where every
// decrement waits for the row the previous one holds and runs again after its commit.
//
//   build/bench/bench_estoque                                  embedded engine
//   PDV_TEST_DB_SERVER=127.0.0.1 build/bench/bench_estoque     through the server
//
// Afterwards every product's total must equal the sum of its sectors; exits 1 otherwise.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <memory>

#include "bench/BenchDatabase.h"
#include "commerce/EstoqueFactory.h"
#include "core/VarConst.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/LocalConfig.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace {

constexpr int kEstacoesMax = 20;
const QString kEmpresa = QStringLiteral("01");
const QString kProdutoUnico = QStringLiteral("UNICO");
// Enough for every decrement of the run, so that the guard always passes.
constexpr double kEstoqueInicial = 1e9;

QString ProdutoDaEstacao(int estacao)
{
    return QStringLiteral("P%1").arg(estacao, 2, 10, QLatin1Char('0'));
}

std::atomic<bool> g_falhou{false};

std::unique_ptr<data::TConnection> AbrirEstacao()
{
    auto connection = std::make_unique<data::TConnection>();
    connection->SetDatabaseName(core::PrefixoServidor() + core::CaminhoBanco());
    const auto config = data::LocalConfig();
    connection->GetDefaultTransaction()->SetParams(
        data::DefaultTransactionLines(config->GetTransactionParams(), config->GetTransactionLockTimeout()));
    connection->Open();
    return connection;
}

// The products (one per station and the shared one) with their sector 1 rows and totals.
void Semear()
{
    auto connection = AbrirEstacao();
    platform::TIBDatabase* db = connection->GetDatabase();
    platform::TIBTransaction* tr = connection->GetDefaultTransaction();
    if (!tr->InTransaction())
        tr->StartTransaction();
    platform::TIBSQL produto(db, tr);
    produto.SetSQL(QStringLiteral("insert into produtos (id, acodproduto, acodempresa, adescricao, nestoqatual) "
                                  "values (gen_id(produtos_idgen, 1), :p, :e, :p, :q)"));
    platform::TIBSQL setor(db, tr);
    setor.SetSQL(QStringLiteral("insert into produtos_estoque (acodproduto, acodempresa, setor_id, nestoqatual) "
                                "values (:p, :e, 1, :q)"));
    QStringList codigos{kProdutoUnico};
    for (int i = 0; i < kEstacoesMax; ++i)
        codigos << ProdutoDaEstacao(i);
    for (const QString& codigo : codigos) {
        for (platform::TIBSQL* sql : {&produto, &setor}) {
            sql->ParamByName(QStringLiteral("p")).SetAsString(codigo);
            sql->ParamByName(QStringLiteral("e")).SetAsString(kEmpresa);
            sql->ParamByName(QStringLiteral("q")).SetAsFloat(kEstoqueInicial);
            sql->ExecQuery();
        }
    }
    tr->Commit();
    connection->Close();
}

// Products whose total differs from the sum of their sectors.
int Discordantes()
{
    auto connection = AbrirEstacao();
    auto session = connection->NewSession(data::kReadOnlyTransactionParams);
    session->StartTransaction();
    platform::TIBSQL q(session->GetDatabase(), session->GetTransaction());
    q.SetSQL(QStringLiteral("select count(*) from produtos p where p.nestoqatual <> (select sum(e.nestoqatual) "
                            "from produtos_estoque e where e.acodproduto = p.acodproduto and "
                            "e.acodempresa = p.acodempresa)"));
    q.ExecQuery();
    const int n = q.Field(0).toInt();
    q.Close();
    session->Commit();
    connection->Close();
    return n;
}

void BM_BaixarDisponivel(benchmark::State& state, bool mesmoProduto)
{
    const QString produto = mesmoProduto ? kProdutoUnico : ProdutoDaEstacao(state.thread_index());
    std::unique_ptr<data::TConnection> conexao;
    commerce::IEstoquePtr estoque;
    platform::TIBTransaction* tr = nullptr;
    try {
        conexao = AbrirEstacao();
        tr = conexao->GetDefaultTransaction();
        estoque = commerce::TEstoqueFactory::CriarEstrategia(conexao->GetDatabase(), tr, true, true, false);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        try {
            estoque->BaixarDisponivel(produto, kEmpresa, -1, 1, true);
            tr->CommitRetaining();
        } catch (const std::exception& e) {
            g_falhou = true;
            state.SkipWithError(e.what());
            break;
        }
    }
    estoque.reset();
    conexao->Close();
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_BaixarDisponivel, distinct, false)
    ->Threads(1)
    ->Threads(kEstacoesMax)
    ->UseRealTime()
    ->MinTime(3)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BaixarDisponivel, one_product, true)
    ->Threads(1)
    ->Threads(kEstacoesMax)
    ->UseRealTime()
    ->MinTime(3)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const QString server = qEnvironmentVariable("PDV_TEST_DB_SERVER").trimmed();
    const QString backend = server.isEmpty() ? QStringLiteral("embedded") : server;
    benchmark::AddCustomContext("backend", backend.toStdString());
    QTemporaryDir dir;
    const int rc = bench::RunBenchmarks(
        argc, argv,
        [&] {
            if (!bench::CreateBenchDatabase(dir, backend))
                return false;
            data::CreateConsultaFactory();
            Semear();
            return true;
        },
        [] {
            const int discordantes = Discordantes();
            if (discordantes != 0) {
                std::fprintf(stderr, "%d products' totals disagree with their sectors\n", discordantes);
                g_falhou = true;
            }
            data::FreeConsultaFactory();
            data::FreeLocalConfig();
        });
    return rc != 0 || g_falhou ? 1 : 0;
}
