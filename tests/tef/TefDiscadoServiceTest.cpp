// The TEF service against the simulated payment client, through the real folders: requests,
// acknowledgements and answers, each of the client's misbehaviours, the conclusion (vouchers,
// confirmation, refusal, cancellation) and what a restart finds in the state file.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/Exceptions.h"
#include "tef/ArquivoEstado.h"
#include "tef/TefDiscadoService.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"
#include "tests/tef/simulador/SimuladorTef.h"

using simulador_tef::Campo;
using simulador_tef::SimuladorTef;

namespace {

// Counts its polls; sleeps as the real one does.
class ServicoContado : public tef::TTefDiscadoService
{
public:
    using TTefDiscadoService::TTefDiscadoService;
    // Public so that a test can zero it after Inicializar, whose own check of the client also
    // polls; what is counted from then on belongs to the exchange under test alone.
    int esperas = 0;

protected:
    void Esperar(int ms) override
    {
        // Counting comes on top of the real sleep, not instead of it. Without the base call the
        // attempts would run out before the simulated client had time to answer.
        ++esperas;
        TTefDiscadoService::Esperar(ms);
    }
};

// Shared ground of the service's tests. A temporary folder holds the state file, the log and the
// service's own folder, so a second service made on it acts as the program after a restart. The
// service's callbacks write into the lists and counters below, and the tests compare these with
// the events and requests the simulator recorded. The usual order is IniciarSimulador, Servico,
// Inicializar, then a card, then a conclusion or a cancellation.
class TefDiscadoServiceTest : public ::testing::Test
{
protected:
    QTemporaryDir programa;
    std::unique_ptr<SimuladorTef> sim;
    // The number is the message type the service passed. An empty text is recorded too: type 0
    // without text becomes "0: ", which the refused card's test looks for.
    QStringList mensagens;  // "tipo: texto"
    QStringList impressoes; // "via1|via2"
    // Kept in the order of the calls, so the last entry tells whether the input is blocked at that
    // moment; a handler can look at it in the middle of a conclusion.
    QStringList bloqueios;  // "B" and "L"
    // Read at the moment of printing, so a test may set it after the service was made and even
    // after the card was approved.
    bool falharImpressao = false;
    // Lets one attempt fail among several. With n == 2 the first voucher prints, the second fails,
    // and the third attempt, a cancellation's voucher, prints again.
    std::function<bool(int)> falharNaImpressao; // by the attempt's number from 1
    // Failed attempts count as well, so after one failure this is one ahead of the size of
    // impressoes.
    int tentativasImpressao = 0;
    int cancelamentosImpressao = 0;

    // Makes the service's folder but not "gp", the client folder used when there is no simulator;
    // a test relies on that one missing to get the error about the folder.
    void SetUp() override { QDir(programa.path()).mkpath(QStringLiteral("tef")); }

    // The same path that Config gives the service, so the tests can read, replace or remove the
    // very file a restart will load.
    QString Estado() const { return programa.path() + QStringLiteral("/transacoes_tef.dat"); }

    bool IniciarSimulador(const QString& roteiro = {})
    {
        // The new simulator is built before the assignment destroys the one it replaces. Config
        // copies the folder's path as text, so a service made earlier goes on using the old
        // folder: start the simulator first, then make the service.
        sim = std::make_unique<SimuladorTef>(roteiro);
        return sim->Iniciar();
    }

    // Gives a new object at each call, so a test can change its limits before handing it to
    // Servico without touching other services. The limits are short to keep the tests quick.
    core::IConfigurationPtr Config()
    {
        auto c = core::TConfiguration::Create();
        c->SetString(QStringLiteral("tef.cfg.pasta_gp"), sim ? sim->Pasta() : programa.path() + QStringLiteral("/gp"));
        c->SetString(QStringLiteral("tef.cfg.pasta_tef"), programa.path() + QStringLiteral("/tef"));
        c->SetString(QStringLiteral("tef.cfg.arquivo_dat"), Estado());
        // In milliseconds. With the 1000 attempts below, the wait for the client's acknowledgement
        // lasts at most about 1 ms x 1000 = 1 s, the "de 1 s" that the test of Esc expects in the
        // operator's text.
        c->SetInteger(QStringLiteral("tef.cfg.tempo_entre_tentativas"), 1);
        c->SetInteger(QStringLiteral("tef.cfg.qtde_tentativas"), 1000);
        c->SetInteger(QStringLiteral("tef.cfg.tempo_destaque_comprovante"), 0);
        // In seconds, unlike the interval above: the wait for the answer itself, shown to the
        // operator as "de 2 s". At its end the operator is asked whether to go on.
        c->SetInteger(QStringLiteral("tef.cfg.tempo_max_resposta"), 2);
        // The tests start the simulator themselves; the one test in which the service has to start
        // the client turns this on.
        c->SetBoolean(QStringLiteral("tef.cfg.ativar_gp_auto"), false);
        // This name, the version, the capabilities number and the registration below come back in
        // the card request as 735-000, 736-000, 706-000 and 738-000, where the byte-for-byte test
        // compares them. Change them in both places.
        c->SetString(QStringLiteral("tef.cfg.nome_automacao"), QStringLiteral("VENDALUX"));
        c->SetString(QStringLiteral("tef.cfg.versao_automacao"), QStringLiteral("1.0"));
        c->SetInteger(QStringLiteral("tef.cfg.capacidades_automacao"), 207);
        c->SetString(QStringLiteral("tef.cfg.registro_certificacao"), QStringLiteral("12345"));
        // The service's own default is WARN. The test of the log's contents needs the exchanged
        // files and the state file written out in it.
        c->SetString(QStringLiteral("tef.cfg.logger.level"), QStringLiteral("DEBUG"));
        c->SetString(QStringLiteral("tef.cfg.logger.appender.FileAppender.FileName"),
                     programa.path() + QStringLiteral("/tef.log"));
        return c;
    }

    // Makes a service with recording callbacks but does not initialise it, so a test can still
    // replace a callback first. The callbacks hold the fixture's address, so the service must not
    // be used after the test ends.
    std::shared_ptr<ServicoContado> Servico(const core::IConfigurationPtr& config = nullptr)
    {
        auto s = std::make_shared<ServicoContado>(config ? config : Config());
        s->SetOnMensagemAoOperador([this](const QString& texto, int tipo) {
            mensagens << QStringLiteral("%1: %2").arg(tipo).arg(texto);
        });
        s->SetOnImprimirComprovante([this](const QString& via1, const QString& via2) {
            // The number is taken before deciding whether to fail, so a failed attempt uses up its
            // number and a retry gets the next one.
            const int numero = ++tentativasImpressao;
            // The empty function is checked before the call, since calling an empty std::function
            // throws an error of its own, which would pass for a printer failure.
            if (falharImpressao || (falharNaImpressao && falharNaImpressao(numero)))
                throw core::EOperationError(QStringLiteral("Impressora sem papel"));
            impressoes << via1 + u'|' + via2;
        });
        s->SetOnCancelamentoImpressao([this] { ++cancelamentosImpressao; });
        // By default a print failure is answered "no", which ends in the transaction being
        // refused. Tests that need a retry, or no handler, put their own in its place.
        s->SetOnErroImpressaoComprovante([](const tef::ITransacaoPtr&, const std::exception&, bool& repetir) {
            repetir = false;
        });
        s->SetOnBloquearEntrada([this](bool b) { bloqueios << (b ? QStringLiteral("B") : QStringLiteral("L")); });
        return s;
    }

    // Runs one whole card exchange and returns what the client answered. A refusal comes back as a
    // transaction whose return code is not "0", while an exchange that fails throws ETefError. The
    // default 10.50 goes out as 003-000 = 000000001050, in hundredths and filled up to twelve
    // digits.
    static tef::ITransacaoPtr Cartao(tef::ITefService& s, double valor = 10.50)
    {
        auto pedido = s.NovaSolicitacaoCartao(QStringLiteral("03"), QStringLiteral("CARTAO CREDITO"),
                                              QStringLiteral("0000001234"), valor);
        // These keys are set out of order on purpose of no test: the file the client reads has
        // them sorted, with 010-000 and 018-000 ahead of 730-000.
        pedido->SetCampo(QStringLiteral("730-000"), QStringLiteral("1"));
        pedido->SetCampo(QStringLiteral("731-000"), QStringLiteral("1"));
        pedido->SetCampo(QStringLiteral("732-000"), QStringLiteral("1"));
        pedido->SetCampo(QStringLiteral("010-000"), QStringLiteral("REDE TESTE"));
        pedido->SetCampo(QStringLiteral("018-000"), QStringLiteral("1"));
        return s.EnviarSolicitacaoCartao(pedido);
    }

