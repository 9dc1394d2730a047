// The closing of a paid 20-item sale (F9) on the sale screen in NFC-e mode, stages 1 to 9,
// the NFC-e issued for real by the issuer and the controller against the loopback SEFAZ
// playing SEFAZ (tests/platform/SefazPeer.h: TLS with the shop's certificate, every request
// checked against the schemas, its signature and QR code verified, the note authorised):
// the document and its items (1), the issue (2: model, XML, signature, schema check, QR
// code, the exchange, the answer kept and the row authorised), the movement's text (3),
// stage 4's postings for real (stock, receivables, commissions), the sale closed (5), the
// document regular (6), no print (setting 2, 7), 8, 9. The till session is real (till 1,
// operator 5). Untimed: keying the items and the cash payment, and the next sale's
// preparation.
//
// Our side apart from the peer's: the peer serves in a thread of this process, so its own
// work cannot be told from ours by the process's CPU time. The controller's web service is
// wrapped and every exchange is timed around the call (request out, the peer's checks and
// answer, answer in); "nosso_*" is each closing's time less its exchanges. The exchange
// holds the TLS handshake and the HTTP round trip of both ends besides the peer's own
// work: what it leaves is the closing's own work, transport excluded.
//
// Reports "p50_us", "p99_us", "mean_us", "max_us" of the whole closing, "nosso_p50_us",
// "nosso_p99_us", "nosso_mean_us" of our side, "troca_p50_us" of the exchanges of one
// closing, "trocas" (exchanges per closing) and what one closing asked of the database
// ("sql_preparos", "sql_execucoes", "sql_commits").
//
//   build-release/bench/bench_fechamento_nfce                                embedded engine
//   PDV_TEST_DB_SERVER=127.0.0.1 build-release/bench/bench_fechamento_nfce   through the server
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/BenchDatabase.h"
#include "bench/CaixaVendaBench.h"
#include "bench/LojaBench.h"
#include "bench/MensagensBench.h"
#include "bench/ServicosFechamentoBench.h"
#include "bench/Timings.h"
#include "bench/WidgetBenchMain.h"
#include "data/ServiceFactories.h"
#include "nfe/NFCeControlador400.h"
#include "platform/ContadoresSql.h"
#include "platform/NfeWebService.h"
#include "sale/FrmVenda.h"
#include "salecore/Caixa.h"
#include "salecore/FechamentoVenda.h"
#include "tests/nfe/EmpresaNFCe.h"
#include "tests/platform/PkiTeste.h"
#include "tests/platform/RepositorioCertificadosTeste.h"
#include "tests/platform/SefazPeer.h"

using bench::Tecla;

namespace {

using Relogio = std::chrono::steady_clock;

constexpr int kItens = 20;

// The controller's own web service, each exchange's time added up.
class WebServiceCronometrado final : public platform::INfeWebService
{
public:
    WebServiceCronometrado(std::unique_ptr<platform::INfeWebService> real, Relogio::duration& gasto, int& trocas)
        : m_real(std::move(real)), m_gasto(gasto), m_trocas(trocas)
    {
    }
    QString StatusServico(const QString& v, const QString& x) override
    {
        return Medir([&] { return m_real->StatusServico(v, x); });
    }
    QString Autorizacao(const QString& v, const QString& x) override
    {
        return Medir([&] { return m_real->Autorizacao(v, x); });
    }
    QString RetAutorizacao(const QString& v, const QString& x) override
    {
        return Medir([&] { return m_real->RetAutorizacao(v, x); });
    }
    QString ConsultaProtocolo(const QString& v, const QString& x) override
    {
        return Medir([&] { return m_real->ConsultaProtocolo(v, x); });
    }
    QString Inutilizacao(const QString& v, const QString& x) override
    {
        return Medir([&] { return m_real->Inutilizacao(v, x); });
    }
    QString ConsultaCadastro(const QString& v, const QString& x) override
    {
        return Medir([&] { return m_real->ConsultaCadastro(v, x); });
    }
    QString RecepcaoEvento(const QString& v, const QString& x) override
    {
        return Medir([&] { return m_real->RecepcaoEvento(v, x); });
    }

private:
    template <class F>
    QString Medir(F&& troca)
    {
        const auto inicio = Relogio::now();
        QString resposta = troca();
        m_gasto += Relogio::now() - inicio;
        ++m_trocas;
        return resposta;
    }

