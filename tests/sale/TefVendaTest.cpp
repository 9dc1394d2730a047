// The sale screen's card payments through the real TEF service against the simulated payment
// client, the screen made by the till facade (whose handlers print on the station's receipt
// printer and cancel the last document) and set up from tef.conf in the program folder: a card
// paid sale closed with F9 (request, vouchers once, confirmation, payment row), the printer
// failing at the conclusion (refusal, the text of the undoing, the document cancelled), the
// undoing of an approval when the sale is cancelled with F2 or its closing fails, what start-up
// does with an approval a previous run left pending, the polling count tef.conf sets, a wait
// for a silent client given up with Esc (the keys typed meanwhile never played, the late
// approval undone), a refusal's words to the cashier and the keys typed under the closing's
// card hold.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/AppPaths.h"
#include "data/LocalConfig.h"
#include "payments/ServicosPagamento.h"
#include "printing/PosPrinter.h"
#include "records/Servicos.h"
#include "sale/TefVenda.h"
#include "sale/TelaVenda.h"
#include "salecore/LiquidacaoCaixa.h"
#include "salecore/ServicosFechamentoVenda.h"
#include "shell/SistemaPDV.h"
#include "tef/TefDiscadoService.h"
#include "tests/platform/DbTestSupport.h"
#include "tests/sale/FechamentoFixture.h"
#include "tests/salecore/DialogosSemEscolha.h"
#include "tests/tef/simulador/SimuladorTef.h"
#include "ui/BloqueioEntrada.h"
#include "ui/StatusDialog.h"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace {

using simulador_tef::Campo;
using simulador_tef::SimuladorTef;

// The till of the closing tests whose TEF handlers are the facade's, as the program's are.
class CaixaTefFachada : public CaixaFechamento
{
public:
    void AnexarEventosTef(tef::ITefService& s) override { shell::SistemaPDV().AnexarEventosTef(s); }
    void DesanexarEventosTef(tef::ITefService& s) override { shell::TSistemaPDV::DesanexarEventosTef(s); }
};

// The wizard's card choice fixed for these cases (the wizard itself is driven by keys in the
// demo till's card days): a credit card at sight.
class EscolhaCartao : public DialogosSemEscolha
{
public:
    int escolhas = 0;
    bool SelecionarCartao(payments::TEscolhaPagamento& e, const QString&) override
    {
        ++escolhas;
        e.formaPgto = QStringLiteral("02");
        e.tipoFinanciamento = 0;
        e.parcelas = 1;
        e.bandeiraId = 1;
        e.codigoBandeira = QStringLiteral("01");
        e.nomeBandeira = QStringLiteral("VISA");
        return true;
    }
};

// A card rate fixed for these cases (the rate tables have their own tests): 2,5 % for any
// administrator.
class TaxasCartao : public payments::ICartoes
{
public:
    bool ObterTaxaParcelamento(int, int, int, double& taxa) override
    {
        taxa = 2.5;
        return true;
    }
    double GetTaxaAntecipacao(int, int, int) override { return 0; }
    bool ExisteBandeiraId(const core::Variant&) override { return true; }
};

// The later stages recorded as in the closing tests, but the TEF conclusion is the real one.
class ServicosComTef : public ServicosGravados
{
public:
    void ConcluirTransacoesTef(salecore::TFechamentoEmCurso& f) override
    {
        ServicosGravados::ConcluirTransacoesTef(f);
        salecore::TServicosFechamentoVendaPadrao::ConcluirTransacoesTef(f);
    }
};