    // A missing file and one that is not valid JSON both give an empty object, whose arrays then
    // read as size 0. A test that has to know the file is gone asks QFile::exists instead.
    QJsonObject LerEstado() const
    {
        QFile f(Estado());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // Gives bare file names; a caller that opens or removes one has to put the folder in front.
    QStringList Descartadas() const
    {
        return QDir(programa.path() + QStringLiteral("/tef")).entryList({QStringLiteral("resposta_descartada_*")});
    }

    // A log that cannot be opened reads as empty text, in which nothing is found. Check first that
    // something expected is there before concluding that something else is absent.
    QString Log() const
    {
        QFile f(programa.path() + QStringLiteral("/tef.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The requests the client read, by kind.
    QStringList Pedidos(const QString& tipo) const
    {
        QStringList r;
        // The kind is matched together with its key 000-000, so the same letters inside another
        // field do not count as a request of that kind.
        for (const QString& p : sim->Pedidos())
            if (p.contains(QStringLiteral("000-000 = ") + tipo))
                r << p;
        return r;
    }
};

// Comparing the whole file catches a key too many, a changed order and a wrong line ending alike.
// The payment form given to NovaSolicitacaoCartao must not show in it, although the returned
// transaction still carries that form.
TEST_F(TefDiscadoServiceTest, ACardRequestIsWrittenByteForByteWithoutThePrivateKeys)
{
    ASSERT_TRUE(IniciarSimulador());
    auto s = Servico();
    s->Inicializar();
    const tef::ITransacaoPtr t = Cartao(*s);
    ASSERT_EQ(t->GetCodigoRetorno(), QStringLiteral("0"));
    QList<QByteArray> crt;
    // The start's check of the client is a request too, so the list is narrowed to the card's
    // before counting.
    for (const QByteArray& p : sim->PedidosBrutos())
        if (p.startsWith("000-000 = CRT"))
            crt << p;
    ASSERT_EQ(crt.size(), 1);
    const QString id = t->GetIdentificacao();
    ASSERT_EQ(id.size(), 10);
    // The identification is new at each request and is therefore filled in from the transaction.
    // 733-000 is set neither by Config nor by Cartao: the service adds it by itself.
    const QString esperado = QStringLiteral("000-000 = CRT\r\n001-000 = %1\r\n002-000 = 0000001234\r\n"
                                            "003-000 = 000000001050\r\n010-000 = REDE TESTE\r\n018-000 = 1\r\n"
                                            "706-000 = 207\r\n730-000 = 1\r\n731-000 = 1\r\n732-000 = 1\r\n"
                                            "733-000 = 219\r\n735-000 = VENDALUX\r\n736-000 = 1.0\r\n"
                                            "738-000 = 12345\r\n999-999 = 0\r\n")
                                 .arg(id);
    EXPECT_EQ(crt[0], esperado.toLatin1());
    // The approval carries the payment form it was asked with.
    EXPECT_EQ(t->GetCodFormaPgto(), QStringLiteral("03"));
    EXPECT_EQ(t->GetDescFormaPgto(), QStringLiteral("CARTAO CREDITO"));
    EXPECT_DOUBLE_EQ(t->GetValor(), 10.50);
    EXPECT_EQ(s->GetTransacoes()->Count(), 1);
    EXPECT_EQ(t->GetStatus(), tef::stcPendente);
    // Kept for a restart, the vouchers' lines only for the owner.
    const QJsonObject estado = LerEstado();
    // With the approval the request has moved from the pending list to the approved one. Found in
    // both, it would be settled twice after a restart; found in neither, the approval would be
    // lost.
    EXPECT_EQ(estado.value(QStringLiteral("transacoes_aprovadas")).toArray().size(), 1);
    EXPECT_TRUE(estado.value(QStringLiteral("solicitacoes_pendentes")).toArray().isEmpty());
    // Masks the two read bits; zero means that neither the group nor others can read the file.
    EXPECT_EQ(QFile::permissions(Estado()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

// The straight path: the approval is printed once with both copies, then confirmed, and then
// leaves both the list and the disk. The test keeps its own pointer to the transaction, so it can
// still be read after the service has dropped it.
TEST_F(TefDiscadoServiceTest, ASaleIsConcludedVouchersOnceThenConfirmed)
{
    ASSERT_TRUE(IniciarSimulador());
    auto s = Servico();
    s->Inicializar();
    const tef::ITransacaoPtr t = Cartao(*s);
    s->ConcluirOperacoesPendentes();
    ASSERT_EQ(impressoes.size(), 1);
    QString via1, via2;
    t->ObterVias(via1, via2);
    EXPECT_FALSE(via1.isEmpty());
    EXPECT_FALSE(via2.isEmpty());
    EXPECT_EQ(impressoes[0], via1 + u'|' + via2);
    EXPECT_TRUE(mensagens.contains(QStringLiteral("4: Destaque a 2ª via do comprovante")));
    const QStringList cnf = Pedidos(QStringLiteral("CNF"));
    ASSERT_EQ(cnf.size(), 1);
    // The confirmation has to repeat the identification, the document, the network and field 027
    // of the approval it settles.
    for (const QString& campo : {QStringLiteral("001-000 = ") + t->GetIdentificacao(),
                                 QStringLiteral("002-000 = 0000001234"), QStringLiteral("010-000 = ") + t->GetRede(),
                                 QStringLiteral("027-000 = ") + t->GetCampo027()})
        EXPECT_TRUE(cnf[0].contains(campo)) << campo.toStdString();
    // The client handles the confirmation in its own time, so the event is awaited before its
    // fields are read.
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("CONFIRMADA")));
    EXPECT_EQ(Campo(sim->Eventos(QStringLiteral("CONFIRMADA"))[0], QStringLiteral("nsu")), t->GetNSU());
    EXPECT_EQ(s->GetTransacoes()->Count(), 0);
    EXPECT_FALSE(QFile::exists(Estado()));
    // Blocked while concluding, released at the end.
    ASSERT_FALSE(bloqueios.isEmpty());
    EXPECT_EQ(bloqueios.first(), QStringLiteral("B"));
    EXPECT_EQ(bloqueios.last(), QStringLiteral("L"));
}

// Printing and confirming are separate duties: this answer still has a voucher to print, but no
// CNF may follow it, and the state file has to go all the same.
TEST_F(TefDiscadoServiceTest, AnAnswerThatNeedsNoConfirmationGetsNone)
{
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=confirmacao_1\n")));
    auto s = Servico();
    s->Inicializar();
    Cartao(*s);
    s->ConcluirOperacoesPendentes();
    EXPECT_EQ(impressoes.size(), 1);
    EXPECT_TRUE(Pedidos(QStringLiteral("CNF")).isEmpty());
    EXPECT_FALSE(QFile::exists(Estado()));
}

TEST_F(TefDiscadoServiceTest, APrintFailureAnsweredNoRefusesTheTransaction)
{
    ASSERT_TRUE(IniciarSimulador());
    auto s = Servico();
    s->Inicializar();
    const tef::ITransacaoPtr t = Cartao(*s);
    falharImpressao = true;
    // Starts with a value other than the expected one, so the comparison also fails if the error
    // handler was not called.
    tef::TTipoComprovante tipoNaHoraDoErro = tef::tcComprovanteNF;
    s->SetOnErroImpressaoComprovante([&](const tef::ITransacaoPtr&, const std::exception& erro, bool& repetir) {
        EXPECT_EQ(core::ExceptionMessage(erro), QStringLiteral("Impressora sem papel"));
        // Asked inside the handler because it is the kind of the voucher being printed at that
        // moment; a card's voucher goes out as a management report.
        tipoNaHoraDoErro = s->TipoComprovante();
        // The operator answers with the input released.
        EXPECT_EQ(bloqueios.last(), QStringLiteral("L"));
        repetir = false;
    });
    s->ConcluirOperacoesPendentes();
    EXPECT_EQ(tipoNaHoraDoErro, tef::tcRelatorioGerencial);
    EXPECT_TRUE(impressoes.isEmpty());
    EXPECT_TRUE(Pedidos(QStringLiteral("CNF")).isEmpty());
    // A card not yet confirmed is settled by one NCN, which makes the client undo it. A CNF beside
    // it would leave the client with two opposite orders.
    ASSERT_EQ(Pedidos(QStringLiteral("NCN")).size(), 1);
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("DESFEITA")));
    EXPECT_TRUE(mensagens.contains(QStringLiteral("1: ") + t->GetTextoCancelamento()));
    EXPECT_EQ(cancelamentosImpressao, 1);
    EXPECT_FALSE(QFile::exists(Estado()));
    EXPECT_EQ(bloqueios.last(), QStringLiteral("L"));
}

TEST_F(TefDiscadoServiceTest, PrintedIsRecordedOnlyOnceThePrinterAnswers)
{
    ASSERT_TRUE(IniciarSimulador());
    auto s = Servico();
    s->Inicializar();
    const tef::ITransacaoPtr t = Cartao(*s);
    // What the state file says of the voucher at each step: "printed" and "in the printer",
    // 1 or 0.
    QStringList passos;
    // Reads the file from the disk rather than asking the service, so each step shows what a
    // restart would find if the program died right there. It needs the approval to be in the file.
    const auto anotar = [&](const QString& quando) {
        const QJsonObject tr = LerEstado().value(QStringLiteral("transacoes_aprovadas")).toArray()[0].toObject();
        passos << QStringLiteral("%1 %2 %3")
                      .arg(quando)
                      .arg(tr.value(QStringLiteral("comprovante_impresso")).toBool())
                      .arg(tr.value(QStringLiteral("comprovante_em_impressao")).toBool());
    };
    s->SetOnImprimirComprovante([&](const QString& via1, const QString& via2) {
        anotar(QStringLiteral("impressora"));
        // The counter goes up before the comparison: attempt 1 throws, attempt 2 prints.
        if (++tentativasImpressao == 1)
            throw core::EOperationError(QStringLiteral("Impressora sem papel"));
        impressoes << via1 + u'|' + via2;
    });
    s->SetOnErroImpressaoComprovante([&](const tef::ITransacaoPtr&, const std::exception&, bool& repetir) {
        anotar(QStringLiteral("erro"));
        repetir = true;
    });
    s->SetOnDepoisImprimirComprovante([&](tef::TTipoComprovante, const tef::ITransacaoPtr&) {
        anotar(QStringLiteral("impresso"));
        // The confirmation may go out after the voucher is recorded as printed, not before;
        // otherwise a crash in between could leave a confirmed card without proof of its voucher.
        EXPECT_TRUE(Pedidos(QStringLiteral("CNF")).isEmpty());
    });
    s->ConcluirOperacoesPendentes();
    // Step by step: the handing over is on disk before the printer is called (0 1), a reported
    // failure clears it (0 0), the retry sets it again (0 1), and success turns it into printed (1
    // 0). A restart that finds 0 1 therefore knows the printer had the voucher and gave no answer.
    EXPECT_EQ(passos.join(u';'), QStringLiteral("impressora 0 1;erro 0 0;impressora 0 1;impresso 1 0"));
    EXPECT_EQ(impressoes.size(), 1);
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("CONFIRMADA")));
    EXPECT_EQ(Campo(sim->Eventos(QStringLiteral("CONFIRMADA"))[0], QStringLiteral("nsu")), t->GetNSU());
    EXPECT_TRUE(Pedidos(QStringLiteral("NCN")).isEmpty());
    EXPECT_FALSE(QFile::exists(Estado()));
}

TEST_F(TefDiscadoServiceTest, ARestartFindingAVoucherInThePrinterUndoesTheSaleCardsAndSaysSo)
{
    ASSERT_TRUE(IniciarSimulador());
    QString nsu1, nsu2;
    {
        auto s = Servico();
        s->Inicializar();
        nsu1 = Cartao(*s, 10)->GetNSU();
        // Needed before the second card: the service refuses a new card while the last one is
        // still pending.
        s->ConfirmarTransacao();
        nsu2 = Cartao(*s, 20)->GetNSU();
    }
    // As a crash inside the second voucher's print leaves it: the first card confirmed with
    // its voucher, the second's voucher handed to the printer, never answered for.
    QJsonObject estado = LerEstado();
    QJsonArray transacoes = estado.value(QStringLiteral("transacoes_aprovadas")).toArray();
    ASSERT_EQ(transacoes.size(), 2);
    QJsonObject primeira = transacoes[0].toObject(), segunda = transacoes[1].toObject();
    // The objects taken from the array are copies, so the changed ones have to be put back into
    // the array, and the array into the state, before anything is written.
    primeira.insert(QStringLiteral("comprovante_impresso"), true);
    segunda.insert(QStringLiteral("comprovante_em_impressao"), true);
    transacoes[0] = primeira;
    transacoes[1] = segunda;
    estado.insert(QStringLiteral("transacoes_aprovadas"), transacoes);
    // Stage 1 is the printing of the vouchers, so the conclusion goes on from there instead of
    // starting anew.
    estado.insert(QStringLiteral("estagio_conclusao"), 1);
    tef::GravarArquivoEstado(Estado(), QJsonDocument(estado).toJson());

    auto s = Servico();
    s->Inicializar();
    s->ConcluirOperacoesPendentes();
    // Neither card voucher prints again: only the cancellation's own.
    ASSERT_EQ(impressoes.size(), 1);
    // The one print is that of the first card's cancellation. The second card was not confirmed
    // yet, so it is undone without a voucher.
    EXPECT_TRUE(impressoes[0].contains(QStringLiteral("CANCELAMENTO TEF")));
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("DESFEITA")));
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("CANCELADA")));
    // The two cards are reversed in different ways: the second, unconfirmed, is undone, while the
    // first had been confirmed and needs a cancellation request.
    EXPECT_EQ(Campo(sim->Eventos(QStringLiteral("DESFEITA"))[0], QStringLiteral("nsu")), nsu2);
    EXPECT_EQ(Campo(sim->Eventos(QStringLiteral("CANCELADA"))[0], QStringLiteral("nsu")), nsu1);
    // Other confirmations are legitimate here, such as the first card's, so the test checks that
    // none is the second card's instead of counting them.
    for (const QString& e : sim->Eventos(QStringLiteral("CONFIRMADA")))
        EXPECT_NE(Campo(e, QStringLiteral("nsu")), nsu2);
    EXPECT_EQ(cancelamentosImpressao, 1);
    // The program's message sink tells the operator once what became of the card.
    const QStringList avisos =
        testutil::MensagensTeste().Textos().filter(QStringLiteral("parou durante a impressão do comprovante TEF"));
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("NSU: ") + nsu2));
    EXPECT_TRUE(avisos[0].endsWith(QStringLiteral("A transação foi desfeita.")));
    EXPECT_EQ(s->GetTransacoes()->Count(), 0);
    EXPECT_FALSE(QFile::exists(Estado()));
}

