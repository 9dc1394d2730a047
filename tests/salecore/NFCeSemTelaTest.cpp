// The demo station issuing NFC-e at SEFAZ (the loopback peer playing it), its sales rung through
// the sale session alone in a process with no screen. A paid sale is never lost and never issued
// twice: SEFAZ silent at F9 (nothing at all, or an authorisation whose answer comes too late)
// keeps the sale in the session and in its recovery file under its one number, and F9 or a
// restart's Retomar settles that number before any other is drawn, ending in one authorised,
// stored sale; a refusal reaches the operator and keeps the sale until the cashier's cancel key
// ends it with nothing sold; after the cancel keys the next sale starts with nothing of the
// last. Each table runs on UTC and on Brasília's clock, on both databases.
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

#include "DemoSemTelaFixture.h"
#include "core/ModoOperacao.h"
#include "salecore/AutorizadorVenda.h"
#include "salecore/CancelamentosVenda.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/nfe/ControladorFixture.h"
#include "tests/nfe_xml/FusoDoProcesso.h"

namespace {

using Modo = testutil::SefazPeer::Modo;
using semtela::kArroz;
using semtela::kFeijao;

// The demo supervisor's access code, typed where a cancel key asks for one.
const QString kCodigoSupervisor = QStringLiteral("011234");
const QString kErroFechamento = QStringLiteral("Ocorreu um erro tentando fechar a venda:\r\n");
const QString kVendaMantida = QStringLiteral(
    "A venda continua na tela com os seus pagamentos: corrija o problema e pressione F9 para fechá-la, ou cancele a "
    "venda.");
const QString kSemResposta = QStringLiteral(
    "A SEFAZ não respondeu. A venda continua na tela com a NFC-e nº %1: pressione F9 para tentar de novo. Antes de "
    "qualquer novo envio a situação dessa NFC-e é consultada na SEFAZ, e nenhuma outra nota é emitida para esta "
    "venda enquanto a SEFAZ não responder.");

// Everything the operator was told.
QStringList TextosAoOperador()
{
    return testutil::MensagensTeste().Textos();
}

// The station's till as the till module knows it, for the cancellation keys of a robot.
salecore::ITelaCancelamentosVenda::TSituacao CaixaDaEstacao()
{
    salecore::ITelaCancelamentosVenda::TSituacao s;
    s.caixaAberto = salecore::Caixa().GetCaixaAberto();
    s.numeroCaixa = salecore::Caixa().GetNumeroCaixa();
    return s;
}

class NFCeSemTelaTest : public DemoSemTelaFixture
{
protected:
    void TearDown() override
    {
        Desligar();
        DemoSemTelaFixture::TearDown();
    }

    // The station switched off: its session, then its globals, then its SEFAZ.
    void Desligar()
    {
        m_sessao.reset();
        m_estacao.reset();
        if (m_ambiente)
            m_ambiente->Encerrar();
        m_ambiente.reset();
    }

    // A fresh demo database `nome` at the station made to issue NFC-e as an installation makes
    // it (the certificate, the endpoint file in the program folder, the CA, the CSC), against a
    // SEFAZ of its own, waiting 2 s for each answer and querying a silent send once; the till
    // opened with 100,00 and a sale session over it.
    void EstacaoNFCe(const QString& nome)
    {
        Desligar();
        m_visao = semtela::VisaoRobo{};
        testutil::MensagensTeste().Limpar();
        m_ambiente = std::make_unique<controlador_teste::AmbienteSefazTeste>();
        m_ambiente->PrepararSefaz();
        NovoBanco(nome);
        QByteArray ini = semtela::Ajustes(ServerPrefix().chopped(1), m_path, m_dir.filePath(QStringLiteral("impressora")));
        ASSERT_TRUE(ini.contains("modo_operacao_cx=0"));
        ini.replace("modo_operacao_cx=0", "modo_operacao_cx=3");
        WriteIni(ini + m_ambiente->AjustesEstacaoNFe() + "TempoLimiteSefaz=2\r\n");
        data::FreeLocalConfig();
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
        m_ambiente->sefaz.EscreverServicos(m_dir.path());
        QFile::remove(salecore::CaminhoArquivoRecuperacao());
        ExecCommitted(QStringLiteral("update TABPARAM set NFCE_CSC = '%1', NUMMAXTENTATIVASWS = 1 where "
                                     "ACODEMPRESA = '01'")
                          .arg(controlador_teste::kCsc));
        Ligar();
        salecore::Caixa().AbrirCaixaEmEstagios(core::Variant(semtela::kContaCaixa), 100);
        ASSERT_TRUE(salecore::Caixa().GetCaixaAberto());
    }

