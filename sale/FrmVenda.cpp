/*
 * Builds the till's sale screen and joins its widgets to the sale session, the controller, the
 * TEF, the scale and the romaneio robot. A key goes through event and keyPressEvent to
 * ProcessarTecla, which either holds it or gives it to the controller; results come back through
 * the view methods that write the labels and the coupon list. The session supplies the sale
 * document and its data, and the screen reads the till's situation afresh when it needs it. After
 * a finished sale Timer2 keeps a short silence, then the screen is reset and the held keys are
 * replayed. The constructor's order matters: controls first, then callbacks, then the empty
 * screen, and only after that the recovery of an interrupted sale.
 */
#include "sale/FrmVenda.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/ModoOperacao.h"
#include "platform/Balanca.h"
#include "platform/DataSet.h"
#include "platform/DbTypes.h"
#include "sale/AcoesEntrega.h"
#include "sale/Ajuda.h"
#include "salecore/CarregamentoPedido.h"
#include "sale/CupomFiscal.h"
#include "sale/DlgAgenteCobranca.h"
#include "sale/DlgEditarDadosConsumidor.h"
#include "sale/DlgListagemItensPedidoNCMInvalidosCaixa.h"
#include "salecore/ItensVenda.h"
#include "salecore/LiquidacaoCaixa.h"
#include "sale/OutrasAcoesVenda.h"
#include "sale/TecladoAutom.h"
#include "salecore/MovimentosCaixa.h"
#include "salecore/PedidoVenda.h"
#include "salecore/RecuperacaoVenda.h"
#include "salecore/SegundaViaCupom.h"
#include "salecore/VerificacoesFechamento.h"
#include "ui/DlgGeneric.h"

namespace sale {

using namespace salecore;

namespace {

// Four is a minimum width: 7 becomes "0007", while 12345 keeps its five digits.
QString Numero4(int n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QChar(u'0'));
}

// QLabel::clear lays the label and its panel out again even when there is nothing to clear,
// and that layout repaints what the panel covers: an empty label is left as it is.
void Limpar(QLabel* label)
{
    // A label shows either text or a picture, and the product photo is cleared through here too,
    // so both are tested: a label holding only a pixmap has an empty text.
    if (!label->text().isEmpty() || !label->pixmap().isNull())
        label->clear();
}

} // namespace

// The mode comes as a plain int, so a value outside the three cases gets a text of its own instead
// of an error.
QString TextoModoOperacao(int modo)
{
    switch (modo) {
    case core::moSemTransmissao: return QStringLiteral("Off-Line");
    case core::moCFe: return QStringLiteral("SAT");
    case core::moNFCe: return QStringLiteral("NFC-e");
    default: return QStringLiteral("Desconhecido");
    }
}

// Works without a till: a null caixa gives a default configuration, no product source and no cash
// movements, and the methods below test m_caixa before using it. The configuration, controller,
// document, data and context come out of m_sessao, so the session has to be built before them, and
// the coupon list and the executor before the session that receives them.
TfrmVenda::TfrmVenda(std::shared_ptr<ICaixaTelaVenda> caixa, std::shared_ptr<IRetomadaVenda> retomada,
                     QWidget* parent)
    : QWidget(parent)
    , m_caixa(std::move(caixa))
    , m_retomada(std::move(retomada))
    , m_executor(std::make_unique<TExecutorTelaVenda>(*this))
    , lbxCupom(new TCupomFiscal(this))
    , m_sessao(std::make_unique<TSessaoVenda>(
          m_caixa ? m_caixa->Configuracao() : TConfiguracaoVenda{},
          TVisoesSessaoVenda{this, m_executor.get(), *this, *this, *this, lbxCupom, this, this},
          m_caixa ? m_caixa->CriarProdutos() : nullptr, m_caixa ? m_caixa->MovimentosCaixa() : nullptr))
    , m_config(m_sessao->Config())
    , m_controlador(m_sessao->Controlador())
    , m_venda(m_sessao->Venda())
    , m_dados(m_sessao->Dados())
    , m_produtos(m_sessao->Produtos())
    , m_contexto(m_sessao->Contexto())
    , m_modos(std::make_unique<ModosVenda>(m_controlador))
{
    setObjectName(QStringLiteral("frmVenda"));
    setWindowTitle(kTituloTelaVenda);
    // No caption bar: the form covers the screen.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::StrongFocus);
    // An accepted close event deletes the form, so it must be created with new and not touched by
    // its creator after closing.
    setAttribute(Qt::WA_DeleteOnClose);

    auto log = core::Logger();
    log->Info(QStringLiteral("Inicialização: configurando PDV - definindo cores do tema"));
    m_controlador.SetModoEmissao(true);
    // Passed as a function, so the controller gets the conditions of the moment it asks and not
    // those of start-up.
    m_controlador.SetFonteCondicoes([this] { return Condicoes(); });
    if (m_caixa)
        m_controlador.SetAutorizador(m_caixa->Autorizador());
    // The panels and labels must exist before the theme colours them and before any callback below
    // writes to them.
    CriarControles();
    AplicarTemaCaixa();
    // The connection watcher receives three things: how to show a refusal, how to show a notice,
    // and a test that the screen is idle, meaning the controller is not busy and no keys are being
    // held.
    m_conexao = std::make_unique<TConexaoVenda>(
        this, TConexaoVenda::TTela{[this](const QString& texto) { MostrarRecusa(texto); },
                                   [this](const QString& texto) { SetTextoAvisos(texto); },
                                   [this] { return !m_controlador.Ocupado() && !RetendoTeclas(); }});

    log->Info(QStringLiteral("Inicialização: configurando PDV - setando tecla de pesquisa de produto"));
    AjustarControlesResolucao();

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
    // The silence after a sale: one shot of a second, started by IniciarTimer2. While it runs,
    // RetendoTeclas is true and typed keys wait.
    Timer2 = new QTimer(this);
    Timer2->setInterval(1000);
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    TRoboRomaneio::TFila fila;
    // Without a till these three functions stay empty; only the clock below is set in both cases.
    if (m_caixa) {
        fila.pendentes = [this] { return m_caixa->QtdeRomaneiosPendentes(); };
        fila.emitir = [this] { m_caixa->EmitirCupomRomaneioPendente(); };
        fila.emitirForcado = [this] { m_caixa->EmitirCupomRomaneioPendenteForcado(); };
    }
    fila.agora = [this] { return m_controlador.Agora(); };
    // VendaStateChange uses m_robo without a null test, so the robot must exist before the
    // document's state event is connected and before the screen is prepared.
    m_robo = new TRoboRomaneio(edtQtdeRomPend, edtTimerCF, m_config.permiteRomaneio, m_config.intervaloRobo,
                               std::move(fila), this);
    if (m_config.permiteRomaneio)
        SetRoboAtivo(m_config.roboAtivo);

    log->Info(QStringLiteral("Inicialização: configurando PDV - Configurando TEF"));
    if (m_config.tefHabilitado)
        ConfigurarTef();

    log->Info(QStringLiteral("Inicialização: configurando PDV - criando objetos"));
    frmAjuda = new TfrmAjuda(m_config.codigoInstalacao, this);
    lbxCupom->SetTruncar(m_config.truncar);
    // The coupon copy on disk after every line; a failure there never reaches the list.
    lbxCupom->SetOnInsertion([this](TCupomFiscal*, int) {
        // While RodapeCupom has its block open, a new line only marks the copy as due; the single
        // write follows when the block ends.
        if (m_blocoCupom)
            m_segundaViaPendente = true;
        else
            GuardarSegundaVia();
    });
    // Connected only now, when the labels and the robot that the handler touches exist. The
    // destructor takes it off again.
    m_venda.OnStateChange = [this](commerce::TzvDocFiscal*) { VendaStateChange(); };
    m_itens = &m_sessao->Itens();
    m_pagamentos = &m_sessao->Pagamentos();
    m_cancelamentos = &m_sessao->Cancelamentos();
    m_cupomUltimo = &m_sessao->CupomUltimo();
    // The service is asked for at the time of use, so payments see the TEF as it stands then, not
    // as it was during construction.
    m_pagamentos->servicoTef = [this] { return m_tef.Service(); };
    m_pagamentos->permiteDigitarItem = [this] { return SituacaoCaixa().permiteDigitarItem; };
    m_pagamentos->mostrarAvisos = [this](const QString& texto) { SetTextoAvisos(texto); };
    m_pagamentos->fecharVenda = [this] { FecharVenda(); };
    // The actions and the order loading must be wired before a recovery, which may need them.
    CriarAcoes();
    Limpar(lblMainPanel);
    // Must come before RecuperarVenda: it empties the coupon list and resets the session's data,
    // so run afterwards it would wipe the recovered sale.
    PrepararTela();
    LigarRetomada();
    m_sessao->RecuperarVenda();
    RecuperarCancelamento();

    log->Info(QStringLiteral("Inicialização: Configurando o uso da balança..."));
    if (m_config.usarBalanca)
        ConfigurarBalanca();
    // Null when the scale is not configured or did not start, so users of the context must test
    // it.
    m_contexto.balanca = Balanca();
    // Called once by hand so that the clock is filled in at once and not after the timer's first
    // second.
    Timer1Timer();
}