TEST_F(TefDiscadoServiceTest, WithoutAPrintErrorHandlerPrintingIsNotRetriedForEver)
{
    ASSERT_TRUE(IniciarSimulador());
    auto s = Servico();
    // Takes away the handler that Servico installed. With nobody to ask, the failure has to count
    // as a "no": the printer fails at each attempt, and a "yes" would keep the conclusion in a
    // loop without end.
    s->SetOnErroImpressaoComprovante({});
    s->Inicializar();
    Cartao(*s);
    falharImpressao = true;
    s->ConcluirOperacoesPendentes();
    EXPECT_EQ(Pedidos(QStringLiteral("NCN")).size(), 1);
}

TEST_F(TefDiscadoServiceTest, TwoCardsTheSecondVoucherFailsTheFirstIsCancelled)
{
    ASSERT_TRUE(IniciarSimulador());
    auto s = Servico();
    s->Inicializar();
    const tef::ITransacaoPtr primeira = Cartao(*s, 10);
    // The second card payment settles the first before it is asked.
    EXPECT_THROW(Cartao(*s, 20), tef::ETefError);
    // Confirming sends the first card's CNF at once but leaves the card in the list, so its
    // voucher is still printed at the conclusion.
    s->ConfirmarTransacao();
    EXPECT_EQ(primeira->GetStatus(), tef::stcConfirmada);
    const tef::ITransacaoPtr segunda = Cartao(*s, 20);
    ASSERT_EQ(segunda->GetCodigoRetorno(), QStringLiteral("0"));
    // The first voucher prints, the second does not; then the cancellation's own voucher prints.
    falharNaImpressao = [](int n) { return n == 2; };
    s->ConcluirOperacoesPendentes();
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("DESFEITA")));
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("CANCELADA")));
    EXPECT_EQ(Campo(sim->Eventos(QStringLiteral("DESFEITA"))[0], QStringLiteral("nsu")), segunda->GetNSU());
    EXPECT_EQ(Campo(sim->Eventos(QStringLiteral("CANCELADA"))[0], QStringLiteral("nsu")), primeira->GetNSU());
    const QStringList cnc = Pedidos(QStringLiteral("CNC"));
    ASSERT_EQ(cnc.size(), 1);
    // The cancellation names the original card by its NSU and repeats its value: 10 becomes 1000
    // hundredths, written as 000000001000.
    EXPECT_TRUE(cnc[0].contains(QStringLiteral("012-000 = ") + primeira->GetNSU()));
    EXPECT_TRUE(cnc[0].contains(QStringLiteral("003-000 = 000000001000")));
    // Printed: the first card's voucher, then the cancellation's.
    ASSERT_EQ(impressoes.size(), 2);
    // The cancellation's answer is confirmed (two CNF in all: the first card, the cancellation).
    EXPECT_EQ(Pedidos(QStringLiteral("CNF")).size(), 2);
    EXPECT_EQ(cancelamentosImpressao, 1);
    EXPECT_FALSE(QFile::exists(Estado()));
}

