// Twenty stations closing sales at once on one Firebird server, through the program's own
// closing. Each station is a process of its own (the benchmark runs itself again with
// --station): its own station settings and ESTACOES row, its own connection and its own till
// session opened by the till module (operator 5). It rings up 20-item cash sales of random
// products on the sale session (salecore::TSessaoVenda, no screen) and closes each by F9 in
// emulator mode, stages 1 to 9, stage 4 posting stock, receivables and commissions for real
// (the later units' checks, printing and TEF doing nothing), for a fixed time.
//
// One run, one database: the machine's fsync measured in the database's folder (a small file
// written and synced many times), one station alone (the baseline), then the stations all on
// the company's NFC-e series, then each on a series of its own, each station closing its next
// sale as soon as it is keyed (the machine saturated: its own CPUs run the stations too). Then
// the same three with the stations keying their sales between ticks --period-ms apart (1000 by
// default) and all pressing F9 at each tick: twenty closings at once, set against one station
// alone closing at the same ticks. The program reads the series
// from the company's parameters only (TABPARAM NFCE_SERIE): for the second mode each station
// sets its own in its loaded parameters, never stored.
//
//   PDV_TEST_DB_SERVER=127.0.0.1 taskset -c 2-7 build-release/bench/bench_estacoes_fechamento
//       [--stations=20] [--seconds=30] [--items=20] [--period-ms=1000] [--own-products=1]
//       [--common-product=1]
//
// Per mode: the closings done and FAILED (each failure's stage and message printed, then counted
// by kind), the successful closing's wall time from F9 to its end (p50, p99, against the lone
// station's, and p99/p99 alone), its process CPU time, the commits, statement executions and
// prepares per closing, the closing read as commits x fsync plus the program's own time, and the
// CPU per closing of the process serving the database (the one the server names for the
// benchmark's own attachment) with the bound it sets on a station's cycle (ring-up and
// closing) at that many stations on this machine's CPUs, and where the stations waited for
// each other as the server counted it (its monitoring tables sampled each second: record waits,
// update conflicts and back versions read per table, page writes). The numbers issued are checked
// unique and gapless per series against the series' counter. Exits 1 when a closing failed or
// a number repeats or is missing; skipped (exit 0) when PDV_TEST_DB_SERVER is not set.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/BenchDatabase.h"
#include "bench/LojaBench.h"
#include "bench/MensagensBench.h"
#include "bench/ServicosFechamentoBench.h"
#include "bench/Timings.h"
#include "commerce/Produtos.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Usuarios.h"
#include "platform/ContadoresSql.h"
#include "platform/DataSet.h"
#include "platform/IBSQL.h"
#include "salecore/Caixa.h"
#include "salecore/CaixaMovimentosVenda.h"
#include "salecore/FechamentoVenda.h"
#include "salecore/SessaoVenda.h"
#include "tests/salecore/VisaoSemTela.h"

namespace {

constexpr int kProdutos = 500;
constexpr int kOperador = 5;
constexpr int kFatias = 20; // of the products, with --own-products=1
// The product every sale carries with --common-product=1: the last one, in no station's list.
const QString kProdutoComum = QString::number(1000 + kProdutos);
constexpr int kAquecimento = 2; // untimed closings of each station before the start
const QString kArquivoBanco = QStringLiteral("estacoes.fdb");

using Clock = std::chrono::steady_clock;
using SysClock = std::chrono::system_clock; // shared by the stations' processes

struct Options
{
    int stations = 20;
    int seconds = 30;
    int items = 20;
    // A station's own run (the child process).
    int station = 0;
    int series = 0; // 0: the company's
    // 0: each station closes its next sale as soon as it is keyed. Above 0: the stations close
    // together, at the same ticks this many milliseconds apart (each keys its sale between them).
    int periodMs = 0;
    // 1: each station sells from a slice of the products of its own (no two stations of a mode
    // sell the same product), which leaves out the waits for another station's stock rows.
    int ownProducts = 0;
    // 1: every sale also carries one product all the stations sell (a bag, a popular item), so
    // the waits for a hot product's stock rows are measured.
    int commonProduct = 0;
    QString folder; // the run's folder: the database and one folder per station
};

bool ParseOptions(const QStringList& args, Options& options)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const QString value = arg.section(u'=', 1);
        if (arg.startsWith(QLatin1String("--folder="))) {
            options.folder = value;
            continue;
        }
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok || number < 0)
            return false;
        if (arg.startsWith(QLatin1String("--stations=")) && number > 0)
            options.stations = number;
        else if (arg.startsWith(QLatin1String("--seconds=")) && number > 0)
            options.seconds = number;
        else if (arg.startsWith(QLatin1String("--items=")) && number > 0)
            options.items = number;
        else if (arg.startsWith(QLatin1String("--station=")) && number > 0)
            options.station = number;
        else if (arg.startsWith(QLatin1String("--series=")))
            options.series = number;
        else if (arg.startsWith(QLatin1String("--period-ms=")))
            options.periodMs = number;
        else if (arg.startsWith(QLatin1String("--own-products=")))
            options.ownProducts = number;
        else if (arg.startsWith(QLatin1String("--common-product=")))
            options.commonProduct = number;
        else
            return false;
    }
    return true;
}

double ProcessCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