void TfrmVenda::ConfigurarBalanca()
{
    // A registered creator takes the place of the standard scale; with none registered, or with an
    // empty function, TBalanca is used.
    const auto criador = core::ServicoOpcional(kCriadorBalanca);
    std::unique_ptr<platform::IBalanca> balanca =
        criador && *criador ? (*criador)() : std::make_unique<platform::TBalanca>();
    try {
        // Port, speed and model are set before Ativar, which opens the scale with them. An
        // exception from any of the four steps ends in the same notice.
        balanca->SetPorta(m_config.portaBalanca);
        balanca->SetBaudRate(m_config.baudBalanca);
        balanca->SetModelo(platform::ModeloBalancaPorNome(m_config.modeloBalanca));
        balanca->Ativar();
    } catch (const std::exception& erro) {
        // The screen goes on without the scale: weighed products cannot be sold until it works.
        core::Logger()->LogException(erro);
        MostrarAvisoCriacao(kMsgBalancaIndisponivel + core::ExceptionMessage(erro), kTituloMensagemTef);
    }
    // Kept even when activation failed; Balanca() hides an inactive scale from its callers, and
    // the destructor still deactivates it.
    Balanca1 = std::move(balanca);
}

// Absent and inactive look the same to the caller: both give null.
platform::IBalanca* TfrmVenda::Balanca() const
{
    return Balanca1 && Balanca1->Ativa() ? Balanca1.get() : nullptr;
}

void TfrmVenda::MostrarAvisoCriacao(const QString& texto, const QString& titulo)
{
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, texto, titulo);
}

void TfrmVenda::ConfigurarTef()
{
    // A failure leaves TEF out for this run; the sale screen goes on without it.
    if (const std::optional<QString> erro = m_tef.Iniciar(m_config, m_caixa.get())) {
        // Iniciar returns a text only on failure. Returning here also skips the settlement
        // recovery, which needs a working TEF.
        MostrarAvisoCriacao(*erro, kTituloMensagemTef);
        return;
    }
    // A till settlement the last run stopped in the middle of: its approvals are confirmed or
    // undone before the sale's own recovery sees the transaction list.
    try {
        // Unlike a failed start, an error here is only logged and shown: TEF stays started for the
        // sales that follow.
        salecore::RecuperarLiquidacaoTef();
    } catch (const std::exception& erro) {
        core::Logger()->LogException(erro);
        MostrarAvisoCriacao(core::ExceptionMessage(erro), kTituloMensagemTef);
    }
}