class TefVendaTest : public FechamentoFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_impressora.isValid());
        AddSettings("[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nModelo=1\r\nDiretorioImpressaoArquivo=" +
                    m_impressora.path().toUtf8() + "/\r\n");
        SetUpFechamento(QStringLiteral("TEF_HABILITADO"), QStringLiteral("'T'"));
        if (HasFatalFailure())
            return;
        ExecCommittedAll({
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, CARTAO, PERMITE_TEF) "
            "values ('02', 'CARTAO DE CREDITO', 17, 'T', 'T')",
            // the administrator of the network the client answers with, and its account
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, TIPO_CADASTRO) "
            "values (900, '01', 'ADM REDE TESTE', 'REDE TESTE', 'A')",
            "insert into CONTAS (ID, NOME, TIPO, ACODEMPRESA, CLIENTE_ID, SALDO) "
            "values (60, 'ADM REDE TESTE', 'C', '01', 900, 0)",
            // the session was opened before the card form existed: its running amount, as opening adds
            "insert into CAIXA_FP (ACODEMPRESA, CAIXA_ID, SESSAO_ID, PAGAMENTO, VALOR_EM_CX) "
            "select ACODEMPRESA, CAIXA_ID, SESSAO_ID, '02', 0 from CAIXA_FP where PAGAMENTO = '00'",
            "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL, NESTOQINICIAL, "
            "DENCERRAMENTO) values ('12', '01', 1, 10, 10, '2024-03-01')",
        });
        m_servicos = std::make_shared<ServicosComTef>();
        core::RegistrarServico<salecore::IServicosFechamentoVenda>(salecore::kServicosFechamentoVenda, m_servicos);
        auto caixa = std::make_shared<CaixaTefFachada>();
        caixa->AbrirParaTeste(m_pasta.filePath(QStringLiteral("venda_bck.dat")), 0);
        caixa->config.tefHabilitado = true;
        caixa->autorizador.permissoes = {QStringLiteral("CANCELARCUPOM"), QStringLiteral("CANCELARVENDA")};
        m_caixa = caixa;
        core::RegistrarServico<payments::IDialogosPagamento>(payments::kDialogosPagamento, m_escolha);
        core::RegistrarServico<payments::ICartoes>(payments::kCartoes, std::make_shared<TaxasCartao>());

        // The program folder holds the service's folder, its state file and tef.conf.
        ASSERT_TRUE(QDir(core::ProgramFolder()).mkpath(QStringLiteral("tef")));
        EscreverTefConf({});
        records::RegistrarServicos();
        tef::RegistrarCriadorTefService();
        shell::CreateSistemaPDV();
    }

    void TearDown() override
    {
        m_form.reset();
        shell::FreeSistemaPDV();
        core::RemoverServico(sale::kCriadorTelaVenda);
        core::RemoverServico(tef::kCriadorTefService);
        core::RemoverServico(tef::kTefService);
        core::RemoverServico(payments::kDialogosPagamento);
        core::RemoverServico(payments::kCartoes);
        records::RemoverServicos();
        m_sim.Parar();
        FechamentoFixture::TearDown();
    }

    QString LogTef() const { return core::ProgramFile(QStringLiteral("tef-teste.log")); }
    QString Estado() const { return core::ProgramFile(QStringLiteral("transacoes_tef.dat")); }

    // tef.conf: the client's folder and 1 ms polls, then the lines given.
    void EscreverTefConf(const QByteArray& mais)
    {
        QFile conf(core::ProgramFile(sale::kArquivoTefConf));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("tef.cfg.pasta_gp=" + m_sim.Pasta().toUtf8() +
                   "\ntef.cfg.tempo_entre_tentativas=1\ntef.cfg.qtde_tentativas=2000\n"
                   "tef.cfg.tempo_destaque_comprovante=0\ntef.cfg.tempo_max_resposta=5\n"
                   "tef.cfg.ativar_gp_auto=False\ntef.cfg.logger.level=DEBUG\n"
                   "tef.cfg.logger.appender.FileAppender.FileName=" +
                   LogTef().toUtf8() + "\n" + mais);
    }

    bool IniciarSimulador(const QString& roteiro)
    {
        m_sim.EscreverRoteiro(roteiro);
        return m_sim.Iniciar();
    }

    // The sale screen as the facade makes it after the login, shown; the vouchers the service
    // hands to the printer are observed as they go.
    sale::TfrmVenda& CriarPeloCaixa()
    {
        core::RegistrarServico(sale::kCriadorTelaVenda, sale::TCriadorTelaVenda([this] {
                                   return static_cast<sale::ITelaVenda*>(new sale::TfrmVenda(m_caixa));
                               }));
        testutil::MensagensTeste().responder = [this](const testutil::TMensagemOperador& m) {
            m_perguntas << m.texto;
            return !m.texto.contains(QStringLiteral("tentar novamente"));
        };
        QWidget* janela = shell::SistemaPDV().CriarTelaVenda();
        m_form.reset(dynamic_cast<sale::TfrmVenda*>(janela));
        EXPECT_NE(m_form, nullptr);
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        if (tef::ExisteTefService())
            tef::TefService()->SetOnAntesImprimirComprovante(
                [this](tef::TTipoComprovante, const tef::ITransacaoPtr& t) {
                    QString via1, via2;
                    t->ObterVias(via1, via2);
                    m_vias << shell::TSistemaPDV::TextoComprovantesTef(via1, via2);
                });
        m_form->show();
        m_form->setWindowState(Qt::WindowNoState);
        m_form->resize(1024, 768);
        QApplication::processEvents();
        m_form->Fechamento().SetPausaFinal(0);
        return *m_form;
    }

    // One "12" (42,30) and a card payment of `valor`.
    void PagarComCartao(const QString& valor = QStringLiteral("42,30"))
    {
        Digitar(QStringLiteral("12"));
        Tecla(Qt::Key_F7);
        Digitar(valor);
    }

    QStringList PedidosDo(const QString& tipo) const
    {
        QStringList r;
        for (const QString& p : m_sim.Pedidos())
            if (p.startsWith(QStringLiteral("000-000 = ") + tipo))
                r << p;
        return r;
    }
    static QString CampoPedido(const QString& pedido, const QString& chave)
    {
        for (const QString& linha : pedido.split(u'\n'))
            if (linha.startsWith(chave + QStringLiteral(" = ")))
                return linha.mid(chave.size() + 3);
        return {};
    }
    QString Resposta(const QString& chave) const
    {
        const QStringList r = m_sim.Eventos(QStringLiteral("RESPOSTA"));
        return r.isEmpty() ? QString() : Campo(r.last(), chave);
    }

    QString ArquivoImpressora() const { return m_impressora.filePath(QStringLiteral("ImpressoraCaixa.prn")); }
    QByteArray Impresso() const
    {
        QFile f(ArquivoImpressora());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray Bytes(const QString& texto)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        printing::PrintTextToStream(data::LocalConfig()->ImpressoraCaixa().GetConfiguracaoDispositivo(), texto, buffer);
        return buffer.data();
    }
    // Requests and approvals the state file keeps (0 without the file).
    int PendentesNoEstado() const
    {
        QFile f(Estado());
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QJsonObject estado = QJsonDocument::fromJson(f.readAll()).object();
        return int(estado.value(QStringLiteral("solicitacoes_pendentes")).toArray().size() +
                   estado.value(QStringLiteral("transacoes_aprovadas")).toArray().size());
    }
    QStringList Mensagens(const QString& titulo) const
    {
        QStringList r;
        for (const QString& m : m_mensagens)
            if (m.startsWith(titulo + u'|'))
                r << m.mid(titulo.size() + 1);
        return r;
    }

    // Keys as the window system hands them over: queued, delivered when the screen's thread
    // next handles its events.
    void PostarTecla(int tecla, const QString& texto = {}, Qt::KeyboardModifiers mod = Qt::NoModifier)
    {
        QCoreApplication::postEvent(m_form.get(), new QKeyEvent(QEvent::KeyPress, tecla, mod, texto));
        QCoreApplication::postEvent(m_form.get(), new QKeyEvent(QEvent::KeyRelease, tecla, mod, texto));
    }
    // What the cashier might press while the card is awaited: cancel the payments, cash, an
    // amount and Enter.
    void PostarTeclasDeComando()
    {
        PostarTecla(Qt::Key_F4, {}, Qt::ControlModifier);
        PostarTecla(Qt::Key_F5);
        PostarTecla(Qt::Key_7, QStringLiteral("7"));
        PostarTecla(Qt::Key_7, QStringLiteral("7"));
        PostarTecla(Qt::Key_Return, QStringLiteral("\r"));
    }
    // The window that tells what the service waits for, when it shows.
    static ui::TfrmDlgStatus* JanelaDeEspera()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* j = qobject_cast<ui::TfrmDlgStatus*>(w); j && j->isVisible())
                return j;
        return nullptr;
    }

    QTemporaryDir m_impressora;
    // A card approved by a previous run of the program and left pending in the state file; its
    // NSU (empty when the client did not approve it).
    QString AprovacaoDeOutraExecucao(const QString& documento)
    {
        auto anterior = std::make_shared<tef::TTefDiscadoService>(
            sale::TTefVenda::Configuracao(m_caixa->config, QStringLiteral("1.0"), core::ProgramFile(sale::kArquivoTefConf)));
        anterior->Inicializar();
        const tef::ITransacaoPtr t = anterior->EnviarSolicitacaoCartao(
            anterior->NovaSolicitacaoCartao(QStringLiteral("02"), QStringLiteral("CARTAO DE CREDITO"), documento, 15.0));
        return t && t->GetCodigoRetorno() == QLatin1String("0") ? t->GetNSU() : QString();
    }

    SimuladorTef m_sim;
    std::shared_ptr<EscolhaCartao> m_escolha = std::make_shared<EscolhaCartao>();
    QStringList m_vias; // the facade's text of each voucher handed to the printer
};

