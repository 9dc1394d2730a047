// The issue of a stored 100-item sale as NFC-e, our side alone: the row and its lines read,
// the model filled, written, signed and checked against the schemas, signed again with its
// QR code, the batch drawn, the request built, the answer read and the authorisation stored
// on the row. SEFAZ is an in-process authoriser whose own time is taken out of each
// iteration; the sale's transaction is rolled back after each issue, so the same sale is
// issued again. Through the server when PDV_TEST_DB_SERVER is set, else embedded.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>

#include "bench/BenchDatabase.h"
#include "bench/MensagensBench.h"
#include "data/ServiceFactories.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/NFCeControlador400.h"
#include "nfe/Notas.h"
#include "platform/NfeWebService.h"
#include "tests/platform/PkiTeste.h"
#include "tests/platform/RepositorioCertificadosTeste.h"

namespace {

using Relogio = std::chrono::steady_clock;

// Issues one stored sale repeatedly through the real issuing code, with just the web service
// replaced. Ambiente::Start commits the sale, writes a matching test certificate and registers a
// creator that returns ControladorBench, whose CriarWebService hands out SefazNaMemoria. That
// service adds its own running time to gastoSefaz, which the benchmark clears before an issue and
// subtracts after it. Stop withdraws the registrations before the company is closed.
constexpr int kNota = 1;
// Must be the hexadecimal form of the serial number given to the certificate in Start, since the
// settings name the certificate by this text.
const QString kSerial = QStringLiteral("C0FFEE");

// SEFAZ answering every note with its authorisation; the time it takes is counted apart.
class SefazNaMemoria final : public platform::INfeWebService
{
public:
    // Keeps a reference, not a copy, so several service objects add to the same total. The
    // duration must outlive them.
    explicit SefazNaMemoria(Relogio::duration& gasto) : m_gasto(gasto) {}

