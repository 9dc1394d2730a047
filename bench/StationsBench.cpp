// Twenty stations on one Firebird server: threads, each with its own connection, doing the
// read-and-write mix of a sale for a fixed time. Each unit of work looks a customer and a few
// products up by key on the lookup transaction, then on the default transaction (the station
// setting's lines with the lock time-out) inserts the sale's items, takes them from their
// stock rows, draws the NFC-e number from the shared counter row, inserts the sale and ends
// with commit-retaining, as the program's callers do. A monitor samples the database's oldest
// active, oldest snapshot and next transaction during the run.
//
//   PDV_TEST_DB_SERVER=127.0.0.1 build/bench/bench_stations [--seconds=60] [--stations=20]
//                                                          [--lock-timeout=10] [--units=N]
//
// --units ends the run early once that many units are done (10000 shows the gap after ten
// thousand units).
//
// Prints the units done, the lock conflicts, the longest wait of a statement that can wait
// for a row lock (it must stay under the time-out) and the transaction gaps; exits 1 when a
// check fails. Skipped (exit 0) when PDV_TEST_DB_SERVER is not set.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "bench/BenchDatabase.h"
#include "bench/Timings.h"
#include "core/VarConst.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/LocalConfig.h"
#include "data/Sequencias.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"
#include "platform/SqlScript.h"

namespace {

// Stations draw product and customer keys from 1 up to these counts, so the benchmark schema must
// hold at least that many rows: a barcode with no product ends the station with an error.
constexpr int kProdutos = 2000;
constexpr int kClientes = 500;
constexpr int kItensPorVenda = 3;
// The series and environment name the one counter row that all stations share. The final query on
// ULTIMOS_NUMEROS_NFCE spells the same two values out as literals, so a change here has to be made
// there too.
constexpr int kSerie = 1;
constexpr int kAmbiente = 2;

struct Options
{
    int seconds = 60;
    int stations = 20;
    int lockTimeout = 10;
    long units = 0; // stop once this many units are done (0: run for the whole time)
};

// Accepts only name=value arguments whose value is a whole number above zero. "--seconds=30"
// splits at the first equals sign into 30; "--seconds" alone gives an empty value, which fails the
// conversion. "--units=0" is refused as well, so running without a unit limit means leaving the
// option out. When an option is repeated, the last one wins.
bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QString value = arg.section(u'=', 1);
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok || number <= 0)
            return false;
        if (arg.startsWith(QLatin1String("--seconds=")))
            options.seconds = number;
        else if (arg.startsWith(QLatin1String("--stations=")))
            options.stations = number;
        else if (arg.startsWith(QLatin1String("--lock-timeout=")))
            options.lockTimeout = number;
        else if (arg.startsWith(QLatin1String("--units=")))
            options.units = number;
        else
            return false;
    }
    return true;
}

using Clock = std::chrono::steady_clock;

// The steady clock never jumps when the system time is adjusted, so a wait cannot come out
// negative or inflated.
double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What every station adds to, under one lock (touched once per unit).
struct Totals
{
    std::mutex lock;
    long units = 0;
    long conflicts = 0;
    // In milliseconds, the largest over all stations, while the time-out option it is checked
    // against is in seconds.
    double longestLockWaitMs = 0;
    std::vector<double> unitMs;
    // One message for each station that ended on an exception; a single entry makes the whole run
    // fail.
    std::vector<QString> errors;
};

// One reading of the database's transaction counters. What matters is the distance from the next
// transaction to the oldest ones, which main works out later, so the raw numbers are kept.
struct Sample
{
    double seconds;
    long units;
    int64_t oldestActive;
    int64_t oldestSnapshot;
    int64_t next;
};

std::unique_ptr<data::TConnection> OpenStation()
{
    auto connection = std::make_unique<data::TConnection>();
    connection->SetDatabaseName(core::PrefixoServidor() + core::CaminhoBanco());
    const auto config = data::LocalConfig();
    // The lock time-out that Prepare wrote into the station's settings comes back here and becomes
    // part of the default transaction's parameters. They are set before the connection opens, so
    // the station's work runs with them from its first statement.
    connection->GetDefaultTransaction()->SetParams(
        data::DefaultTransactionLines(config->GetTransactionParams(), config->GetTransactionLockTimeout()));
    connection->Open();
    return connection;
}