void TfrmVenda::AplicarTemaCaixa()
{
    const int configurado = m_caixa ? m_caixa->TemaCaixa() : 0;
    // TemaEfetivo may answer with another theme than the configured one. The difference is what
    // triggers the warning, and the theme it returned is the one applied.
    m_tema = TemaEfetivo(configurado);
    if (m_tema != configurado) {
        core::Logger()->Warn(kMsgTemaNaoImplementado + QStringLiteral(" (tema %1)").arg(configurado));
        MostrarAvisoCriacao(kMsgTemaNaoImplementado, kTituloAvisoImportante);
    }
    AplicarTema(this, m_tema);
    // The mode switcher needs the theme's panel colour as its base, so this follows each choice of
    // theme.
    m_modos->SetCorTema(DescricaoTema(m_tema)->corPainel);
}

TfrmVenda::~TfrmVenda()
{
    // Both timers call methods that write to labels and use the session, so they stop before
    // anything is taken down.
    Timer1->stop();
    Timer2->stop();
    if (Balanca1) {
        // An exception leaving a destructor would end the program, so a scale that fails to close
        // is only logged.
        try {
            Balanca1->Desativar();
        } catch (const std::exception& erro) {
            core::Logger()->LogException(erro);
        }
    }
    m_tef.Finalizar();
    // The sale document outlives this body: its events must not reach the form any more.
    m_venda.OnStateChange = nullptr;
    // Cleared along with the state event, since a handler left on the document could call into a
    // destroyed form.
    m_venda.OnFechar = nullptr;
    // The controller may still reach the view while it is torn down.
    m_controlador.SetVisao(nullptr);
    m_controlador.SetExecutor(nullptr);
}

void TfrmVenda::SetExecutor(IExecutorVenda* executor)
{
    // The session was given m_executor at construction, so an outside executor is handed to that
    // object and the session's pointer stays valid.
    m_executor->SetExterno(executor);
}

void TfrmVenda::CriarControles()
{
    CriarPaineis(this, lbxCupom);
    Tecladinho = std::make_unique<TzvTecladoAutom>();
    // The mirror carries what is written on Tecladinho to the three labels. It is connected
    // whether or not the mini keyboard is in use, because the screen's own display text goes the
    // same way.
    m_espelho = std::make_unique<TEspelhoDisplay>(lblLinha1, lblLinha2, lblMainPanel);
    m_espelho->Conectar(*Tecladinho);
    Tecladinho->SetActive(m_config.usarMiniTeclado);
}

void TfrmVenda::AjustarControlesResolucao()
{
    core::Logger()->Debug(QStringLiteral("Inicialização: configurando PDV - ajustando controles a resolução"));
    AjustarPaineis(this, lbxCupom);
}

// Brings the screen to an empty sale waiting for its first item. It runs at start-up, after the
// silence, after a cancelled coupon and when an order discards the sale. It does not itself clear
// lblFormaPgtoPedido, so callers that need that do it separately.
void TfrmVenda::PrepararTela()
{
    lbxCupom->Limpar();
    Limpar(lblLinha1);
    Limpar(lblLinha2);
    ReinicializarVariaveis();
    for (QLabel* l : {lblSubtotal, lblTotalGeral, lblTotalAPagar, lblVrUnit})
        l->setText(QStringLiteral("0,00"));
    lblVolumes->setText(QStringLiteral("0"));
    lblQtde->setText(QStringLiteral("0"));
    Limpar(lblUnidade);
    m_controlador.SetOperacao(TOperacao::opNenhuma);
    ZerarValoresPagamento();
    m_controlador.SetState(TfrmVendaState::vsAdicionandoItem);
    m_controlador.SetWaitState(TWaitState::wsNovoItem);
}

void TfrmVenda::ReinicializarVariaveis()
{
    core::Logger()->Info(QStringLiteral("Reinicializando variáveis..."));
    // A new sale starts from nothing: no consumer, order, delivery, stage or cancellation flag
    // of the last one may reach it (its closing would skip the stages the last one passed).
    m_sessao->ReiniciarDados(SituacaoCaixa().modoOperacao);
    // Read after the reset, so the unit price title names the new sale's price table and not the
    // last one's.
    MostrarTabelaPrecos(m_dados.tipoTabelaPrecos);
    MostrarFotoProduto({});
    m_controlador.SetOperacao(TOperacao::opNenhuma);
}

// Asks the till again on each call, because blocking, mode and date can change between two keys.
// Without a till the default situation is returned.
TSituacaoCaixaVenda TfrmVenda::SituacaoCaixa() const
{
    return m_caixa ? m_caixa->Situacao() : TSituacaoCaixaVenda{};
}

TCondicoesVenda TfrmVenda::Condicoes() const
{
    return m_sessao->Condicoes(Turno());
}

TSessaoVenda::TSituacaoTurno TfrmVenda::Turno() const
{
    return SituacaoCaixa().ParaTurno(isVisible());
}

TCondicoesModo TfrmVenda::CondicoesModo() const
{
    return SituacaoCaixa().ParaModos(isVisible(), DocumentoAberto());
}

TAcoesModo TfrmVenda::AcoesModo()
{
    TAcoesModo a;
    a.aplicarCorPaineis = [this](const QColor& cor) { AplicarCorPaineis(this, cor); };
    a.limparPainel = [this] { LimparPainel(); };
    a.limparDisplay = [this] { LimparDisplay(); };
    a.atualizarStatus = [this] { AtualizarStatus(); };
    return a;
}

void TfrmVenda::SetModoConsulta(bool on)
{
    // The mode switcher receives the present conditions and a set of callbacks, and changes the
    // screen only through them. The conditions are built anew for each switch.
    m_modos->SetModoConsulta(on, CondicoesModo(), AcoesModo());
}

void TfrmVenda::SetModoEmissao(bool on)
{
    m_modos->SetModoEmissao(on, CondicoesModo(), AcoesModo());
}

void TfrmVenda::LimparPainel()
{
    Limpar(lblMainPanel);
    Limpar(lblLinha1);
    Limpar(lblLinha2);
}

void TfrmVenda::SetRoboAtivo(bool on)
{
    m_controlador.SetRoboAtivo(on);
}

void TfrmVenda::MostrarAjuda()
{
    frmAjuda->show();
    frmAjuda->raise();
}

