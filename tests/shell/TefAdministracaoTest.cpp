// The till menu's TEF administration through the real service, set up as the sale screen sets
// it up (the station's TEF folder, tef.conf in the program folder, the facade's handlers),
// against the simulated payment client: an approved administration printed on the station's
// receipt printer and confirmed, one answered as a card cancellation cancelling that sale's
// open titles, and a refused one showing the client's text and leaving everything as it was.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../salecore/CaixaSessaoFixture.h"
#include "core/AppPaths.h"
#include "data/Config.h"
#include "data/LocalConfig.h"
#include "printing/PosPrinter.h"
#include "sale/TefVenda.h"
#include "shell/AdaptadorTelaVenda.h"
#include "shell/OperacoesOperador.h"
#include "shell/SistemaPDV.h"
#include "tef/TefDiscadoService.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/tef/simulador/SimuladorTef.h"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace {

using simulador_tef::Campo;
using simulador_tef::SimuladorTef;

class TefAdministracaoRealTest : public CaixaSessaoFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_impressora.isValid());
        AddSettings("[TEF]\r\nPastaGP=" + m_sim.Pasta().toUtf8() +
                    "\r\n[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nModelo=1\r\nDiretorioImpressaoArquivo=" +
                    m_impressora.path().toUtf8() + "/\r\n");
        CaixaSessaoFixture::SetUp();
        if (HasFatalFailure())
            return;
        ExecCommittedAll({
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, TIPO_CADASTRO) "
            "values (900, '01', 'REDE CARTOES', 'REDE', 'A')",
            // the sale the client cancels: two open instalments and one settled
            Titulo(1, "A", "REDE TESTE", "555", "100"),
            Titulo(2, "A", "REDE TESTE", "555", "50"),
            Titulo(3, "B", "REDE TESTE", "555", "70"),
            // another sale of the same network, and the same NSU of another network
            Titulo(4, "A", "REDE TESTE", "556", "30"),
            Titulo(5, "A", "CIELO", "555", "20"),
            "update TABPARAM set CONTROLAR_CREDITO = 'T'",
        });
        Conta(20, "CONTA REDE CARTOES", "C",
              {{"CLIENTE_ID", "900"}, {"SALDO", "500.00"}, {"PERMITE_SALDO_NEGAT", "'T'"}});
        data::FreeConfig();
        data::CreateConfig(QStringLiteral("01"));
        salecore::CreateCaixa();

        // The program folder holds the service's folder, its state file and tef.conf.
        ASSERT_TRUE(QDir(core::ProgramFolder()).mkpath(QStringLiteral("tef")));
        QFile conf(core::ProgramFile(sale::kArquivoTefConf));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("tef.cfg.tempo_entre_tentativas=1\ntef.cfg.qtde_tentativas=2000\n"
                   "tef.cfg.tempo_destaque_comprovante=0\ntef.cfg.tempo_max_resposta=5\n"
                   "tef.cfg.ativar_gp_auto=False\n");
        conf.close();

        m_msgs->observar = [this](const testutil::TMensagemOperador& m) { m_avisos << m.titulo + u'|' + m.texto; };
        tef::RegistrarCriadorTefService();
        shell::CreateSistemaPDV();
    }

    void TearDown() override
    {
        m_tefVenda.reset();
        core::RemoverServico(tef::kCriadorTefService);
        core::RemoverServico(tef::kTefService);
        shell::FreeSistemaPDV();
        m_sim.Parar();
        CaixaSessaoFixture::TearDown();
    }

    static QString Titulo(int id, const char* status, const char* rede, const char* nsu, const char* valor)
    {
        return QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, CLIENTE_ID, DOCUMENTO, DESDOBRAMENTO, "
                              "DATA_EMISSAO, DATA_VENCTO, VALOR_NOMINAL, STATUS, CRT_REDE_ADQ, CRT_NSU) values "
                              "(%1, '01', 900, 'CRT%1', '%1', '2026-03-13', '2026-04-13', %2, '%3', '%4', '%5')")
            .arg(id)
            .arg(QString::fromLatin1(valor), QString::fromLatin1(status), QString::fromLatin1(rede),
                 QString::fromLatin1(nsu));
    }

    // The simulator with its script, and the service the sale screen would set up; the
    // vouchers the service hands to the printer are observed as they go.
    void Iniciar(const QString& roteiro)
    {
        m_sim.EscreverRoteiro(roteiro);
        ASSERT_TRUE(m_sim.Iniciar());
        m_tefVenda = std::make_unique<sale::TTefVenda>();
        const std::optional<QString> erro = m_tefVenda->Iniciar(m_adaptador.Configuracao(), &m_adaptador);
        ASSERT_FALSE(erro.has_value()) << erro->toStdString();
        m_tefVenda->Service()->SetOnAntesImprimirComprovante(
            [this](tef::TTipoComprovante, const tef::ITransacaoPtr& t) {
                QString via1, via2;
                t->ObterVias(via1, via2);
                m_vias << shell::TSistemaPDV::TextoComprovantesTef(via1, via2);
            });
    }

    QByteArray Impresso() const
    {
        QFile f(m_impressora.filePath(QStringLiteral("ImpressoraCaixa.prn")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The printer bytes of one copy of a text.
    static QByteArray Bytes(const QString& texto)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        printing::PrintTextToStream(data::LocalConfig()->ImpressoraCaixa().GetConfiguracaoDispositivo(), texto, buffer);
        return buffer.data();
    }
    QStringList Situacao() const { return CommittedRows("select ID, STATUS from CONTASRECEBER order by ID"); }
    QString Saldo() const { return CommittedRows("select cast(SALDO as varchar(20)) from CONTAS where ID = 20").value(0); }
    QStringList PedidosDo(const QString& tipo) const
    {
        QStringList r;
        for (const QString& p : m_sim.Pedidos())
            if (p.startsWith(QStringLiteral("000-000 = ") + tipo))
                r << p;
        return r;
    }
    bool EstadoExiste() const { return QFile::exists(core::ProgramFile(QStringLiteral("transacoes_tef.dat"))); }
    // Requests and approvals the state file keeps (0 without the file).
    int Pendentes() const
    {
        QFile f(core::ProgramFile(QStringLiteral("transacoes_tef.dat")));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QJsonObject estado = QJsonDocument::fromJson(f.readAll()).object();
        return int(estado.value(QStringLiteral("solicitacoes_pendentes")).toArray().size() +
                   estado.value(QStringLiteral("transacoes_aprovadas")).toArray().size());
    }

    QTemporaryDir m_impressora;
    SimuladorTef m_sim;
    shell::TAdaptadorTelaVenda m_adaptador;
    std::unique_ptr<sale::TTefVenda> m_tefVenda;
    testutil::TMensagensTemporarias m_msgs;
    QStringList m_avisos; // "title|text"
    QStringList m_vias;   // the facade's text of each voucher handed to the printer
};

PDV_DB_BACKENDS(TefAdministracaoRealTest);

TEST_P(TefAdministracaoRealTest, AnApprovedAdministrationIsPrintedOnTheReceiptPrinterAndConfirmed)
{
    Iniciar(QStringLiteral("acoes=aprovar\n"));
    if (HasFatalFailure())
        return;
    shell::SistemaPDV().AdministracaoTef();

    ASSERT_EQ(PedidosDo(QStringLiteral("ADM")).size(), 1);
    const QStringList respostas = m_sim.Eventos(QStringLiteral("RESPOSTA"));
    ASSERT_EQ(respostas.size(), 1);
    const QString nsu = Campo(respostas[0], QStringLiteral("nsu"));
    ASSERT_FALSE(nsu.isEmpty());

    // Both copies once, on the station's receipt printer, as the facade lays them out.
    ASSERT_EQ(m_vias.size(), 1);
    EXPECT_TRUE(m_vias[0].contains(QStringLiteral("RELATORIO ADMINISTRATIVO"))) << m_vias[0].toStdString();
    EXPECT_TRUE(m_vias[0].contains(QStringLiteral("VIA DO ESTABELECIMENTO"))) << m_vias[0].toStdString();
    EXPECT_EQ(Impresso().toHex(' '), Bytes(m_vias[0]).toHex(' '));
    EXPECT_EQ(Impresso().count(QByteArray("\x1D\x56\x31")), 2);

    // Then confirmed by the client's control field, and nothing left pending.
    ASSERT_TRUE(m_sim.EsperarEvento(QStringLiteral("CONFIRMADA")));
    const QStringList cnf = PedidosDo(QStringLiteral("CNF"));
    ASSERT_EQ(cnf.size(), 1);
    EXPECT_TRUE(cnf[0].contains(QStringLiteral("027-000 = ") + Campo(respostas[0], QStringLiteral("controle"))))
        << cnf[0].toStdString();
    EXPECT_EQ(Campo(m_sim.Eventos(QStringLiteral("CONFIRMADA"))[0], QStringLiteral("nsu")), nsu);
    EXPECT_TRUE(m_sim.Eventos(QStringLiteral("DESFEITA")).isEmpty());
    EXPECT_FALSE(EstadoExiste());
    EXPECT_EQ(m_tefVenda->Service()->GetTransacoes()->Count(), 0);
    // Not a cancellation: no title changes.
    EXPECT_EQ(J(Situacao()), J({"1|A", "2|A", "3|B", "4|A", "5|A"}));
    for (const QString& a : m_avisos)
        EXPECT_FALSE(a.startsWith(shell::kTituloAvisoImportanteTef + u'|')) << a.toStdString();
}

TEST_P(TefAdministracaoRealTest, AnAdministrationAnsweredAsACardCancellationCancelsThatSalesOpenTitles)
{
    Iniciar(QStringLiteral("acoes=aprovar\nadm_cancelamento=1\nadm_nsu_cancelado=555\n"));
    if (HasFatalFailure())
        return;
    shell::SistemaPDV().AdministracaoTef();

    // Concluded as any approved administration: printed and confirmed.
    EXPECT_EQ(m_vias.size(), 1);
    EXPECT_FALSE(Impresso().isEmpty());
    ASSERT_TRUE(m_sim.EsperarEvento(QStringLiteral("CONFIRMADA")));
    EXPECT_FALSE(EstadoExiste());
    // Only the open titles of network "REDE TESTE" and NSU 555, debited from its account.
    EXPECT_EQ(J(Situacao()), J({"1|C", "2|C", "3|B", "4|A", "5|A"}));
    EXPECT_EQ(Saldo(), QStringLiteral("350.00"));
    EXPECT_EQ(CommittedRows("select OBSERVACOES from LOG_SYS where TIPO = '06'").size(), 2);
}

TEST_P(TefAdministracaoRealTest, ARefusedAdministrationShowsTheClientsTextAndWritesNothing)
{
    Iniciar(QStringLiteral("acoes=recusar\nadm_cancelamento=1\nadm_nsu_cancelado=555\n"));
    if (HasFatalFailure())
        return;
    shell::SistemaPDV().AdministracaoTef();

    EXPECT_TRUE(m_avisos.contains(shell::kTituloAvisoImportanteTef + QStringLiteral("|TRANSACAO NEGADA")))
        << m_avisos.join(u'\n').toStdString();
    EXPECT_TRUE(m_vias.isEmpty());
    EXPECT_FALSE(QFile::exists(m_impressora.filePath(QStringLiteral("ImpressoraCaixa.prn"))));
    EXPECT_TRUE(PedidosDo(QStringLiteral("CNF")).isEmpty());
    EXPECT_TRUE(PedidosDo(QStringLiteral("NCN")).isEmpty());
    // The service keeps nothing for a restart to settle.
    EXPECT_EQ(m_tefVenda->Service()->GetTransacoes()->Count(), 0);
    EXPECT_EQ(Pendentes(), 0);
    EXPECT_EQ(J(Situacao()), J({"1|A", "2|A", "3|B", "4|A", "5|A"}));
    EXPECT_EQ(Saldo(), QStringLiteral("500.00"));
    EXPECT_TRUE(CommittedRows("select OBSERVACOES from LOG_SYS where TIPO = '06'").isEmpty());
}

} // namespace