QString PastaEstacao(const QString& folder, int station)
{
    return QDir(folder).filePath(QStringLiteral("estacao_%1").arg(station));
}

// ---- the station (child process) -------------------------------------------------------------

// The database layer's counts (platform/ContadoresSql.h), now or between two readings.
struct Contagem
{
    uint64_t commits = 0, execucoes = 0, preparos = 0, rollbacks = 0;
    static Contagem Agora()
    {
        const platform::TContagemSql c = platform::ContadoresSql().Agora();
        return {c.commits, c.execucoes, c.preparos, c.rollbacks};
    }
    Contagem operator-(const Contagem& a) const
    {
        return {commits - a.commits, execucoes - a.execucoes, preparos - a.preparos, rollbacks - a.rollbacks};
    }
};

// What one closing cost, as the station writes it for the run: "F <wall us> <cpu us> <commits>
// <executions> <prepares> <rollbacks>", and "X <warm-up 0/1> <message>" for a failed one.
struct Medida
{
    double wallUs = 0;
    double cpuUs = 0;
    Contagem banco;
};

class Estacao
{
public:
    Estacao(const Options& options, const QString& pasta)
        : m_options(options)
        , m_random(static_cast<unsigned>(options.station) * 7919u + 17u)
    {
        salecore::TConfiguracaoVenda config;
        config.usarCodBarras = false;
        config.arquivoRecuperacao = QDir(pasta).filePath(QStringLiteral("venda_bck.dat"));
        m_sessao = std::make_unique<salecore::TSessaoVenda>(
            config, salecore::TVisoesSessaoVenda{nullptr, nullptr, m_visao, m_visao, m_visao},
            std::make_shared<commerce::TProdutosHack>(), &m_movimentos);
        m_sessao->Fechamento().SetPausaFinal(0);
        // Own products: stations 1-2, 101.., 201.., 301.., 401.. take slices 0, 1, 2... of
        // kProdutos / kFatias codes.
        const int fatia = (options.station % 100) - 1;
        for (int i = 1; i <= kProdutos; ++i)
            if ((!options.ownProducts || (i - 1) / (kProdutos / kFatias) == fatia % kFatias) &&
                !(options.commonProduct && QString::number(1000 + i) == kProdutoComum))
                m_codigos.push_back(QString::number(1000 + i));
    }

    // A sale of distinct random products keyed and paid, then (after `antesDoF9`) closed by F9:
    // false (and the message) when the closing failed.
    bool Fechar(Medida& medida, QString& falha, const std::function<void()>& antesDoF9 = {})
    {
        m_visao.avisos.clear();
        m_visao.concluida = m_visao.falhou = false;
        m_mensagens->ultima.clear();
        std::shuffle(m_codigos.begin(), m_codigos.end(), m_random);
        // The common product first, then the station's own random ones.
        const int comum = m_options.commonProduct ? 1 : 0;
        for (int i = 0; i < m_options.items; ++i) {
            const QString codigo = i < comum ? kProdutoComum : m_codigos[static_cast<size_t>(i - comum)];
            const salecore::TResultadoVenda item = m_sessao->VenderItem(codigo);
            if (!item.feito) {
                falha = QStringLiteral("produto %1 recusado: %2").arg(codigo, item.mensagem);
                return false;
            }
        }
        const salecore::TResultadoVenda pago = m_sessao->Pagar(salecore::TAcaoVenda::actDinheiro, 2.0 * m_options.items);
        if (!pago.feito) {
            falha = QStringLiteral("pagamento recusado: %1").arg(pago.mensagem);
            return false;
        }
        m_sessao->AguardarGravacao();
        if (antesDoF9)
            antesDoF9();

        const Contagem antes = Contagem::Agora();
        const double cpu = ProcessCpuUs();
        const Clock::time_point inicio = Clock::now();
        // Emulator mode; a closing that failed and said so on the views has no message here.
        const salecore::TResultadoVenda fechada = m_sessao->FecharVenda(0);
        if (!fechada.mensagem.isEmpty())
            falha = fechada.mensagem;
        medida.wallUs = std::chrono::duration<double, std::micro>(Clock::now() - inicio).count();
        medida.cpuUs = ProcessCpuUs() - cpu;
        medida.banco = Contagem::Agora() - antes;

        const bool fechou = falha.isEmpty() && m_visao.concluida && !m_visao.falhou &&
                            m_sessao->Dados().estagio == 9 && m_mensagens->ultima.isEmpty();
        if (!fechou && falha.isEmpty()) {
            QStringList textos;
            if (!m_mensagens->ultima.isEmpty())
                textos << m_mensagens->ultima;
            if (textos.isEmpty())
                textos << QStringLiteral("stage %1, not concluded").arg(m_sessao->Dados().estagio);
            falha = textos.join(QStringLiteral(" | "));
        }
        // A failed closing keeps the last stage it committed.
        if (!fechou)
            falha = QStringLiteral("stage %1: ").arg(m_sessao->Dados().estagio + 1) + falha;
        ProximaVenda();
        return fechou;
    }

private:
    // What the screen's preparation of the next sale does to the session.
    void ProximaVenda()
    {
        m_sessao->Venda().Limpar();
        m_sessao->ReiniciarDados(0);
        m_sessao->Controlador().SetOperacao(salecore::TOperacao::opNenhuma);
        m_sessao->Controlador().SetState(salecore::TfrmVendaState::vsAdicionandoItem);
    }