void TfrmVenda::DadosDaEntrega()
{
    // The sale:: prefix is needed: inside the class the plain name would find this method and not
    // the free function. The sale is saved only when that function returns true.
    if (sale::DadosDaEntrega(m_dados, DialogoEntregaPadrao(this),
                             [this](const QString& linha) { lbxCupom->Texto(linha); }))
        m_sessao->SalvarVenda();
}

void TfrmVenda::SetClienteId(std::optional<int> clienteId)
{
    // No client becomes a null Variant, which is what VendaStateChange tests to hide the credit
    // labels.
    m_dados.clienteId = clienteId ? core::Variant(*clienteId) : core::Variant::null();
    VendaStateChange();
}

void TfrmVenda::IniciarTimer2()
{
    // The controller enters its silence before the timer that ends it starts. Starting a running
    // timer begins its second again.
    m_controlador.IniciarSilencioPosVenda();
    Timer2->start();
}

bool TfrmVenda::Timer2Ativo() const
{
    return Timer2->isActive();
}

// ---- the view ------------------------------------------------------------------------------

void TfrmVenda::MostrarAvisos(const QString& texto)
{
    SetTextoAvisos(texto);
}

void TfrmVenda::MostrarWaitState(const QString& texto)
{
    lblWaitState->setText(texto);
}

void TfrmVenda::LimparDisplay()
{
    Tecladinho->Limpar();
}

void TfrmVenda::EscreverDisplay(const QString& texto)
{
    Tecladinho->Escrever(texto);
    // The label takes the controller's typed line, not the text just written, so a message on the
    // display does not show up as input.
    lblEntrada->setText(m_controlador.Entrada());
}

void TfrmVenda::EscreverPromptDisplay(const QString& texto)
{
    // The line is emptied first, so that a shorter prompt leaves no tail of the longer one before
    // it.
    Tecladinho->LimparLinha(2);
    Tecladinho->Escrever(texto);
}

void TfrmVenda::ApagarCaracterDisplay()
{
    Tecladinho->Retroceder();
}

void TfrmVenda::Bipar()
{
    QApplication::beep();
}

void TfrmVenda::ZerarValoresPagamento()
{
    for (QLabel* l : {lblRecebido, lblRestante, lblTrocoPara, lblCreditoDisponivel})
        l->setText(QStringLiteral("0,00"));
}

// Without amounts this only refreshes which labels are visible; the overload with amounts writes
// the figures.
void TfrmVenda::MostrarValoresPagamento()
{
    VendaStateChange();
}

// Works out visibility from the present state alone, so it may be called at any time and repeated
// without harm. Methods that change the client or resume a sale end by calling it.
void TfrmVenda::VendaStateChange()
{
    const TfrmVendaState s = m_controlador.State();
    const bool pagando = s == TfrmVendaState::vsEmPagamento || s == TfrmVendaState::vsPagamentoRealizado;
    for (QLabel* l : {lblTituloRecebido, lblRecebido, lblTituloTroco, lblRestante, lblTituloTrocoPara, lblTrocoPara})
        l->setVisible(pagando);
    // The credit needs a payment stage and a client. An unset client may be null or an empty
    // value, so both are tested.
    for (QLabel* l : {lblTituloCreditoDisponivel, lblCreditoDisponivel})
        l->setVisible(pagando && !m_dados.clienteId.isNull() && !m_dados.clienteId.isEmpty());
    const bool roboAtivo = m_controlador.RoboAtivo();
    edtQtdeRomPend->setVisible(roboAtivo);
    edtTimerCF->setVisible(roboAtivo);
    const TSituacaoCaixaVenda caixa = SituacaoCaixa();
    // The robot may run only while the till is idle: no document open, the form visible, neither
    // kind of block, the controller free and the robot switched on. With a sale open it gets false
    // even if it is switched on.
    AtualizarRobo(!DocumentoAberto() && isVisible() && !caixa.bloqueado && !caixa.bloqueadoPorUsuario &&
                  !m_controlador.Ocupado() && roboAtivo);
    m_robo->MostrarPendentes();
    imgFotoProduto->setVisible(s == TfrmVendaState::vsAdicionandoItem);
    lblEntrada->setText(m_controlador.Entrada());
}

void TfrmVenda::AtualizarStatus()
{
    const TSituacaoCaixaVenda s = SituacaoCaixa();
    lblNumLoja->setText(Numero4(s.numeroLoja));
    lblNumCaixa->setText(Numero4(s.numeroCaixa));
    lblModoOperacao->setText(TextoModoOperacao(s.modoOperacao));
    const TSessaoVenda::TStatusVenda status = m_sessao->Status(Turno());
    // An empty notice leaves the present text on the screen, so a refresh does not wipe a warning
    // the operator has yet to read.
    if (!status.avisos.isEmpty())
        SetTextoAvisos(status.avisos);
    if (status.semVenda) {
        LimparDisplay();
        LimparLinhas();
    }
    // After the display's clear, which empties the main panel too.
    if (!status.painel.isEmpty())
        lblMainPanel->setText(status.painel);
}

// ---- the sale operations' side ---------------------------------------------------------------

void TfrmVenda::MostrarLinha(int linha, const QString& texto)
{
    (linha == 0 ? lblLinha1 : lblLinha2)->setText(texto);
}

void TfrmVenda::LimparLinhas()
{
    Limpar(lblLinha1);
    Limpar(lblLinha2);
}

void TfrmVenda::MostrarFotoProduto(const QByteArray& foto)
{
    QPixmap imagem;
    // Missing bytes and bytes that are no readable image end alike: the last product's photo is
    // removed instead of staying beside the new item.
    if (!foto.isEmpty() && imagem.loadFromData(foto))
        imgFotoProduto->setPixmap(imagem);
    else
        Limpar(imgFotoProduto);
}

void TfrmVenda::MostrarUltimoItem(double quantidade, const QString& unidade, double valorUnitario, int volumes)
{
    lblVolumes->setText(QString::number(volumes));
    lblQtde->setText(core::Format(QStringLiteral("%.2n"), quantidade));
    lblUnidade->setText(unidade);
    lblVrUnit->setText(core::Format(QStringLiteral("%.2n"), valorUnitario));
}

