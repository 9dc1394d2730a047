#pragma once
// The sale screen's keyboard and prompt logic without any widget: states, wait states, the
// command line, the busy guard, the key map with its guards, and the silence after a sale.
// A thin Qt form feeds it key events and shows what the view interface receives; the
// routines of the other sale operations are reached through the action handler.
#include <QString>
#include <QtCore/qnamespace.h>
#include <cstdint>
#include <functional>

#include "tef/TefService.h"
#include "core/Exceptions.h"
#include "data/RecusaAcesso.h"

namespace salecore {

// A refusal of the sale screen, carried to the application's exception handler.
class EVendaError : public core::EAplicacaoLocalError
{
public:
    using EAplicacaoLocalError::EAplicacaoLocalError;
};

enum class TfrmVendaState {
    vsNone,
    vsAdicionandoItem,
    vsEmPagamento,
    vsPausada,
    vsPagamentoRealizado,
    vsCancelandoVenda,
    vsCancelandoItem,
    vsDescontoUnit,
    vsDescontoSubtotal,
    vsCancelandoPgto,
    vsCancelandoCupom,
    vsAguardandoPagamento,
    vsFechandoCupom
};

enum class TWaitState { wsNone, wsNovoItem, wsSenha, wsNumero, wsValor, wsConfirmacao, wsPercentual };

enum class TOperacao { opNenhuma, opFechandoCupom, opCancelandoCupom };

// F9 with no sale, and with a sale not paid (the closing's checks give the same refusals).
inline const QString kMsgSemVendaEmAndamento = QStringLiteral("Não há venda em andamento");
inline const QString kMsgPagamentoNaoRealizado = QStringLiteral("Pagamento não realizado");

// The names written to the log and to the recovery files.
QString NomeState(TfrmVendaState state);
QString NomeWaitState(TWaitState state);

// The actions of the screen's action list, and the form's own routines reached from keys.
enum class TAcaoVenda {
    actAjuda,
    actCancelarVenda,
    actCancelarCupom,
    actProcuraProduto,
    actCancelarItem,
    actCancelarPgto,
    actDinheiro,
    actCheque,
    actCartao,
    actPagarOutros,
    actFiado,
    actValeCredito,
    actFechaCupom,
    actFecharRomaneio,
    actEditarDadosCliente,
    actCalculadora,
    actAbrePedido,
    actAbreCheques,
    actAbrirGaveta,
    actMenuMFe,
    actTabelaPrecos,
    actDescontoUnitValor,
    actDescontoUnitPercentual,
    actDescontoSubtotalValor,
    actDescontoSubtotalPercentual,
    actLancarNotaManual,
    actEscolherVendedor,
    actDadosDaEntrega,
    actAbreCupomPendente,
    actAbrePedidoComErro,
    // Form keys that are no action of the list.
    MenuCaixa,                   // Ctrl+F12
    ModoConsulta,                // F11
    ModoEmissao,                 // Ctrl+F11
    EmitirCupomRomaneioPendente, // Ctrl+E
};
QString NomeAcao(TAcaoVenda acao);

// The routine Enter runs, chosen by the state.
enum class TRotinaEnter {
    Nenhuma,
    NovoItem,
    ValorPagamento,
    CancelarVenda,
    CancelarItem,
    DescontoUnit,
    DescontoSubtotal,
    CancelarPgto,
    CancelarCupom
};

// A key with its modifiers (Shift, Ctrl and Alt only).
struct TAtalho
{
    int tecla = 0;
    Qt::KeyboardModifiers modificadores;
    bool operator==(const TAtalho&) const = default;
    bool Vazio() const { return tecla == 0; }
};
// "F2", "Alt+F2", "Ctrl+Alt+V", "Shift+F8", "Esc".
QString NomeTecla(const TAtalho& atalho);

// What the screen shows; every operation has an empty default so a view overrides what it has.
class IVisaoVenda
{
public:
    virtual ~IVisaoVenda() = default;
    virtual void MostrarAvisos(const QString&) {}
    virtual void MostrarWaitState(const QString&) {}
    // The POS keyboard display: clear all, write at the cursor, clear line 2 and write from
    // its first column, remove the character before the cursor.
    virtual void LimparDisplay() {}
    virtual void EscreverDisplay(const QString&) {}
    virtual void EscreverPromptDisplay(const QString&) {}
    virtual void ApagarCaracterDisplay() {}
    virtual void Bipar() {}
    virtual void ZerarValoresPagamento() {}
    virtual void MostrarValoresPagamento() {}
    virtual void AtualizarStatus() {}
    // After every change of state or busy flag: payment labels, robot timer and photo.
    virtual void VendaStateChange() {}
    // Drops the keyboard events still queued; keys delivered meanwhile are ignored.
    virtual void DescartarTeclasPendentes() {}
    virtual QString TextoAreaTransferencia() { return {}; }
    // A standard password input box; false when cancelled.
    virtual bool PedirSenha(const QString& titulo, const QString& prompt, QString& senha)
    {
        (void)titulo;
        (void)prompt;
        (void)senha;
        return false;
    }
    // The operator message dialog.
    virtual void MensagemOperador(const QString&) {}
    // A refusal shown as a refused key's is (EVendaError's), while the routine goes on.
    virtual void MostrarRecusa(const QString&) {}
    // A notice that a routine is not there yet; nothing changed.
    virtual void Avisar(const QString&) {}
};

// The routines of the other sale operations; each returns false when it does not have one.
class IExecutorVenda
{
public:
    virtual ~IExecutorVenda() = default;
    virtual bool ExecutarAcao(TAcaoVenda acao) = 0;
    virtual bool ExecutarEnter(TRotinaEnter rotina, const QString& entrada) = 0;
};

// Checks of the protected prompts, registered by the till shell.
class IAutorizadorVenda
{
public:
    virtual ~IAutorizadorVenda() = default;
    // The logged-in user holds the permission: its id in usuarioId.
    virtual bool UsuarioTemPermissao(const QString& codigo, int& usuarioId) = 0;
    // A typed access code (user code and password) that grants the permission; refused, recusa
    // says why (usuarioId is left alone).
    virtual bool AutorizarCodigoAcesso(const QString& codigo, const QString& codigoAcesso, int& usuarioId,
                                       data::TRecusaAcesso& recusa) = 0;
};

// The sale, till and station facts the guards read, asked for at each key.
struct TCondicoesVenda
{
    bool visivel = true;
    bool vendaAberta = false;         // document flag 1
    bool pagamentoEmAndamento = false; // flag 2
    bool pago = false;                // flag 4
    bool temItens = false;
    bool temItemNaoCancelado = false;
    bool caixaAberto = false;
    bool caixaBloqueado = false; // for sales or by a user
    bool permiteDigitarItem = false;
    bool forma08Ativa = false;
    bool forma08Permitida = false;
    bool forma06Permitida = false;
    bool pedidoCarregado = false;
};

// Station and company settings read once at creation.
struct TConfiguracaoVenda
{
    bool usarF1PraConsultaProduto = false;
    int codigoInstalacao = 0;
    bool permiteRomaneio = false;
    bool usarMiniTeclado = false;
    // The password of the picking-list robot switch.
    QString senhaRobo = QStringLiteral("Kiw3z");
    // The robot's switch at start-up and its interval in seconds.
    bool roboAtivo = true;
    int intervaloRobo = 20;
    // TEF: enabled for the company, the payment client's folder and the program's
    // certification registration with the client's maker.
    bool tefHabilitado = false;
    QString pastaTef = tef::kPastaGpPadrao;
    QString registroTef;
    // Item entry: lookup by barcode (station "Dispositivos.UsarCodBarras"), else by reference
    // (TABPARAM LREFERENCIAOUCODIGO), else by code; scale labels carry the weight ("PSO") or the
    // price, the product code at cb_interno_ini_cod (1-based) for cb_interno_tam_cod characters.
    bool usarCodBarras = true;
    bool referenciaOuCodigo = false;
    bool etiquetaBalancaPeso = false;
    int cbInternoIniCod = 2;
    int cbInternoTamCod = 4;
    // Discounts: the company's largest unit and subtotal discounts in percent; amounts cut to
    // the cent (metodo_arred "T") or rounded half-even.
    double maiorDescUnit = 0;
    double maiorDescGlobal = 0;
    bool truncar = true;
    // Payments: an order's payment form may not be changed at the till; card receivables of the
    // administrators; the TEF network asked for first.
    bool proibirMudancaDeFPNoCaixa = true;
    bool gerarCrAdmCartao = false;
    QString redePreferencialTef;
    // The sale's recovery file; empty: the sale is kept in memory only.
    QString arquivoRecuperacao;
    // The scale of weighed products: in use, its serial port, speed and model name.
    bool usarBalanca = false;
    QString portaBalanca;
    int baudBalanca = 2400;
    QString modeloBalanca;
};

// Station settings of the TEF set-up (section "TEF"); the registration is never logged.
inline const QString kCfgPastaTef = QStringLiteral("TEF.PastaGP");
inline const QString kCfgRegistroTef = QStringLiteral("TEF.RegistroCertificacao");
// The password of the picking-list robot's switch (Ctrl+R); never logged.
inline const QString kCfgSenhaRobo = QStringLiteral("Seguranca.SenhaRobo");

// The sale's settings of this station and its company, read now (the company parameters and
// the station settings loaded): what the sale screen starts with, and a station without one.
TConfiguracaoVenda ConfiguracaoVendaEstacao();

class ControladorVenda
{
public:
    // Milliseconds of a monotonic clock.
    using TRelogio = std::function<int64_t()>;