    const Options& m_options;
    std::mt19937 m_random;
    std::vector<QString> m_codigos;
    bench::TMensagensBenchTemporarias m_mensagens;
    VisaoSemTela m_visao;
    salecore::TCaixaMovimentosVenda m_movimentos;
    std::unique_ptr<salecore::TSessaoVenda> m_sessao;
};

QByteArray LinhaFalha(bool aquecimento, QString texto)
{
    texto.replace(u'\r', u' ').replace(u'\n', u' ');
    return "X " + QByteArray(aquecimento ? "1 " : "0 ") + texto.toUtf8() + '\n';
}

int RodarEstacao(const Options& options)
{
    const QString server = qEnvironmentVariable("PDV_TEST_DB_SERVER").trimmed();
    const QString pasta = PastaEstacao(options.folder, options.station);
    QFile saida(QDir(pasta).filePath(QStringLiteral("resultados.txt")));
    if (!saida.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "station %d: cannot write its results\n", options.station);
        return 1;
    }
    QByteArray linhas;
    try {
        const QByteArray settings = "[Miscelaneas]\r\nImprimirCupomCaixa=2\r\n[Estacao]\r\nID=" +
                                    QByteArray::number(options.station) + "\r\n";
        if (!bench::StartStation(pasta, server, settings, QDir(options.folder).filePath(kArquivoBanco)) ||
            !bench::OpenCompany(QDir(options.folder).filePath(kArquivoBanco), server))
            throw std::runtime_error("cannot open the database");
        if (options.series > 0) {
            data::Config().Editar();
            data::Config().GetDataSet().FieldByName(QStringLiteral("NFCE_SERIE")).SetAsInteger(options.series);
        }
        if (!bench::AbrirCaixaOperador(kOperador))
            throw std::runtime_error("operator not found");
        core::RegistrarServico<salecore::IServicosFechamentoVenda>(
            salecore::kServicosFechamentoVenda, std::make_shared<bench::ServicosFechamentoBench>(false));
        {
            Estacao estacao(options, pasta);
            // Warm-up, untimed: the statements prepared, the caches filled.
            for (int i = 0; i < kAquecimento; ++i) {
                Medida medida;
                QString falha;
                if (!estacao.Fechar(medida, falha))
                    linhas += LinhaFalha(true, falha);
            }
            QFile pronta(QDir(pasta).filePath(QStringLiteral("pronta")));
            pronta.open(QIODevice::WriteOnly);
            pronta.close();
            // The start: the wall-clock time of the first tick, written by the parent.
            QFile partida(QDir(options.folder).filePath(QStringLiteral("partida")));
            while (!partida.open(QIODevice::ReadOnly) || partida.size() == 0) {
                partida.close();
                QThread::msleep(2);
            }
            const SysClock::time_point inicio{std::chrono::milliseconds(partida.readAll().trimmed().toLongLong())};
            partida.close();
            std::this_thread::sleep_until(inicio);

            const SysClock::time_point fim = inicio + std::chrono::seconds(options.seconds);
            const std::chrono::milliseconds periodo(options.periodMs);
            int64_t tique = 0;
            int atrasos = 0;
            // Paced: F9 at the next tick not yet passed (a sale keyed too late for its tick waits
            // for the next one, counted).
            const auto esperarTique = [&] {
                const int64_t passado = (SysClock::now() - inicio) / periodo;
                if (passado >= tique) {
                    atrasos += tique > 0 ? 1 : 0;
                    tique = passado + 1;
                }
                std::this_thread::sleep_until(inicio + tique * periodo);
                ++tique;
            };
            const double cpuInicio = ProcessCpuUs();
            while (SysClock::now() < fim) {
                Medida m;
                QString falha;
                if (estacao.Fechar(m, falha, options.periodMs > 0 ? std::function<void()>(esperarTique) : nullptr))
                    linhas += QStringLiteral("F %1 %2 %3 %4 %5 %6\n")
                                  .arg(m.wallUs, 0, 'f', 1)
                                  .arg(m.cpuUs, 0, 'f', 1)
                                  .arg(m.banco.commits)
                                  .arg(m.banco.execucoes)
                                  .arg(m.banco.preparos)
                                  .arg(m.banco.rollbacks)
                                  .toUtf8();
                else
                    linhas += LinhaFalha(false, falha);
            }
            // The station's whole CPU over the timed run: ring-ups, closings, next-sale preparation.
            linhas += "C " + QByteArray::number(ProcessCpuUs() - cpuInicio, 'f', 0) + '\n';
            linhas += "L " + QByteArray::number(atrasos) + '\n';
        }
        core::RemoverServico(salecore::kServicosFechamentoVenda);
        salecore::FreeCaixa();
        data::FreeUsuarios();
        bench::CloseCompany();
    } catch (const std::exception& e) {
        linhas += LinhaFalha(false, QStringLiteral("station stopped: ") + QString::fromUtf8(e.what()));
        saida.write(linhas);
        return 1;
    }
    saida.write(linhas);
    return 0;
}

// ---- the run (parent process) ----------------------------------------------------------------

struct Percentis
{
    double media = 0, p50 = 0, p99 = 0;
};