void TfrmVenda::MostrarTotais(double subtotal, double total)
{
    lblSubtotal->setText(core::Format(QStringLiteral("%.2n"), subtotal));
    const QString texto = core::Format(QStringLiteral("%.2n"), total);
    lblTotalAPagar->setText(texto);
    lblTotalGeral->setText(texto);
}

void TfrmVenda::MostrarTabelaPrecos(TTipoTabelaPrecos tipo)
{
    lblTituloVrUnit->setText(QStringLiteral("Vr. Unit. (") + DescricaoTipoTabelaPrecos(tipo) + u')');
}

void TfrmVenda::MostrarValoresPagamento(double recebido, double restante, bool troco, double trocoPara,
                                        double creditoDisponivel)
{
    // One label serves both amounts: the flag changes only the title, and the value is shown as
    // received. With troco true, a restante of 5 appears under "Troco".
    lblTituloTroco->setText(troco ? QStringLiteral("Troco") : QStringLiteral("Restante"));
    lblRecebido->setText(core::Format(QStringLiteral("%.2n"), recebido));
    lblRestante->setText(core::Format(QStringLiteral("%.2n"), restante));
    lblTrocoPara->setText(core::Format(QStringLiteral("%.2n"), trocoPara));
    lblCreditoDisponivel->setText(core::Format(QStringLiteral("%.2n"), creditoDisponivel));
}

void TfrmVenda::MostrarFormaPagamento(const QString& descricao)
{
    lblFormaPgtoPedido->setText(descricao);
}

void TfrmVenda::SomAviso()
{
    QApplication::beep();
}

void TfrmVenda::Bipes(int vezes)
{
    for (int i = 0; i < vezes; ++i)
        QApplication::beep();
}

void TfrmVenda::IniciarNovaVenda()
{
    TPassosNovaVenda passos;
    passos.pararTimer2 = [this] { Timer2->stop(); };
    // The steps are functions that the free IniciarNovaVenda calls in its own order, so the
    // consumer is read when the header is built and not when this method starts.
    passos.dadosConsumidor = [this] {
        return TConsumidorCabecalho{m_dados.nomeConsumidor, m_dados.cpfCnpjConsumidor, m_sessao->EnderecoConsumidor()};
    };
    passos.abrirVenda = [this] { m_venda.Abrir(); };
    passos.cabecalho = [this](const TConsumidorCabecalho& c, const QDateTime& dataHora, const QString& observacao) {
        lbxCupom->Cabecalho(c.nome, c.cpfCnpj, c.endereco, core::DateTime::fromQDateTime(dataHora), observacao);
    };
    sale::IniciarNovaVenda(SituacaoCaixa().ParaNovaVenda(), m_dados.recuperando, passos);
}

int TfrmVenda::EscolherContaDeposito()
{
    TfrmDlgAgenteCobranca dlg;
    dlg.setWindowTitle(QStringLiteral("Escolha o banco para o Depósito em Conta"));
    dlg.AbrirLista();
    dlg.setWindowModality(Qt::ApplicationModal);
    // Zero stands for no account: the dialog was cancelled, or it was confirmed over an empty
    // list, where there is no row to read the field from.
    if (dlg.exec() == ui::mrOk && !dlg.Consulta().IsEmpty())
        return dlg.Consulta().FieldByName(QStringLiteral("CONTA_AGENTE_COB_ID")).AsInteger();
    return 0;
}

// Only the volume count and the unit price change; quantity and unit keep the last item's values.
void TfrmVenda::MostrarItemRemovido(int volumes)
{
    lblVolumes->setText(QString::number(volumes));
    lblVrUnit->setText(QStringLiteral("0,00"));
}

// ---- the till's side -----------------------------------------------------------------------

void TfrmVenda::InicializarPdv()
{
    core::Logger()->Debug(QStringLiteral("Inicializando PDV"));
    m_controlador.HabilitarAcoes(true);
    if (m_caixa)
        lblOperador->setText(m_caixa->NomeOperador());
    AtualizarStatus();
}

QString TfrmVenda::GetTextoAvisos() const
{
    return lblAvisos->text();
}

void TfrmVenda::SetTextoAvisos(const QString& texto)
{
    // Painted at once: the work that follows may hold the event loop. The same text is
    // already on the screen.
    if (lblAvisos->text() == texto)
        return;
    lblAvisos->setText(texto);
    lblAvisos->repaint();
}

void TfrmVenda::CancelarCupom()
{
    // The till asks this when the last document cannot stand (its card vouchers were not
    // printed): no prompt, which the silence after a sale and the next sale's reset would both
    // swallow, and only once the closing under way has let go of the document.
    QTimer::singleShot(0, this, [this] {
        // This runs straight from the event loop, where an exception must not escape. The screen
        // is reset only after the cancellation succeeded; an EAbort ends it without a message,
        // other errors are logged and shown. With the form as the timer's context, a form deleted
        // in the meantime drops the call.
        try {
            m_cancelamentos->CancelarCupom();
            PrepararTela();
        } catch (const platform::EAbort&) {
        } catch (const std::exception& erro) {
            core::Logger()->LogException(erro);
            MensagemErroVenda(core::ExceptionMessage(erro), kTituloTelaVenda);
        }
    });
}

// ---- events --------------------------------------------------------------------------------

bool TfrmVenda::event(QEvent* e)
{
    // Tab is a key of the command line, never focus navigation.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Qt turns Tab into a focus change inside QWidget::event, before keyPressEvent sees it, so
        // it is caught here. Shift+Tab arrives as Key_Backtab and needs its own test.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QWidget::event(e);
}

void TfrmVenda::keyPressEvent(QKeyEvent* e)
{
    // Accepted whatever happens next, so that the key does not travel on to a parent widget.
    e->accept();
    const TTecla tecla{e->key(), e->modifiers(), e->text()};
    // Keeps the typing order. If "1" and "2" were held and "3" arrives after the hold has ended,
    // the first two are processed before it. If some are still waiting after this call, the new
    // key joins the queue behind them.
    if (!RetendoTeclas())
        ReproduzirTeclasRetidas();
    if (RetendoTeclas() || !m_teclasRetidas.Vazia()) {
        // A false answer means the key was not kept; the beep tells the operator to type it again.
        if (!m_teclasRetidas.Reter(tecla))
            Bipar();
    } else
        ProcessarTecla(tecla);
}