    explicit ControladorVenda(const TConfiguracaoVenda& config = {}, IVisaoVenda* visao = nullptr,
                              IExecutorVenda* executor = nullptr);

    void SetVisao(IVisaoVenda* visao) { m_visao = visao ? visao : &m_semVisao; }
    void SetExecutor(IExecutorVenda* executor) { m_executor = executor; }
    void SetAutorizador(IAutorizadorVenda* autorizador) { m_autorizador = autorizador; }
    void SetFonteCondicoes(std::function<TCondicoesVenda()> fonte) { m_fonte = std::move(fonte); }
    void SetRelogio(TRelogio relogio);
    int64_t Agora() const { return m_relogio(); }

    // ---- States ------------------------------------------------------------------------
    void SetState(TfrmVendaState state);
    void SetWaitState(TWaitState state);
    void RestaurarState();
    void ProcessarEnter();
    void SetOcupado(bool ocupado);
    void LimparEntrada() { m_entrada.clear(); }
    // Refusal: on the POS display when it is in use (and logged), else EVendaError.
    void MostrarMensagemTeclado(const QString& texto);
    // The Enter routine in place of the state's own.
    void SetOnEnter(std::function<void()> rotina) { m_onEnter = std::move(rotina); }
    // Step of a protected prompt: true once authorised (UsuarioResponsavel set); otherwise
    // the access code is being asked. A refused code is logged, its refusal shown (on the POS
    // display, or as a refused key's) and the code asked again.
    bool Autorizar(const QString& codigoPermissao);