    // The station's globals and a session over the same recovery file, as a start makes them.
    void Ligar()
    {
        m_estacao = std::make_unique<semtela::Estacao>();
        m_sessao = std::make_unique<salecore::TSessaoVenda>(
            salecore::ConfiguracaoVendaEstacao(),
            salecore::TVisoesSessaoVenda{nullptr, nullptr, m_visao, m_visao, m_visao, nullptr, &m_cancelamentos},
            std::make_shared<commerce::TProdutosHack>(), &m_movimentos);
        m_sessao->Fechamento().SetPausaFinal(0);
        m_sessao->Controlador().SetAutorizador(&m_autorizador);
    }

    // A restart: the session and the globals let go, made again, and what was under way resumed.
    void Reiniciar()
    {
        m_sessao.reset();
        m_estacao.reset();
        Ligar();
        m_sessao->Retomar(core::moNFCe);
    }

    testutil::SefazPeer& Sefaz() { return m_ambiente->sefaz; }

    // SEFAZ silent: the authorisation as `autorizacao` says, the situation query held unanswered.
    void Calar(const testutil::SefazPeer::Resposta& autorizacao)
    {
        Sefaz().Roteirizar(QStringLiteral("NFeAutorizacao4"), autorizacao);
        Sefaz().Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {Modo::Atraso});
    }
    void Voltar()
    {
        Sefaz().Roteirizar(QStringLiteral("NFeAutorizacao4"), {Modo::Sefaz});
        Sefaz().Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {Modo::Sefaz});
    }

    void Vender(const QString& entrada)
    {
        const salecore::TResultadoVenda r = m_sessao->VenderItem(entrada);
        ASSERT_TRUE(r.feito) << entrada.toStdString() << ": " << r.mensagem.toStdString();
    }
    void PagarEmDinheiro(double valor)
    {
        const salecore::TResultadoVenda r = m_sessao->Pagar(salecore::TAcaoVenda::actDinheiro, valor);
        ASSERT_TRUE(r.feito) << valor << ": " << r.mensagem.toStdString();
    }
    // Maria (customer 1, CPF 529.982.247-25) named as the sale's consumer.
    void ParaMaria()
    {
        salecore::TDadosVenda& dados = m_sessao->Dados();
        dados.clienteId = core::Variant(1);
        dados.cpfCnpjConsumidor = QStringLiteral("52998224725");
        dados.nomeConsumidor = QStringLiteral("MARIA");
        m_sessao->SalvarVenda();
    }
    // F9 with the station in NFC-e mode.
    salecore::TResultadoVenda F9() { return m_sessao->FecharVenda(core::moNFCe); }

    // What SEFAZ was asked, in order, each request as "<service> <note number>" (the number of
    // the key it carries, or the first voided one); the status service left out.
    QStringList Conversa() const
    {
        static const QRegularExpression chave(QStringLiteral("(?<![0-9])([0-9]{44})(?![0-9])"));
        static const QRegularExpression inicio(QStringLiteral("<nNFIni>([0-9]+)</nNFIni>"));
        QStringList linhas;
        for (const auto& p : m_ambiente->sefaz.Pedidos()) {
            const QString servico = p.caminho.section(u'/', -1);
            if (servico == QLatin1String("NFeStatusServico4"))
                continue;
            const QString corpo = QString::fromUtf8(p.corpo);
            const QRegularExpressionMatch m = chave.match(corpo);
            const QString numero = m.hasMatch() ? QString::number(m.captured(1).mid(25, 9).toInt())
                                                : inicio.match(corpo).captured(1);
            linhas << servico + u' ' + numero;
        }
        return linhas;
    }

    // The sale the session holds: its items, payments, stage, document and closing under way.
    QString NaSessao()
    {
        const salecore::TDadosVenda& d = m_sessao->Dados();
        return QStringLiteral("%1 itens|%2 pgtos|estágio %3|nota %4|%5")
            .arg(m_sessao->Venda().Itens().Count())
            .arg(m_sessao->Venda().Pagamentos().Count())
            .arg(d.estagio)
            .arg(d.notaId > 0 ? QStringLiteral("sim") : QStringLiteral("não"))
            .arg(m_sessao->Controlador().Operacao() == salecore::TOperacao::opFechandoCupom ? QStringLiteral("fechando")
                                                                                          : QStringLiteral("parada"));
    }

    // The sale the recovery file keeps, in the same words.
    static QString NoArquivo()
    {
        const QString arquivo = salecore::CaminhoArquivoRecuperacao();
        if (!QFile::exists(arquivo))
            return QStringLiteral("sem arquivo");
        salecore::TVendaRecuperada lida;
        salecore::LerArquivoRecuperacao(arquivo, 0, lida);
        QStringList itens, pgtos;
        for (const auto& i : lida.itens)
            itens << i.codigo;
        for (const auto& p : lida.pgtos)
            pgtos << p.codigo + u' ' + QString::number(p.valor, 'f', 2);
        return QStringLiteral("%1|%2|estágio %3|nota %4|%5")
            .arg(itens.join(u','), pgtos.join(u','))
            .arg(lida.dados.estagio)
            .arg(lida.dados.notaId > 0 ? QStringLiteral("sim") : QStringLiteral("não"))
            .arg(lida.dados.operacao == salecore::TOperacao::opFechandoCupom ? QStringLiteral("fechando")
                                                                             : QStringLiteral("parada"));
    }

    // What the sales left in the database: each document with its status, number and
    // consumer; then its payments, the till's sale movements and the stock rows.
    QStringList Rastro() const
    {
        QStringList r = CommittedRows(QStringLiteral(
            "select 'nota', ID, ASTATUS, MODELO, DOCUMENTO, coalesce(ACODCLIENTE, '-'), coalesce(ACGC, '-') from NOTAS "
            "order by ID"));
        r << CommittedRows(QStringLiteral("select 'pgto', NOTA_ID, PGTO_ID, cast(cast(VALOR as numeric(15,2)) as "
                                          "varchar(20)) from NOTAS_PGTOS order by NOTA_ID, ID"));
        r << CommittedRows(QStringLiteral("select 'caixa', coalesce(NOTA_ID, 0), COD_OP, PAGAMENTO, OPERACAO, "
                                          "cast(cast(NVALORRECEBIDO as numeric(15,2)) as varchar(20)) from MOVCAIXA "
                                          "where COD_OP <> '01' order by ID"));
        r << CommittedRows(QStringLiteral("select 'estoque', ACODPRODUTO, cast(cast(NQTDEMOV as numeric(15,3)) as "
                                          "varchar(20)), coalesce(ANUMNOTA, '-') from MOVESTOQ where ATIPOMOV <> 'I' "
                                          "order by ICONTADOR"));
        return r;
    }

    void SefazCalada(const char* fuso);
    void SefazRecusa(const char* fuso);
    void TeclasDeCancelamento(const char* fuso);

    semtela::VisaoRobo m_visao;
    salecore::TCancelamentosSemTela m_cancelamentos{CaixaDaEstacao};
    salecore::TAutorizadorVenda m_autorizador;
    salecore::TCaixaMovimentosVenda m_movimentos;
    std::unique_ptr<controlador_teste::AmbienteSefazTeste> m_ambiente;
    std::unique_ptr<semtela::Estacao> m_estacao;
    std::unique_ptr<salecore::TSessaoVenda> m_sessao;
};