PDV_DB_BACKENDS(TefVendaTest);

TEST_P(TefVendaTest, ACardPaidSaleIsClosedItsVouchersPrintedOnceAndConfirmed)
{
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=aprovar\n")));
    sale::TfrmVenda& form = CriarPeloCaixa();
    ASSERT_TRUE(form.TefDisponivel()) << m_mensagens.join(u'\n').toStdString();
    PagarComCartao();
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    ASSERT_EQ(m_escolha->escolhas, 1);
    ASSERT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsPagamentoRealizado)
        << m_mensagens.join(u'\n').toStdString();

    // The card request: the sale's order number (none loaded) and the amount in cents.
    const QStringList crt = PedidosDo(QStringLiteral("CRT"));
    ASSERT_EQ(crt.size(), 1);
    EXPECT_EQ(CampoPedido(crt[0], QStringLiteral("002-000")), QStringLiteral("0000000000"));
    EXPECT_EQ(CampoPedido(crt[0], QStringLiteral("003-000")), QStringLiteral("000000004230"));
    EXPECT_TRUE(m_vias.isEmpty()) << "nothing is printed before the closing";
    EXPECT_TRUE(PedidosDo(QStringLiteral("CNF")).isEmpty());

    Tecla(Qt::Key_F9);
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    const QStringList notas = CommittedRows(QStringLiteral("select ID from NOTAS"));
    ASSERT_EQ(notas.size(), 1) << m_mensagens.join(u'\n').toStdString() << "\n" << m_perguntas.join(u'\n').toStdString();

    // Both copies, once, on the receipt printer.
    ASSERT_EQ(m_vias.size(), 1);
    EXPECT_TRUE(m_vias[0].contains(QStringLiteral("COMPROVANTE TEF"))) << m_vias[0].toStdString();
    EXPECT_TRUE(m_vias[0].contains(QStringLiteral("VIA DO ESTABELECIMENTO"))) << m_vias[0].toStdString();
    EXPECT_EQ(Impresso().toHex(' '), Bytes(m_vias[0]).toHex(' '));

    // One confirmation carrying the approval's identification, document, network and control.
    ASSERT_TRUE(m_sim.EsperarEvento(QStringLiteral("CONFIRMADA")));
    const QStringList cnf = PedidosDo(QStringLiteral("CNF"));
    ASSERT_EQ(cnf.size(), 1);
    EXPECT_EQ(CampoPedido(cnf[0], QStringLiteral("001-000")), CampoPedido(crt[0], QStringLiteral("001-000")));
    EXPECT_EQ(CampoPedido(cnf[0], QStringLiteral("002-000")), QStringLiteral("0000000000"));
    EXPECT_EQ(CampoPedido(cnf[0], QStringLiteral("010-000")), QStringLiteral("REDE TESTE"));
    EXPECT_EQ(CampoPedido(cnf[0], QStringLiteral("027-000")), Resposta(QStringLiteral("controle")));
    EXPECT_EQ(Campo(m_sim.Eventos(QStringLiteral("CONFIRMADA"))[0], QStringLiteral("nsu")), Resposta(QStringLiteral("nsu")));
    EXPECT_TRUE(m_sim.Eventos(QStringLiteral("DESFEITA")).isEmpty());
    EXPECT_FALSE(QFile::exists(Estado()));

    // The payment row written from the approval.
    const QString nsu = Resposta(QStringLiteral("nsu"));
    EXPECT_EQ(CommittedRows(QStringLiteral("select PGTO_ID || '|' || cast(VALOR as numeric(15,2)) || '|' || NSU || '|' "
                                           "|| NUM_AUT || '|' || REDE_ADQ || '|' || coalesce(NOME_CARTAO, '') "
                                           "from NOTAS_PGTOS where NOTA_ID = %1 and PGTO_ID = '02'")
                                .arg(notas[0])),
              QStringList{QStringLiteral("02|42.30|%1|A%2|REDE TESTE|").arg(nsu, nsu.right(5))});
    EXPECT_EQ(Texto("lblMainPanel"), "Obrigado. Volte Sempre");
}