    TfrmVendaState State() const { return m_state; }
    TfrmVendaState StateAnterior() const { return m_stateAnterior; }
    TWaitState WaitState() const { return m_waitState; }
    TRotinaEnter RotinaEnter() const { return m_rotinaEnter; }
    const QString& Entrada() const { return m_entrada; }
    void SetEntrada(const QString& entrada) { m_entrada = entrada; }
    const QString& ProdutoConsultado() const { return m_produtoConsultado; }
    void SetProdutoConsultado(const QString& entrada) { m_produtoConsultado = entrada; }
    bool Ocupado() const { return m_ocupado; }
    int UsuarioResponsavel() const { return m_usuarioResponsavel; }
    TOperacao Operacao() const { return m_operacao; }
    void SetOperacao(TOperacao operacao) { m_operacao = operacao; }
    void SetUsuarioResponsavel(int usuarioId) { m_usuarioResponsavel = usuarioId; }
    // A rebuilt sale's states: the previous and current ones as recorded, then the current one
    // entered through SetState (which records it as the previous one too).
    void RestaurarStates(TfrmVendaState anterior, TfrmVendaState atual);

    bool ModoConsulta() const { return m_modoConsulta; }
    void SetModoConsulta(bool on) { m_modoConsulta = on; }
    bool ModoEmissao() const { return m_modoEmissao; }
    void SetModoEmissao(bool on) { m_modoEmissao = on; }
    bool RoboAtivo() const { return m_roboAtivo; }
    void SetRoboAtivo(bool on);

