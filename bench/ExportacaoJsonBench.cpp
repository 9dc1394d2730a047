// The receipt data JSON of a stored 100-item sale with two payments: the three statements
// run, every key written and the compact text made. Through the server when
// PDV_TEST_DB_SERVER is set, else embedded.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench/BenchDatabase.h"
#include "nfe/ExportacaoJsonNota.h"

namespace {

// Seeds one sale into a fresh benchmark database and times its export to JSON text. Cadastro
// builds the insert statements, Executar runs and commits them through the global connection, and
// Ambiente ties both to opening the database and loading company "01". The timed function takes
// only the note's number, so the connection and company data set up by Start must already be in
// place. The seed and the export share this number.
constexpr int kNota = 1;

// The amounts agree with each other: 100 items at 10 make the note's total of 1000, which the
// payments of 600 and 400 cover, and 18% of each item's base of 10 gives its 1.8 of ICMS.
QStringList Cadastro()
{
    QStringList sqls{
        QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('01', 'SUPERMERCADO EXEMPLO LTDA')"),
        QStringLiteral("insert into TABPARAM (ACODEMPRESA) values ('01')"),
        QStringLiteral("insert into OPERACOES (ACODNATOPE, ADESCNATOPE) values ('5102', 'Venda de mercadoria')"),
        QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, ACODNFCE) values ('00', 'DINHEIRO', '01')"),
        QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, ACODNFCE) values ('03', 'CARTAO', '03')"),
        QStringLiteral("insert into NOTAS (ID, ACODEMPRESA, SESTACAO, TIPO, ESPECIE, MODELO, DOCUMENTO, CFOP, DVENDA, "
                       "DENTSAID, ANOMECLIENTE, AENDERECO, ABAIRRO, ACIDADE, AUF, ASTATUS, NTOTAL, VALOR_CONTABIL, "
                       "AOBSERVACAO) values (%1, '01', 2, 'S', 'R', '00', 'R00001', '5102', current_timestamp, "
                       "current_timestamp, 'CONSUMIDOR', 'Rua das Flores, 100', 'Centro', 'Sao Paulo', 'SP', 'E', "
                       "1000, 1000, 'Entregar pela manha')")
            .arg(kNota),
        QStringLiteral("insert into NOTAS_PGTOS (NOTA_ID, PGTO_ID, VALOR) values (%1, '00', 600)").arg(kNota),
        QStringLiteral("insert into NOTAS_PGTOS (NOTA_ID, PGTO_ID, VALOR, NSU, NUM_AUT) "
                       "values (%1, '03', 400, '123456', 'A1B2C3')")
            .arg(kNota)};
    for (int i = 1; i <= 100; ++i) {
        // One arg call fills every %1, so i = 7 gives ID 7, product P7, reference REF7 and barcode
        // 7897.
        sqls << QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, AREFERENCIA, "
                               "ACODBARRAS) values (%1, 'P%1', '01', 'PRODUTO DE MERCEARIA %1 EMBALAGEM 500G', "
                               "'REF%1', '789%1')")
                    .arg(i);
        // The order of the two arg calls matters, as each fills the lowest marker left: i = 7 goes
        // to every %1, then kNota to %2, giving ID 7, note 1, item 7.
        sqls << QStringLiteral("insert into NOTAS_ITEMS (ID, NOTA_ID, ITEM_ID, ACODEMPRESA, ACODPRODUTO, "
                               "DESCR_SERVICO, ASTATUS, CFOP, AUNIDADE, NQTDE, NPRECO, NSUBTOTAL, NVALORLIQUIDO, "
                               "VR_LIQ, CST, COD_NCM, TRIBUTACAO, NPERCICMS, VR_BASE_ICMS, VR_ICMS) values "
                               "(%1, %2, %1, '01', 'P%1', 'PRODUTO DE MERCEARIA %1 EMBALAGEM 500G', 'E', '5102', "
                               "'UN', 1, 10, 10, 10, 10, '000', '1905310000', 'T', 18, 10, 1.8)")
                    .arg(i)
                    .arg(kNota);
    }
    return sqls;
}

void Executar(const QStringList& sqls)
{
    for (const QString& sql : sqls) {
        platform::TIBSQL q(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
        q.SetSQL(sql);
        q.ExecQuery();
        q.Close();
    }
    // A single commit after the loop keeps the whole seed in one transaction; CommitRetaining
    // leaves the transaction context open on the shared connection.
    data::Connection().GetDefaultTransaction()->CommitRetaining();
}

struct Ambiente
{
    // Start hands this on as it stands, so it has to be set beforehand.
    QString backend;
    QTemporaryDir dir;

    bool Start()
    {
        // The short circuit skips opening the connection when the database could not be created.
        // Executar needs that connection, so the seed can only follow.
        if (!bench::CreateBenchDatabase(dir, backend) || !bench::OpenGlobalConnection())
            return false;
        Executar(Cadastro());
        core::InitVarConst();
        data::CreateEmpresas();
        data::CreateConfig(QStringLiteral("01"));
        return true;
    }

    void Stop() { bench::CloseCompany(); }
};

// Being global, its temporary directory is made before main runs and removed after main returns.
Ambiente g_ambiente;

void BM_ExportacaoJson100Itens(benchmark::State& state)
{
    size_t tamanho = 0;
    for (auto _ : state) {
        const QString texto = nfe::ExportarJsonNota(kNota);
        tamanho = static_cast<size_t>(texto.size());
        // Keeps the optimiser from discarding the otherwise barely used text.
        benchmark::DoNotOptimize(texto.constData());
    }
    // The length comes from the last iteration and counts UTF-16 units, not bytes.
    state.counters["caracteres"] = benchmark::Counter(static_cast<double>(tamanho));
}
BENCHMARK(BM_ExportacaoJson100Itens)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::RunOnBackend(argc, argv, g_ambiente);
}