TEST_P(TefVendaTest, APrinterFailureAnsweredNoUndoesTheCardAndCancelsTheDocument)
{
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=aprovar\n")));
    sale::TfrmVenda& form = CriarPeloCaixa();
    ASSERT_TRUE(form.TefDisponivel());
    PagarComCartao();
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    // The printer's folder is a file now: nothing can be printed.
    ASSERT_TRUE(QDir(m_impressora.path()).removeRecursively());
    {
        QFile bloqueio(m_impressora.path());
        ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    }
    const QString nsu = Resposta(QStringLiteral("nsu"));
    double valor = 0;
    QString textoCancelamento;
    if (const tef::ITransacoesPtr lista = tef::TefService()->GetTransacoes(); lista && lista->Count() == 1) {
        textoCancelamento = lista->Item(0)->GetTextoCancelamento();
        valor = lista->Item(0)->GetValor();
    }
    ASSERT_FALSE(textoCancelamento.isEmpty());
    EXPECT_DOUBLE_EQ(valor, 42.30);

    Tecla(Qt::Key_F9);
    QFile::remove(m_impressora.path());

    // The operator was asked and said No: the card is undone, never confirmed.
    int perguntasImpressao = 0;
    for (const QString& p : m_perguntas)
        if (p.startsWith(shell::kMsgErroImpressaoTef))
            ++perguntasImpressao;
    EXPECT_EQ(perguntasImpressao, 1) << m_perguntas.join(u'\n').toStdString();
    ASSERT_TRUE(m_sim.EsperarEvento(QStringLiteral("DESFEITA")));
    EXPECT_EQ(Campo(m_sim.Eventos(QStringLiteral("DESFEITA"))[0], QStringLiteral("nsu")), nsu);
    EXPECT_TRUE(PedidosDo(QStringLiteral("CNF")).isEmpty());
    EXPECT_EQ(PendentesNoEstado(), 0);
    // The text of the undoing reached the operator.
    EXPECT_TRUE(Mensagens(shell::kTituloMensagemOperador).contains(textoCancelamento))
        << m_mensagens.join(u'\n').toStdString();
    // The facade had the sale screen cancel its last document, with no prompt, once the
    // closing was over.
    QApplication::processEvents();
    EXPECT_EQ(CommittedRows(QStringLiteral("select ASTATUS from NOTAS")), QStringList{"C"})
        << m_erros.join(u'\n').toStdString() << m_mensagens.join(u'\n').toStdString();
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
}