    // ---- Keys --------------------------------------------------------------------------
    // Enables or disables every action (they start disabled until the till initialises).
    void HabilitarAcoes(bool on) { m_acoesHabilitadas = on; }
    bool AcoesHabilitadas() const { return m_acoesHabilitadas; }
    TAtalho Atalho(TAcaoVenda acao) const;
    // The action's update condition, evaluated now.
    bool AcaoHabilitada(TAcaoVenda acao) const { return Habilitada(acao, m_ocupado); }
    // A key down; true when it was taken (by an action or by the form), and then no
    // character of it is to be typed.
    bool TeclaPressionada(int tecla, Qt::KeyboardModifiers modificadores);
    // A typed character (Backspace "\b" and Enter "\r" included) of a key not taken.
    void CaracterDigitado(QChar c);

    // ---- The silence after a sale --------------------------------------------------------
    // Starts the second in which every key is lost.
    void IniciarSilencioPosVenda();
    // The timer's tick: the silence ends.
    void Timer2Tick() { m_timer2Ativo = false; }
    bool Timer2Ativo() const;

private:
    class Ocupacao;

    bool Habilitada(TAcaoVenda acao, bool ocupado) const;
    TCondicoesVenda Condicoes() const { return m_fonte ? m_fonte() : TCondicoesVenda{}; }
    void VendaStateChange() { m_visao->VendaStateChange(); }
    bool ExecutarAcaoDoAtalho(TAcaoVenda acao);
    void Despachar(TAcaoVenda acao);
    void Esc();
    void ColarEntrada();
    void AlternarRobo();
    // The close key while its action is off: a refusal instead of nothing.
    void RecusarFechamento(const TAtalho& atalho);
    // The wait state's filter; false when the character is dropped.
    bool FiltrarCaracter(QChar& c, const TCondicoesVenda& cond, bool& bipar) const;
    bool AceitarCaracter(QChar c, const TCondicoesVenda& cond);
    void ConfirmarTecla(QChar c);
    void Enter();
    void ExecutarRotinaEnter();

    TConfiguracaoVenda m_config;
    IVisaoVenda m_semVisao;
    IVisaoVenda* m_visao;
    IExecutorVenda* m_executor;
    IAutorizadorVenda* m_autorizador = nullptr;
    std::function<TCondicoesVenda()> m_fonte;
    TRelogio m_relogio;

    TfrmVendaState m_state = TfrmVendaState::vsNone;
    TfrmVendaState m_stateAnterior = TfrmVendaState::vsNone;
    TWaitState m_waitState = TWaitState::wsNone;
    TOperacao m_operacao = TOperacao::opNenhuma;
    TRotinaEnter m_rotinaEnter = TRotinaEnter::Nenhuma;
    std::function<void()> m_onEnter;
    QString m_entrada;
    QString m_produtoConsultado;
    bool m_ocupado = false;
    bool m_modoConsulta = false;
    bool m_modoEmissao = true;
    bool m_roboAtivo = false;
    bool m_acoesHabilitadas = false;
    bool m_descartando = false;
    int m_usuarioResponsavel = 0;
    bool m_timer2Ativo = false;
    int64_t m_inicioTimer2 = 0;
    TAtalho m_atalhos[static_cast<int>(TAcaoVenda::actAbrePedidoComErro) + 1];
};

} // namespace salecore