TEST_F(TefDiscadoServiceTest, ARefusedCardLeavesTheListAndTellsTheOperator)
{
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=recusar\n")));
    auto s = Servico();
    s->Inicializar();
    const tef::ITransacaoPtr t = Cartao(*s);
    EXPECT_NE(t->GetCodigoRetorno(), QStringLiteral("0"));
    EXPECT_EQ(s->GetTransacoes()->Count(), 0);
    EXPECT_EQ(s->QtdeSolicitacoesPendentes(), 0);
    EXPECT_FALSE(QFile::exists(Estado()));
    // The refusal's text must be followed directly by an empty message of type 0. value(i + 1)
    // gives an empty string past the end of the list, so a missing message fails the comparison
    // instead of reading out of range.
    const int i = mensagens.indexOf(QStringLiteral("8: ") + t->GetMensagemOperador());
    ASSERT_GE(i, 0);
    EXPECT_EQ(mensagens.value(i + 1), QStringLiteral("0: "));
}

// Each case runs against a new simulator and a new service. The script makes the client misbehave
// in one way, and the table says whether the exchange fails, with which error, and whether the
// request may be forgotten. It is kept once the client may have acted on it.
TEST_F(TefDiscadoServiceTest, TheClientsMisbehaviours)
{
    struct Caso
    {
        const char* acao;
        // The error code expected from the exchange; 1 is the test's own mark for a case in which
        // the card must be approved without an error.
        int codigo;
        QString mensagem; // %1: the status file
        bool pendente;    // the request stays recorded for a restart
    };
    const Caso casos[] = {
        {"sem_status", -1, QStringLiteral("Gerenciador Padrão inativo"), false},
        {"status_id_errado", 0, QStringLiteral("Inconsistência no campo \"001-000\" do arquivo \"%1\""), true},
        {"status_sem_trailer", 0, QStringLiteral("Inconsistência no campo \"999-999\" do arquivo \"%1\""), true},
        {"duas_partes", 1, QString(), false},
        {"resposta_estranha", 1, QString(), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.acao);
        ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=") + QLatin1String(c.acao) + u'\n'));
        // The cases share one program folder. A pending request left by the case before would be
        // loaded by this case's service and spoil its counts.
        QFile::remove(Estado());
        auto config = Config();
        config->SetInteger(QStringLiteral("tef.cfg.qtde_tentativas"), 28);
        // 28 polls as shipped, far enough apart for a loaded machine's client to answer the
        // start's check.
        config->SetInteger(QStringLiteral("tef.cfg.tempo_entre_tentativas"), 20);
        auto s = Servico(config);
        s->Inicializar();
        s->esperas = 0;
        if (c.codigo == 1) {
            const tef::ITransacaoPtr t = Cartao(*s);
            EXPECT_EQ(t->GetCodigoRetorno(), QStringLiteral("0"));
            EXPECT_EQ(s->GetTransacoes()->Count(), 1);
            // The accepted answer must belong to the request just sent, even if another answer or
            // half of one was seen before it.
            EXPECT_EQ(t->GetIdentificacao(), Campo(sim->Eventos(QStringLiteral("PEDIDO")).last(), QStringLiteral("id")));
            continue;
        }
        try {
            Cartao(*s);
            ADD_FAILURE() << "no error";
        } catch (const tef::ETefError& erro) {
            EXPECT_EQ(erro.Code(), c.codigo);
            // The text is filled in where it has a place for the file name; the inactive client's
            // message has none.
            EXPECT_EQ(erro.message(), c.mensagem.contains(QStringLiteral("%1")) ? c.mensagem.arg(s->ArquivoStatus())
                                                                                 : c.mensagem);
        }
        // Memory and disk must agree: a request pending in one and not in the other would be
        // settled now but not after a restart, or the other way round.
        EXPECT_EQ(s->QtdeSolicitacoesPendentes(), c.pendente ? 1 : 0);
        EXPECT_EQ(LerEstado().value(QStringLiteral("solicitacoes_pendentes")).toArray().size(), c.pendente ? 1 : 0);
        if (c.codigo == -1) {
            // 28 polls, then the request is taken back: a client started later cannot charge
            // a card the sale counted as failed.
            EXPECT_EQ(s->esperas, 28);
            EXPECT_FALSE(QFile::exists(s->ArquivoRequisicao()));
        }
    }
}

TEST_F(TefDiscadoServiceTest, AnAnswerThatNeverComesIsGivenUpByTheOperatorAndUndoneWhenItComes)
{
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=tardia\n")));
    auto s = Servico();
    s->Inicializar();
    // The answers are used up one per question. The first lets the wait run for another limit of 2
    // s, the second ends it, hence the two messages counted below.
    testutil::MensagensTeste().respostas = {true, false}; // go on waiting once, then give up
    try {
        Cartao(*s);
        ADD_FAILURE() << "no error";
    } catch (const tef::ETefError& erro) {
        EXPECT_EQ(erro.Code(), tef::kTefTimeout);
    }
    EXPECT_EQ(testutil::MensagensTeste().Mensagens().size(), 2u);
    EXPECT_EQ(s->QtdeSolicitacoesPendentes(), 1);
    EXPECT_EQ(s->GetTransacoes()->Count(), 0);
    // Recorded for a restart with its payment form, no approval yet.
    const QJsonObject estado = LerEstado();
    const QJsonArray pendentes = estado.value(QStringLiteral("solicitacoes_pendentes")).toArray();
    ASSERT_EQ(pendentes.size(), 1);
    // The recorded text is the request with the payment form added, which the client's own file
    // leaves out. A late approval gets its form back from here.
    const QString pedido = pendentes[0].toObject().value(QStringLiteral("properties")).toString();
    EXPECT_TRUE(pedido.contains(QStringLiteral("CodFormaPgto = 03"))) << pedido.toStdString();
    EXPECT_TRUE(pedido.contains(QStringLiteral("000-000 = CRT")));
    EXPECT_TRUE(estado.value(QStringLiteral("transacoes_aprovadas")).toArray().isEmpty());
    // The client approves after all: the next exchange undoes that approval.
    sim->Liberar();
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("RESPOSTA")));
    // The next exchange has to find the answer in the folder, so the test waits for the file
    // itself as well as for the client's event.
    sim->EsperarArquivo(QStringLiteral("resp/intpos.001"));
    // Any exchange looks at the folder first, even a mere check of the client. The sale was
    // already told that this payment failed, so the approval found there must be undone and not
    // offered to it.
    EXPECT_TRUE(s->GerenciadorAtivo());
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("DESFEITA")));
    EXPECT_EQ(s->QtdeSolicitacoesPendentes(), 0);
    // Undone, it leaves nothing for the next conclusion to print or count.
    EXPECT_EQ(s->GetTransacoes()->Count(), 0);
    EXPECT_TRUE(LerEstado().isEmpty()) << "no state file";
}