// F2 on a sale whose card was approved: the approval is undone; the request carried the
// loaded order's number.
TEST_P(TefVendaTest, CancellingTheSaleWithF2UndoesItsApprovedCard)
{
    ExecCommitted(QStringLiteral(
        "insert into PEDIDOS (ID, NUMERO, TIPO, STATUS, ACODEMPRESA, MODIFY) values (71, 124, 'V', 'X', '01', 0)"));
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=aprovar\n")));
    sale::TfrmVenda& form = CriarPeloCaixa();
    Digitar(QStringLiteral("12"));
    form.Dados().pedidoId = core::Variant(71);
    form.Dados().formaPgtoPedido = QStringLiteral("02");
    Tecla(Qt::Key_F7);
    Digitar(QStringLiteral("42,30"));
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    const QStringList crt = PedidosDo(QStringLiteral("CRT"));
    ASSERT_EQ(crt.size(), 1);
    EXPECT_EQ(CampoPedido(crt[0], QStringLiteral("002-000")), QStringLiteral("0000000124"));
    EXPECT_EQ(CampoPedido(crt[0], QStringLiteral("003-000")), QStringLiteral("000000004230"));
    ASSERT_EQ(form.Venda().Pagamentos().Count(), 1);

    Tecla(Qt::Key_F2);
    Digitar(QStringLiteral("S"));
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(form.Venda().Itens().Count(), 0);
    ASSERT_TRUE(m_sim.EsperarEvento(QStringLiteral("DESFEITA")));
    EXPECT_EQ(Campo(m_sim.Eventos(QStringLiteral("DESFEITA"))[0], QStringLiteral("nsu")), Resposta(QStringLiteral("nsu")));
    EXPECT_TRUE(PedidosDo(QStringLiteral("CNF")).isEmpty());
    EXPECT_TRUE(m_vias.isEmpty());
    EXPECT_EQ(PendentesNoEstado(), 0);
    EXPECT_EQ(Gravado(QStringLiteral("select STATUS from PEDIDOS where ID = 71")), "P");
}