// Body of one station thread. It repeats whole units until told to stop, looking at the flag only
// between units, so a unit under way is finished or rolled back first. A lock conflict costs one
// unit and the loop goes on; any other exception ends this station alone and is left in the totals
// for main to report.
void Station(int station, const std::atomic<bool>& stop, std::atomic<long>& unitsSoFar, Totals& totals)
{
    try {
        // Declared before the statements and the number sequence, so it is destroyed after them,
        // also when an exception leaves the block.
        std::unique_ptr<data::TConnection> connection = OpenStation();
        platform::TIBDatabase* db = connection->GetDatabase();
        platform::TIBTransaction* lookup = connection->GetLookupTransaction();
        platform::TIBTransaction* work = connection->GetDefaultTransaction();

        platform::TIBSQL produto(db, lookup);
        produto.SetSQL(QStringLiteral("select ID, DESCRICAO, PRECO from BENCH_PRODUTOS where CODBARRAS = :CODBARRAS"));
        platform::TIBSQL cliente(db, lookup);
        cliente.SetSQL(QStringLiteral("select NOME from BENCH_CLIENTES where ID = :ID"));
        platform::TIBSQL venda(db, work);
        venda.SetSQL(QStringLiteral("insert into BENCH_VENDAS (ID, NUMERO, ESTACAO, CLIENTE_ID, TOTAL) "
                                    "values (:ID, :NUMERO, :ESTACAO, :CLIENTE_ID, :TOTAL)"));
        platform::TIBSQL item(db, work);
        item.SetSQL(QStringLiteral("insert into BENCH_VENDAS_ITENS (VENDA_ID, ITEM, PRODUTO_ID, QTDE, PRECO) "
                                   "values (:VENDA_ID, :ITEM, :PRODUTO_ID, :QTDE, :PRECO)"));
        platform::TIBSQL estoque(db, work);
        estoque.SetSQL(QStringLiteral("update BENCH_ESTOQUE set QTDE = QTDE - :QTDE where PRODUTO_ID = :PRODUTO_ID"));
        // The sequence works on the same transaction as the sale, so a rollback gives the drawn
        // number back along with the rest. The final check that the last number equals the count
        // of sales relies on this.
        const data::ISequenciasPtr sequencias = data::TSequencias::CreateWith(db, work);

        // A fixed seed for each station makes its choices repeatable from run to run while
        // differing between stations: station 1 starts from 7936, station 2 from 15855.
        std::mt19937 random(static_cast<unsigned>(station) * 7919u + 17u);
        std::uniform_int_distribution<int> anyProduct(1, kProdutos);
        std::uniform_int_distribution<int> anyCustomer(1, kClientes);
        long sale = 0;
        // Kept across units, so it is the station's own maximum so far. A wait measured in a unit
        // that later fails still reaches the totals with the next unit that commits.
        double longestWait = 0;
        while (!stop) {
            const Clock::time_point unitStart = Clock::now();
            try {
                // The lookups of the sale screen.
                struct Item
                {
                    int produto;
                    double preco;
                };
                std::vector<Item> itens;
                for (int i = 0; i < kItensPorVenda; ++i) {
                    // Builds a 13-character barcode from the key, padded with zeros: product 42
                    // becomes 7890000000042.
                    produto.ParamByName(QStringLiteral("CODBARRAS"))
                        .SetAsString(QStringLiteral("789") + QString::number(anyProduct(random)).rightJustified(10, u'0'));
                    produto.ExecQuery();
                    if (produto.Eof())
                        throw std::runtime_error("product not found");
                    // The fields go by their place in the select list: 0 is ID and 2 is PRECO.
                    // Closing the statement afterwards lets it run again with the next barcode.
                    itens.push_back({produto.Field(0).toInt(), produto.Field(2).toDouble()});
                    produto.Close();
                }
                const int clienteId = anyCustomer(random);
                cliente.ParamByName(QStringLiteral("ID")).SetAsInteger(clienteId);
                cliente.ExecQuery();
                cliente.Close();

                // Closing the sale: the items and their stock first, then the number and the
                // sale itself, so that the shared counter row is held only for the last steps.
                const int64_t vendaId = static_cast<int64_t>(station) * 100000000 + ++sale;
                for (int i = 0; i < static_cast<int>(itens.size()); ++i) {
                    item.ParamByName(QStringLiteral("VENDA_ID")).SetAsInt64(vendaId);
                    item.ParamByName(QStringLiteral("ITEM")).SetAsInteger(i + 1);
                    item.ParamByName(QStringLiteral("PRODUTO_ID")).SetAsInteger(itens[i].produto);
                    item.ParamByName(QStringLiteral("QTDE")).SetAsFloat(1);
                    item.ParamByName(QStringLiteral("PRECO")).SetAsFloat(itens[i].preco);
                    item.ExecQuery();
                }
                // Stock rows in key order, so that two stations never wait for each other in a
                // circle.
                std::sort(itens.begin(), itens.end(), [](const Item& a, const Item& b) { return a.produto < b.produto; });
                for (const Item& i : itens) {
                    estoque.ParamByName(QStringLiteral("QTDE")).SetAsFloat(1);
                    estoque.ParamByName(QStringLiteral("PRODUTO_ID")).SetAsInteger(i.produto);
                    const Clock::time_point waitStart = Clock::now();
                    estoque.ExecQuery();
                    longestWait = std::max(longestWait, MsSince(waitStart));
                }
                // The holder of the counter row takes no other row lock, so no two stations
                // ever wait for each other in a circle.
                const Clock::time_point waitStart = Clock::now();
                const int numero = sequencias->ProximoNumeroNFCeAmbiente(kSerie, kAmbiente, 1);
                longestWait = std::max(longestWait, MsSince(waitStart));
                double total = 0;
                for (const Item& i : itens)
                    total += i.preco;
                venda.ParamByName(QStringLiteral("ID")).SetAsInt64(vendaId);
                venda.ParamByName(QStringLiteral("NUMERO")).SetAsInteger(numero);
                venda.ParamByName(QStringLiteral("ESTACAO")).SetAsInteger(station);
                venda.ParamByName(QStringLiteral("CLIENTE_ID")).SetAsInteger(clienteId);
                venda.ParamByName(QStringLiteral("TOTAL")).SetAsFloat(total);
                venda.ExecQuery();
                // Makes the unit permanent and frees its stock and counter rows for the waiting
                // stations, while the transaction context stays usable for the next unit.
                work->CommitRetaining();
                // Counted apart from the totals so that the main loop can read progress without
                // taking their lock.
                ++unitsSoFar;
                // Read before the lock is taken, so waiting for another station to update the
                // totals does not count as part of the unit.
                const double unitMs = MsSince(unitStart);
                std::lock_guard guard(totals.lock);
                ++totals.units;
                totals.unitMs.push_back(unitMs);
                totals.longestLockWaitMs = std::max(totals.longestLockWaitMs, longestWait);
            } catch (const platform::EDatabaseError& e) {
                // Only a lock conflict is expected under contention. Anything else is passed to
                // the outer handler, which ends the station.
                if (!e.IsLockConflict())
                    throw;
                // Drops the items and stock changes already made by the failed unit; without it
                // they would be committed together with the next sale. It comes before the totals'
                // lock, so the rows are not held while waiting for that lock.
                work->RollbackRetaining();
                std::lock_guard guard(totals.lock);
                ++totals.conflicts;
                // The statement that failed left no reading of its own, so the time since the unit
                // began stands for it. That can only overstate the wait; a wait that ran for the
                // full time-out therefore reaches the limit and fails the run.
                totals.longestLockWaitMs = std::max(totals.longestLockWaitMs, MsSince(unitStart));
            }
        }
        connection->Close();
    } catch (const std::exception& e) {
        std::lock_guard guard(totals.lock);
        totals.errors.push_back(QStringLiteral("station %1: %2").arg(station).arg(QString::fromUtf8(e.what())));
    }
}