// With OnAguardar set, every poll of a wait goes to it with what is awaited and for how long,
// and Esc (its answer true) stops the wait at that poll: the request withdrawn when the client
// never took it, kept for a late answer when it did, and the operator reads in Portuguese that
// the payment was not made. The wait is declared over before the error leaves the service.
TEST_F(TefDiscadoServiceTest, EscGivesUpAWaitForTheClientAtThePollItIsPressedAt)
{
    struct Caso
    {
        const char* nome;
        const char* roteiro;
        const char* espera;  // the text of the wait Esc is pressed in, up to its figures
        // Separates the first two cases, which share a script: the request file is either still
        // there when the wait ends or gone, and that alone tells the service whether the client
        // may be charging the card.
        bool clienteLevou;   // the client takes the request as Esc is pressed
        bool pendente;       // the request stays recorded for a late answer
    };
    const QString confirmacao = QStringLiteral("Aguardando confirmação de recebimento do gerenciador padrão (");
    const QString resposta = QStringLiteral("Aguardando resposta do gerenciador padrão (");
    const Caso casos[] = {
        {"a client that never takes the request", "acoes=sem_status\n", "confirmação", false, false},
        {"a client that takes it and never acknowledges", "acoes=sem_status\n", "confirmação", true, true},
        {"a client that acknowledges and dies", "acoes=morrer\n", "resposta", false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(IniciarSimulador(QString::fromLatin1(c.roteiro)));
        auto s = Servico();
        s->Inicializar();
        const QString alvo = QLatin1String(c.espera) == QLatin1String("resposta") ? resposta : confirmacao;
        QStringList chamadas; // the hook's calls: the text, or "fim" for the end of a wait
        // Counts the polls of the chosen wait only, so the same hook serves both waits; in the
        // third case the acknowledgement's polls go by uncounted.
        int pollsNoAlvo = 0;
        // Installed after Inicializar, so the start's check is not recorded. Returning true means
        // that Esc was pressed.
        s->SetOnAguardar([&](const QString& texto, int ms) {
            if (ms == 0 && texto.isEmpty()) {
                chamadas << QStringLiteral("fim");
                return false;
            }
            EXPECT_EQ(ms, 1);
            chamadas << texto;
            // The prefix is tested first, so a poll of another wait does not raise the count.
            // Polls 1 and 2 of the chosen wait return false and poll 3 goes on to press Esc.
            if (!texto.startsWith(alvo) || ++pollsNoAlvo < 3)
                return false;
            // The client shows that it took a request by removing its file. Done here, inside the
            // poll, the file goes at the very moment Esc is pressed.
            if (c.clienteLevou)
                QFile::remove(s->ArquivoRequisicao());
            return true;
        });
        s->esperas = 0;
        try {
            Cartao(*s);
            ADD_FAILURE() << "no error";
        } catch (const tef::ETefError& erro) {
            EXPECT_EQ(erro.Code(), tef::kTefTimeout);
            EXPECT_EQ(erro.message(), QStringLiteral("O gerenciador padrão não respondeu; o pagamento não foi feito."));
        }
        // Esc ended the wait at its own poll, and the end came last.
        EXPECT_EQ(pollsNoAlvo, 3);
        ASSERT_FALSE(chamadas.isEmpty());
        EXPECT_EQ(chamadas.last(), QStringLiteral("fim"));
        // "fim" entries lie between the texts, so the last real text is filtered out of the list.
        // Three polls of 1 ms are still 0 s; the limit shown is 2 s for the answer and 1 s (1000 x
        // 1 ms) for the acknowledgement.
        EXPECT_EQ(chamadas.filter(QRegularExpression(QStringLiteral("^Aguardando "))).last(),
                  alvo + QStringLiteral("0 s de %1 s).\nEsc: desistir de aguardar")
                             .arg(alvo == resposta ? 2 : 1))
            << chamadas.join(u'\n').toStdString();
        EXPECT_EQ(s->esperas, 0) << "the hook waits, not the service's sleep";
        EXPECT_TRUE(testutil::MensagensTeste().Mensagens().empty()) << "no question before giving up";
        EXPECT_EQ(s->QtdeSolicitacoesPendentes(), c.pendente ? 1 : 0);
        EXPECT_EQ(LerEstado().value(QStringLiteral("solicitacoes_pendentes")).toArray().size(), c.pendente ? 1 : 0);
        EXPECT_FALSE(QFile::exists(s->ArquivoRequisicao())) << "never left for a client started later";
        EXPECT_EQ(s->GetTransacoes()->Count(), 0);
        // The service goes before its state file is removed and the client stopped, so the next
        // case starts with nothing of this one.
        s.reset();
        QFile::remove(Estado());
        sim->Parar();
    }
}

// At the time limit the wait is declared over before the question, so the operator can answer
// it; the limit's "no" gives the same Portuguese error as Esc. The voucher's pause goes to
// the hook too, without a text.
TEST_F(TefDiscadoServiceTest, TheHookIsToldTheWaitIsOverBeforeTheQuestionAndPausesGoThroughIt)
{
    // The script gives one action per card: the first is answered late, the second approved
    // straight away.
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=tardia,aprovar\n")));
    auto config = Config();
    config->SetInteger(QStringLiteral("tef.cfg.tempo_destaque_comprovante"), 30);
    config->SetInteger(QStringLiteral("tef.cfg.tempo_max_resposta"), 1);
    auto s = Servico(config);
    s->Inicializar();
    QStringList chamadas;
    // Polls of one wait differ only in the seconds shown after "(", so the text is cut there and
    // repeats are left out. What remains is the order of waits, ends, pauses and questions. It
    // returns false throughout, so the wait ends by its limit.
    s->SetOnAguardar([&](const QString& texto, int ms) {
        if (ms == 0 && texto.isEmpty())
            chamadas << QStringLiteral("fim");
        else if (texto.isEmpty())
            chamadas << QStringLiteral("pausa %1").arg(ms);
        else if (chamadas.isEmpty() || chamadas.last() != texto.section(u'(', 0, 0))
            chamadas << texto.section(u'(', 0, 0);
        return false;
    });
    // The message sink writes into the same list as the hook, which makes the order between them
    // visible. It refers to this test's local list and is shared between tests, so it has to be
    // taken off again before the list is gone.
    testutil::MensagensTeste().observar = [&](const testutil::TMensagemOperador& m) {
        if (m.pergunta)
            chamadas << QStringLiteral("pergunta");
    };
    testutil::MensagensTeste().respostas = {false};
    try {
        Cartao(*s);
        ADD_FAILURE() << "no error";
    } catch (const tef::ETefError& erro) {
        EXPECT_EQ(erro.Code(), tef::kTefTimeout);
        EXPECT_EQ(erro.message(), QStringLiteral("O gerenciador padrão não respondeu; o pagamento não foi feito."));
    }
    const QString aguardaResposta = QStringLiteral("Aguardando resposta do gerenciador padrão ");
    const qsizetype pergunta = chamadas.indexOf(QStringLiteral("pergunta"));
    // Two entries have to come before the question, or mid(pergunta - 2) would not start where it
    // should; the check also stops the test if no question was found, when the index is -1.
    ASSERT_GT(pergunta, 1) << chamadas.join(u'\n').toStdString();
    EXPECT_EQ(chamadas.mid(pergunta - 2), (QStringList{aguardaResposta, QStringLiteral("fim"), QStringLiteral("pergunta")}))
        << chamadas.join(u'\n').toStdString();

    // The late approval is undone by the next card's exchange, which is approved and concluded:
    // the voucher's pause is the hook's, with no text.
    testutil::MensagensTeste().observar = nullptr;
    sim->Liberar();
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("RESPOSTA")));
    sim->EsperarArquivo(QStringLiteral("resp/intpos.001"));
    // One call does two things: it finds and undoes the late approval in the folder, then sends
    // this card's own request and returns its answer.
    ASSERT_EQ(Cartao(*s)->GetCodigoRetorno(), QStringLiteral("0"));
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("DESFEITA")));
    chamadas.clear();
    s->ConcluirOperacoesPendentes();
    EXPECT_EQ(impressoes.size(), 1);
    EXPECT_TRUE(chamadas.contains(QStringLiteral("pausa 30"))) << chamadas.join(u'\n').toStdString();
    // A pause is closed by the same end call as a wait, so a hook that shows something during it
    // knows when to take it away.
    EXPECT_EQ(chamadas.at(chamadas.indexOf(QStringLiteral("pausa 30")) + 1), QStringLiteral("fim"));
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("CONFIRMADA")));
}

// Unlike a late answer found during an exchange, one found at the start is not undone by the
// service. The program has just restarted and may still have the sale open, so the approval waits
// in the list as pending for a conclusion or a cancellation.
TEST_F(TefDiscadoServiceTest, ALateAnswerFoundAtTheStartJoinsTheListForTheCallerToSettle)
{
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=tardia\n")));
    {
        auto s = Servico();
        s->Inicializar();
        testutil::MensagensTeste().respostas = {false};
        EXPECT_THROW(Cartao(*s), tef::ETefError);
    }
    sim->Liberar();
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("RESPOSTA")));
    sim->EsperarArquivo(QStringLiteral("resp/intpos.001"));
    auto s = Servico();
    s->Inicializar();
    ASSERT_EQ(s->GetTransacoes()->Count(), 1);
    EXPECT_EQ(s->GetTransacoes()->Item(0)->GetStatus(), tef::stcPendente);
    // The form comes from the recorded request, as the file sent to the client does not carry it.
    EXPECT_EQ(s->GetTransacoes()->Item(0)->GetCodFormaPgto(), QStringLiteral("03"));
    // The approval was not confirmed, so cancelling it ends as undone at the client.
    s->CancelarTransacoes();
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("DESFEITA")));
    EXPECT_FALSE(QFile::exists(Estado()));
}

TEST_F(TefDiscadoServiceTest, AStrayAnswerAtTheStartIsSetAside)
{
    ASSERT_TRUE(IniciarSimulador());
    QFile resposta(sim->Arquivo(QStringLiteral("resp/intpos.001")));
    ASSERT_TRUE(resposta.open(QIODevice::WriteOnly));
    // Complete and approved by its own fields, trailer included; what makes it stray is an
    // identification that no recorded request has.
    resposta.write("000-000 = CRT\r\n001-000 = 0101000000\r\n003-000 = 000000009999\r\n009-000 = 0\r\n999-999 = 0\r\n");
    resposta.close();
    auto s = Servico();
    s->Inicializar();
    EXPECT_EQ(s->GetTransacoes()->Count(), 0);
    EXPECT_FALSE(QFile::exists(sim->Arquivo(QStringLiteral("resp/intpos.001"))));
    EXPECT_EQ(QDir(programa.path() + QStringLiteral("/tef")).entryList({QStringLiteral("resposta_descartada_*")}).size(), 1);
}