    std::unique_ptr<platform::INfeWebService> m_real;
    Relogio::duration& m_gasto;
    int& m_trocas;
};

class ControladorCronometrado final : public nfe::TNFCe_Controlador400
{
public:
    ControladorCronometrado(const data::TNFCeControladorArgs& a, Relogio::duration& gasto, int& trocas)
        : TNFCe_Controlador400(static_cast<uint8_t>(a.ambiente), a.pastaSchemas, a.ufEmitente, a.ufSefaz,
                               a.numeroSerie, a.lojaCertificado, a.idToken, a.csc, a.urlConsulta, a.urlChave)
        , m_gasto(gasto)
        , m_trocas(trocas)
    {
    }

protected:
    std::unique_ptr<platform::INfeWebService> CriarWebService() const override
    {
        return std::make_unique<WebServiceCronometrado>(TNFCe_Controlador400::CriarWebService(), m_gasto, m_trocas);
    }

private:
    Relogio::duration& m_gasto;
    int& m_trocas;
};

// The shop's certificate in a machine store, the peer playing SEFAZ and the station issuing
// against it through the timed controller.
struct SefazBench
{
    testutil::PkiTeste pki;
    testutil::SefazPeer sefaz{pki};
    QTemporaryDir loja, servicos;
    Relogio::duration gasto{};
    int trocas = 0;