// A closing that fails after its document exists is cancelled with the card step: the real
// service undoes the approval instead of leaving it to be confirmed.
TEST_P(TefVendaTest, AClosingThatFailsUndoesTheApprovedCardThroughTheCancellation)
{
    m_servicos->falharEm = QStringLiteral("BaixarEstoque");
    m_servicos->semCancelamento = true;
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=aprovar\n")));
    CriarPeloCaixa();
    PagarComCartao();
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    Tecla(Qt::Key_F9);

    ASSERT_EQ(m_servicos->cancelamentos.size(), 1);
    EXPECT_NE(m_servicos->cancelamentos[0] & salecore::fc::TransacoesTef, 0);
    ASSERT_TRUE(m_sim.EsperarEvento(QStringLiteral("DESFEITA")));
    EXPECT_EQ(Campo(m_sim.Eventos(QStringLiteral("DESFEITA"))[0], QStringLiteral("nsu")), Resposta(QStringLiteral("nsu")));
    EXPECT_TRUE(PedidosDo(QStringLiteral("CNF")).isEmpty());
    EXPECT_TRUE(m_vias.isEmpty());
    EXPECT_EQ(PendentesNoEstado(), 0);
}

// Start-up: TEF comes up from tef.conf; an approval a previous run left pending (its sale never
// reached the closing) is undone when the screen first shows.
TEST_P(TefVendaTest, AtStartUpAnApprovalLeftPendingByAPreviousRunIsUndone)
{
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=aprovar\n")));
    const QString nsu = AprovacaoDeOutraExecucao(QStringLiteral("0000000001"));
    ASSERT_FALSE(nsu.isEmpty());
    ASSERT_EQ(PendentesNoEstado(), 1);

    sale::TfrmVenda& form = CriarPeloCaixa();
    EXPECT_TRUE(form.TefDisponivel());
    for (const QString& e : m_erros + m_mensagens)
        EXPECT_FALSE(e.contains(tef::kMsgTefIndisponivel)) << e.toStdString();
    ASSERT_TRUE(m_sim.EsperarEvento(QStringLiteral("DESFEITA")));
    EXPECT_EQ(Campo(m_sim.Eventos(QStringLiteral("DESFEITA"))[0], QStringLiteral("nsu")), nsu);
    EXPECT_TRUE(PedidosDo(QStringLiteral("CNF")).isEmpty());
    EXPECT_FALSE(QFile::exists(Estado()));
    EXPECT_EQ(tef::TefService()->GetTransacoes()->Count(), 0);
}

// Start-up: an approval of a till settlement whose rows committed before the run stopped (its
// journal names them) is confirmed when TEF comes up, before the sale's own recovery could
// undo it; the journal goes.
TEST_P(TefVendaTest, AtStartUpTheApprovalOfASettlementThatCommittedIsConfirmed)
{
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=aprovar\n")));
    const QString nsu = AprovacaoDeOutraExecucao(QStringLiteral("123/1"));
    ASSERT_FALSE(nsu.isEmpty());
    ExecCommitted(QStringLiteral("insert into CAIXA_SESSAO_REC_PGTOS (RECEBIMENTO_ID, COD_FP, VALOR) values (41, '02', 15)"));
    {
        QFile diario(salecore::CaminhoDiarioLiquidacaoTef());
        ASSERT_TRUE(diario.open(QIODevice::WriteOnly));
        diario.write("tabela=caixa_sessao_rec_pgtos\ncoluna=recebimento_id\nid=41\n");
    }

    CriarPeloCaixa();
    ASSERT_TRUE(m_sim.EsperarEvento(QStringLiteral("CONFIRMADA")));
    EXPECT_EQ(Campo(m_sim.Eventos(QStringLiteral("CONFIRMADA"))[0], QStringLiteral("nsu")), nsu);
    EXPECT_TRUE(m_sim.Eventos(QStringLiteral("DESFEITA")).isEmpty());
    EXPECT_FALSE(QFile::exists(salecore::CaminhoDiarioLiquidacaoTef()));
    EXPECT_FALSE(QFile::exists(Estado()));
}

// tef.conf's number of attempts is the number of polls for the client's acknowledgement: with
// the client gone, the card request fails after exactly that many.
TEST_P(TefVendaTest, TheAttemptsOfTefConfAreTheStatusPollsBeforeTheClientIsCalledInactive)
{
    EscreverTefConf("tef.cfg.qtde_tentativas=40\n");
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=aprovar\n")));
    sale::TfrmVenda& form = CriarPeloCaixa();
    ASSERT_TRUE(form.TefDisponivel()) << m_mensagens.join(u'\n').toStdString();
    m_sim.Parar();
    const auto polls = [this] {
        QFile f(LogTef());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).count(QStringLiteral("Aguardando arquivo de status: tentativa"))
                                           : -1;
    };
    const int antes = polls();
    ASSERT_GE(antes, 1);
    PagarComCartao();

    EXPECT_EQ(polls() - antes, 40);
    ASSERT_EQ(m_erros.size(), 1) << m_mensagens.join(u'\n').toStdString();
    EXPECT_TRUE(m_erros[0].contains(tef::MensagemErroTef(tef::kTefGerenciadorInativo))) << m_erros[0].toStdString();
    EXPECT_EQ(form.Venda().Pagamentos().Count(), 0);
    EXPECT_TRUE(m_sim.Eventos(QStringLiteral("PEDIDO")).filter(QStringLiteral("tipo=CRT")).isEmpty());
}