TEST_F(TefDiscadoServiceTest, ANewRequestWhileTheLastIsPendingIsRefusedBeforeAnythingIsWritten)
{
    ASSERT_TRUE(IniciarSimulador());
    auto s = Servico();
    s->Inicializar();
    Cartao(*s);
    // Taken after the first card and compared after the refused one: an unchanged count shows that
    // the client was not sent another request.
    const int pedidos = sim->Pedidos().size();
    try {
        Cartao(*s);
        ADD_FAILURE() << "no error";
    } catch (const tef::ETefError& erro) {
        EXPECT_EQ(erro.Code(), -4);
        EXPECT_EQ(erro.message(), QStringLiteral("Transação pendente"));
    }
    EXPECT_EQ(sim->Pedidos().size(), pedidos);
    // Settling the pending transaction is the way out of the refusal, and it must still work after
    // the error.
    EXPECT_NO_THROW(s->ConfirmarTransacao());
    EXPECT_EQ(Pedidos(QStringLiteral("CNF")).size(), 1);
}

TEST_F(TefDiscadoServiceTest, ARequestFileLeftInTheFolderStopsTheExchange)
{
    ASSERT_TRUE(IniciarSimulador());
    auto s = Servico();
    s->Inicializar();
    // With the client stopped nobody takes the file below out of the folder, so the service finds
    // it there when it wants to write its own request.
    sim->Parar();
    QFile sobra(s->ArquivoRequisicao());
    ASSERT_TRUE(sobra.open(QIODevice::WriteOnly));
    sobra.write("000-000 = ATV\r\n");
    sobra.close();
    try {
        Cartao(*s);
        ADD_FAILURE() << "no error";
    } catch (const tef::ETefError& erro) {
        EXPECT_EQ(erro.Code(), -3);
    }
    // The exchange stopped before writing, so there is no request that the client could still
    // answer.
    EXPECT_EQ(s->QtdeSolicitacoesPendentes(), 0);
    // Anything but "the client is down" counts as an answer.
    EXPECT_TRUE(s->TentarEnviarSolicitacao(s->NovaSolicitacaoAdministrativa()));
    auto config = Config();
    // Three attempts instead of 1000: the client is known to be down, and the check should give up
    // quickly.
    config->SetInteger(QStringLiteral("tef.cfg.qtde_tentativas"), 3);
    auto t = Servico(config);
    EXPECT_FALSE(t->GerenciadorAtivo());
}

TEST_F(TefDiscadoServiceTest, TheServiceRefusesWhatItCannotDo)
{
    auto s = Servico();
    EXPECT_EQ(testutil::MessageOf<core::EOperacaoInvalida>([&] { s->NovaSolicitacaoConfirmacao(); }),
              QStringLiteral("Não há nenhuma transação em andamento"));
    // These calls need the lists that Inicializar loads from the state file. Before it they are
    // refused with the same message, whatever the file holds.
    for (const auto& f : std::vector<std::function<void()>>{[&] { s->ConcluirOperacoesPendentes(); },
                                                            [&] { s->CancelarTransacoes(); },
                                                            [&] { s->ConfirmarTransacao(); },
                                                            [&] { s->NaoConfirmarTransacao(); }})
        EXPECT_EQ(testutil::MessageOf<tef::ETefError>(f), QStringLiteral("Serviço não inicializado"));
    // Folders that do not exist.
    EXPECT_EQ(testutil::MessageOf<tef::ETefError>([&] { s->Inicializar(); }),
              QStringLiteral("A pasta de arquivos \"%1\" não existe").arg(programa.path() + QStringLiteral("/gp")));
    // The folders alone get past the first check; with no client behind them the start still
    // fails, now for want of an answer.
    QDir(programa.path()).mkpath(QStringLiteral("gp/req"));
    QDir(programa.path()).mkpath(QStringLiteral("gp/resp"));
    auto config = Config();
    config->SetInteger(QStringLiteral("tef.cfg.qtde_tentativas"), 3);
    auto t = Servico(config);
    EXPECT_EQ(testutil::MessageOf<tef::ETefError>([&] { t->Inicializar(); }),
              QStringLiteral("Gerenciador padrão não está ativo"));
    EXPECT_FALSE(t->Inicializado());
    // From here on there is a client and the start succeeds, so the same two calls fail for the
    // other reason: the list is empty.
    ASSERT_TRUE(IniciarSimulador());
    auto u = Servico();
    u->Inicializar();
    for (const auto& f : std::vector<std::function<void()>>{[&] { u->ConcluirOperacoesPendentes(); },
                                                            [&] { u->CancelarTransacoes(); }})
        EXPECT_EQ(testutil::MessageOf<tef::ETefError>(f), QStringLiteral("Não há transações TEF em andamento"));
}

TEST_F(TefDiscadoServiceTest, TheServiceStartsTheClientItself)
{
    sim = std::make_unique<SimuladorTef>(QStringLiteral("inicio_ms=200\n"));
    // The simulator is not started here. Its program is copied under the name by which the service
    // looks for the client, so its PRONTO event shows that the service launched it.
    sim->CopiarExecutavel(QStringLiteral("tef_dial"));
    auto config = Config();
    config->SetBoolean(QStringLiteral("tef.cfg.ativar_gp_auto"), true);
    // 400 attempts of 5 ms are about 2 s, ten times the 200 ms that the script makes the client
    // take to start.
    config->SetInteger(QStringLiteral("tef.cfg.qtde_tentativas"), 400);
    config->SetInteger(QStringLiteral("tef.cfg.tempo_entre_tentativas"), 5);
    auto s = Servico(config);
    s->Inicializar();
    EXPECT_TRUE(s->Inicializado());
    EXPECT_TRUE(sim->EsperarEvento(QStringLiteral("PRONTO")));
}

// At most three requests are sent. After 2 refusals the third is accepted, min(2 + 1, 3) = 3; with
// 5 the third is refused too, min(5 + 1, 3) = 3, and the operator is told. The number of requests
// is the same, so the event and the message tell the cases apart.
TEST_F(TefDiscadoServiceTest, CancellationsRefusedAreSentAgainAndGivenUpOnAfterTheBound)
{
    for (const int recusas : {2, 5}) {
        SCOPED_TRACE(recusas);
        ASSERT_TRUE(IniciarSimulador(QStringLiteral("cancelamentos_recusados=%1\n").arg(recusas)));
        QFile::remove(Estado());
        mensagens.clear();
        auto s = Servico();
        s->Inicializar();
        const tef::ITransacaoPtr t = Cartao(*s);
        // Confirmed first, so that taking it back needs a cancellation request; a card still
        // pending would just be undone.
        s->ConfirmarTransacao();
        s->CancelarTransacoes();
        EXPECT_EQ(Pedidos(QStringLiteral("CNC")).size(), std::min(recusas + 1, 3));
        if (recusas < 3) {
            ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("CANCELADA")));
        } else {
            EXPECT_TRUE(sim->Eventos(QStringLiteral("CANCELADA")).isEmpty());
            EXPECT_TRUE(mensagens.filter(QStringLiteral("Não foi possível cancelar a transação TEF")).size() == 1);
        }
        // The state file goes after giving up as well, so the next start does not take up the same
        // cancellation again.
        EXPECT_FALSE(QFile::exists(Estado()));
    }
}

TEST_F(TefDiscadoServiceTest, ARestartAtStageTwoPrintsNothingAndConfirms)
{
    ASSERT_TRUE(IniciarSimulador());
    QString nsu;
    {
        auto s = Servico();
        s->Inicializar();
        nsu = Cartao(*s)->GetNSU();
    }
    // The state as a crash at stage 2 leaves it: voucher printed, not yet confirmed.
    QJsonObject estado = LerEstado();
    QJsonArray transacoes = estado.value(QStringLiteral("transacoes_aprovadas")).toArray();
    QJsonObject t = transacoes[0].toObject();
    t.insert(QStringLiteral("comprovante_impresso"), true);
    transacoes[0] = t;
    estado.insert(QStringLiteral("transacoes_aprovadas"), transacoes);
    // Stage 2 comes after the printing and is what sends the confirmations, so the conclusion
    // picks up there and the voucher is not printed a second time.
    estado.insert(QStringLiteral("estagio_conclusao"), 2);
    tef::GravarArquivoEstado(Estado(), QJsonDocument(estado).toJson());
    auto s = Servico();
    s->Inicializar();
    s->ConcluirOperacoesPendentes();
    EXPECT_TRUE(impressoes.isEmpty());
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("CONFIRMADA")));
    EXPECT_EQ(Campo(sim->Eventos(QStringLiteral("CONFIRMADA"))[0], QStringLiteral("nsu")), nsu);
}