PDV_DB_BACKENDS(NFCeSemTelaTest);

// The rice (24,90) paid with 30,00 in cash; F9 while SEFAZ answers nothing within the 2 s the
// station waits, neither the send nor the situation query. SEFAZ never got the note, or it
// authorised it and its answer came too late. F9 is refused with the system's words, the sale
// stays whole in the session and in its recovery file with its stored document, under its one
// number. SEFAZ back, F9 in the same session or Retomar after a restart first asks the number's
// situation: the note SEFAZ authorised closes the sale under that number; a number SEFAZ never
// saw is voided and the sale leaves under the next. One authorised note at SEFAZ, one stored
// sale: its cash and change, one till movement, one stock row.
void NFCeSemTelaTest::SefazCalada(const char* fuso)
{
    const testutil::TFusoDoProcesso relogio(fuso);
    const struct
    {
        const char* caso;
        testutil::SefazPeer::Resposta autorizacao;
        bool reinicio;
        // What SEFAZ was asked in all.
        QStringList conversa;
    } casos[] = {
        {"nothing reaches SEFAZ, F9 again", {Modo::Atraso}, false,
         {"NFeAutorizacao4 1", "NFeConsultaProtocolo4 1", "NFeConsultaProtocolo4 1", "NFeInutilizacao4 1",
          "NFeAutorizacao4 2"}},
        {"nothing reaches SEFAZ, a restart", {Modo::Atraso}, true,
         {"NFeAutorizacao4 1", "NFeConsultaProtocolo4 1", "NFeConsultaProtocolo4 1", "NFeInutilizacao4 1",
          "NFeAutorizacao4 2"}},
        {"authorised, its answer too late, F9 again", {Modo::Sefaz, {}, 3000}, false,
         {"NFeAutorizacao4 1", "NFeConsultaProtocolo4 1", "NFeConsultaProtocolo4 1"}},
        {"authorised, its answer too late, a restart", {Modo::Sefaz, {}, 3000}, true,
         {"NFeAutorizacao4 1", "NFeConsultaProtocolo4 1", "NFeConsultaProtocolo4 1"}},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EstacaoNFCe(QStringLiteral("calada%1").arg(++n));
        Vender(kArroz);
        PagarEmDinheiro(30);
        Calar(c.autorizacao);

        const salecore::TResultadoVenda recusado = F9();
        EXPECT_FALSE(recusado.feito);
        EXPECT_EQ(recusado.desfecho, salecore::TDesfechoVenda::Recusado);
        const QStringList textos = TextosAoOperador();
        ASSERT_EQ(textos.size(), 1) << J(textos);
        EXPECT_TRUE(textos[0].startsWith(kErroFechamento + QStringLiteral("A SEFAZ não respondeu ao envio da NFC-e nº 1.")))
            << textos[0].toStdString();
        EXPECT_TRUE(textos[0].endsWith(QStringLiteral("\r\n\r\n") + kSemResposta.arg(1))) << textos[0].toStdString();
        EXPECT_EQ(m_visao.concluidas, 0);
        EXPECT_EQ(NaSessao().toStdString(), "1 itens|1 pgtos|estágio 1|nota sim|fechando");
        m_sessao->AguardarGravacao();
        EXPECT_EQ(NoArquivo().toStdString(), "000001|00 30.00|estágio 1|nota sim|fechando");
        // Stored under its one number; nothing else was sent or drawn.
        EXPECT_EQ(J(CommittedRows(QStringLiteral("select DOCUMENTO from NOTAS"))), J({"000000001"}));
        EXPECT_EQ(J(Conversa()), J({"NFeAutorizacao4 1", "NFeConsultaProtocolo4 1"}));

        Voltar();
        if (c.reinicio) {
            Reiniciar();
        } else {
            const salecore::TResultadoVenda fechada = F9();
            EXPECT_TRUE(fechada.feito) << fechada.mensagem.toStdString();
        }
        EXPECT_EQ(m_visao.concluidas, 1);
        EXPECT_EQ(J(TextosAoOperador()), J(textos)) << "nothing more told";
        EXPECT_EQ(J(Conversa()), J(c.conversa));
        const auto notas = Sefaz().Notas();
        ASSERT_EQ(notas.size(), 1u);
        EXPECT_EQ(notas[0].cStat.toStdString(), "100");
        const QString numero = notas[0].chave.mid(25, 9);
        EXPECT_EQ(J(CommittedRows(QStringLiteral("select CHAVE_ACESSO, NUM_PROTOCOLO from NOTAS"))),
                  J({notas[0].chave + u'|' + notas[0].nProt}));
        const QString nota = CommittedRows(QStringLiteral("select ID from NOTAS")).value(0);
        EXPECT_EQ(J(Rastro()), J({QStringLiteral("nota|%1|E|65|%2|-|-").arg(nota, numero),
                                  QStringLiteral("pgto|%1|80|5.10").arg(nota), QStringLiteral("pgto|%1|00|24.90").arg(nota),
                                  QStringLiteral("caixa|%1|10|00|E|24.90").arg(nota),
                                  QStringLiteral("estoque|000001|-1.000|") + nota}));
        EXPECT_EQ(Estoque(kArroz).toStdString(), "39.000");
        EXPECT_EQ(NoArquivo().toStdString(), "sem arquivo");
        EXPECT_EQ(NaSessao().toStdString(), "0 itens|0 pgtos|estágio 9|nota sim|parada");

        // A start after it resumes nothing.
        Reiniciar();
        EXPECT_EQ(m_visao.concluidas, 1);
        EXPECT_EQ(CommittedCount(QStringLiteral("NOTAS")), 1);
        EXPECT_EQ(J(Conversa()), J(c.conversa));
    }
}