    // The answer must refer to the note just sent, so the access key and the digest are cut out of
    // the request and echoed in the protocol. The first match is enough because the batch carries
    // one note.
    QString Autorizacao(const QString&, const QString& xml) override
    {
        const auto inicio = Relogio::now();
        // Static, so the patterns are built once. They are built after the clock has started, so
        // that cost is charged to SEFAZ and not to the program.
        static const QRegularExpression chave(QStringLiteral("Id=\"NFe(\\d{44})\""));
        static const QRegularExpression digest(QStringLiteral("<DigestValue>([^<]*)</DigestValue>"));
        const QString resposta =
            QStringLiteral("<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                           "<verAplic>BENCH</verAplic><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                           "<dhRecbto>2026-12-15T10:20:31-03:00</dhRecbto><protNFe versao=\"4.00\"><infProt>"
                           "<tpAmb>2</tpAmb><verAplic>BENCH</verAplic><chNFe>%1</chNFe>"
                           "<dhRecbto>2026-12-15T10:20:31-03:00</dhRecbto><nProt>135260000000001</nProt>"
                           "<digVal>%2</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                           "</infProt></protNFe></retEnviNFe>")
                .arg(chave.match(xml).captured(1), digest.match(xml).captured(1));
        // Added before returning, so reading and storing the answer stay on the program's side of
        // the measurement.
        m_gasto += Relogio::now() - inicio;
        return resposta;
    }
    // Issuing needs an answer from Autorizacao alone; the other operations return a null string
    // and add nothing to the time.
    QString StatusServico(const QString&, const QString&) override { return {}; }
    QString RetAutorizacao(const QString&, const QString&) override { return {}; }
    QString ConsultaProtocolo(const QString&, const QString&) override { return {}; }
    QString Inutilizacao(const QString&, const QString&) override { return {}; }
    QString ConsultaCadastro(const QString&, const QString&) override { return {}; }
    QString RecepcaoEvento(const QString&, const QString&) override { return {}; }

private:
    Relogio::duration& m_gasto;
};

class ControladorBench final : public nfe::TNFCe_Controlador400
{
public:
    ControladorBench(const data::TNFCeControladorArgs& a, Relogio::duration& gasto)
        : TNFCe_Controlador400(static_cast<uint8_t>(a.ambiente), a.pastaSchemas, a.ufEmitente, a.ufSefaz,
                               a.numeroSerie, a.lojaCertificado, a.idToken, a.csc, a.urlConsulta, a.urlChave)
        , m_gasto(gasto)
    {
    }

protected:
    // Const does not prevent the service from updating the total, because the member is a
    // reference to a duration held elsewhere. The caller owns the returned service.
    std::unique_ptr<platform::INfeWebService> CriarWebService() const override
    {
        return std::make_unique<SefazNaMemoria>(m_gasto);
    }

private:
    Relogio::duration& m_gasto;
};

// The company, its NFC-e parameters, 100 products and the stored sale of 100 lines paid in cash.
QStringList Cadastro()
{
    // The figures have to agree: 100 lines of 10 make the 1000 in the note's total and in its
    // payment. NFCE_AMBIENTE is 2, as is tpAmb in the simulated answer. Changing the number of
    // lines means changing the totals as well.
    QStringList sqls{
        QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL, ACGC, ACGF, CRT, AENDERECO, NNUMERO, ABAIRRO, "
                       "ACIDADE, AUF, ACEP, COD_MUNICIPIO, AFONE) values ('01', 'SUPERMERCADO EXEMPLO LTDA', "
                       "'11222333000181', '110042490114', '3', 'Rua das Flores', 100, 'Centro', 'Sao Paulo', 'SP', "
                       "'01001000', '3550308', '1133334444')"),
        QStringLiteral("insert into TABPARAM (ACODEMPRESA, NFCE_AMBIENTE, NFCE_UF_SEFAZ, NFCE_ID_TOKEN, NFCE_CSC, "
                       "NFCE_SERIE, NFCE_WS_CONS_HOM, NFCE_WS_CONS_QRCODE_CHAVE, MODO_EMISSAO_NFE, LAYOUT_NFE) values "
                       "('01', 2, 'SP', 1, 'CSC-DO-BENCH', 1, "
                       "'https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode', "
                       "'https://www.homologacao.nfce.fazenda.sp.gov.br/consulta', 0, 5)"),
        QStringLiteral("insert into REGIOES (AUF, ACODUF, ANOMEUF) values ('SP', '35', 'SAO PAULO')"),
        QStringLiteral("insert into OPERACOES (ACODNATOPE, ADESCNATOPE) values ('5102', 'Venda de mercadoria')"),
        QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, A_VISTA, FLAGS, ACODNFCE) "
                       "values ('00', 'DINHEIRO', 'T', 5, '01')"),
        QStringLiteral("insert into NOTAS (ID, ACODEMPRESA, TIPO, ESPECIE, MODELO, SERIE, DOCUMENTO, CFOP, DVENDA, "
                       "DENTSAID, IND_PRES, IND_INTERMED, FIN_NFE, FRETE, ANOMECLIENTE, AUF, ASTATUS, NTOTAL, "
                       "VALOR_CONTABIL, AOBSERVACAO, EMITIDA) values (%1, '01', 'S', 'C', '65', '001', '000000001', "
                       "'5102', current_timestamp, current_timestamp, '1', '0', '1', '9', 'CONSUMIDOR', 'SP', 'B', "
                       "1000, 1000, '', 'T')")
            .arg(kNota),
        QStringLiteral("insert into NOTAS_PGTOS (NOTA_ID, PGTO_ID, VALOR) values (%1, '00', 1000)").arg(kNota)};
    for (int i = 1; i <= 100; ++i) {
        sqls << QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, CLASS_FISCAL, "
                               "ASITUACAOTRIB) values (%1, 'P%1', '01', 'PRODUTO DE MERCEARIA %1 EMBALAGEM 500G', "
                               "'19053100', '000')")
                    .arg(i);
        // Taxes are stored ready-made on a base of 10: ICMS at 18 % is 1.8, PIS at 1.65 % is 0.165
        // kept as 0.16, COFINS at 7.6 % is 0.76.
        sqls << QStringLiteral("insert into NOTAS_ITEMS (ID, NOTA_ID, ITEM_ID, ACODPRODUTO, ASTATUS, CFOP, AUNIDADE, "
                               "NQTDE, NPRECO, NSUBTOTAL, NVALORLIQUIDO, VR_LIQ, CST, COD_NCM, TRIBUTACAO, "
                               "NPERCICMS, VR_BASE_ICMS, VR_ICMS, CST_PIS, VR_BASE_PIS, PERC_PIS, VR_PIS, "
                               "CST_COFINS, VR_BASE_COFINS, PERC_COFINS, VR_COFINS, CST_IBS_CBS, "
                               "CLASS_TRIB_IBS_CBS) values (%1, %2, %1, 'P%1', 'E', '5102', 'UN', 1, 10, 10, 10, 10, "
                               "'000', '19053100', 'T', 18, 10, 1.8, '01', 10, 1.65, 0.16, '01', 10, 7.6, 0.76, "
                               "'000', '000001')")
                    .arg(i)
                    .arg(kNota);
    }
    return sqls;
}

struct Ambiente
{
    QString backend;
    QTemporaryDir dir, loja;
    testutil::PkiTeste pki;
    // Shared by the web services of an issue and by the benchmark, which resets it each iteration.
    Relogio::duration gastoSefaz{};
    // Held by pointer so that it can be created at the end of Start and released first in Stop.
    std::unique_ptr<bench::TMensagensBenchTemporarias> mensagens;