TEST_F(TefDiscadoServiceTest, ADamagedStateFileIsReadFromItsPreviousVersion)
{
    ASSERT_TRUE(IniciarSimulador());
    {
        auto s = Servico();
        s->Inicializar();
        Cartao(*s);
    }
    // Recording the approval replaced the version that held the request, and the replaced version
    // was kept beside it.
    ASSERT_TRUE(QFile::exists(tef::ArquivoEstadoAnterior(Estado())));
    QFile estado(Estado());
    ASSERT_TRUE(estado.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Cut off in the middle of a key, as an interrupted write would leave it.
    estado.write("{\"solicitacoes_pend");
    estado.close();
    auto s = Servico();
    s->Inicializar();
    // The previous version holds the request before its answer; the answer itself was read.
    EXPECT_TRUE(s->Inicializado());
    // With the earlier version gone as well, the start has to fail: going on with an empty list
    // would forget a card that may have been charged.
    QFile::remove(tef::ArquivoEstadoAnterior(Estado()));
    ASSERT_TRUE(estado.open(QIODevice::WriteOnly | QIODevice::Truncate));
    estado.write("nada");
    estado.close();
    auto t = Servico();
    EXPECT_THROW(t->Inicializar(), tef::ETefError);
}

// Answers of a faulty client whose voucher line count is beyond what a voucher's lines can be
// numbered with.
QString RespostaHostil(const char* nome)
{
    return QStringLiteral(PDV_TEF_RESPOSTAS_HOSTIS "/") + QLatin1String(nome);
}

TEST_F(TefDiscadoServiceTest, AnAnswerWhoseCountCannotBeRightIsRefusedAtOnceAndTheNextCardWorks)
{
    struct Caso
    {
        const char* nome;
        const char* contagem; // the line that cannot be right
    };
    for (const Caso& c : {Caso{"voucher-lines-200k", "028-000 = 200000"}, Caso{"voucher-lines-999999999", "028-000 = 999999999"},
                          Caso{"fuzzer-timeout-714-000", "714-000 = 000000001000050"}}) {
        const char* nome = c.nome;
        SCOPED_TRACE(nome);
        // Stops here if the sample is missing, rather than failing later with some other error
        // from the client.
        ASSERT_TRUE(QFile::exists(RespostaHostil(nome)));
        // The script names one action, which the first card uses up; the card that follows is
        // answered as usual.
        ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=arquivo\narquivo_resposta=%1\n").arg(RespostaHostil(nome))));
        // The cases share the program folder, so the files set aside by the case before are
        // removed and the count of one below belongs to this case.
        for (const QString& f : Descartadas())
            QFile::remove(programa.path() + QStringLiteral("/tef/") + f);
        mensagens.clear();
        impressoes.clear();
        testutil::MensagensTeste().Limpar();
        auto s = Servico();
        s->Inicializar();
        try {
            Cartao(*s);
            ADD_FAILURE() << "no error";
        } catch (const tef::ETefError& erro) {
            EXPECT_EQ(erro.Code(), tef::kTefInconsistencia);
            EXPECT_EQ(erro.message(), QStringLiteral("Inconsistência no arquivo"));
        }
        // Refused as read, not polled as an answer still being written: the wait's limit never
        // came, nor its question to the operator.
        EXPECT_TRUE(testutil::MensagensTeste().Mensagens().empty());
        // Nothing approved, nothing pending, nothing for a restart.
        EXPECT_EQ(s->GetTransacoes()->Count(), 0);
        EXPECT_EQ(s->QtdeSolicitacoesPendentes(), 0);
        EXPECT_FALSE(QFile::exists(Estado()));
        // The client is told the approval is not taken.
        ASSERT_EQ(Pedidos(QStringLiteral("NCN")).size(), 1);
        ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("DESFEITA")));
        EXPECT_EQ(Campo(sim->Eventos(QStringLiteral("DESFEITA"))[0], QStringLiteral("id")),
                  Campo(sim->Eventos(QStringLiteral("RESPOSTA"))[0], QStringLiteral("id")));
        // By its own fields it needed no confirmation, so it may stand: the operator is told.
        EXPECT_EQ(mensagens.filter(QStringLiteral("Cancele-a pela função administrativa do TEF")).size(), 1);
        EXPECT_TRUE(mensagens.filter(QRegularExpression(QStringLiteral("^1: "))).size() == 1);
        // Set aside for the IT person as the client wrote it, and the log says why.
        EXPECT_FALSE(QFile::exists(sim->Arquivo(QStringLiteral("resp/intpos.001"))));
        ASSERT_EQ(Descartadas().size(), 1);
        QFile posta(programa.path() + QStringLiteral("/tef/") + Descartadas()[0]);
        ASSERT_TRUE(posta.open(QIODevice::ReadOnly));
        EXPECT_TRUE(posta.readAll().contains(c.contagem));
        EXPECT_EQ(posta.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        // The log names the very line that was refused, so the reason can be found without
        // searching the whole file.
        EXPECT_TRUE(Log().contains(QStringLiteral("Resposta do TEF inconsistente (%1)").arg(QLatin1String(c.contagem))));

        // The next card goes as ever, and only its voucher prints.
        const tef::ITransacaoPtr t = Cartao(*s);
        EXPECT_EQ(t->GetCodigoRetorno(), QStringLiteral("0"));
        s->ConcluirOperacoesPendentes();
        ASSERT_EQ(impressoes.size(), 1);
        EXPECT_TRUE(impressoes[0].contains(QStringLiteral("COMPROVANTE TEF")));
        ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("CONFIRMADA")));
        EXPECT_EQ(Campo(sim->Eventos(QStringLiteral("CONFIRMADA"))[0], QStringLiteral("nsu")), t->GetNSU());
    }
}

TEST_F(TefDiscadoServiceTest, AnInconsistentAnswerFoundAtTheStartIsSetAsideAndTheServiceStarts)
{
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=tardia\n")));
    QString id;
    {
        // Given up at once by the operator.
        auto config = Config();
        // With a limit of 0 the question comes at once, and the "no" below leaves the request
        // pending while the client still holds its answer back.
        config->SetInteger(QStringLiteral("tef.cfg.tempo_max_resposta"), 0);
        auto s = Servico(config);
        s->Inicializar();
        testutil::MensagensTeste().respostas = {false};
        EXPECT_THROW(Cartao(*s), tef::ETefError);
        const QJsonArray pendentes = LerEstado().value(QStringLiteral("solicitacoes_pendentes")).toArray();
        ASSERT_EQ(pendentes.size(), 1);
        // The recorded text is parsed back into a transaction to get the identification, which the
        // error thrown by Cartao did not give the test.
        id = tef::TTransacao::DeTexto(pendentes[0].toObject().value(QStringLiteral("properties")).toString())
                 ->GetIdentificacao();
    }
    // What the client wrote for that request while the till was down.
    QFile hostil(RespostaHostil("voucher-lines-999999999"));
    ASSERT_TRUE(hostil.open(QIODevice::ReadOnly));
    QByteArray bytes = hostil.readAll();
    // The sample carries a fixed identification. It is replaced by the pending request's, since
    // otherwise the answer would be set aside as a stray one and the inconsistent count would not
    // be what is tested.
    bytes.replace("001-000 = 1512103000", "001-000 = " + id.toLatin1());
    QFile resposta(sim->Arquivo(QStringLiteral("resp/intpos.001")));
    ASSERT_TRUE(resposta.open(QIODevice::WriteOnly));
    resposta.write(bytes);
    resposta.close();

    auto s = Servico();
    s->Inicializar();
    EXPECT_TRUE(s->Inicializado());
    EXPECT_EQ(s->GetTransacoes()->Count(), 0);
    // The request is settled by refusing its answer; left pending, it would be waited for at each
    // later start.
    EXPECT_EQ(s->QtdeSolicitacoesPendentes(), 0);
    EXPECT_FALSE(QFile::exists(sim->Arquivo(QStringLiteral("resp/intpos.001"))));
    EXPECT_EQ(Descartadas().size(), 1);
    const QStringList ncn = Pedidos(QStringLiteral("NCN"));
    ASSERT_EQ(ncn.size(), 1);
    EXPECT_TRUE(ncn[0].contains(QStringLiteral("001-000 = ") + id));
}

TEST_F(TefDiscadoServiceTest, AStateFileHoldingACountBeyondItsLinesIsReadFromItsPreviousVersionOrRefused)
{
    ASSERT_TRUE(IniciarSimulador());
    QString nsu;
    {
        auto s = Servico();
        s->Inicializar();
        nsu = Cartao(*s)->GetNSU();
    }
    // The approval as a file written by other hands would hold it.
    const auto hostil = [this] {
        // Builds the bad state from whatever the file holds now and changes just the line count of
        // the recorded approval, so the rest stays a valid state.
        QJsonObject estado = LerEstado();
        QJsonArray transacoes = estado.value(QStringLiteral("transacoes_aprovadas")).toArray();
        QJsonObject t = transacoes[0].toObject();
        t.insert(QStringLiteral("properties"),
                 t.value(QStringLiteral("properties"))
                     .toString()
                     .replace(QRegularExpression(QStringLiteral("028-000 = \\d+")), QStringLiteral("028-000 = 999999999")));
        transacoes[0] = t;
        estado.insert(QStringLiteral("transacoes_aprovadas"), transacoes);
        return QJsonDocument(estado).toJson();
    };
    // Writing keeps the file it replaces as the previous version: the bad count is now in front
    // and the client's good approval behind it.
    tef::GravarArquivoEstado(Estado(), hostil());
    {
        // The version before it holds the approval as the client gave it.
        auto s = Servico();
        s->Inicializar();
        ASSERT_EQ(s->GetTransacoes()->Count(), 1);
        EXPECT_EQ(s->GetTransacoes()->Item(0)->GetNSU(), nsu);
        // The original count of 7 proves that the approval came from the previous version and was
        // not a repaired copy of the bad one.
        EXPECT_EQ(s->GetTransacoes()->Item(0)->GetCampo(QStringLiteral("028-000")), QStringLiteral("7"));
    }
    // Both versions so: unreadable, as a damaged file is.
    tef::GravarArquivoEstado(Estado(), hostil());
    auto s = Servico();
    EXPECT_EQ(testutil::MessageOf<tef::ETefError>([&] { s->Inicializar(); }),
              QStringLiteral("O arquivo de transações TEF \"%1\" está danificado e não pôde ser lido").arg(Estado()));
    EXPECT_FALSE(s->Inicializado());
}