TEST_P(NFCeSemTelaTest, WithSefazSilentAPaidSaleStaysAndEndsInOneAuthorisedSaleUnderUtc)
{
    SefazCalada("UTC");
}

TEST_P(NFCeSemTelaTest, WithSefazSilentAPaidSaleStaysAndEndsInOneAuthorisedSaleUnderBrasiliasClock)
{
    SefazCalada("America/Sao_Paulo");
}

// The rice paid with 30,00 in cash, F9 while SEFAZ refuses the note: a value of the note
// refused, or the whole batch. The refusal's words reach the operator with the sale kept in
// the session and in its file; the cancel key (F2, the supervisor's code typed) ends it: no
// document, payment, till movement or stock row of it is left as sold, the drawer holds the
// opening's 100,00 alone and the file is gone. SEFAZ authorised nothing.
void NFCeSemTelaTest::SefazRecusa(const char* fuso)
{
    const testutil::TFusoDoProcesso relogio(fuso);
    const QString valor = QStringLiteral("Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.");
    const QString lote = QStringLiteral("Rejeição: Consumo Indevido");
    const struct
    {
        const char* caso;
        std::function<void(testutil::SefazPeer&)> recusar;
        QString texto;
    } casos[] = {
        {"a value refused", [&](testutil::SefazPeer& s) { s.DecidirAutorizacao(QStringLiteral("610"), valor); },
         QStringLiteral("Erro: 610-") + valor + QStringLiteral("\r\nAmbiente: 2\r\nVersão Aplicativo: PEER-1.0")},
        {"the batch refused", [&](testutil::SefazPeer& s) { s.RecusarLote(QStringLiteral("656"), lote); },
         QStringLiteral("Erro: 656-") + lote + QStringLiteral("\r\nAmbiente: 2")},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EstacaoNFCe(QStringLiteral("recusa%1").arg(++n));
        Vender(kArroz);
        PagarEmDinheiro(30);
        c.recusar(Sefaz());

        const salecore::TResultadoVenda recusado = F9();
        EXPECT_FALSE(recusado.feito);
        EXPECT_EQ(J(TextosAoOperador()), J({kErroFechamento + c.texto + QStringLiteral("\r\n\r\n") + kVendaMantida}));
        EXPECT_EQ(NaSessao().toStdString(), "1 itens|1 pgtos|estágio 1|nota sim|fechando");
        m_sessao->AguardarGravacao();
        EXPECT_EQ(NoArquivo().toStdString(), "000001|00 30.00|estágio 1|nota sim|fechando");

        const salecore::TResultadoVenda cancelada = m_sessao->CancelarVenda(kCodigoSupervisor);
        EXPECT_TRUE(cancelada.feito) << cancelada.mensagem.toStdString() << J(TextosAoOperador());
        EXPECT_EQ(TextosAoOperador().size(), 1) << J(TextosAoOperador());
        EXPECT_EQ(NaSessao().toStdString(), "0 itens|0 pgtos|estágio 0|nota não|parada");
        EXPECT_EQ(NoArquivo().toStdString(), "sem arquivo");
        EXPECT_EQ(J(Rastro()), J({}));
        EXPECT_DOUBLE_EQ(salecore::Caixa().GetSaldoDinheiro(), 100);
        EXPECT_EQ(Estoque(kArroz).toStdString(), "40.000");
        EXPECT_TRUE(Sefaz().Notas().empty());
        EXPECT_EQ(J(Conversa()), J({"NFeAutorizacao4 1"}));
    }
}