void TfrmVenda::ProcessarTecla(const TTecla& t)
{
    // While the connection is lost only the typed line works without the database.
    const bool precisaBanco =
        t.tecla != Qt::Key_Escape && (TeclaEnter(t.tecla) || !TeclaDaLinha(t));
    // The line the key submits: the controller may have let go of it when the key fails.
    const QString digitado = m_controlador.Entrada();
    try {
        // Liberar is asked only when the connection is lost and the key needs the database. Digits
        // of the typed line, Backspace included if it counts as a line key, and Esc pass; Enter
        // does not, since it submits the line. When Liberar refuses, the line is cleared and the
        // controller does not see the key.
        if (precisaBanco && m_conexao->Perdida() && !m_conexao->Liberar(digitado)) {
            m_controlador.LimparEntrada();
        } else if (!m_controlador.TeclaPressionada(t.tecla, t.modificadores)) {
            // The controller has first claim on a key. Only one it did not take becomes input:
            // Enter and Backspace as control characters, the rest as their text.
            if (TeclaEnter(t.tecla)) {
                m_controlador.CaracterDigitado(u'\r');
            } else if (t.tecla == Qt::Key_Backspace) {
                m_controlador.CaracterDigitado(u'\b');
            } else {
                // One key event may carry several characters or none. Codes below 32 are dropped:
                // "7" has code 55 and goes in, while Ctrl+A gives code 1 and does not.
                for (QChar c : t.texto) {
                    if (c.unicode() >= 32)
                        m_controlador.CaracterDigitado(c);
                }
            }
        }
    } catch (const platform::EAbort& erro) {
        // Already told (a failed closing's message); a lost connection is told on top.
        if (m_conexao->Falhou(erro, digitado))
            m_controlador.LimparEntrada();
    } catch (const std::exception& erro) {
        // Qt must not see the exception: it is logged and shown, as the application's handler does.
        core::Logger()->LogException(erro);
        // Falhou tells whether the error was a lost connection. If so the line is cleared and no
        // second message is shown; any other error leaves the line to the controller and shows the
        // operator its text.
        if (m_conexao->Falhou(erro, digitado))
            m_controlador.LimparEntrada();
        else
            MostrarRecusa(platform::MensagemParaOperador(erro));
    }
    if (m_conexao->Perdida())
        SetTextoAvisos(kAvisoSemConexao);
    // Read again on success and failure alike, so the label agrees with the controller even when
    // the line was cleared halfway.
    lblEntrada->setText(m_controlador.Entrada());
}

// Keys wait during a closing, a pause, a replay and the silence after a sale. A busy controller
// alone is not enough: with another operation under way, keys still pass. Counting the replay
// itself stops a key that arrives in the middle of it from overtaking the older ones.
bool TfrmVenda::RetendoTeclas() const
{
    const bool fechando = m_controlador.Ocupado() && m_controlador.Operacao() == TOperacao::opFechandoCupom;
    return fechando || m_pausando || m_teclasRetidas.Reproduzindo() || Timer2->isActive();
}

void TfrmVenda::ReproduzirTeclasRetidas()
{
    // The condition fails once a replayed key has led to a new silence or pause, as an Enter that
    // finishes a sale would; the remaining keys then belong to the next replay. They go directly
    // to ProcessarTecla because keyPressEvent would hold them again.
    m_teclasRetidas.Reproduzir([this] { return !m_pausando && !Timer2->isActive(); },
                               [this](const TTecla& t) { ProcessarTecla(t); });
}

void TfrmVenda::MostrarRecusa(const QString& texto)
{
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, texto, kTituloTelaVenda);
}

void TfrmVenda::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Qt sends a show event each time the window appears; the resumption in FormShow must run only
    // the first time.
    if (!m_mostrada) {
        m_mostrada = true;
        FormShow();
    }
}

void TfrmVenda::FormShow()
{
    if (m_caixa)
        lblOperador->setText(m_caixa->NomeOperador());
    lblVersaoSistema->setText(QCoreApplication::applicationVersion());
    // Without a window manager maximising is only a wish: the form takes its screen's free
    // area itself, so it never stays at its controls' size in a corner.
    if (QScreen* tela = screen())
        setGeometry(tela->availableGeometry());
    // Adds the maximised flag to the present state, so other flags are kept.
    setWindowState(windowState() | Qt::WindowMaximized);
    // What the restart left under way goes on now that the screen shows it.
    m_sessao->Retomar(SituacaoCaixa().modoOperacao);
    // Follows the resumption, which may have changed the state, the client or the totals that
    // these two refreshes show.
    VendaStateChange();
    AtualizarStatus();
}

void TfrmVenda::closeEvent(QCloseEvent* e)
{
    // Saying no ignores the event, and the form stays open with its sale untouched.
    if (core::MensagensOperador().Confirmar(kPerguntaSair, kTituloSair))
        e->accept();
    else
        e->ignore();
}

void TfrmVenda::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    AjustarControlesResolucao();
}

void TfrmVenda::Timer1Timer()
{
    lblDataHora->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    m_robo->MostrarContagem();
}

void TfrmVenda::Timer2Timer()
{
    // The order matters. The timer must be inactive or the replay's condition fails, and the
    // screen must be reset before the held keys are processed, or the reset would wipe what they
    // typed for the next sale.
    Timer2->stop();
    m_controlador.Timer2Tick();
    PrepararTela();
    AtualizarStatus();
    ReproduzirTeclasRetidas();
}

// ---- the closing -------------------------------------------------------------------------

void ICaixaTelaVenda::AdicionarRomaneioPendente(int, const core::DateTime&)
{
    // What a till gets if it brings no queue of its own: the request is refused aloud, so a note
    // is not lost in silence.
    throw core::EOperacaoInvalida(
        QStringLiteral("A fila de romaneios aguardando cupom fiscal não está disponível nesta instalação."));
}