TEST_F(TefDiscadoServiceTest, TheStateFileIsTheOwnersAloneEvenWhenItWasWrittenWithWiderRights)
{
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=tardia\n")));
    auto config = Config();
    config->SetInteger(QStringLiteral("tef.cfg.tempo_max_resposta"), 0);
    auto s = Servico(config);
    // The start comes before the wide files are made, so it is the recording of the card's request
    // that meets them.
    s->Inicializar();
    // Left by an older program with rights for everybody: the file and its temporary.
    for (const QString& caminho : {Estado(), Estado() + QStringLiteral(".tmp")}) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{}");
        f.close();
        // Set explicitly because the process's umask would normally narrow the rights given at
        // creation, and the test would then start from a file that is not open to everybody.
        ASSERT_EQ(::chmod(QFile::encodeName(caminho).constData(), 0666), 0);
    }
    testutil::MensagensTeste().respostas = {false};
    EXPECT_THROW(Cartao(*s), tef::ETefError);
    // The request recorded for a restart, and the version it replaced.
    for (const QString& caminho : {Estado(), tef::ArquivoEstadoAnterior(Estado())}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(caminho).constData(), &st), 0) << caminho.toStdString();
        // The mask drops the file type bits, leaving the rights. They must be exactly read and
        // write for the owner, for the replaced version too, which had been open to everybody.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << caminho.toStdString();
    }
    EXPECT_EQ(s->QtdeSolicitacoesPendentes(), 1);
}

TEST_F(TefDiscadoServiceTest, TheLogShowsTheFilesWithoutTheVouchersAuthorisationData)
{
    ASSERT_TRUE(IniciarSimulador());
    QString nsu, autorizacao;
    {
        auto s = Servico();
        s->Inicializar();
        const tef::ITransacaoPtr t = Cartao(*s);
        nsu = t->GetNSU();
        autorizacao = t->GetNumeroAutorizacao();
        // An empty value would turn the searches below into a search for the bare key, which the
        // log does contain.
        ASSERT_FALSE(nsu.isEmpty());
        ASSERT_FALSE(autorizacao.isEmpty());
    }
    // A restart logs the whole state file with the approval in it.
    auto s = Servico();
    s->Inicializar();
    s->ConcluirOperacoesPendentes();
    const QString log = Log();
    // Both headings must be there first: in an empty log, or one that lacks the files, the absence
    // of the data below would prove nothing.
    ASSERT_TRUE(log.contains(QStringLiteral("conteudo_arquivo")));
    ASSERT_TRUE(log.contains(QStringLiteral("Arquivo de resposta")));
    for (const QString& dado : {QStringLiteral("012-000 = ") + nsu, QStringLiteral("013-000 = ") + autorizacao,
                                QStringLiteral("COMPROVANTE TEF"), QStringLiteral("AUT: "), QStringLiteral("VIA DO CLIENTE"),
                                QStringLiteral("VIA DO ESTABELECIMENTO")})
        EXPECT_FALSE(log.contains(dado)) << dado.toStdString();
    // The other half of the rule: the log must stay useful, so keys, amounts, return codes and
    // counts remain. A masked value keeps its length, one asterisk per character of the NSU.
    for (const QString& estrutura :
         {QStringLiteral("000-000 = CRT"), QStringLiteral("003-000 = 000000001050"), QStringLiteral("009-000 = 0"),
          QStringLiteral("028-000 = 7"), QStringLiteral("029-001 = "), QStringLiteral("012-000 = ") + QString(nsu.size(), u'*'),
          QStringLiteral("010-000 = REDE TESTE")})
        EXPECT_TRUE(log.contains(estrutura)) << estrutura.toStdString();
}

TEST_F(TefDiscadoServiceTest, AnAdministrativeFunctionIsConcludedAsAManagementReport)
{
    ASSERT_TRUE(IniciarSimulador());
    auto s = Servico();
    s->Inicializar();
    // Set to the other kind beforehand, so the check below also fails if the callback does not
    // run.
    tef::TTipoComprovante tipo = tef::tcComprovanteNF;
    s->SetOnAntesImprimirComprovante([&](tef::TTipoComprovante t, const tef::ITransacaoPtr&) { tipo = t; });
    const tef::ITransacaoPtr t = s->EnviarSolicitacaoAdministrativa(s->NovaSolicitacaoAdministrativa());
    ASSERT_EQ(t->GetCodigoRetorno(), QStringLiteral("0"));
    s->ConcluirOperacoesPendentes();
    EXPECT_EQ(tipo, tef::tcRelatorioGerencial);
    EXPECT_EQ(impressoes.size(), 1);
}

TEST_F(TefDiscadoServiceTest, TheInputIsReleasedWhenTheConclusionFails)
{
    ASSERT_TRUE(IniciarSimulador());
    auto s = Servico();
    s->Inicializar();
    Cartao(*s);
    sim->Parar(); // the CNF gets no acknowledgement
    // The voucher is already printed when the missing acknowledgement ends the conclusion, so the
    // state on disk stays at stage 2. The input must be released on the way out, or the operator
    // could not go on.
    EXPECT_THROW(s->ConcluirOperacoesPendentes(), tef::ETefError);
    EXPECT_EQ(bloqueios.last(), QStringLiteral("L"));
    // The state kept lets a later run resume: no voucher again, the confirmation sent.
    ASSERT_TRUE(IniciarSimulador());
    // Emptied so that the check after the second run speaks of that run alone.
    impressoes.clear();
    auto t = Servico();
    t->Inicializar();
    // Read from the file by Inicializar, before the conclusion is called again.
    EXPECT_EQ(t->Estagio(), 2);
    t->ConcluirOperacoesPendentes();
    EXPECT_TRUE(impressoes.isEmpty());
    EXPECT_EQ(Pedidos(QStringLiteral("CNF")).size(), 1);
    EXPECT_FALSE(QFile::exists(Estado()));
}

// Building a request needs neither a client nor Inicializar. Five are made in quick succession,
// and each must differ from the one before, as the identification is what ties an answer to its
// request.
TEST_F(TefDiscadoServiceTest, IdentificationsOnlyGoForward)
{
    auto s = Servico();
    QString anterior;
    for (int i = 0; i < 5; ++i) {
        const QString id = s->NovaSolicitacaoAdministrativa()->GetIdentificacao();
        EXPECT_EQ(id.size(), 10);
        EXPECT_NE(id, anterior);
        anterior = id;
    }
}

TEST_F(TefDiscadoServiceTest, TheWindowsFolderAndProgramMapToTheLinuxOnes)
{
    // The Windows form loses its drive and the final backslash and becomes lower case under /opt;
    // a path that is already a Linux one passes unchanged.
    EXPECT_EQ(tef::PastaGpLocal(QStringLiteral("C:\\TEF_DIAL\\")), QStringLiteral("/opt/tef_dial"));
    EXPECT_EQ(tef::PastaGpLocal(QStringLiteral("/srv/tef")), QStringLiteral("/srv/tef"));
    EXPECT_EQ(tef::NomeExeGpLocal(QStringLiteral("tef_dial.exe")), QStringLiteral("tef_dial"));
    // Without a configuration the service makes its own, so the paths and the log settings below
    // are its defaults.
    auto s = std::make_shared<tef::TTefDiscadoService>(nullptr);
    EXPECT_EQ(s->ArquivoRequisicao(), QStringLiteral("/opt/tef_dial/req/intpos.001"));
    EXPECT_EQ(s->ArquivoStatus(), QStringLiteral("/opt/tef_dial/resp/intpos.sts"));
    // Its own log beside the program.
    EXPECT_TRUE(s->Configuracao()
                    ->GetString(QStringLiteral("tef.cfg.logger.appender.FileAppender.FileName"))
                    .endsWith(QStringLiteral("-tef.log")));
    EXPECT_EQ(s->Configuracao()->GetString(QStringLiteral("tef.cfg.logger.level")), QStringLiteral("WARN"));
}

} // namespace