TEST_P(NFCeSemTelaTest, ASaleSefazRefusesStaysUntilTheCancelKeyEndsItUnderUtc)
{
    SefazRecusa("UTC");
}

TEST_P(NFCeSemTelaTest, ASaleSefazRefusesStaysUntilTheCancelKeyEndsItUnderBrasiliasClock)
{
    SefazRecusa("America/Sao_Paulo");
}

// Maria's rice paid with 30,00 in cash, then a cancel key: F2 before F9; F2 on the sale kept
// after SEFAZ refused it; Alt+F2 on its note once authorised (cancelled at SEFAZ). The next
// item starts a sale of its own: no consumer, payment, stage or document of Maria's reaches
// it, and the beans (8,49) paid exactly leave as a note of nobody's with only their own cash.
void NFCeSemTelaTest::TeclasDeCancelamento(const char* fuso)
{
    const testutil::TFusoDoProcesso relogio(fuso);
    const struct
    {
        const char* caso;
        std::function<salecore::TResultadoVenda()> cancelar;
        // What SEFAZ was asked by then: the refused number is voided once the next sale is
        // stored, the authorised one cancelled by its event.
        QStringList conversa;
        // What the operator was told: the refusal alone.
        qsizetype ditas;
    } casos[] = {
        {"F2 before F9", [this] { return m_sessao->CancelarVenda(kCodigoSupervisor); }, {"NFeAutorizacao4 1"}, 0},
        {"F2 on the sale kept after a refusal",
         [this] {
             Sefaz().DecidirAutorizacao(QStringLiteral("610"), QStringLiteral("Rejeição: Total da NF difere"));
             EXPECT_FALSE(F9().feito);
             Sefaz().DecidirAutorizacao({}, {});
             return m_sessao->CancelarVenda(kCodigoSupervisor);
         },
         {"NFeAutorizacao4 1", "NFeAutorizacao4 2", "NFeConsultaProtocolo4 1", "NFeInutilizacao4 1"}, 1},
        {"Alt+F2 after F9",
         [this] {
             const salecore::TResultadoVenda fechada = F9();
             EXPECT_TRUE(fechada.feito) << fechada.mensagem.toStdString();
             return m_sessao->CancelarUltimoDocumento(kCodigoSupervisor);
         },
         {"NFeAutorizacao4 1", "NFeRecepcaoEvento4 1", "NFeAutorizacao4 2"}, 0},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EstacaoNFCe(QStringLiteral("teclas%1").arg(++n));
        Vender(kArroz);
        ParaMaria();
        PagarEmDinheiro(30);
        const salecore::TResultadoVenda cancelada = c.cancelar();
        ASSERT_TRUE(cancelada.feito) << cancelada.mensagem.toStdString() << J(TextosAoOperador());
        EXPECT_EQ(NoArquivo().toStdString(), "sem arquivo");

        Vender(kFeijao);
        const salecore::TDadosVenda& d = m_sessao->Dados();
        EXPECT_EQ(QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                      .arg(d.clienteId.isNull() ? QStringLiteral("-") : d.clienteId.toString(), d.cpfCnpjConsumidor,
                           d.nomeConsumidor)
                      .arg(d.estagio)
                      .arg(d.flagsCancelamento)
                      .arg(d.notaId > 0 ? QStringLiteral("nota") : QStringLiteral("-"))
                      .arg(m_sessao->Venda().Pagamentos().Count())
                      .toStdString(),
                  "-|||0|0|-|0");
        PagarEmDinheiro(8.49);
        const salecore::TResultadoVenda fechada = F9();
        ASSERT_TRUE(fechada.feito) << fechada.mensagem.toStdString() << J(TextosAoOperador());
        const QString nota = QString::number(m_sessao->Dados().notaId);
        const auto notas = Sefaz().Notas();
        ASSERT_FALSE(notas.empty());
        EXPECT_FALSE(notas.back().nfe.contains("52998224725")) << "Maria is not the beans' consumer";
        EXPECT_EQ(J(Rastro().filter(QRegularExpression(QStringLiteral("^(nota|pgto|caixa)\\|%1\\|").arg(nota)))),
                  J({QStringLiteral("nota|%1|E|65|%2|-|-").arg(nota, notas.back().chave.mid(25, 9)),
                     QStringLiteral("pgto|%1|00|8.49").arg(nota), QStringLiteral("caixa|%1|10|00|E|8.49").arg(nota)}));
        EXPECT_EQ(Estoque(kArroz).toStdString(), "40.000");
        EXPECT_EQ(Estoque(kFeijao).toStdString(), "59.000");
        EXPECT_EQ(J(Conversa()), J(c.conversa));
        EXPECT_EQ(TextosAoOperador().size(), c.ditas) << J(TextosAoOperador());
    }
}

TEST_P(NFCeSemTelaTest, AfterTheCancelKeysTheNextSaleKeepsNothingOfTheLastUnderUtc)
{
    TeclasDeCancelamento("UTC");
}

TEST_P(NFCeSemTelaTest, AfterTheCancelKeysTheNextSaleKeepsNothingOfTheLastUnderBrasiliasClock)
{
    TeclasDeCancelamento("America/Sao_Paulo");
}

} // namespace