bool ReadSample(data::TConnection& monitor, Sample& sample)
{
    // A new transaction for each reading is needed because Firebird keeps the monitoring tables
    // fixed from their first use within a transaction; a reused one would show the same numbers
    // again. Being short, it also does not hold back the counters it measures.
    auto session = monitor.NewSession(data::kReadOnlyTransactionParams);
    session->StartTransaction();
    platform::TIBSQL q(session->GetDatabase(), session->GetTransaction());
    q.SetSQL(QStringLiteral("select MON$OLDEST_ACTIVE, MON$OLDEST_SNAPSHOT, MON$NEXT_TRANSACTION from MON$DATABASE"));
    q.ExecQuery();
    sample.oldestActive = q.Field(0).toInt64();
    sample.oldestSnapshot = q.Field(1).toInt64();
    sample.next = q.Field(2).toInt64();
    q.Close();
    session->Commit();
    return true;
}

// Reads the first column of the first row as an integer, in a read-only transaction of its own.
// Meant for selects that give exactly one row, such as a count.
int64_t Scalar(data::TConnection& connection, const QString& select)
{
    auto session = connection.NewSession(data::kReadOnlyTransactionParams);
    session->StartTransaction();
    platform::TIBSQL q(session->GetDatabase(), session->GetTransaction());
    q.SetSQL(select);
    q.ExecQuery();
    const int64_t value = q.Field(0).toInt64();
    q.Close();
    session->Commit();
    return value;
}

