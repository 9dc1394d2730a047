// The search of customer titles on the receivables of a large shop: a database made from the
// schema, the demo rows and bench/titulos.sql (5,000 customers, 100,000 titles), made once and
// kept in PDV_BENCH_DIR (default /tmp/pdv-bench). Each iteration is one search of the dialog
// as the operator runs it (TfrmDlgPesquisaContasReceber: the statement built, its values bound,
// the result opened with its first page read), each time another document or customer, open
// titles only as the receipt of a title asks:
// - 0: a document ending with the text (read through the index on the reversed document);
// - 1: a customer name beginning with the text;
// - 2: a customer's CPF typed with dots and dash;
// - 3: a customer code;
// - 4: no text: every open title, in document order.
// Reports "p50_us", "p99_us", "mean_us", "max_us" and the rows of the first page ("linhas").
//
//   build-bench/bench/bench_pesquisa_titulos                                embedded engine
//   PDV_TEST_DB_SERVER=127.0.0.1 build-bench/bench/bench_pesquisa_titulos   through the server
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include "bench/BenchDatabase.h"
#include "bench/Timings.h"
#include "sale/DlgPesquisaContasReceber.h"
#include "ui/zvEdit.h"
#include "bench/WidgetBenchMain.h"

namespace {

constexpr int kPrimeiroCliente = 10001;
constexpr int kClientes = 5000;
constexpr int kDocumentos = 50000;

// The dialog with its search step reachable, as the search button runs it.
class TPesquisa : public sale::TfrmDlgPesquisaContasReceber
{
public:
    // The bench's cases in the order of the dialog's fields.
    void Pesquisar(int caso, const QString& texto)
    {
        static const int campos[] = {0, 2, 3, 1, 0};
        cboCampo->setCurrentIndex(campos[caso]);
        edtWhat->setText(texto);
        ValidateSearch();
        ExecuteSearch();
    }
};

uint32_t Proximo(uint32_t& seed, uint32_t limite)
{
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % limite;
}

// The text of the field for the next title or customer.
QString Texto(int campo, uint32_t& seed)
{
    const int cliente = kPrimeiroCliente + static_cast<int>(Proximo(seed, kClientes));
    switch (campo) {
    case 0: // the last five digits of a document
        return QStringLiteral("%1").arg(1 + Proximo(seed, kDocumentos), 9, 10, QLatin1Char('0')).right(5);
    case 1:
        return QStringLiteral("CLIENTE %1").arg(cliente);
    case 2: {
        const QString cpf = QStringLiteral("%1").arg(cliente, 11, 10, QLatin1Char('0'));
        return cpf.left(3) + u'.' + cpf.mid(3, 3) + u'.' + cpf.mid(6, 3) + u'-' + cpf.right(2);
    }
    case 3:
        return QString::number(cliente);
    default: // no text: every open title, by document
        return QString();
    }
}

void BM_PesquisaTitulos(benchmark::State& state)
{
    const int campo = static_cast<int>(state.range(0));
    const QString server = qEnvironmentVariable("PDV_TEST_DB_SERVER").trimmed();
    const QString backend = server.isEmpty() ? QStringLiteral("embedded") : server;
    QTemporaryDir dir;
    const QString file = bench::KeptDatabase(QStringLiteral("titulos"),
                                             {QStringLiteral(PDV_SCHEMA_DIR), QStringLiteral(PDV_DEMO_DIR)},
                                             {QStringLiteral(PDV_BENCH_SCRIPT)});
    if (!bench::StartStation(dir, backend, {}, file) || !bench::OpenCompany(file, backend)) {
        state.SkipWithError("no benchmark database");
        return;
    }
    {
        TPesquisa form;
        form.Opcoes->SetText(QStringLiteral("ExibirAbertos=True"));
        uint32_t seed = 31u + static_cast<uint32_t>(campo);
        for (int i = 0; i < 20; ++i) // warm-up, untimed
            form.Pesquisar(campo, Texto(campo, seed));
        bench::Timings timings(static_cast<size_t>(state.max_iterations));
        double linhas = 0;
        int vazias = 0;
        for (auto _ : state) {
            const QString texto = Texto(campo, seed);
            timings.Time([&] { form.Pesquisar(campo, texto); });
            const int lidas = form.Query1.FetchedCount();
            linhas += lidas;
            vazias += lidas == 0 ? 1 : 0;
        }
        timings.Report(state);
        state.counters["linhas"] = linhas / static_cast<double>(state.iterations());
        // Most documents and every customer have open titles: an empty page is a wrong search.
        if (vazias > state.iterations() / 2)
            state.SkipWithError("the searches found nothing");
        static const char* const nomes[] = {"document ends with", "name begins with", "CPF", "customer code",
                                            "no text"};
        state.SetLabel(backend.toStdString() + ", " + nomes[campo]);
    }
    bench::CloseCompany();
}
BENCHMARK(BM_PesquisaTitulos)->DenseRange(0, 4)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWidgetBenchmarks(argc, argv);
}