    bool Preparar()
    {
        const auto certificado =
            pki.Cliente(QStringLiteral("LOJA EXEMPLO LTDA"), QStringLiteral("11222333000181"), 0xC0FFEE);
        if (!loja.isValid() || !servicos.isValid() ||
            testutil::GravarCertificadoTeste(QDir(loja.path()), QStringLiteral("loja.pfx"),
                                             pki.Pkcs12(certificado, QString::fromUtf8(controlador_teste::kSenha)),
                                             controlador_teste::kSenha)
                .isEmpty())
            return false;
        qputenv("PDV_CERTIFICADOS_MAQUINA", loja.path().toUtf8());
        sefaz.EscreverServicos(servicos.path());
        const QString ca = sefaz.EscreverCa(servicos.path());
        empresa_nfce::PrepararEmissao(sefaz, servicos.path(), ca);
        const QString pasta = servicos.path();
        core::RegistrarServico(data::kCriadorControladorNFCe,
                               data::TNFCeControladorCreator([this, ca, pasta](const data::TNFCeControladorArgs& a) {
                                   auto c = std::make_shared<ControladorCronometrado>(a, gasto, trocas);
                                   platform::TOpcoesTransporte opcoes;
                                   opcoes.arquivoCa = ca;
                                   c->SetOpcoesTransporte(opcoes);
                                   c->SetPastaServicos(pasta);
                                   c->SetGravarXml(a.gravarXml);
                                   c->SetPastaXml(a.pastaXml);
                                   return nfe::INFeControladorPtr(c);
                               }));
        return true;
    }
    ~SefazBench()
    {
        empresa_nfce::EncerrarEmissao();
        qunsetenv("PDV_CERTIFICADOS_MAQUINA");
    }
};

// The store with its products, company "01" ready for NFC-e, and till 1's session opened by
// operator 5.
bool PrepararLoja()
{
    bench::PrepararLojaFechamento(kItens);
    QStringList linhas = empresa_nfce::LinhasEmpresaNFCe();
    linhas << QStringLiteral("update FORMAS_PGTO set ACODNFCE = '01', A_VISTA = 'T' where CODIGO in ('00', '80')");
    for (const QString& sql : linhas)
        bench::ExecutarNaLoja(sql);
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    core::InitVarConst();
    data::CreateEmpresas();
    data::CreateConfig(QStringLiteral("01"));
    return bench::AbrirCaixaOperador(5);
}

double Us(Relogio::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

void BM_FechamentoNFCe(benchmark::State& state)
{
    QTemporaryDir dir;
    QString backend;
    if (!bench::BancoFechamentoBench(dir, backend, PrepararLoja)) {
        state.SkipWithError("no benchmark database");
        return;
    }
    core::RegistrarServico<salecore::IServicosFechamentoVenda>(salecore::kServicosFechamentoVenda,
                                                               std::make_shared<bench::ServicosFechamentoBench>(false));
    const QString arquivo = dir.filePath(QStringLiteral("venda_bck.dat"));
    bench::TMensagensBenchTemporarias mensagens;
    QString& erro = mensagens->ultima;
    {
        SefazBench sefaz;
        if (!sefaz.Preparar()) {
            state.SkipWithError("no shop certificate");
            return;
        }
        sale::TfrmVenda form(std::make_shared<bench::CaixaVendaBench>(arquivo, 3));
        bench::MostrarTelaBench(form);

        // A closing that ended with its note authorised at the peer and the file retired.
        size_t notas = 0;
        const auto fechada = [&] {
            if (!erro.isEmpty())
                return false;
            const size_t agora = sefaz.sefaz.Notas().size();
            const bool ok = form.Dados().estagio == 9 && !QFileInfo::exists(arquivo) && agora == notas + 1;
            notas = agora;
            if (!ok)
                erro = QStringLiteral("stage %1, notes at the peer %2").arg(form.Dados().estagio).arg(agora);
            return ok;
        };
        // Warm-up, untimed: the statements prepared, the caches filled, the first handshake.
        bool fechou = true;
        for (int i = 0; i < 2 && fechou; ++i) {
            fechou = bench::VendaPagaBench(form, kItens, kItens);
            if (fechou) {
                Tecla(form, Qt::Key_F9, QString());
                fechou = fechada();
            }
            bench::ProximaVendaBench(form);
        }
        bench::Timings timings(static_cast<size_t>(state.max_iterations));
        std::vector<double> nosso, troca;
        platform::TContagemSql sql;
        int fechamentos = 0, trocas = 0;
        for (auto _ : state) {
            state.PauseTiming();
            if (!fechou || !bench::VendaPagaBench(form, kItens, kItens)) {
                if (fechou)
                    erro = QStringLiteral("the sale was not keyed and paid: %1").arg(erro);
                fechou = false;
                state.ResumeTiming();
                break;
            }
            bench::PintarPendente();
            sefaz.gasto = {};
            sefaz.trocas = 0;
            state.ResumeTiming();
            const platform::TContagemSql antes = platform::ContadoresSql().Agora();
            const auto inicio = Relogio::now();
            timings.Time([&] { Tecla(form, Qt::Key_F9, QString()); });
            const auto total = Relogio::now() - inicio;
            const platform::TContagemSql feito = platform::ContadoresSql().Agora() - antes;
            state.PauseTiming();
            nosso.push_back(Us(total - sefaz.gasto));
            troca.push_back(Us(sefaz.gasto));
            trocas += sefaz.trocas;
            sql.preparos += feito.preparos;
            sql.execucoes += feito.execucoes;
            sql.commits += feito.commits;
            ++fechamentos;
            fechou = fechada();
            bench::ProximaVendaBench(form);
            state.ResumeTiming();
        }
        if (!fechou)
            state.SkipWithError(("a sale was not closed: " + erro).toStdString().c_str());
        timings.Report(state);
        if (fechamentos > 0) {
            const auto media = [&](double total) { return total / fechamentos; };
            double soma = 0;
            for (double v : nosso)
                soma += v;
            std::sort(nosso.begin(), nosso.end());
            std::sort(troca.begin(), troca.end());
            state.counters["nosso_p50_us"] = bench::Percentil(nosso, 0.50);
            state.counters["nosso_p99_us"] = bench::Percentil(nosso, 0.99);
            state.counters["nosso_mean_us"] = media(soma);
            state.counters["troca_p50_us"] = bench::Percentil(troca, 0.50);
            state.counters["trocas"] = media(trocas);
            state.counters["sql_preparos"] = media(static_cast<double>(sql.preparos));
            state.counters["sql_execucoes"] = media(static_cast<double>(sql.execucoes));
            state.counters["sql_commits"] = media(static_cast<double>(sql.commits));
        }
        state.SetLabel(backend.toStdString() + ", NFC-e of " + std::to_string(kItens) + " items at the loopback SEFAZ");
    }
    core::RemoverServico(salecore::kServicosFechamentoVenda);
    salecore::FreeCaixa();
    data::FreeUsuarios();
    bench::CloseCompany();
}
BENCHMARK(BM_FechamentoNFCe)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWidgetBenchmarks(argc, argv);
}