bool Prepare(const QTemporaryDir& dir, const QString& server, const Options& options)
{
    return bench::CreateBenchDatabase(dir, server,
                                      "[Transaction]\r\nLockTimeout=" + QByteArray::number(options.lockTimeout) + "\r\n",
                                      {QStringLiteral(PDV_BENCH_SCHEMA_DIR)}, QStringLiteral("stations.fdb"));
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--seconds=N] [--stations=N] [--lock-timeout=N] [--units=N]\n", argv[0]);
        return 2;
    }
    const QString server = qEnvironmentVariable("PDV_TEST_DB_SERVER").trimmed();
    if (server.isEmpty()) {
        std::printf("PDV_TEST_DB_SERVER is not set: the stations benchmark needs a Firebird server; skipped\n");
        return 0;
    }

    QTemporaryDir dir;
    Totals totals;
    std::vector<Sample> samples;
    int64_t vendas = 0, numerosDistintos = 0, ultimoNumero = 0;
    try {
        if (!dir.isValid() || !Prepare(dir, server, options)) {
            std::fprintf(stderr, "could not prepare the benchmark database\n");
            return 1;
        }
        // Created before the monitor and the station threads open their connections, and freed
        // only after the threads are joined and the monitor is closed.
        data::CreateConsultaFactory();
        auto monitor = data::TConnection::NewConnection();

        std::atomic<bool> stop{false};
        std::atomic<long> unitsSoFar{0};
        std::vector<std::thread> stations;
        QElapsedTimer elapsed;
        elapsed.start();
        for (int s = 1; s <= options.stations; ++s)
            stations.emplace_back(Station, s, std::cref(stop), std::ref(unitsSoFar), std::ref(totals));

        const qint64 durationMs = static_cast<qint64>(options.seconds) * 1000;
        qint64 nextPrint = 0;
        // Progress is looked at once per sample, about four times a second, so a run with a unit
        // limit goes somewhat past it: stations keep working until the loop notices.
        while (elapsed.elapsed() < durationMs && (options.units == 0 || unitsSoFar < options.units)) {
            Sample sample{elapsed.elapsed() / 1000.0, unitsSoFar.load(), 0, 0, 0};
            ReadSample(*monitor, sample);
            samples.push_back(sample);
            if (elapsed.elapsed() >= nextPrint) {
                std::printf("  %6.1f s  units %7ld  next %9lld  next-oldest active %5lld  next-oldest snapshot %5lld\n",
                            sample.seconds, sample.units, static_cast<long long>(sample.next),
                            static_cast<long long>(sample.next - sample.oldestActive),
                            static_cast<long long>(sample.next - sample.oldestSnapshot));
                std::fflush(stdout);
                // The first line is printed at once, then one for each tenth of the run, but no
                // more than about one a second: every 6 s for a 60 s run, every second for a 5 s
                // run.
                nextPrint += std::max<qint64>(1000, durationMs / 10);
            }
            QThread::msleep(250);
        }
        stop = true;
        for (std::thread& t : stations)
            t.join();
        // Taken after the join, so the units finished after the stop are matched by the time they
        // took. This last sample's time becomes the divisor of the units per second printed below.
        const double seconds = elapsed.elapsed() / 1000.0;
        Sample last{seconds, unitsSoFar.load(), 0, 0, 0};
        ReadSample(*monitor, last);
        samples.push_back(last);

        // Counted once every station has ended, so no sale can be added between these three reads.
        vendas = Scalar(*monitor, QStringLiteral("select count(*) from BENCH_VENDAS"));
        numerosDistintos = Scalar(*monitor, QStringLiteral("select count(distinct NUMERO) from BENCH_VENDAS"));
        ultimoNumero = Scalar(*monitor, QStringLiteral("select NUM_NOTA from ULTIMOS_NUMEROS_NFCE "
                                                       "where AMBIENTE = 2 and NUM_SERIE = 1"));
        monitor->Close();
        monitor.reset();
        data::FreeConsultaFactory();
        data::FreeLocalConfig();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    int64_t gapActive = 0, gapSnapshot = 0;
    for (const Sample& s : samples) {
        gapActive = std::max(gapActive, s.next - s.oldestActive);
        gapSnapshot = std::max(gapSnapshot, s.next - s.oldestSnapshot);
    }
    // The totals are read without their lock from here on, since the threads that wrote to them
    // have been joined.
    std::vector<double> unitMs = totals.unitMs;
    std::sort(unitMs.begin(), unitMs.end());
    auto percentile = [&](double p) { return bench::Percentil(unitMs, p); };
    const double seconds = samples.empty() ? 0 : samples.back().seconds;
    // A gap held back by a long transaction grows with the units; a bounded one stays near
    // the number of transactions the stations have open at once.
    const int64_t gapBound = 50LL * options.stations;

    std::printf("stations %d, %.1f s, lock time-out %d s\n", options.stations, seconds, options.lockTimeout);
    std::printf("units %ld (%.0f/s), lock conflicts %ld, unit p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", totals.units,
                seconds > 0 ? totals.units / seconds : 0.0, totals.conflicts, percentile(0.50), percentile(0.99),
                unitMs.empty() ? 0.0 : unitMs.back());
    std::printf("longest lock wait %.1f ms (time-out %d ms)\n", totals.longestLockWaitMs, options.lockTimeout * 1000);
    std::printf("transaction gap, largest sampled (%zu samples): next-oldest active %lld, next-oldest snapshot %lld "
                "(bound %lld)\n",
                samples.size(), static_cast<long long>(gapActive), static_cast<long long>(gapSnapshot),
                static_cast<long long>(gapBound));
    std::printf("sales %lld, distinct numbers %lld, last number %lld\n", static_cast<long long>(vendas),
                static_cast<long long>(numerosDistintos), static_cast<long long>(ultimoNumero));

    bool ok = true;
    for (const QString& error : totals.errors) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        ok = false;
    }
    // A wait equal to the time-out already fails: with 10 s the longest must stay below 10000 ms.
    if (totals.longestLockWaitMs >= options.lockTimeout * 1000.0) {
        std::fprintf(stderr, "a lock wait reached the time-out\n");
        ok = false;
    }
    if (gapActive > gapBound || gapSnapshot > gapBound) {
        std::fprintf(stderr, "the transaction gap was not bounded\n");
        ok = false;
    }
    // After five units there must be five sales, five distinct numbers and a last number of five.
    // A repeated number lowers the distinct count, and a skipped one pushes the counter above the
    // sales. This holds only with a counter that starts from zero in a database without earlier
    // sales.
    if (vendas != totals.units || numerosDistintos != vendas || ultimoNumero != vendas) {
        std::fprintf(stderr, "sales, numbers and the counter disagree\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