Percentis Medir(std::vector<double> v)
{
    Percentis p;
    if (v.empty())
        return p;
    std::sort(v.begin(), v.end());
    const auto at = [&](double share) { return bench::Percentil(v, share); };
    p.media = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    p.p50 = at(0.50);
    p.p99 = at(0.99);
    return p;
}

// The disk's cost of a commit's sync: 4 KiB written and fsync'd in the database's folder.
Percentis MedirFsync(const QString& folder, int vezes)
{
    const QByteArray caminho = QDir(folder).filePath(QStringLiteral("fsync.dat")).toLocal8Bit();
    const int fd = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return {};
    std::vector<char> bloco(4096, 'x');
    std::vector<double> ms;
    for (int i = 0; i < vezes; ++i) {
        const Clock::time_point inicio = Clock::now();
        if (::pwrite(fd, bloco.data(), bloco.size(), 0) != static_cast<ssize_t>(bloco.size()) || ::fsync(fd) != 0)
            break;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - inicio).count());
    }
    ::close(fd);
    ::unlink(caminho.constData());
    return Medir(ms);
}

// The machine's CPU time so far (all CPUs, /proc/stat's first line): busy and total ticks.
struct TemposCpu
{
    uint64_t ocupado = 0, total = 0;
    static TemposCpu Agora()
    {
        QFile stat(QStringLiteral("/proc/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> campos = stat.readLine().simplified().split(' ');
        TemposCpu t;
        for (int i = 1; i < campos.size(); ++i) {
            const uint64_t ticks = campos[i].toULongLong();
            t.total += ticks;
            if (i != 4 && i != 5) // idle, iowait
                t.ocupado += ticks;
        }
        return t;
    }
};

// The first column of the select's first row in the coordinator's transaction; 0 when none.
int64_t Escalar(const QString& select)
{
    platform::TIBSQL q(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
    q.SetSQL(select);
    q.ExecQuery();
    const int64_t valor = q.Eof() || q.Field(0).isNull() ? 0 : q.Field(0).toInt64();
    q.Close();
    return valor;
}

// The process of this machine that serves the benchmark's database, as the server itself
// names it (MON$SERVER_PID of the coordinator's own attachment); 0 when the server runs
// elsewhere or the process cannot be read. Another Firebird process on the machine (a second
// server, another database's work) is not counted with it.
qint64 ProcessoServidor()
{
    const int64_t pid =
        Escalar(QStringLiteral("select MON$SERVER_PID from MON$ATTACHMENTS where MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray linha = stat.readAll();
    return linha.contains("(firebird)") || linha.contains("(fb_smp_server)") || linha.contains("(fb_inet_server)") ? pid
                                                                                                                   : 0;
}

// CPU seconds the serving process has used so far (super server: one process serves every
// station's attachment).
double CpuServidor(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray linha = stat.readAll();
    const qsizetype fim = linha.lastIndexOf(')');
    if (fim < 0)
        return 0;
    // After the command: state is field 3; utime and stime are fields 14 and 15.
    const QList<QByteArray> campos = linha.mid(fim + 2).split(' ');
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    return campos.size() > 12 ? (campos[11].toDouble() + campos[12].toDouble()) / tick : 0;
}

// What the server counted for the stations' attachments, per table (MON$TABLE_STATS with
// MON$RECORD_STATS) and in pages (MON$IO_STATS), sampled while they run: each attachment's
// counters are cumulative, so its first sample is subtracted from its last. The stations'
// last second before they end may be missed; their warm-up is not counted.
struct ContagemTabela
{
    int64_t esperas = 0;     // record waits: a lock another transaction held
    int64_t conflitos = 0;   // update conflicts
    int64_t versoes = 0;     // back versions read
    int64_t alteracoes = 0;  // inserts, updates and deletes
};

class EsperasServidor
{
public:
    void Amostrar()
    {
        platform::TIBTransaction* tr = data::Connection().GetDefaultTransaction();
        try {
            if (!tr->InTransaction())
                tr->StartTransaction();
            platform::TIBSQL q(data::Connection().GetDatabase(), tr);
            q.SetSQL(QStringLiteral(
                "select a.MON$ATTACHMENT_ID, t.MON$TABLE_NAME, r.MON$RECORD_WAITS, r.MON$RECORD_CONFLICTS, "
                "r.MON$BACKVERSION_READS, r.MON$RECORD_INSERTS + r.MON$RECORD_UPDATES + r.MON$RECORD_DELETES "
                "from MON$ATTACHMENTS a "
                "join MON$TABLE_STATS t on t.MON$STAT_ID = a.MON$STAT_ID and t.MON$STAT_GROUP = 1 "
                "join MON$RECORD_STATS r on r.MON$STAT_ID = t.MON$RECORD_STAT_ID "
                "where a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION and a.MON$SYSTEM_FLAG = 0 "
                "union all "
                "select a.MON$ATTACHMENT_ID, '(page writes)', 0, 0, 0, i.MON$PAGE_WRITES "
                "from MON$ATTACHMENTS a join MON$IO_STATS i on i.MON$STAT_ID = a.MON$STAT_ID "
                "where a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION and a.MON$SYSTEM_FLAG = 0"));
            for (q.ExecQuery(); !q.Eof(); q.Next()) {
                const auto chave = std::make_pair(q.Field(0).toInt64(), q.Field(1).toString().trimmed());
                const ContagemTabela c{q.Field(2).toInt64(), q.Field(3).toInt64(), q.Field(4).toInt64(),
                                       q.Field(5).toInt64()};
                m_primeira.try_emplace(chave, c);
                m_ultima[chave] = c;
            }
            q.Close();
            // Each monitoring snapshot belongs to its transaction: the next sample needs a new one.
            tr->Commit();
            tr->StartTransaction();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "monitoring tables not read: %s\n", e.what());
        }
    }

    std::map<QString, ContagemTabela> PorTabela() const
    {
        std::map<QString, ContagemTabela> total;
        for (const auto& [chave, ultima] : m_ultima) {
            const ContagemTabela& primeira = m_primeira.at(chave);
            ContagemTabela& t = total[chave.second];
            t.esperas += ultima.esperas - primeira.esperas;
            t.conflitos += ultima.conflitos - primeira.conflitos;
            t.versoes += ultima.versoes - primeira.versoes;
            t.alteracoes += ultima.alteracoes - primeira.alteracoes;
        }
        return total;
    }

private:
    std::map<std::pair<int64_t, QString>, ContagemTabela> m_primeira, m_ultima;
};

struct Modo
{
    QString nome;
    std::map<QString, ContagemTabela> servidor{}; // the server's counts per table (EsperasServidor)
    std::vector<std::pair<int, int>> estacoes{}; // station, series (0: the company's)
    std::vector<Medida> medidas{};
    std::vector<QString> falhas{};
    double segundos = 0;
    double ocupacaoCpu = 0; // the machine's share of CPU time busy while the stations ran
    double cpuEstacoes = 0; // CPU seconds the stations used over their timed runs
    double cpuServidor = 0; // CPU seconds of the process serving the database in that time; -1 unknown
    int periodMs = 0;       // 0: back to back; else the stations close together at these ticks
    const Modo* base = nullptr; // the lone station the closings are set against (null: this one)
    int atrasos = 0;        // ticks a station missed, its sale keyed too late
};

// Runs the mode's stations at once and gathers what they wrote.
bool RodarModo(const QString& programa, const Options& options, Modo& modo)
{
    const QString partida = QDir(options.folder).filePath(QStringLiteral("partida"));
    QFile::remove(partida);
    std::vector<std::unique_ptr<QProcess>> processos;
    for (const auto& [estacao, serie] : modo.estacoes) {
        const QString pasta = PastaEstacao(options.folder, estacao);
        QDir().mkpath(pasta);

        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(programa, {QStringLiteral("--station=%1").arg(estacao), QStringLiteral("--series=%1").arg(serie),
                            QStringLiteral("--seconds=%1").arg(options.seconds),
                            QStringLiteral("--items=%1").arg(options.items),
                            QStringLiteral("--period-ms=%1").arg(modo.periodMs),
                            QStringLiteral("--own-products=%1").arg(options.ownProducts),
                            QStringLiteral("--common-product=%1").arg(options.commonProduct),
                            QStringLiteral("--folder=") + options.folder});
        if (!p->waitForStarted())
            return false;
        processos.push_back(std::move(p));
    }
    // Every station warmed up and waiting, then all start together.
    const Clock::time_point limite = Clock::now() + std::chrono::minutes(5);
    for (size_t i = 0; i < processos.size(); ++i) {
        const QString pronta = QDir(PastaEstacao(options.folder, modo.estacoes[i].first)).filePath(QStringLiteral("pronta"));
        while (!QFile::exists(pronta)) {
            if (processos[i]->state() == QProcess::NotRunning || Clock::now() > limite) {
                std::fprintf(stderr, "station %d did not get ready\n", modo.estacoes[i].first);
                break;
            }
            QThread::msleep(10);
        }
    }
    // The first tick a little ahead, so that every station reads it before it comes.
    const auto primeiroTique = std::chrono::duration_cast<std::chrono::milliseconds>(
        (SysClock::now() + std::chrono::milliseconds(200)).time_since_epoch());
    QSaveFile f(partida);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray::number(static_cast<qint64>(primeiroTique.count())));
    f.commit();
    const Clock::time_point inicio = Clock::now();
    const TemposCpu cpuInicio = TemposCpu::Agora();
    const qint64 servidor = ProcessoServidor();
    const double servidorInicio = CpuServidor(servidor);
    bool ok = true;
    EsperasServidor esperas;
    esperas.Amostrar();
    const Clock::time_point prazo = Clock::now() + std::chrono::seconds(options.seconds + 600);
    for (auto& p : processos) {
        while (p->state() != QProcess::NotRunning && !p->waitForFinished(1000)) {
            if (Clock::now() > prazo) {
                ok = false;
                break;
            }
            esperas.Amostrar();
        }
    }
    modo.servidor = esperas.PorTabela();
    modo.segundos = std::chrono::duration<double>(Clock::now() - inicio).count();
    const TemposCpu cpuFim = TemposCpu::Agora();
    // Not measured (-1) when the serving process is not one of this machine's.
    modo.cpuServidor = servidor > 0 ? CpuServidor(servidor) - servidorInicio : -1;
    if (cpuFim.total > cpuInicio.total)
        modo.ocupacaoCpu = static_cast<double>(cpuFim.ocupado - cpuInicio.ocupado) /
                           static_cast<double>(cpuFim.total - cpuInicio.total);

    for (size_t i = 0; i < processos.size(); ++i) {
        const int estacao = modo.estacoes[i].first;
        if (processos[i]->exitStatus() != QProcess::NormalExit || processos[i]->exitCode() != 0)
            modo.falhas.push_back(QStringLiteral("station %1: the process ended with %2")
                                      .arg(estacao)
                                      .arg(processos[i]->exitCode()));
        QFile r(QDir(PastaEstacao(options.folder, estacao)).filePath(QStringLiteral("resultados.txt")));
        if (!r.open(QIODevice::ReadOnly)) {
            modo.falhas.push_back(QStringLiteral("station %1: no results").arg(estacao));
            continue;
        }
        for (const QByteArray& linha : r.readAll().split('\n')) {
            if (linha.startsWith("F ")) {
                const QList<QByteArray> c = linha.split(' ');
                if (c.size() < 7)
                    continue;
                modo.medidas.push_back({c[1].toDouble(), c[2].toDouble(),
                                        {c[3].toULongLong(), c[4].toULongLong(), c[5].toULongLong(), c[6].toULongLong()}});
            } else if (linha.startsWith("C ")) {
                modo.cpuEstacoes += linha.mid(2).toDouble() / 1e6;
            } else if (linha.startsWith("L ")) {
                modo.atrasos += linha.mid(2).toInt();
            } else if (linha.startsWith("X ")) {
                modo.falhas.push_back(QStringLiteral("station %1%2: %3")
                                          .arg(estacao)
                                          .arg(linha.mid(2, 1) == "1" ? QStringLiteral(" (warm-up)") : QString(),
                                               QString::fromUtf8(linha.mid(4))));
            }
        }
    }
    return ok;
}

double MediaDe(const std::vector<Medida>& medidas, uint64_t Contagem::*campo)
{
    if (medidas.empty())
        return 0;
    double soma = 0;
    for (const Medida& m : medidas)
        soma += static_cast<double>(m.banco.*campo);
    return soma / static_cast<double>(medidas.size());
}

void Relatar(const Modo& modo, const Percentis& sozinha, const Percentis& fsync)
{
    std::vector<double> wall, cpu;
    for (const Medida& m : modo.medidas) {
        wall.push_back(m.wallUs / 1000);
        cpu.push_back(m.cpuUs / 1000);
    }
    const Percentis w = Medir(wall);
    const Percentis c = Medir(cpu);
    const double commits = MediaDe(modo.medidas, &Contagem::commits);
    std::printf("\n%s: %zu station(s), %.1f s, the machine's %d CPUs %.0f%% busy\n", qPrintable(modo.nome),
                modo.estacoes.size(), modo.segundos, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)),
                100 * modo.ocupacaoCpu);
    if (modo.periodMs > 0)
        std::printf("  F9 pressed by every station at the same ticks, %d ms apart; ticks missed (sale keyed too "
                    "late): %d\n",
                    modo.periodMs, modo.atrasos);
    std::printf("  closings %zu (%.1f/s), FAILED %zu\n", modo.medidas.size(),
                modo.segundos > 0 ? static_cast<double>(modo.medidas.size()) / modo.segundos : 0.0,
                modo.falhas.size());
    std::printf("  closing wall p50 %.1f ms, p99 %.1f ms, mean %.1f ms (alone: p50 %.1f ms, p99 %.1f ms); "
                "p99/p99 alone %.2f\n",
                w.p50, w.p99, w.media, sozinha.p50, sozinha.p99, sozinha.p99 > 0 ? w.p99 / sozinha.p99 : 0.0);
    std::printf("  process CPU per closing p50 %.1f ms, mean %.1f ms\n", c.p50, c.media);
    std::printf("  per closing: commits %.2f, statement executions %.1f, prepares %.2f, rollbacks %.2f\n", commits,
                MediaDe(modo.medidas, &Contagem::execucoes), MediaDe(modo.medidas, &Contagem::preparos),
                MediaDe(modo.medidas, &Contagem::rollbacks));
    std::printf("  closing p50 %.1f ms = %.2f commits x fsync %.2f ms (%.1f ms) + the program's own %.1f ms\n", w.p50,
                commits, fsync.media, commits * fsync.media, w.p50 - commits * fsync.media);
    if (!modo.medidas.empty()) {
        // What a machine with another number of CPUs can read: each station's cycle (ring-up and
        // closing) cannot be shorter than the CPU one cycle takes, stations' and server's, times the
        // stations over the CPUs, whatever the locks do.
        const double n = static_cast<double>(modo.medidas.size());
        const double estacoes = 1000 * modo.cpuEstacoes / n;
        const double servidor = modo.cpuServidor < 0 ? 0 : 1000 * modo.cpuServidor / n;
        const int cpus = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
        const QString textoServidor = modo.cpuServidor < 0 ? QStringLiteral("not measured (not this machine's process)")
                                                           : QString::asprintf("%.1f ms", servidor);
        std::printf("  CPU per closing: the station's %.1f ms (ring-up, closing, next sale), the server's %s; "
                    "with %zu station(s) on %d CPUs a station's cycle takes at least %.1f ms\n",
                    estacoes, qPrintable(textoServidor), modo.estacoes.size(), cpus,
                    (estacoes + servidor) * static_cast<double>(modo.estacoes.size()) / cpus);
    }
    if (!modo.servidor.empty() && !modo.medidas.empty()) {
        // Where the stations waited for each other, as the server counted it per table.
        const double n = static_cast<double>(modo.medidas.size());
        ContagemTabela total;
        std::vector<std::pair<QString, ContagemTabela>> tabelas;
        int64_t paginas = 0;
        for (const auto& [tabela, c] : modo.servidor) {
            if (tabela == QLatin1String("(page writes)")) {
                paginas = c.alteracoes;
                continue;
            }
            total.esperas += c.esperas;
            total.conflitos += c.conflitos;
            total.versoes += c.versoes;
            if (c.esperas + c.conflitos + c.versoes > 0)
                tabelas.emplace_back(tabela, c);
        }
        std::sort(tabelas.begin(), tabelas.end(), [](const auto& a, const auto& b) {
            return a.second.esperas + a.second.conflitos > b.second.esperas + b.second.conflitos;
        });
        std::printf("  server per closing (monitoring tables): record waits %.2f, update conflicts %.2f, back versions "
                    "read %.1f, page writes %.1f\n",
                    static_cast<double>(total.esperas) / n, static_cast<double>(total.conflitos) / n,
                    static_cast<double>(total.versoes) / n, static_cast<double>(paginas) / n);
        for (size_t i = 0; i < tabelas.size() && i < 6; ++i)
            std::printf("    %-24s waits %.2f, conflicts %.2f, back versions %.1f, rows written %.1f\n",
                        qPrintable(tabelas[i].first), static_cast<double>(tabelas[i].second.esperas) / n,
                        static_cast<double>(tabelas[i].second.conflitos) / n,
                        static_cast<double>(tabelas[i].second.versoes) / n,
                        static_cast<double>(tabelas[i].second.alteracoes) / n);
    }
    // Each failure, then how many of each kind (the station and the transaction left out).
    std::map<QString, int> tipos;
    static const QRegularExpression estacao(QStringLiteral("^station \\d+( \\(warm-up\\))?: "));
    static const QRegularExpression numero(QStringLiteral("number is \\d+"));
    for (const QString& falha : modo.falhas) {
        std::printf("  FAILED %s\n", qPrintable(falha));
        ++tipos[QString(falha).remove(estacao).replace(numero, QStringLiteral("number is N"))];
    }
    for (const auto& [tipo, vezes] : tipos)
        std::printf("  %d x %s\n", vezes, qPrintable(tipo));
}

// The documents' numbers, per series the stations drew them from: each once, 1 to the last,
// and the series' counter at the last. Prints what is wrong; false when anything is.
bool ConferirNumeros(const std::map<int, int>& serieDaEstacao)
{
    std::map<int, std::vector<int>> porSerie;
    platform::TIBSQL q(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
    q.SetSQL(QStringLiteral("select SESTACAO, DOCUMENTO from NOTAS"));
    q.ExecQuery();
    bool ok = true;
    while (!q.Eof()) {
        const auto serie = serieDaEstacao.find(q.Field(0).toInt());
        if (serie == serieDaEstacao.end()) {
            std::printf("  a document of station %d, which no mode ran\n", q.Field(0).toInt());
            ok = false;
        } else {
            porSerie[serie->second].push_back(q.Field(1).toString().toInt());
        }
        q.Next();
    }
    q.Close();
    std::set<int> series;
    for (const auto& [estacao, serie] : serieDaEstacao)
        series.insert(serie);
    size_t total = 0;
    for (const int serie : series) {
        std::vector<int>& numeros = porSerie[serie];
        std::sort(numeros.begin(), numeros.end());
        total += numeros.size();
        int repetidos = 0, faltando = 0;
        for (size_t i = 1; i < numeros.size(); ++i) {
            if (numeros[i] == numeros[i - 1]) {
                ++repetidos;
                std::printf("  series %d: number %d issued twice\n", serie, numeros[i]);
            } else if (numeros[i] != numeros[i - 1] + 1) {
                faltando += numeros[i] - numeros[i - 1] - 1;
                std::printf("  series %d: numbers %d to %d missing\n", serie, numeros[i - 1] + 1, numeros[i] - 1);
            }
        }
        if (!numeros.empty() && numeros.front() != 1) {
            faltando += numeros.front() - 1;
            std::printf("  series %d: numbers 1 to %d missing\n", serie, numeros.front() - 1);
        }
        const int64_t contador = Escalar(
            QStringLiteral("select NUM_NOTA from ULTIMOS_NUMEROS_NFCE where AMBIENTE = 2 and NUM_SERIE = %1").arg(serie));
        const int ultimo = numeros.empty() ? 0 : numeros.back();
        if (contador != ultimo) {
            std::printf("  series %d: the counter is at %lld, the last document at %d\n", serie,
                        static_cast<long long>(contador), ultimo);
            ok = false;
        }
        ok = ok && repetidos == 0 && faltando == 0;
    }
    std::printf("\nnumbers: %zu documents on %zu series, %s\n", total, series.size(),
                ok ? "each once, none missing, every counter at its series' last" : "WRONG (above)");
    return ok;
}

int RodarBenchmark(const QString& programa, Options options)
{
    const QString server = qEnvironmentVariable("PDV_TEST_DB_SERVER").trimmed();
    if (server.isEmpty()) {
        std::printf("PDV_TEST_DB_SERVER is not set: the stations' closing benchmark needs a Firebird server; "
                    "skipped\n");
        return 0;
    }
    if (options.ownProducts && options.items > kProdutos / kFatias) {
        std::fprintf(stderr, "--own-products=1 gives each station %d products: at most that many items\n",
                     kProdutos / kFatias);
        return 2;
    }
    QTemporaryDir dir;
    options.folder = dir.path();

    // Station 1 alone, then stations 101.. on the company's series 1, then stations 201.. on
    // the series 2.. of their own; each closing a sale as soon as it is keyed. Then the same
    // three with every station pressing F9 at the same ticks.
    const int periodo = options.periodMs > 0 ? options.periodMs : 1000;
    Modo sozinha{QStringLiteral("one station alone (series 1)")};
    Modo umaSerie{QStringLiteral("all stations on one series (1)")};
    Modo seriesProprias{QStringLiteral("each station on a series of its own (2..)")};
    Modo sozinhaJunta{QStringLiteral("one station alone, closing at the ticks (series 1)")};
    Modo umaSerieJunta{QStringLiteral("all stations closing at once, on one series (1)")};
    Modo seriesPropriasJunta{QStringLiteral("all stations closing at once, each on a series of its own (2..)")};
    std::map<int, int> serieDaEstacao{{1, 1}};
    sozinha.estacoes.push_back({1, 0});
    for (int s = 1; s <= options.stations; ++s) {
        umaSerie.estacoes.push_back({100 + s, 0});
        serieDaEstacao[100 + s] = 1;
        seriesProprias.estacoes.push_back({200 + s, 1 + s});
        serieDaEstacao[200 + s] = 1 + s;
    }
    // A station opens its till once: the modes at the ticks run other stations (2, 301.., 401..)
    // on the same series.
    sozinhaJunta.estacoes.push_back({2, 0});
    serieDaEstacao[2] = 1;
    for (int s = 1; s <= options.stations; ++s) {
        umaSerieJunta.estacoes.push_back({300 + s, 0});
        serieDaEstacao[300 + s] = 1;
        seriesPropriasJunta.estacoes.push_back({400 + s, 1 + s});
        serieDaEstacao[400 + s] = 1 + s;
    }
    for (Modo* modo : {&sozinhaJunta, &umaSerieJunta, &seriesPropriasJunta}) {
        modo->periodMs = periodo;
        modo->base = &sozinhaJunta;
    }
    umaSerie.base = seriesProprias.base = &sozinha;

    bool ok = true;
    try {
        if (!bench::CreateBenchDatabase(dir, server, {}, {}, kArquivoBanco) || !bench::OpenGlobalConnection()) {
            std::fprintf(stderr, "could not prepare the benchmark database\n");
            return 1;
        }
        bench::PrepararLojaFechamento(kProdutos);
        for (const auto& [estacao, serie] : serieDaEstacao)
            bench::ExecutarNaLoja(QStringLiteral("update or insert into ESTACOES (ID, ACODEMPRESA, NOME_DESC) values "
                                                 "(%1, '01', 'CAIXA %1') matching (ID)")
                                      .arg(estacao));
        data::Connection().GetDefaultTransaction()->CommitRetaining();

        const Percentis fsync = MedirFsync(dir.path(), 500);
        std::printf("stations %d, %d s per mode, sales of %d items, %d products%s%s; server %s\n",
                    options.stations, options.seconds, options.items, kProdutos,
                    options.ownProducts ? " (each station its own slice)" : " (shared by the stations)",
                    options.commonProduct ? qPrintable(QStringLiteral(", every sale with product ") + kProdutoComum)
                                          : "",
                    qPrintable(server));
        std::printf("fsync of 4 KiB in the database's folder: mean %.2f ms, p50 %.2f ms, p99 %.2f ms\n", fsync.media,
                    fsync.p50, fsync.p99);
        std::fflush(stdout);

        for (Modo* modo : {&sozinha, &umaSerie, &seriesProprias, &sozinhaJunta, &umaSerieJunta, &seriesPropriasJunta}) {
            ok = RodarModo(programa, options, *modo) && ok;
            std::vector<double> wall;
            for (const Medida& m : (modo->base ? modo->base : modo)->medidas)
                wall.push_back(m.wallUs / 1000);
            Relatar(*modo, Medir(wall), fsync);
            std::fflush(stdout);
            ok = ok && modo->falhas.empty() && !modo->medidas.empty();
        }
        ok = ConferirNumeros(serieDaEstacao) && ok;
        data::Connection().GetDefaultTransaction()->CommitRetaining();
        bench::CloseGlobalConnection();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!ParseOptions(app.arguments(), options)) {
        std::fprintf(stderr, "usage: %s [--stations=N] [--seconds=N] [--items=N] [--period-ms=N] [--own-products=1] "
                     "[--common-product=1]\n",
                     argv[0]);
        return 2;
    }
    if (options.station > 0)
        return RodarEstacao(options);
    return RodarBenchmark(QCoreApplication::applicationFilePath(), options);
}