// The client acknowledges the card and then goes silent: the screen goes on repainting under a
// window that tells what is awaited and for how long; the keys typed meanwhile are swallowed
// and Esc gives the wait up at once, the operator told in Portuguese and the sale still open,
// with nothing asked. The answer that comes later is an approval nobody recorded: the next card
// undoes it, and only the new card is paid, printed and confirmed.
TEST_P(TefVendaTest, EscGivesUpTheWaitTheKeysTypedAreNotPlayedAndTheLateApprovalIsUndone)
{
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=tardia,aprovar\n")));
    sale::TfrmVenda& form = CriarPeloCaixa();
    ASSERT_TRUE(form.TefDisponivel()) << m_mensagens.join(u'\n').toStdString();
    // Should Esc not work, the time limit's question ends the wait (and fails the test).
    testutil::MensagensTeste().responder = [this](const testutil::TMensagemOperador& m) {
        m_perguntas << m.texto;
        return !m.texto.contains(QStringLiteral("continuar aguardando")) && !m.texto.contains(QStringLiteral("tentar novamente"));
    };
    int pinturas = 0;
    class Pinturas : public QObject
    {
    public:
        explicit Pinturas(int& n) : m_n(n) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++m_n;
            return false;
        }

    private:
        int& m_n;
    } contador(pinturas);
    QString texto;
    int fase = 0;
    QTimer durante;
    QObject::connect(&durante, &QTimer::timeout, [&] {
        ui::TfrmDlgStatus* janela = JanelaDeEspera();
        if (fase == 0 && janela) {
            texto = janela->Label1->text();
            // Something on the screen changes while the card is awaited: it is painted.
            form.installEventFilter(&contador);
            form.update();
            fase = 1;
        } else if (fase == 1 && pinturas > 0) {
            EXPECT_TRUE(ui::TBloqueioEntrada::Bloqueada());
            PostarTeclasDeComando();
            PostarTecla(Qt::Key_Escape);
            fase = 2;
        }
    });
    durante.start(10);
    PagarComCartao();
    durante.stop();
    form.removeEventFilter(&contador);

    EXPECT_EQ(fase, 2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Aguardando resposta do gerenciador padrão \\(\\d s de 5 s\\)\\.\n"
                                                  "Esc: desistir de aguardar$"))
                    .match(texto)
                    .hasMatch())
        << texto.toStdString();
    EXPECT_EQ(m_erros, QStringList{QStringLiteral("O gerenciador padrão não respondeu; o pagamento não foi feito.")});
    EXPECT_TRUE(m_perguntas.isEmpty()) << m_perguntas.join(u'\n').toStdString();
    QApplication::processEvents();
    EXPECT_EQ(JanelaDeEspera(), nullptr);
    EXPECT_FALSE(ui::TBloqueioEntrada::Bloqueada());
    // Nothing typed during the wait was acted on: no cash, no amount, no cancellation.
    EXPECT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsEmPagamento);
    EXPECT_EQ(form.Venda().Pagamentos().Count(), 0);
    EXPECT_TRUE(form.Controlador().Entrada().isEmpty()) << form.Controlador().Entrada().toStdString();
    EXPECT_EQ(PendentesNoEstado(), 1) << "the request stays recorded for a late answer";

    // The client approves after all; the next card undoes that approval first.
    m_sim.Liberar();
    ASSERT_TRUE(m_sim.EsperarEvento(QStringLiteral("RESPOSTA")));
    const QString nsuTardio = Resposta(QStringLiteral("nsu"));
    ASSERT_FALSE(m_sim.EsperarArquivo(QStringLiteral("resp/intpos.001")).isEmpty());
    Tecla(Qt::Key_F7);
    Digitar(QStringLiteral("42,30"));
    ASSERT_TRUE(m_sim.EsperarEvento(QStringLiteral("DESFEITA")));
    EXPECT_EQ(Campo(m_sim.Eventos(QStringLiteral("DESFEITA"))[0], QStringLiteral("nsu")), nsuTardio);
    ASSERT_EQ(form.Venda().Pagamentos().Count(), 1) << m_erros.join(u'\n').toStdString();
    const QString nsu = Resposta(QStringLiteral("nsu"));
    ASSERT_NE(nsu, nsuTardio);

    Tecla(Qt::Key_F9);
    const QStringList notas = CommittedRows(QStringLiteral("select ID from NOTAS"));
    ASSERT_EQ(notas.size(), 1) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(CommittedRows(QStringLiteral("select PGTO_ID || '|' || cast(VALOR as numeric(15,2)) || '|' || NSU "
                                           "from NOTAS_PGTOS where NOTA_ID = %1 and PGTO_ID = '02'")
                                .arg(notas[0])),
              QStringList{QStringLiteral("02|42.30|") + nsu});
    // The undone approval's voucher is never printed; the new card's is, once, and confirmed.
    ASSERT_EQ(m_vias.size(), 1);
    ASSERT_TRUE(m_sim.EsperarEvento(QStringLiteral("CONFIRMADA")));
    EXPECT_EQ(m_sim.Eventos(QStringLiteral("CONFIRMADA")).size(), 1);
    EXPECT_EQ(Campo(m_sim.Eventos(QStringLiteral("CONFIRMADA"))[0], QStringLiteral("nsu")), nsu);
    EXPECT_EQ(PendentesNoEstado(), 0);
}