    bool Start()
    {
        // The schema folder is joined by literal concatenation, so PDV_SCHEMAS_NFE_FONTE must
        // expand to a string literal.
        const QByteArray ajustes = "[NFe]\r\nnum_serie_cert=" + kSerial.toUtf8() +
                                   "\r\npasta_schemas=" PDV_SCHEMAS_NFE_FONTE "\r\n";
        if (!bench::CreateBenchDatabase(dir, backend, ajustes) || !bench::OpenGlobalConnection())
            return false;
        for (const QString& sql : Cadastro()) {
            platform::TIBSQL q(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
            q.SetSQL(sql);
            q.ExecQuery();
            q.Close();
        }
        // Committed before any issue, so the rollback after an iteration undoes the issue and not
        // the registered sale.
        data::Connection().GetDefaultTransaction()->CommitRetaining();
        core::InitVarConst();
        data::CreateEmpresas();
        // The same company code as in the inserted rows, loaded after they are committed.
        data::CreateConfig(QStringLiteral("01"));

        // The tax number equals ACGC in CADEMP and the serial equals kSerial; change them
        // together.
        const auto certificado = pki.Cliente(QStringLiteral("SUPERMERCADO EXEMPLO LTDA"),
                                             QStringLiteral("11222333000181"), 0xC0FFEE);
        // The password that protects the file must be the one passed for reading it. An empty
        // result means the certificate was not stored, and the set-up fails.
        if (testutil::GravarCertificadoTeste(QDir(loja.path()), QStringLiteral("loja.pfx"),
                                             pki.Pkcs12(certificado, QStringLiteral("s")), "s")
                .isEmpty())
            return false;
        // Points the machine's certificate store at the temporary folder for this process; Stop
        // clears it again.
        qputenv("PDV_CERTIFICADOS_MAQUINA", loja.path().toUtf8());
        // The lambda captures this, so the registration must not outlive Ambiente; Stop removes
        // it.
        core::RegistrarServico(data::kCriadorControladorNFCe, [this](const data::TNFCeControladorArgs& lidos) {
            // The arguments arrive const, so the certificate store is changed in a copy and the
            // other values pass through as read.
            data::TNFCeControladorArgs args = lidos;
            args.lojaCertificado = 2;
            return nfe::INFeControladorPtr(std::make_shared<ControladorBench>(args, gastoSefaz));
        });
        nfe::RegistrarEmissorNFCe();
        mensagens = std::make_unique<bench::TMensagensBenchTemporarias>();
        return true;
    }

    void Stop()
    {
        // Undoes Start roughly backwards: messages and services go while the company and its
        // connection are still open.
        mensagens.reset();
        core::RemoverServico(nfe::kEmissorNFCe);
        core::RemoverServico(data::kCriadorControladorNFCe);
        qunsetenv("PDV_CERTIFICADOS_MAQUINA");
        bench::CloseCompany();
    }
};

// Global because a benchmark function receives nothing but its state.
Ambiente g_ambiente;

void BM_EmissaoNFCe100Itens(benchmark::State& state)
{
    platform::TIBTransaction* transacao = data::Connection().GetDefaultTransaction();
    double sefazMs = 0;
    for (auto _ : state) {
        // Without this reset, time already deducted in earlier iterations would be deducted again.
        g_ambiente.gastoSefaz = {};
        const auto inicio = Relogio::now();
        {
            // The inner scope destroys the notes object before the clock is read and before the
            // rollback, so its clean-up is timed and it never sees the undone row.
            nfe::TNotas notas;
            notas.Localizar(core::Variant(kNota));
            notas.EnviarNFe(kNota, true);
        }
        // Read before the rollback, which is therefore not timed.
        const auto total = Relogio::now() - inicio;
        transacao->RollbackRetaining();
        // Manual time is given in seconds: 30 ms in total with 2 ms in SEFAZ is reported as 0.028.
        state.SetIterationTime(std::chrono::duration<double>(total - g_ambiente.gastoSefaz).count());
        sefazMs += std::chrono::duration<double, std::milli>(g_ambiente.gastoSefaz).count();
    }
    // The counter has no averaging flag, so the sum is divided here to give the mean SEFAZ time
    // per issue.
    state.counters["sefaz_ms"] = benchmark::Counter(sefazMs / static_cast<double>(state.iterations()));
}
// UseManualTime makes the report use the times set in the loop instead of the library's own clock,
// which would include SEFAZ and the rollback.
BENCHMARK(BM_EmissaoNFCe100Itens)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The document names the program's version, read from its file.
    QCoreApplication app(argc, argv);
    return bench::RunOnBackend(argc, argv, g_ambiente);
}