void ICaixaTelaVenda::EmitirCupomRomaneioPendenteForcado()
{
    throw core::EOperacaoInvalida(
        QStringLiteral("A fila de romaneios aguardando cupom fiscal não está disponível nesta instalação."));
}

void TfrmVenda::FecharVenda()
{
    // The mode is the till's at the moment of closing, not the one stored in the sale's data; the
    // picking-list closing in CriarAcoes uses the stored one.
    m_sessao->FecharVendaTecla(SituacaoCaixa().modoOperacao);
}

void TfrmVenda::FecharVendaModoEmissao()
{
    m_sessao->FecharVendaModoEmissao(SituacaoCaixa().modoOperacao);
}

void TfrmVenda::MostrarAvisoFechamento(const QString& texto)
{
    SetTextoAvisos(texto);
}

void TfrmVenda::CursorOcupado(bool ocupado)
{
    // Qt stacks override cursors, and each one set needs its own restore. The flag lets only
    // changes through: two calls with true and one with false set the cursor once and restore it
    // once.
    if (ocupado == m_cursorOcupado)
        return;
    m_cursorOcupado = ocupado;
    if (ocupado)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmVenda::LimparEntrada()
{
    m_controlador.LimparEntrada();
}

void TfrmVenda::AdicionarRomaneioPendente(int notaId, const core::DateTime& dataVenda)
{
    // Adding without a till raises an error, because the note would otherwise be missing from the
    // queue unnoticed. RemoverRomaneioPendente just does nothing, as there is no queue to remove
    // from.
    if (!m_caixa)
        throw core::EOperacaoInvalida(QStringLiteral("O caixa não está disponível."));
    m_caixa->AdicionarRomaneioPendente(notaId, dataVenda);
}

void TfrmVenda::GuardarSegundaVia()
{
    // The callback fills in where the copy comes from. Without a till the date, till number and
    // operator stay as the session passed them, and the lines are still handed over.
    m_sessao->GuardarSegundaVia(lbxCupom->Linhas(), [this](TOrigemSegundaViaCupom& origem) {
        if (!m_caixa)
            return;
        const TSituacaoCaixaVenda situacao = m_caixa->Situacao();
        origem.dataMovimento = situacao.dataMovimento.date();
        origem.numeroCaixa = situacao.numeroCaixa;
        origem.operador = m_caixa->NomeOperador();
    });
}

void TfrmVenda::RodapeCupom()
{
    const QString tracos(TCupomFiscal::kColunas, u'-');
    // The footer's lines reach the disk copy in one write, after the last of them.
    struct Bloco
    {
        // A guard object, so the flag goes back to false even if writing the lines throws; left
        // on, it would stop later lines from being saved.
        TfrmVenda& tela;
        explicit Bloco(TfrmVenda& t) : tela(t) { tela.m_blocoCupom = true; }
        ~Bloco() { tela.m_blocoCupom = false; }
    };
    m_segundaViaPendente = false;
    {
        Bloco bloco(*this);
        lbxCupom->Textos({tracos, QStringLiteral("OPERADOR: ") + (m_caixa ? m_caixa->NomeOperador() : QString()),
                          QString(), tracos, QString()});
    }
    // Runs after the block has closed. The mark is read and cleared in one step: the five footer
    // strings lead to one write, and none happens if no line was inserted.
    if (std::exchange(m_segundaViaPendente, false))
        GuardarSegundaVia();
}

void TfrmVenda::Pausa(int milissegundos)
{
    // Zero or a negative time means no pause: no event loop is entered and no keys are held.
    if (milissegundos <= 0)
        return;
    // The sale is over: whatever reaches the screen now is held for the next one.
    m_pausando = true;
    // A local event loop, so repaints and timers go on while user input is left out. Code run by
    // those timers can therefore enter the form during the pause, and m_pausando is how it can
    // tell.
    QEventLoop espera;
    QTimer::singleShot(milissegundos, &espera, &QEventLoop::quit);
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    m_pausando = false;
}

void TfrmVenda::VendaConcluida()
{
    // The display's clear also empties the main panel: the thanks go up after it.
    LimparDisplay();
    Limpar(lblFormaPgtoPedido);
    LimparDisplay();
    EscreverDisplay(QStringLiteral("*** VENDA CONCLUIDA ***"));
    lblMainPanel->setText(QStringLiteral("Obrigado. Volte Sempre"));
    // Started last: the message and the thanks stay for the timer's second, then Timer2Timer
    // resets the screen.
    IniciarTimer2();
}

void TfrmVenda::CriarAcoes()
{
    TServicosAcoesVenda s;
    s.situacao = [this] { return SituacaoCaixa().ParaAcoes(isVisible()); };
    // Copied here because s is moved into the actions further down, and the second group of
    // actions needs the same function.
    const auto situacaoAcoes = s.situacao;
    s.saldoDinheiro = [this] {
        // No till and a till without cash movements both count as a balance of zero.
        ICaixaMovimentosVenda* movimentos = m_caixa ? m_caixa->MovimentosCaixa() : nullptr;
        return movimentos ? movimentos->SaldoDinheiro() : 0.0;
    };
    s.verificarImpressora = [this] { m_impressora.VerificarImpressora(ImpressoraFechamentoDaEstacao()); };
    s.dialogoEntrega = DialogoEntregaPadrao(this);
    s.linhaCupom = [this](const QString& linha) { lbxCupom->Texto(linha); };
    s.mostrarNomeVendedor = [this](const QString& nome) { lblVendedor->setText(nome); };
    s.limparCartoes = [this] { m_pagamentos->EsvaziarCartoes(); };
    // The picking-list close: its checks ran and its mode is set; the closing follows.
    s.fecharVenda = [this] {
        // The alternate mode takes the run-time mode, not the picking list's.
        if (!m_controlador.ModoEmissao())
            return FecharVendaModoEmissao();
        m_sessao->FecharVendaModoEmissao(m_dados.modoOperacao);
    };
    s.cheques = &m_sessao->Cheques();
    s.pagamentos = m_pagamentos;
    // The order loading: the billing copies the order into the sale's data, the loader sells it.
    auto verificacoes = std::make_shared<TVerificacoesPedido>();
    // The check object is shared with the lambda, which keeps it alive after this method returns.
    s.verificarNcmItensPedido = [verificacoes](int pedidoId) {
        return verificacoes->VerificarNcmItensPedido(pedidoId, MostrarItensNcmInvalidos);
    };
    TServicosCarregamentoPedido sc;
    sc.descartarVenda = [this] {
        // The document is emptied and its recovery file removed before the screen is reset, so a
        // restart does not bring the discarded sale back.
        m_venda.Limpar();
        m_sessao->ApagarArquivoRecuperacao();
        PrepararTela();
        Limpar(lblFormaPgtoPedido);
    };
    m_sessao->Carregamento().SetServicos(std::move(sc));
    s.faturarPedido = [this](int pedidoId, bool efetuarPgtos) {
        TFaturamentoPedido f;
        // m_outrasAcoes is created further down. The lambda reads the member only when an order is
        // billed, by which time it exists.
        f.editarDadosConsumidor = [this](bool obrigatorio) { return m_outrasAcoes->EditarDadosConsumidor(obrigatorio ? 1 : 0); };
        f.setVendedor = [this](const core::Variant& vendedor) {
            SetVendedor(m_dados, vendedor, [this](const QString& nome) { lblVendedor->setText(nome); });
        };
        m_sessao->FaturarPedido(pedidoId, efetuarPgtos, std::move(f));
    };
    m_acoes = std::make_unique<TAcoesVenda>(m_contexto, std::move(s));
    // Set after m_acoes is created, since the closing reaches the checks through the context and
    // the lambda uses that object.
    m_contexto.validarFechamento = [this] { m_acoes->ValidarFechamento(); };
    // A change in the cheques saves the sale at once, so that a restart finds them.
    LigarEventosCheques(m_sessao->Cheques(), [this] { m_sessao->SalvarVenda(); });

    TServicosOutrasAcoes o;
    o.situacao = situacaoAcoes;
    o.clienteAlterado = [this] {
        lblCreditoDisponivel->setText(core::Format(QStringLiteral("%.2n"), m_dados.creditoDisponivel));
        VendaStateChange();
    };
    o.cheques = &m_sessao->Cheques();
    m_outrasAcoes = std::make_unique<TOutrasAcoesVenda>(m_contexto, std::move(o));
    m_outrasAcoes->LigarRegrasCheques(m_sessao->Cheques());
    m_outrasAcoes->LigarRegrasCheques(m_sessao->Vales());
}

void TfrmVenda::LigarRetomada()
{
    TRetomadaVenda r;
    if (m_retomada) {
        // Without a resumption object both functions stay empty.
        r.operacaoPendente = [this] { return m_retomada->OperacaoPendente(); };
        r.continuarCancelamento = [this] { m_retomada->ContinuarCancelamento(); };
    }
    // Null when TEF is unavailable, so the resumption can tell that there is no service to ask.
    r.tef = [this] { return m_tef.Disponivel() ? m_tef.Service() : nullptr; };
    r.modoEmissao = [this](bool normal, bool fechando) {
        // The usual switch goes through m_modos, whose actions can clear the panel and display.
        // For a sale caught in its closing only the controller's mode and the panel colour are
        // set, so what the screen shows is left in place.
        if (!fechando)
            return SetModoEmissao(normal);
        m_controlador.SetModoEmissao(normal);
        AplicarCorPaineis(this, m_modos->CorAtual());
    };
    r.entregador = [this](const core::Variant& codigo) {
        sale::SetEntregador(m_dados, codigo, [this](const QString& linha) { lbxCupom->Texto(linha); });
    };
    r.valores = [this](double trocoPara, double creditoDisponivel) {
        lblTrocoPara->setText(core::Format(QStringLiteral("%.2n"), trocoPara));
        lblCreditoDisponivel->setText(core::Format(QStringLiteral("%.2n"), creditoDisponivel));
    };
    m_sessao->SetRetomada(std::move(r));
}

void TfrmVenda::RecuperarCancelamento()
{
    // The shift is passed as a function because it includes whether the form is visible, and that
    // changes between the constructor and the first show.
    if (m_caixa)
        m_sessao->RecuperarCancelamento([this] { return Turno(); });
}

void TfrmVenda::RemoverRomaneioPendente(int notaId)
{
    if (m_caixa)
        m_caixa->RemoverRomaneioPendente(notaId);
}

TSituacaoCupomUltimo TfrmVenda::SituacaoCupomUltimo()
{
    return SituacaoCaixa().ParaCupomUltimo();
}

ITelaCancelamentosVenda::TSituacao TfrmVenda::SituacaoCancelamento()
{
    return SituacaoCaixa().ParaCancelamentos(isVisible());
}

void TfrmVenda::LimparFormaPgtoPedido()
{
    Limpar(lblFormaPgtoPedido);
}

void TfrmVenda::EsvaziarCartoes()
{
    m_pagamentos->EsvaziarCartoes();
}

void TfrmVenda::PagamentosMudaram()
{
    m_pagamentos->VendaPgtoChange();
}

void TfrmVenda::FechamentoFalhou(bool novaVenda)
{
    // With a new sale ahead, the silence starts and the held keys are left for Timer2Timer to
    // replay. Otherwise the failed sale stays on the screen, and replaying them would put them
    // into the wrong sale.
    if (novaVenda)
        IniciarTimer2();
    LimparDisplay();
    Limpar(lblFormaPgtoPedido);
    if (novaVenda || m_teclasRetidas.Vazia())
        return;
    // Typed for the next sale, but the sale stays: its lines are set aside, and said so.
    const QString digitado = m_teclasRetidas.Descartar();
    core::Logger()->Warn(QStringLiteral("Digitado durante o fechamento e descartado: ") + digitado);
    // The log line is written in either case, but the operator is told only when there is text to
    // show. "789" typed during a failed closing is named in the message and not entered as an
    // item.
    if (!digitado.isEmpty())
        MostrarRecusa(kMsgTeclasFechamentoDescartadas.arg(digitado));
}

} // namespace sale