// A refusal: the client's words and what the cashier does next; the sale stays open and cash
// pays it.
TEST_P(TefVendaTest, ARefusedCardSaysTheSaleStaysOpenAndAnotherFormPaysIt)
{
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=recusar\n")));
    sale::TfrmVenda& form = CriarPeloCaixa();
    PagarComCartao();
    EXPECT_EQ(Mensagens(QStringLiteral("Aviso Importante")),
              QStringList{QStringLiteral("TRANSACAO NEGADA\nPagamento com cartão não aprovado. A venda continua aberta: "
                                         "receba de outra forma ou tente de novo.")})
        << m_mensagens.join(u'\n').toStdString();
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsEmPagamento);
    EXPECT_EQ(form.Venda().Pagamentos().Count(), 0);
    Tecla(Qt::Key_F5);
    Digitar(QString());
    EXPECT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsPagamentoRealizado);
    Tecla(Qt::Key_F9);
    EXPECT_EQ(CommittedRows(QStringLiteral("select PGTO_ID || '|' || cast(VALOR as numeric(15,2)) from NOTAS_PGTOS")),
              QStringList{QStringLiteral("00|42.30")})
        << m_erros.join(u'\n').toStdString();
}

// Keys typed while the card's conclusion holds the input inside the closing (here while its
// voucher prints, the screen's thread busy, so they wait in the queue) are swallowed when the
// hold ends: none reaches the next sale.
TEST_P(TefVendaTest, KeysTypedWhileTheClosingConcludesTheCardAreNotPlayedIntoTheNextSale)
{
    ASSERT_TRUE(IniciarSimulador(QStringLiteral("acoes=aprovar\n")));
    sale::TfrmVenda& form = CriarPeloCaixa();
    PagarComCartao();
    ASSERT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsPagamentoRealizado);
    const tef::TOnComprovanteTef antes = tef::TefService()->GetOnAntesImprimirComprovante();
    bool retido = false;
    tef::TefService()->SetOnAntesImprimirComprovante([&](tef::TTipoComprovante tipo, const tef::ITransacaoPtr& t) {
        antes(tipo, t);
        retido = ui::TBloqueioEntrada::Bloqueada();
        PostarTeclasDeComando();
        PostarTecla(Qt::Key_1, QStringLiteral("1"));
        PostarTecla(Qt::Key_2, QStringLiteral("2"));
        PostarTecla(Qt::Key_Return, QStringLiteral("\r"));
    });
    Tecla(Qt::Key_F9);
    EXPECT_TRUE(retido) << "the voucher prints under the hold";
    ASSERT_EQ(CommittedRows(QStringLiteral("select ID from NOTAS")).size(), 1) << m_erros.join(u'\n').toStdString();
    ASSERT_TRUE(dbtest::PumpUntil([&] { return !form.Timer2Ativo() && form.TeclasRetidas() == 0; }));
    QApplication::processEvents();
    EXPECT_FALSE(form.DocumentoAberto());
    EXPECT_EQ(form.Venda().Itens().Count(), 0);
    EXPECT_TRUE(form.Controlador().Entrada().isEmpty()) << form.Controlador().Entrada().toStdString();
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    ASSERT_TRUE(m_sim.EsperarEvento(QStringLiteral("CONFIRMADA")));
}

} // namespace
