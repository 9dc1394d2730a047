/*
 * Turns the sale screen's key events into state changes, gathered text and dispatched operations.
 * TeclaPressionada sees a key first and reports whether it was taken; the character of a key it
 * leaves goes to CaracterDigitado, which filters it by the wait state and collects it in
 * m_entrada. Enter then passes that text through ProcessarEnter to the routine the current state
 * chose. SetState and SetWaitState set the prompts and decide what later keys may do, while
 * Ocupacao marks the form busy as a key runs, so characters typed meanwhile are ignored. The
 * executor does the operations and the view does the showing.
 */
#include "data/Instalacao.h"
#include "salecore/ControladorVenda.h"

#include <QElapsedTimer>

#include "core/Logger.h"
#include "data/Config.h"
#include "data/DeviceConfig.h"
#include "data/LocalConfig.h"
#include "salecore/RecuperacaoVenda.h"

namespace salecore {

namespace {

const QChar kDecimal = u',';
// FiltrarCaracter rewrites a typed point to the comma, so 12.50 is gathered as 12,50 and a
// thousands separator cannot be entered.
const QChar kMilhar = u'.';
constexpr int64_t kSilencioMs = 1000;

void Log(const QString& texto)
{
    core::Logger()->Info(texto);
}

// Opens a nested log block for the time an accepted key runs.
class BlocoLog
{
public:
    explicit BlocoLog(const QString& nome) { core::Logger()->Enter(nome); }
    ~BlocoLog() { core::Logger()->Leave(); }
};

// These three tests cover ASCII only. QChar::isDigit and isUpper would also let through digits of
// other scripts and letters such as Ç.
bool EhDigito(QChar c) { return c >= u'0' && c <= u'9'; }
bool EhMaiuscula(QChar c) { return c >= u'A' && c <= u'Z'; }
bool EhMinuscula(QChar c) { return c >= u'a' && c <= u'z'; }

// Characters a product reference may have (control characters never reach the filter).
bool EhCaracterReferencia(QChar c)
{
    return c == u' ' || c == u'-' || c == u'.' || c == u'/' || c == u'@' || EhDigito(c) || EhMaiuscula(c);
}

} // namespace

QString NomeState(TfrmVendaState state)
{
    // Indexed by the enum's value, so the names must stay in the order of TfrmVendaState. A state
    // added there without a name here would read past the end of the table.
    static const char* const nomes[] = {"vsNone", "vsAdicionandoItem", "vsEmPagamento", "vsPausada",
                                        "vsPagamentoRealizado", "vsCancelandoVenda", "vsCancelandoItem",
                                        "vsDescontoUnit", "vsDescontoSubtotal", "vsCancelandoPgto",
                                        "vsCancelandoCupom", "vsAguardandoPagamento", "vsFechandoCupom"};
    return QString::fromLatin1(nomes[static_cast<int>(state)]);
}

QString NomeWaitState(TWaitState state)
{
    static const char* const nomes[] = {"wsNone", "wsNovoItem", "wsSenha", "wsNumero",
                                        "wsValor", "wsConfirmacao", "wsPercentual"};
    return QString::fromLatin1(nomes[static_cast<int>(state)]);
}

QString NomeAcao(TAcaoVenda acao)
{
    // Same order as TAcaoVenda, including the four form routines at the end that have no slot in
    // m_atalhos.
    static const char* const nomes[] = {
        "actAjuda", "actCancelarVenda", "actCancelarCupom", "actProcuraProduto", "actCancelarItem",
        "actCancelarPgto", "actDinheiro", "actCheque", "actCartao", "actPagarOutros", "actFiado",
        "actValeCredito", "actFechaCupom", "actFecharRomaneio", "actEditarDadosCliente", "actCalculadora",
        "actAbrePedido", "actAbreCheques", "actAbrirGaveta", "actMenuMFe", "actTabelaPrecos",
        "actDescontoUnitValor", "actDescontoUnitPercentual", "actDescontoSubtotalValor",
        "actDescontoSubtotalPercentual", "actLancarNotaManual", "actEscolherVendedor", "actDadosDaEntrega",
        "actAbreCupomPendente", "actAbrePedidoComErro", "MenuCaixa", "ModoConsulta", "ModoEmissao",
        "EmitirCupomRomaneioPendente"};
    return QString::fromLatin1(nomes[static_cast<int>(acao)]);
}

QString NomeTecla(const TAtalho& atalho)
{
    QString nome;
    if (atalho.modificadores & Qt::ShiftModifier)
        nome += QStringLiteral("Shift+");
    if (atalho.modificadores & Qt::ControlModifier)
        nome += QStringLiteral("Ctrl+");
    if (atalho.modificadores & Qt::AltModifier)
        nome += QStringLiteral("Alt+");
    // Qt's key codes for A to Z and 0 to 9 equal their ASCII values, so such a code is used
    // directly as the character. Function keys are counted from Key_F1: Key_F4 gives 3 + 1, "F4".
    // A key outside these groups is named by its number after "#".
    const int t = atalho.tecla;
    if (t >= Qt::Key_F1 && t <= Qt::Key_F35)
        nome += QStringLiteral("F%1").arg(t - Qt::Key_F1 + 1);
    else if (t == Qt::Key_Escape)
        nome += QStringLiteral("Esc");
    else if ((t >= Qt::Key_A && t <= Qt::Key_Z) || (t >= Qt::Key_0 && t <= Qt::Key_9))
        nome += QChar(t);
    else
        nome += QStringLiteral("#%1").arg(t);
    return nome;
}

// Marks the form busy for a scope and puts the previous flag back, also on exceptions.
class ControladorVenda::Ocupacao
{
public:
    explicit Ocupacao(ControladorVenda& c) : m_c(c), m_anterior(c.m_ocupado)
    {
        // Only the outermost guard changes the flag. A nested one, as when the calculator action
        // runs while the form is busy, leaves it set and does not notify the view.
        if (!m_anterior)
            m_c.SetOcupado(true);
    }
    ~Ocupacao()
    {
        if (!m_anterior)
            m_c.SetOcupado(false);
    }

private:
    ControladorVenda& m_c;
    bool m_anterior;
};

// Without a view the calls go to m_semVisao, whose operations are empty, so m_visao is never null
// and needs no check. The executor may stay null; it is tested where it is used.
ControladorVenda::ControladorVenda(const TConfiguracaoVenda& config, IVisaoVenda* visao, IExecutorVenda* executor)
    : m_config(config), m_visao(visao ? visao : &m_semVisao), m_executor(executor)
{
    SetRelogio({});
    using A = TAcaoVenda;
    // A later call for the same action replaces its key, which is how the settings below move
    // shortcuts. An action not listed keeps an empty shortcut, and the key search skips it.
    auto def = [this](A a, int tecla, Qt::KeyboardModifiers m = Qt::NoModifier) {
        m_atalhos[static_cast<int>(a)] = {tecla, m};
    };
    def(A::actAjuda, Qt::Key_F1);
    def(A::actCancelarVenda, Qt::Key_F2);
    def(A::actCancelarCupom, Qt::Key_F2, Qt::AltModifier);
    def(A::actProcuraProduto, Qt::Key_F3);
    def(A::actCancelarItem, Qt::Key_F4);
    def(A::actCancelarPgto, Qt::Key_F4, Qt::ControlModifier);
    def(A::actDinheiro, Qt::Key_F5);
    def(A::actCheque, Qt::Key_F6);
    def(A::actCartao, Qt::Key_F7);
    def(A::actPagarOutros, Qt::Key_F8);
    def(A::actFiado, Qt::Key_F8, Qt::ShiftModifier);
    def(A::actValeCredito, Qt::Key_F8, Qt::ControlModifier);
    def(A::actFechaCupom, Qt::Key_F9);
    def(A::actFecharRomaneio, Qt::Key_F9, Qt::ControlModifier);
    def(A::actEditarDadosCliente, Qt::Key_F10);
    def(A::actCalculadora, Qt::Key_F10, Qt::ShiftModifier);
    def(A::actAbrePedido, Qt::Key_F10, Qt::ControlModifier);
    def(A::actAbreCheques, Qt::Key_F12);
    def(A::actAbrirGaveta, Qt::Key_G, Qt::ControlModifier);
    def(A::actMenuMFe, Qt::Key_F, Qt::ControlModifier);
    def(A::actTabelaPrecos, Qt::Key_T, Qt::ControlModifier);
    def(A::actDescontoUnitValor, Qt::Key_V, Qt::ControlModifier);
    def(A::actDescontoUnitPercentual, Qt::Key_D, Qt::ControlModifier);
    def(A::actDescontoSubtotalValor, Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    def(A::actDescontoSubtotalPercentual, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    def(A::actLancarNotaManual, Qt::Key_N, Qt::ControlModifier);
    def(A::actEscolherVendedor, Qt::Key_V, Qt::AltModifier);
    def(A::actDadosDaEntrega, Qt::Key_E, Qt::AltModifier);

    // Shortcuts that the station and the company move.
    if (m_config.usarF1PraConsultaProduto) {
        def(A::actProcuraProduto, Qt::Key_F3);
        // Plain F4 then matches no action and reaches the form's own F4 branch in
        // TeclaPressionada, which still dispatches this action under the same condition.
        def(A::actCancelarItem, Qt::Key_F3, Qt::AltModifier);
    }
    // These two actions swap keys. Both must be set together, because the search in
    // TeclaPressionada takes the first enabled action holding the key.
    if (m_config.codigoInstalacao == data::ciEmissaoDireta) {
        def(A::actPagarOutros, Qt::Key_F8, Qt::ShiftModifier);
        def(A::actFiado, Qt::Key_F8);
    }
    // Plain F9 and Ctrl+F9 change places. The refusal of a close key asks Atalho for
    // actFechaCupom, so it follows the move by itself.
    if (m_config.permiteRomaneio) {
        def(A::actFechaCupom, Qt::Key_F9, Qt::ControlModifier);
        def(A::actFecharRomaneio, Qt::Key_F9);
    }
}

void ControladorVenda::SetRelogio(TRelogio relogio)
{
    if (relogio) {
        m_relogio = std::move(relogio);
        return;
    }
    // The timer is shared because std::function copies its callable; each copy then measures from
    // the same start. Changing the clock during the silence would compare its time with a start
    // taken from the old one.
    auto inicio = std::make_shared<QElapsedTimer>();
    inicio->start();
    m_relogio = [inicio] { return static_cast<int64_t>(inicio->elapsed()); };
}

// ---- States ------------------------------------------------------------------------------

void ControladorVenda::SetState(TfrmVendaState state)
{
    using S = TfrmVendaState;
    // Recorded before anything changes, so RestaurarState can go back one step. Entering the
    // current state again makes the previous state equal to it.
    m_stateAnterior = m_state;
    // Choosing a state's routine also drops one set by SetOnEnter, so a custom Enter routine must
    // be set after SetState. The states that choose none (vsNone, vsPausada, vsFechandoCupom)
    // leave both as they were.
    auto rotina = [this](TRotinaEnter r) {
        m_rotinaEnter = r;
        m_onEnter = nullptr;
    };
    switch (state) {
    case S::vsAdicionandoItem:
        m_visao->MostrarAvisos(QStringLiteral("Adicionando Item"));
        rotina(TRotinaEnter::NovoItem);
        m_visao->LimparDisplay();
        m_visao->ZerarValoresPagamento();
        SetWaitState(TWaitState::wsNovoItem);
        break;
    case S::vsEmPagamento:
        m_visao->MostrarAvisos(QStringLiteral("Efetuando Pagamento"));
        rotina(TRotinaEnter::ValorPagamento);
        // The prompt reads the state.
        m_state = state;
        SetWaitState(TWaitState::wsValor);
        m_visao->LimparDisplay();
        m_visao->MostrarValoresPagamento();
        break;
    case S::vsPagamentoRealizado:
        m_visao->MostrarAvisos(QStringLiteral("Aguardando Fechamento (F9)"));
        rotina(TRotinaEnter::Nenhuma);
        // With no previous state, RestaurarState does nothing, so Esc cannot take the sale back
        // out of this wait for closing.
        m_stateAnterior = S::vsNone;
        SetWaitState(TWaitState::wsNone);
        m_visao->LimparDisplay();
        m_visao->EscreverDisplay(QStringLiteral("AGUARDANDO FECHAMENTO"));
        break;
    case S::vsCancelandoVenda:
        m_visao->MostrarAvisos(QStringLiteral("Cancelando a Venda"));
        rotina(TRotinaEnter::CancelarVenda);
        m_visao->ZerarValoresPagamento();
        m_visao->LimparDisplay();
        m_visao->EscreverDisplay(QStringLiteral("CANCELANDO A VENDA"));
        break;
    case S::vsCancelandoItem:
        m_visao->MostrarAvisos(QStringLiteral("Cancelando Item"));
        rotina(TRotinaEnter::CancelarItem);
        m_visao->ZerarValoresPagamento();
        m_visao->LimparDisplay();
        m_visao->EscreverDisplay(QStringLiteral("CANCELANDO ITEM"));
        break;
    case S::vsDescontoUnit:
    case S::vsDescontoSubtotal: {
        const bool unit = state == S::vsDescontoUnit;
        m_visao->MostrarAvisos(unit ? QStringLiteral("Desconto Unititário") : QStringLiteral("Desconto Subtotal"));
        rotina(unit ? TRotinaEnter::DescontoUnit : TRotinaEnter::DescontoSubtotal);
        m_visao->ZerarValoresPagamento();
        m_visao->LimparDisplay();
        const QString base = unit ? QStringLiteral("DESCONTO UNITARIO") : QStringLiteral("DESCONTO SUBTOTAL");
        // The wait state must already be wsValor or wsPercentual when this state is entered, as it
        // decides between R$ and %. In another wait state the display is only cleared.
        if (m_waitState == TWaitState::wsValor)
            m_visao->EscreverDisplay(base + QStringLiteral(" (R$): "));
        else if (m_waitState == TWaitState::wsPercentual)
            m_visao->EscreverDisplay(base + QStringLiteral(" (%): "));
        break;
    }
    case S::vsCancelandoPgto:
        m_visao->MostrarAvisos(QStringLiteral("Cancelando Pgto"));
        rotina(TRotinaEnter::CancelarPgto);
        m_visao->LimparDisplay();
        m_visao->EscreverDisplay(QStringLiteral("CANCELANDO PAGAMENTO"));
        break;
    case S::vsCancelandoCupom:
        m_visao->MostrarAvisos(QStringLiteral("Cancelando o Cupom"));
        rotina(TRotinaEnter::CancelarCupom);
        m_visao->ZerarValoresPagamento();
        m_visao->LimparDisplay();
        m_visao->EscreverDisplay(QStringLiteral("CANCELANDO O CUPOM"));
        break;
    case S::vsAguardandoPagamento:
        m_visao->MostrarAvisos(QStringLiteral("Aguardando Pagamento"));
        rotina(TRotinaEnter::Nenhuma);
        m_visao->LimparDisplay();
        m_stateAnterior = S::vsNone;
        SetWaitState(TWaitState::wsNone);
        m_visao->MostrarValoresPagamento();
        break;
    case S::vsNone:
    case S::vsPausada:
    case S::vsFechandoCupom:
        break;
    }
    // Set after the branch has run, so SetWaitState calls made above still see the old state,
    // except for payment, which sets it early.
    m_state = state;
    Log(QStringLiteral("State <- ") + NomeState(state));
    VendaStateChange();
    // Text typed for the old state must not reach the new state's routine. A caller that wants an
    // entry kept has to set it after SetState.
    m_entrada.clear();
}

void ControladorVenda::RestaurarStates(TfrmVendaState anterior, TfrmVendaState atual)
{
    m_stateAnterior = anterior;
    m_state = atual;
    SetState(atual);
}

void ControladorVenda::SetWaitState(TWaitState state)
{
    using W = TWaitState;
    QString sinal;
    QString prompt;
    // The prompt depends on m_state as it is now. For a discount or an item number the state has
    // to be entered before its wait state, or no prompt text is written.
    const bool unit = m_state == TfrmVendaState::vsDescontoUnit;
    const bool subtotal = m_state == TfrmVendaState::vsDescontoSubtotal;
    switch (state) {
    case W::wsSenha:
        sinal = QStringLiteral("*");
        prompt = QStringLiteral("Informe seu código de acesso: ");
        break;
    case W::wsNumero:
        sinal = QStringLiteral("9");
        if (m_state == TfrmVendaState::vsCancelandoItem)
            prompt = QStringLiteral("Numero do item: ");
        break;
    case W::wsValor:
        sinal = QStringLiteral("$");
        if (unit)
            prompt = QStringLiteral("Valor do Desconto (Unitário): ");
        else if (subtotal)
            prompt = QStringLiteral("Valor do Desconto (Sub Total): ");
        break;
    case W::wsConfirmacao:
        sinal = QStringLiteral("!");
        prompt = QStringLiteral("Confirma o cancelamento (s/N)? ");
        break;
    case W::wsPercentual:
        sinal = QStringLiteral("%");
        if (unit)
            prompt = QStringLiteral("Percentual de Desconto (Unitário): ");
        else if (subtotal)
            prompt = QStringLiteral("Percentual de Desconto (Sub Total): ");
        break;
    case W::wsNone:
    case W::wsNovoItem:
        break;
    }
    m_visao->MostrarWaitState(sinal);
    if (!prompt.isEmpty())
        m_visao->EscreverPromptDisplay(prompt);
    m_waitState = state;
    Log(QStringLiteral("WaitState <- ") + NomeWaitState(state));
}

void ControladorVenda::RestaurarState()
{
    // There is a single level of history. After a restore the previous state is vsNone, so a
    // second call does nothing until SetState records a new one.
    if (m_stateAnterior == TfrmVendaState::vsNone)
        return;
    Log(QStringLiteral("Restaurando State ") + NomeState(m_stateAnterior));
    SetState(m_stateAnterior);
    // SetState has just recorded the state being left. Example: from vsCancelandoItem back to
    // vsAdicionandoItem it stores vsCancelandoItem, and without this reset the next Esc would
    // return to the cancellation.
    m_stateAnterior = TfrmVendaState::vsNone;
}

void ControladorVenda::ProcessarEnter()
{
    // A routine set by SetOnEnter also skips the refusal test in ExecutarRotinaEnter, so it
    // receives the "N" of a refused confirmation and must handle it itself.
    if (m_onEnter) {
        m_onEnter();
        return;
    }
    ExecutarRotinaEnter();
}

void ControladorVenda::ExecutarRotinaEnter()
{
    if (m_rotinaEnter == TRotinaEnter::Nenhuma)
        return;
    // A refused confirmation needs no routine: the previous state comes back.
    if (m_waitState == TWaitState::wsConfirmacao && m_entrada.compare(QStringLiteral("S"), Qt::CaseInsensitive) != 0) {
        RestaurarState();
        m_visao->LimparDisplay();
        return;
    }
    // A missing executor and one that returns false end alike: a warning in the log and a notice
    // to the operator, with the state left as it is.
    if (!m_executor || !m_executor->ExecutarEnter(m_rotinaEnter, m_entrada)) {
        const QString texto = QStringLiteral("Operação ainda não disponível nesta versão.");
        core::Logger()->Warn(texto + QStringLiteral(" (Enter em ") + NomeState(m_state) + u')');
        m_visao->Avisar(texto);
    }
}

void ControladorVenda::SetOcupado(bool ocupado)
{
    m_ocupado = ocupado;
    VendaStateChange();
}

void ControladorVenda::MostrarMensagemTeclado(const QString& texto)
{
    // Depending on the setting this either throws or returns, so callers must not count on the
    // code after it being skipped.
    if (!m_config.usarMiniTeclado)
        throw EVendaError(texto);
    // The exception's handler logs the other way; the display alone leaves no trace.
    core::Logger()->Warn(texto);
    m_visao->LimparDisplay();
    m_visao->EscreverDisplay(texto);
}

bool ControladorVenda::Autorizar(const QString& codigoPermissao)
{
    int usuario = 0;
    // The first call, made outside the password prompt, tries the logged-in user and opens the
    // prompt if that fails. A call made while wsSenha is active takes m_entrada as the typed code.
    // Success does not leave wsSenha, so the caller has to set the next state or wait state.
    if (m_waitState != TWaitState::wsSenha) {
        if (m_autorizador && m_autorizador->UsuarioTemPermissao(codigoPermissao, usuario)) {
            m_usuarioResponsavel = usuario;
            return true;
        }
        SetWaitState(TWaitState::wsSenha);
        return false;
    }
    // Starts with a reason, so a refusal can be told even when no authoriser is registered and
    // nothing fills it in.
    data::TRecusaAcesso recusa{data::TMotivoRecusaAcesso::CodigoInvalido};
    if (m_autorizador && m_autorizador->AutorizarCodigoAcesso(codigoPermissao, m_entrada, usuario, recusa)) {
        m_usuarioResponsavel = usuario;
        return true;
    }
    // A refused code is told and asked again; an exception would leave the prompt.
    core::Logger()->Info(data::LinhaLogRecusaAcesso(recusa));
    const QString texto = data::MensagemRecusaAcesso(recusa);
    m_entrada.clear();
    if (m_config.usarMiniTeclado) {
        m_visao->LimparDisplay();
        m_visao->EscreverDisplay(texto);
    }
    SetWaitState(TWaitState::wsSenha);
    if (!m_config.usarMiniTeclado)
        m_visao->MostrarRecusa(texto);
    return false;
}

void ControladorVenda::SetRoboAtivo(bool on)
{
    m_roboAtivo = on;
    VendaStateChange();
}

// ---- Keys --------------------------------------------------------------------------------

TAtalho ControladorVenda::Atalho(TAcaoVenda acao) const
{
    const int i = static_cast<int>(acao);
    // The form routines from MenuCaixa on lie past the end of the table and get an empty shortcut.
    return i < static_cast<int>(std::size(m_atalhos)) ? m_atalhos[i] : TAtalho{};
}

// The busy flag is a parameter so that a key already running under its own Ocupacao can ask as if
// the form were free; the F4 branch does so.
bool ControladorVenda::Habilitada(TAcaoVenda acao, bool ocupado) const
{
    using A = TAcaoVenda;
    if (!m_acoesHabilitadas)
        return false;
    const TCondicoesVenda c = Condicoes();
    const bool usual = c.visivel && !ocupado;
    const bool livre = c.caixaAberto && !m_modoConsulta;
    // Taking a payment needs an open sale that is not yet paid and has at least one item not
    // cancelled.
    const bool pagar = usual && c.vendaAberta && !c.pago && c.temItemNaoCancelado;
    switch (acao) {
    case A::actAjuda:
    case A::actCancelarPgto:
    case A::actAbrirGaveta:
    case A::actAbreCupomPendente:
        return usual;
    // Not tied to the busy flag or the visibility; TeclaPressionada handles the open sale case
    // itself.
    case A::actMenuMFe:
        return true;
    case A::actCancelarVenda:
    case A::actFecharRomaneio:
    case A::actDescontoUnitValor:
    case A::actDescontoUnitPercentual:
    case A::actDescontoSubtotalValor:
    case A::actDescontoSubtotalPercentual:
        return usual && c.vendaAberta && livre;
    case A::actCancelarCupom:
    case A::actTabelaPrecos:
        return usual && livre;
    case A::actProcuraProduto:
        return usual && m_state == TfrmVendaState::vsAdicionandoItem && c.permiteDigitarItem && c.caixaAberto;
    case A::actCancelarItem:
        return usual && m_state == TfrmVendaState::vsAdicionandoItem && c.temItens && livre;
    case A::actDinheiro:
    case A::actCartao:
    case A::actPagarOutros:
    case A::actValeCredito:
        return pagar;
    case A::actCheque:
        return pagar && c.forma08Ativa && c.forma08Permitida;
    case A::actFiado:
        return pagar && c.forma06Permitida;
    case A::actFechaCupom:
        // With picking lists allowed the action is on in any sale state. Otherwise it needs a
        // completed payment and emission mode, and the close key is answered by RecusarFechamento.
        return usual && (m_config.permiteRomaneio || (m_state == TfrmVendaState::vsPagamentoRealizado && m_modoEmissao));
    case A::actEditarDadosCliente:
        return usual && c.vendaAberta && c.caixaAberto;
    case A::actCalculadora:
        // This action and actAbrePedido test the visibility without the busy flag, so they can
        // start while another operation runs.
        return c.visivel && c.vendaAberta && livre;
    case A::actAbrePedido:
        return c.visivel && !c.vendaAberta && livre;
    case A::actAbreCheques:
        if (m_config.codigoInstalacao == data::ciEmissaoDireta)
            return usual && !c.vendaAberta && c.caixaAberto;
        return usual && c.vendaAberta && livre;
    case A::actLancarNotaManual:
    case A::actAbrePedidoComErro:
        return usual && !c.vendaAberta && livre;
    case A::actEscolherVendedor:
        return usual && !c.pedidoCarregado && c.caixaAberto;
    case A::actDadosDaEntrega:
        return usual && c.caixaAberto;
    // These have no shortcut slot and are dispatched directly by TeclaPressionada under its own
    // conditions.
    case A::MenuCaixa:
    case A::ModoConsulta:
    case A::ModoEmissao:
    case A::EmitirCupomRomaneioPendente:
        return false;
    }
    return false;
}

bool ControladorVenda::Timer2Ativo() const
{
    // The silence ends with Timer2Tick or after 1000 ms, whichever comes first, so a late tick
    // does not prolong it. Started at 5000, it is still on at 5999 and over at 6000.
    return m_timer2Ativo && m_relogio() - m_inicioTimer2 < kSilencioMs;
}

void ControladorVenda::IniciarSilencioPosVenda()
{
    m_timer2Ativo = true;
    m_inicioTimer2 = m_relogio();
}

void ControladorVenda::Despachar(TAcaoVenda acao)
{
    if (m_executor && m_executor->ExecutarAcao(acao))
        return;
    const QString texto = QStringLiteral("Função ainda não disponível nesta versão.");
    core::Logger()->Warn(texto + QStringLiteral(" (") + NomeAcao(acao) + u')');
    m_visao->Avisar(texto);
}

bool ControladorVenda::ExecutarAcaoDoAtalho(TAcaoVenda acao)
{
    using A = TAcaoVenda;
    const QString nome = NomeTecla(Atalho(acao));
    Log(QStringLiteral("KeyDown: ") + nome);
    if (acao == A::actMenuMFe)
        return true; // only the log line, and only reached with no sale open (below)
    Log(QStringLiteral("Processando tecla ") + nome);
    if (acao == A::actAbrirGaveta)
        return true; // the drawer key only logs

    BlocoLog bloco(QStringLiteral("Processando tecla ") + nome);
    const bool fechamento = acao == A::actFechaCupom || acao == A::actFecharRomaneio;
    // Keys typed during a long closing do nothing: the ones still queued when the form is
    // free again are dropped, also when the closing failed.
    struct Descarte
    {
        ControladorVenda& c;
        bool ativo;
        ~Descarte()
        {
            if (!ativo)
                return;
            // Dropping the queue can deliver keys to this object while the form is no longer busy;
            // with this flag set both key entry points swallow them.
            c.m_descartando = true;
            c.m_visao->DescartarTeclasPendentes();
            c.m_descartando = false;
        }
    } descarte{*this, fechamento};
    // Declared last so it is destroyed first: the form is freed, then the queued keys are dropped,
    // then the log block closes. Reordering these locals changes that sequence.
    Ocupacao ocupado(*this);
    Despachar(acao);
    return true;
}

bool ControladorVenda::TeclaPressionada(int tecla, Qt::KeyboardModifiers modificadores)
{
    using A = TAcaoVenda;
    // Other flags, such as the one Qt sets for the numeric keypad, would make the exact comparison
    // with the shortcuts fail.
    modificadores &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    const TAtalho atalho{tecla, modificadores};
    // Reported as taken, so no character of the key is typed either. The silence after a sale is
    // treated the same way.
    if (m_descartando)
        return true;
    if (Timer2Ativo())
        return true;

    const bool semModificador = modificadores == Qt::NoModifier;
    const bool soCtrl = modificadores == Qt::ControlModifier;
    const bool emValor = m_waitState == TWaitState::wsValor || m_waitState == TWaitState::wsPercentual;

    // Pasting into an amount prompt comes before the discount action that shares Ctrl+V.
    if (soCtrl && tecla == Qt::Key_V && emValor) {
        // Taken even when busy, so the key cannot go on to the discount action.
        if (m_ocupado)
            return true;
        Log(QStringLiteral("KeyDown: Ctrl+V"));
        Ocupacao ocupado(*this);
        ColarEntrada();
        return true;
    }

    for (int i = 0; i < static_cast<int>(std::size(m_atalhos)); ++i) {
        const auto acao = static_cast<A>(i);
        // A disabled action does not consume its key. The search goes on, and the key can still
        // reach the closing refusal or the form's own keys below.
        if (m_atalhos[i].Vazio() || !(m_atalhos[i] == atalho) || !AcaoHabilitada(acao))
            continue;
        if (acao == A::actMenuMFe && Condicoes().vendaAberta)
            return true;
        return ExecutarAcaoDoAtalho(acao);
    }
    if (atalho == Atalho(A::actFechaCupom) && m_acoesHabilitadas && !m_ocupado) {
        RecusarFechamento(atalho);
        return true;
    }

    // Apart from F4, whose action is checked again, these keys work even while HabilitarAcoes has
    // left the actions off.
    const bool doFormulario = (tecla == Qt::Key_Escape && semModificador) ||
                              (soCtrl && (tecla == Qt::Key_E || tecla == Qt::Key_R || tecla == Qt::Key_F11 ||
                                          tecla == Qt::Key_F12)) ||
                              (semModificador && (tecla == Qt::Key_F4 || tecla == Qt::Key_F11));
    if (m_ocupado || !doFormulario)
        return false;
    // Read before the dispatch, so the Ctrl+F12 branch can tell whether the cashier menu opened or
    // closed the till and refresh the status only then.
    const TCondicoesVenda cond = Condicoes();
    Ocupacao ocupado(*this);
    if (tecla == Qt::Key_Escape) {
        Log(QStringLiteral("KeyDown: Esc"));
        Esc();
    } else if (tecla == Qt::Key_E) {
        // Needs the robot on and no sale open, in payment or paid. The key counts as taken even
        // when the condition fails.
        if (!cond.vendaAberta && !cond.pagamentoEmAndamento && !cond.pago && m_roboAtivo)
            Despachar(A::EmitirCupomRomaneioPendente);
    } else if (tecla == Qt::Key_R) {
        if (m_config.permiteRomaneio)
            AlternarRobo();
    } else if (tecla == Qt::Key_F4) {
        Log(QStringLiteral("KeyDown: F4"));
        // The action keeps its own condition even when its shortcut moved.
        if (Habilitada(A::actCancelarItem, false)) {
            const QString nome = QStringLiteral("Processando tecla F4");
            Log(nome);
            BlocoLog bloco(nome);
            Despachar(A::actCancelarItem);
        }
    } else if (tecla == Qt::Key_F11) {
        Despachar(semModificador ? A::ModoConsulta : A::ModoEmissao);
    } else {
        Log(QStringLiteral("KeyDown: Ctrl+F12"));
        Despachar(A::MenuCaixa);
        if (Condicoes().caixaAberto != cond.caixaAberto)
            m_visao->AtualizarStatus();
    }
    return true;
}

void ControladorVenda::RecusarFechamento(const TAtalho& atalho)
{
    const TCondicoesVenda c = Condicoes();
    Log(QStringLiteral("KeyDown: ") + NomeTecla(atalho));
    // The close key's own guards end it silently.
    if (!c.visivel || !c.caixaAberto || m_modoConsulta)
        return;
    Ocupacao ocupado(*this);
    // The missing sale or items are told first, since payment only matters once there is something
    // to pay. A sale already paid, for instance with emission mode off, gets no message. The
    // refusal may be thrown, and the guard above still frees the form.
    if (!c.vendaAberta || !c.temItens)
        MostrarMensagemTeclado(kMsgSemVendaEmAndamento);
    else if (!c.pago)
        MostrarMensagemTeclado(kMsgPagamentoNaoRealizado);
}

void ControladorVenda::Esc()
{
    const TCondicoesVenda c = Condicoes();
    auto limpar = [this] {
        m_visao->LimparDisplay();
        m_entrada.clear();
    };
    // With no sale open, Esc also forgets the consulted product, so a following empty Enter has
    // nothing to sell.
    if (!c.vendaAberta) {
        limpar();
        m_visao->AtualizarStatus();
        m_produtoConsultado.clear();
    } else if (c.temItens) {
        // During payment Esc changes nothing, so the amount being typed stays.
        if (m_state != TfrmVendaState::vsEmPagamento)
            RestaurarState();
        // Tests the state again because RestaurarState may have changed it. Leaving
        // vsCancelandoPgto for vsEmPagamento, for example, must keep the payment values SetState
        // has just put on display.
        if (m_state != TfrmVendaState::vsEmPagamento && m_state != TfrmVendaState::vsDescontoUnit &&
            m_state != TfrmVendaState::vsDescontoSubtotal)
            limpar();
    } else {
        limpar();
        m_visao->AtualizarStatus();
    }
}

void ControladorVenda::ColarEntrada()
{
    const TCondicoesVenda cond = Condicoes();
    // Pasted text replaces what was typed instead of being joined to it.
    m_entrada.clear();
    bool bipou = false;
    for (QChar c : m_visao->TextoAreaTransferencia()) {
        if (c < u' ')
            continue;
        bool bipar = false;
        // Each character passes the same filter as a typed one and is appended at once, because
        // the filter looks in m_entrada for an earlier comma. "R$ 12.50" in an amount prompt
        // becomes 12,50 with a single beep for the refused characters.
        if (FiltrarCaracter(c, cond, bipar))
            m_entrada += c;
        else if (bipar && !bipou) {
            m_visao->Bipar();
            bipou = true;
        }
    }
    // The paste confirms itself: the filtered text goes to the Enter routine without a further
    // key, even when nothing was left of it.
    Enter();
}

void ControladorVenda::AlternarRobo()
{
    QString senha;
    if (!m_visao->PedirSenha(QStringLiteral("Ativar/Desativar R001"), QStringLiteral("Senha"), senha))
        return;
    // The comparison is exact, including case. A cancelled box ends silently above, and only a
    // wrong password gets the message.
    if (senha != m_config.senhaRobo) {
        m_visao->MensagemOperador(QStringLiteral("Senha inválida"));
        return;
    }
    SetRoboAtivo(!m_roboAtivo);
}

// May rewrite c (upper case, point to comma), so callers must use c after the call. The result
// says whether to keep it and bipar whether a refusal is audible; some characters are dropped in
// silence.
bool ControladorVenda::FiltrarCaracter(QChar& c, const TCondicoesVenda& cond, bool& bipar) const
{
    using W = TWaitState;
    bipar = false;
    switch (m_waitState) {
    case W::wsNone:
    case W::wsConfirmacao:
        return false;
    case W::wsNovoItem:
        if (!cond.permiteDigitarItem)
            return false;
        // Once payment has begun, item text is refused with a beep, whatever the character.
        if (cond.pagamentoEmAndamento || cond.pago) {
            bipar = true;
            return false;
        }
        c = c.toUpper();
        if (c == kMilhar)
            c = kDecimal;
        // The entry holds at most one comma. A second one is dropped without a beep, so "1,,5" is
        // gathered as 1,5.
        if (c == kDecimal)
            return !m_entrada.contains(kDecimal);
        if (c == u'*' || EhCaracterReferencia(c))
            return true;
        bipar = true;
        return false;
    case W::wsSenha:
        // Case is kept here, unlike in item entry, and a refused character gives no beep.
        return EhDigito(c) || EhMaiuscula(c) || EhMinuscula(c);
    case W::wsNumero:
        bipar = !EhDigito(c);
        return !bipar;
    case W::wsValor:
    case W::wsPercentual:
        if (c == kMilhar)
            c = kDecimal;
        if (c == kDecimal)
            return !m_entrada.contains(kDecimal);
        // A minus sign stays in the line, so the amount is refused with its message instead of
        // being read as its absolute value.
        if (c == u'-')
            return true;
        bipar = !EhDigito(c);
        return !bipar;
    }
    return false;
}

bool ControladorVenda::AceitarCaracter(QChar c, const TCondicoesVenda& cond)
{
    // The text of the previous item stays visible until the first key of the next one, and even a
    // refused first key clears it.
    if (m_waitState == TWaitState::wsNovoItem && cond.permiteDigitarItem && m_entrada.isEmpty())
        m_visao->LimparDisplay();
    bool bipar = false;
    if (!FiltrarCaracter(c, cond, bipar)) {
        if (bipar)
            m_visao->Bipar();
        return false;
    }
    m_entrada += c;
    // Shows the filtered character, so a typed point appears as a comma. An access code shows one
    // asterisk per character, which keeps Backspace in step with the display.
    m_visao->EscreverDisplay(m_waitState == TWaitState::wsSenha ? QStringLiteral("*") : QString(c));
    return true;
}

void ControladorVenda::ConfirmarTecla(QChar c)
{
    // The answer takes effect at once, without Enter, and both cases are accepted. Other keys beep
    // and leave the question open.
    if (c != u'S' && c != u's' && c != u'N' && c != u'n') {
        m_visao->Bipar();
        return;
    }
    m_entrada += c;
    m_visao->EscreverDisplay(QString(c));
    ProcessarEnter();
    m_entrada.clear();
}

void ControladorVenda::CaracterDigitado(QChar c)
{
    if (m_descartando)
        return;
    const TCondicoesVenda cond = Condicoes();
    // A blocked till still accepts typing in consultation mode, but a closed one accepts none.
    if (!cond.caixaAberto || (cond.caixaBloqueado && !m_modoConsulta))
        return;
    // The busy test must come before the guard below, which sets that same flag. It also stops
    // characters that arrive while an Enter routine is running.
    if (Timer2Ativo() || m_ocupado)
        return;
    // An access code never reaches the log.
    Log(QStringLiteral("KeyPress: ") + (m_waitState == TWaitState::wsSenha ? QStringLiteral("*") : QString(c)));
    Ocupacao ocupado(*this);
    if (c == u'\r' || c == u'\n') {
        Enter();
        return;
    }
    if (c == u'\b') {
        // With nothing typed the display is left alone, so Backspace cannot eat into the prompt.
        if (!m_entrada.isEmpty()) {
            m_entrada.chop(1);
            m_visao->ApagarCaracterDisplay();
        }
        return;
    }
    if (c < u' ')
        return;
    // Comes after Enter and Backspace, so a bare Enter still reaches Enter(), which answers the
    // question with N.
    if (m_waitState == TWaitState::wsConfirmacao) {
        ConfirmarTecla(c);
        return;
    }
    AceitarCaracter(c, cond);
}

void ControladorVenda::Enter()
{
    // Consultation mode remembers each entry, even an empty one. Example: "789" looked up there is
    // kept, and back in item entry an empty Enter puts "789" in m_entrada; typing something else
    // first discards it.
    if (m_modoConsulta)
        m_produtoConsultado = m_entrada;
    else if (m_state != TfrmVendaState::vsAdicionandoItem || !m_entrada.isEmpty())
        m_produtoConsultado.clear();
    else {
        // An empty Enter sells the product last looked at in consultation mode.
        m_entrada = m_produtoConsultado;
        // Emptied after use, so a second empty Enter does not sell the same product again.
        m_produtoConsultado.clear();
    }
    // The default answer is no: Enter alone never confirms a cancellation.
    if (m_waitState == TWaitState::wsConfirmacao)
        m_entrada = QStringLiteral("N");
    ProcessarEnter();
    // SetState clears the entry too, but a routine that stays in its state would otherwise find
    // the old text joined to the next one.
    m_entrada.clear();
}

TConfiguracaoVenda ConfiguracaoVendaEstacao()
{
    TConfiguracaoVenda c;
    // Without station settings the defaults of TConfiguracaoVenda stand, here and in the second
    // block below.
    if (const auto local = data::LocalConfig()) {
        c.usarF1PraConsultaProduto = local->GetUsarF1PraConsultaProduto();
        c.usarMiniTeclado = local->GetUsarMiniTeclado();
    }
    data::TConfig& config = data::Config();
    c.codigoInstalacao = config.GetCodCliente();
    c.permiteRomaneio = config.GetPermiteEmissaoRomaneio();
    c.roboAtivo = config.GetRoboEmiCfCxAtivo();
    c.tefHabilitado = config.GetTefHabilitado();
    c.referenciaOuCodigo = config.GetReferenciaOuCodigo();
    c.cbInternoIniCod = config.GetCbInternoIniCod();
    c.cbInternoTamCod = config.GetCbInternoTamCod();
    c.maiorDescUnit = config.GetMaiorDescUnit();
    c.maiorDescGlobal = config.GetMaiorDescGlobal();
    // Amounts are cut to the cent only for the exact value "T"; another value, lower case
    // included, turns cutting off.
    c.truncar = config.GetMetodoArred() == QStringLiteral("T");
    c.gerarCrAdmCartao = config.GetGerarCrAdmCartao();
    c.arquivoRecuperacao = CaminhoArquivoRecuperacao();
    if (const auto local = data::LocalConfig()) {
        // The field's own default is handed over as the fallback, so the struct stays the one
        // place where these defaults are defined.
        c.intervaloRobo = local->ReadInteger(QStringLiteral("robo.intervalo"), c.intervaloRobo);
        c.pastaTef = local->ReadString(kCfgPastaTef, c.pastaTef);
        c.registroTef = local->ReadString(kCfgRegistroTef, c.registroTef);
        c.senhaRobo = local->ReadString(kCfgSenhaRobo, c.senhaRobo);
        c.usarBalanca = local->GetUsarBalanca();
        c.usarCodBarras = local->GetUsarCodBarras();
        c.etiquetaBalancaPeso = local->GetCodBarrasBalancaPeso();
        c.proibirMudancaDeFPNoCaixa = local->GetProibirMudancaDeFPNoCaixa();
        c.redePreferencialTef = local->ReadString(QStringLiteral("tef.rede_preferencial"), QString());
        c.portaBalanca = local->Balanca().GetPorta();
        c.baudBalanca = local->Balanca().GetBaudRate();
        c.modeloBalanca = local->Balanca().GetModelo();
    }
    return c;
}

} // namespace salecore
