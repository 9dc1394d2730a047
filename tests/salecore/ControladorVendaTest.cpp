// The sale screen's controller driven by keys and characters, with a recording view and
// action handler; the guards read conditions the test sets.
#include "salecore/ControladorVenda.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

#include "tests/CapturaLog.h"

using namespace salecore;
using A = TAcaoVenda;
using S = TfrmVendaState;
using W = TWaitState;

namespace {

// Keeps the POS display as one text, and every other call of the screen.
class VisaoGravada : public IVisaoVenda
{
public:
    // Built up the way the screen would show it: cleared, appended to, replaced by a prompt, or
    // cut by one character, so a test compares one final text instead of a list of calls.
    QString display;
    QString avisos;
    QString sinal;
    // The view outlives each controller made by Criar, so beeps and the other counters add up
    // across table rows until a test sets them back to 0.
    int bipes = 0;
    int status = 0;
    QStringList notas;
    QStringList mensagens;
    QString areaTransferencia;
    QString senhaDigitada;
    bool senhaCancelada = false;
    int senhasPedidas = 0;
    // Called from inside DescartarTeclasPendentes, which lets a test send keys at the very moment
    // the controller throws away the queued ones.
    std::function<void()> aoDescartar;

    void MostrarAvisos(const QString& t) override { avisos = t; }
    void MostrarWaitState(const QString& t) override { sinal = t; }
    void LimparDisplay() override { display.clear(); }
    // Each write is kept twice. The display text is lost when a prompt replaces it, while escritos
    // still holds the single writes; the access code test reads a refusal there after the prompt
    // has come back.
    void EscreverDisplay(const QString& t) override
    {
        display += t;
        escritos << t;
    }
    // A prompt replaces the whole display, and characters typed later are appended to it. That is
    // why expected texts look like "Numero do item: 12".
    void EscreverPromptDisplay(const QString& t) override { display = t; }
    // Chopping an empty string leaves it empty, so a surplus backspace does no harm to the
    // recorded text.
    void ApagarCaracterDisplay() override { display.chop(1); }
    void Bipar() override { ++bipes; }
    void AtualizarStatus() override { ++status; }
    void DescartarTeclasPendentes() override
    {
        if (aoDescartar)
            aoDescartar();
    }
    QString TextoAreaTransferencia() override { return areaTransferencia; }
    // The scripted password is filled in even when the dialog is set to be cancelled. The
    // controller therefore has to go by the return value, not by what it finds in senha.
    bool PedirSenha(const QString& titulo, const QString& prompt, QString& senha) override
    {
        ++senhasPedidas;
        EXPECT_EQ(titulo, "Ativar/Desativar R001");
        EXPECT_EQ(prompt, "Senha");
        senha = senhaDigitada;
        return !senhaCancelada;
    }
    void MensagemOperador(const QString& t) override { mensagens << t; }
    void Avisar(const QString& t) override { notas << t; }
    void MostrarRecusa(const QString& t) override { recusas << t; }
    QStringList recusas;
    QStringList escritos;
};

// One call of an Enter routine together with the line it received. The defaulted comparison covers
// both fields, so a right text sent to the wrong routine still fails the test.
struct ChamadaEnter
{
    TRotinaEnter rotina;
    QString entrada;
    bool operator==(const ChamadaEnter&) const = default;
};

// Stands in for the actions of the sale: it records what it is asked to run, reports success, and
// can run a hook in the middle of an action. It does not change the controller's state by itself;
// a test that needs that does it in the hook.
class ExecutorGravado : public IExecutorVenda
{
public:
    QList<A> acoes;
    QList<ChamadaEnter> enters;
    std::function<void(A)> aoExecutar;

    bool ExecutarAcao(A acao) override
    {
        // Recorded before the hook runs, so an action whose hook throws still counts as started.
        acoes << acao;
        if (aoExecutar)
            aoExecutar(acao);
        return true;
    }
    bool ExecutarEnter(TRotinaEnter rotina, const QString& entrada) override
    {
        enters << ChamadaEnter{rotina, entrada};
        return true;
    }
};

// A sale open with items, the till open and items typed at the station.
TCondicoesVenda VendaComItens()
{
    // Starts from the default conditions and sets just those that let the ordinary keys through.
    // Flags such as pago, caixaBloqueado and pedidoCarregado keep their defaults, and the tests
    // switch them on one at a time.
    TCondicoesVenda c;
    c.vendaAberta = true;
    c.temItens = true;
    c.temItemNaoCancelado = true;
    c.caixaAberto = true;
    c.permiteDigitarItem = true;
    c.forma08Ativa = true;
    c.forma08Permitida = true;
    c.forma06Permitida = true;
    return c;
}

// Gives each test a controller in the item state with an open sale. Tests change cond and agora
// directly, and the controller sees the change the next time it asks.
class ControladorVendaTest : public ::testing::Test
{
protected:
    void SetUp() override { Criar({}); }

    // Replaces the controller but keeps the view, the executor, the conditions and the clock.
    // State, entry line and modes start fresh for each table row, while recorded lists and
    // counters must be cleared by the test.
    void Criar(const TConfiguracaoVenda& config)
    {
        ctl = std::make_unique<ControladorVenda>(config, &visao, &executor);
        // The lambda captures the fixture and returns the current cond, so conditions may be
        // changed after this call without making a new controller.
        ctl->SetFonteCondicoes([this] { return cond; });
        ctl->SetRelogio([this] { return agora; });
        // Needed before any key is expected to work: with actions disabled, F5 is refused even
        // when the sale itself would allow it.
        ctl->HabilitarAcoes(true);
        ctl->SetState(S::vsAdicionandoItem);
    }

    // Sends one character at a time through the same entry point. Backspace and Enter are written
    // in the text as \b and \r, so one string can type, correct and confirm a line.
    void Digitar(const QString& texto)
    {
        for (QChar c : texto)
            ctl->CaracterDigitado(c);
    }
    bool Tecla(int tecla, Qt::KeyboardModifiers m = Qt::NoModifier) { return ctl->TeclaPressionada(tecla, m); }

    TCondicoesVenda cond = VendaComItens();
    // Counted in milliseconds. It moves when a test adds to it and not by itself, so time limits
    // can be checked to the exact millisecond.
    int64_t agora = 5000;
    VisaoGravada visao;
    ExecutorGravado executor;
    // Declared last, so it is destroyed first, while the view and the executor it points to are
    // still alive. Keep it below them.
    std::unique_ptr<ControladorVenda> ctl;
};

// ---- The character filter ------------------------------------------------------------------

struct CasoFiltro
{
    const char* nome;
    S state;
    W wait;
    QString digitado;
    QString entrada;
    QString display;
    int bipes;
    // The defaults describe a normal sale, so a row names these two flags just when it tests a
    // blocked item entry.
    bool emPagamento = false;
    bool digitaItem = true;
};

TEST_F(ControladorVendaTest, FiltraOsCaracteresPeloWaitState)
{
    // A point is typed as a comma, and a second comma is dropped without a beep: "1,5,2" gives
    // "1,52", and "12.5." gives "12,5" because the last point would be another comma. A letter in
    // an amount is dropped with a beep. A hyphen is dropped silently in an access code but beeps
    // in a number. During payment an item character beeps, while a station that may not type items
    // ignores it silently.
    const CasoFiltro casos[] = {
        {"valor com ponto de milhar", S::vsEmPagamento, W::wsValor, "1.5", "1,5", "1,5", 0},
        {"valor com segunda virgula", S::vsEmPagamento, W::wsValor, "1,5,2", "1,52", "1,52", 0},
        {"valor com letra", S::vsEmPagamento, W::wsValor, "1a2", "12", "12", 1},
        {"percentual", S::vsDescontoUnit, W::wsPercentual, "12.5.", "12,5",
         "Percentual de Desconto (Unitário): 12,5", 0},
        {"senha sem hifen", S::vsCancelandoVenda, W::wsSenha, "ab-12", "ab12", "Informe seu código de acesso: ****", 0},
        {"numero com hifen", S::vsCancelandoItem, W::wsNumero, "1-2", "12", "Numero do item: 12", 1},
        {"item em maiusculas", S::vsAdicionandoItem, W::wsNovoItem, "abc-1/@", "ABC-1/@", "ABC-1/@", 0},
        {"item com quantidade", S::vsAdicionandoItem, W::wsNovoItem, "7*2.5,1", "7*2,51", "7*2,51", 0},
        {"item com simbolo", S::vsAdicionandoItem, W::wsNovoItem, "1#", "1", "1", 1},
        {"item em pagamento", S::vsAdicionandoItem, W::wsNovoItem, "1", "", "", 1, true},
        {"item sem digitacao na estacao", S::vsAdicionandoItem, W::wsNovoItem, "1", "", "", 0, false, false},
        {"nada esperado", S::vsPagamentoRealizado, W::wsNone, "12", "", "AGUARDANDO FECHAMENTO", 0},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        cond = VendaComItens();
        cond.pagamentoEmAndamento = caso.emPagamento;
        cond.permiteDigitarItem = caso.digitaItem;
        // The conditions are set first, then a new controller starts with an empty line, so
        // nothing typed in one row reaches the next.
        Criar({});
        ctl->SetState(caso.state);
        // Has to follow SetState, which can set a wait state of its own; in the other order the
        // value from the table could be replaced.
        ctl->SetWaitState(caso.wait);
        // Cleared after the set-up calls, so the count covers the typed characters alone.
        visao.bipes = 0;
        Digitar(caso.digitado);
        EXPECT_EQ(ctl->Entrada(), caso.entrada);
        // Checked apart from the entry because the two differ for an access code: the line holds
        // "ab12" while the display shows four asterisks.
        EXPECT_EQ(visao.display, caso.display);
        EXPECT_EQ(visao.bipes, caso.bipes);
        EXPECT_FALSE(ctl->Ocupado());
    }
}

TEST_F(ControladorVendaTest, NadaEDigitadoComCaixaFechadoOuBloqueado)
{
    // The till must be open, and a blocked till accepts typing again in query mode: the same open
    // and blocked till gives "" in the second row and "12" in the third.
    struct Caso
    {
        bool aberto, bloqueado, consulta;
        QString entrada;
    } casos[] = {{false, false, false, ""}, {true, true, false, ""}, {true, true, true, "12"}, {true, false, false, "12"}};
    for (const auto& caso : casos) {
        cond.caixaAberto = caso.aberto;
        cond.caixaBloqueado = caso.bloqueado;
        Criar({});
        ctl->SetModoConsulta(caso.consulta);
        Digitar("12");
        EXPECT_EQ(ctl->Entrada(), caso.entrada) << caso.aberto << caso.bloqueado << caso.consulta;
    }
}

TEST_F(ControladorVendaTest, BackspaceEEnterEntregamALinhaARotinaDoState)
{
    // The backspace removes the 3 from both the line and the display before the 4 is added, so
    // both read "124".
    Digitar("123\b4");
    EXPECT_EQ(ctl->Entrada(), "124");
    EXPECT_EQ(visao.display, "124");
    // Four backspaces for three characters: the last one meets an empty line and must leave it
    // empty.
    Digitar("\b\b\b\b");
    EXPECT_EQ(ctl->Entrada(), "");
    // Enter hands the line to the routine of the current state and then clears it, so the next
    // item starts from nothing.
    Digitar("789\r");
    ASSERT_EQ(executor.enters.size(), 1);
    EXPECT_EQ(executor.enters[0], (ChamadaEnter{TRotinaEnter::NovoItem, "789"}));
    EXPECT_EQ(ctl->Entrada(), "");
}

TEST_F(ControladorVendaTest, EnterVazioVendeOProdutoConsultadoUmaVez)
{
    // An item entered in query mode also goes to the Enter routine, and its code is remembered as
    // the consulted product.
    ctl->SetModoConsulta(true);
    Digitar("789\r");
    EXPECT_EQ(ctl->ProdutoConsultado(), "789");
    ctl->SetModoConsulta(false);
    // The first empty Enter sends the remembered "789" and forgets it, so the second one sends an
    // empty line. Without the forgetting, each further Enter would sell the product again.
    Digitar("\r\r");
    ASSERT_EQ(executor.enters.size(), 3);
    EXPECT_EQ(executor.enters[1].entrada, "789");
    EXPECT_EQ(executor.enters[2].entrada, "");
    EXPECT_EQ(ctl->ProdutoConsultado(), "");
}

TEST_F(ControladorVendaTest, ConfirmacaoSimOuNao)
{
    // S in either case runs the routine of the state, N in either case returns to item entry, and
    // a bare Enter counts as no. Any other letter, shown here by x, beeps and leaves the question
    // open.
    struct Caso
    {
        QString tecla;
        S state;
        int enters;
        int bipes;
    } casos[] = {
        {"S", S::vsCancelandoVenda, 1, 0}, {"s", S::vsCancelandoVenda, 1, 0},
        {"N", S::vsAdicionandoItem, 0, 0}, {"n", S::vsAdicionandoItem, 0, 0},
        {"\r", S::vsAdicionandoItem, 0, 0}, {"x", S::vsCancelandoVenda, 0, 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tecla.toStdString());
        executor.enters.clear();
        Criar({});
        ctl->SetState(S::vsCancelandoVenda);
        ctl->SetWaitState(W::wsConfirmacao);
        EXPECT_EQ(visao.sinal, "!");
        visao.bipes = 0;
        Digitar(caso.tecla);
        EXPECT_EQ(ctl->State(), caso.state);
        ASSERT_EQ(executor.enters.size(), caso.enters);
        if (caso.enters) {
            // The key arrives as it was typed, so a lower case s stays lower case and the routine
            // must accept both.
            EXPECT_EQ(executor.enters[0], (ChamadaEnter{TRotinaEnter::CancelarVenda, caso.tecla}));
        }
        EXPECT_EQ(visao.bipes, caso.bipes);
        EXPECT_EQ(ctl->Entrada(), "");
        if (caso.state == S::vsAdicionandoItem) {
            // Answering no has to bring back the item prompt too; otherwise the next code typed
            // would be read as an answer to the question.
            EXPECT_EQ(ctl->WaitState(), W::wsNovoItem);
        }
    }
}

// ---- States and wait states --------------------------------------------------------------------

TEST_F(ControladorVendaTest, SetStateMostraOsTextosDeCadaState)
{
    // What each state shows and which routine Enter will run in it. The cancelling states are seen
    // here before a prompt is chosen; callers follow with SetWaitState to ask for a code, a number
    // or a confirmation.
    struct Caso
    {
        S state;
        QString avisos;
        QString display;
        W wait;
        TRotinaEnter rotina;
    } casos[] = {
        {S::vsAdicionandoItem, "Adicionando Item", "", W::wsNovoItem, TRotinaEnter::NovoItem},
        {S::vsEmPagamento, "Efetuando Pagamento", "", W::wsValor, TRotinaEnter::ValorPagamento},
        {S::vsPagamentoRealizado, "Aguardando Fechamento (F9)", "AGUARDANDO FECHAMENTO", W::wsNone, TRotinaEnter::Nenhuma},
        {S::vsCancelandoVenda, "Cancelando a Venda", "CANCELANDO A VENDA", W::wsNovoItem, TRotinaEnter::CancelarVenda},
        {S::vsCancelandoItem, "Cancelando Item", "CANCELANDO ITEM", W::wsNovoItem, TRotinaEnter::CancelarItem},
        {S::vsCancelandoPgto, "Cancelando Pgto", "CANCELANDO PAGAMENTO", W::wsNovoItem, TRotinaEnter::CancelarPgto},
        {S::vsCancelandoCupom, "Cancelando o Cupom", "CANCELANDO O CUPOM", W::wsNovoItem, TRotinaEnter::CancelarCupom},
        {S::vsAguardandoPagamento, "Aguardando Pagamento", "", W::wsNone, TRotinaEnter::Nenhuma},
        {S::vsPausada, "Adicionando Item", "xx", W::wsNovoItem, TRotinaEnter::NovoItem},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(NomeState(caso.state).toStdString());
        auto log = InstalarCapturaLog();
        Criar({});
        // Leaves a half typed line, so the check for an empty entry proves that SetState clears
        // it, in the paused state as well.
        Digitar("12");
        // A marker that shows whether the state touches the display. It survives for vsPausada,
        // which also keeps the notice of the state before it; the other rows clear it or write
        // their own text.
        visao.display = "xx";
        ctl->SetState(caso.state);
        EXPECT_EQ(visao.avisos, caso.avisos);
        EXPECT_EQ(visao.display, caso.display);
        EXPECT_EQ(ctl->WaitState(), caso.wait);
        EXPECT_EQ(ctl->RotinaEnter(), caso.rotina);
        EXPECT_EQ(ctl->State(), caso.state);
        EXPECT_EQ(ctl->Entrada(), "");
        EXPECT_TRUE(log->Contem(core::LogLevel::Info, "State <- " + NomeState(caso.state)));
        // These two states do not remember where they came from, so there is no earlier state to
        // go back to. The others keep vsAdicionandoItem, which Criar had set.
        const bool semAnterior = caso.state == S::vsPagamentoRealizado || caso.state == S::vsAguardandoPagamento;
        EXPECT_EQ(ctl->StateAnterior(), semAnterior ? S::vsNone : S::vsAdicionandoItem);
        RemoverCapturaLog(log);
    }
}

TEST_F(ControladorVendaTest, SetWaitStateMostraSinalEPrompt)
{
    // The prompt depends on state and wait state together: an amount asks for a discount in the
    // discount states but writes no prompt in vsEmPagamento, and wsNumero has a prompt when
    // cancelling an item but none when adding one.
    struct Caso
    {
        S state;
        W wait;
        QString sinal;
        QString prompt;
    } casos[] = {
        {S::vsCancelandoVenda, W::wsSenha, "*", "Informe seu código de acesso: "},
        {S::vsCancelandoItem, W::wsNumero, "9", "Numero do item: "},
        {S::vsAdicionandoItem, W::wsNumero, "9", "(igual)"},
        {S::vsDescontoUnit, W::wsValor, "$", "Valor do Desconto (Unitário): "},
        {S::vsDescontoSubtotal, W::wsValor, "$", "Valor do Desconto (Sub Total): "},
        {S::vsEmPagamento, W::wsValor, "$", "(igual)"},
        {S::vsCancelandoPgto, W::wsConfirmacao, "!", "Confirma o cancelamento (s/N)? "},
        {S::vsDescontoUnit, W::wsPercentual, "%", "Percentual de Desconto (Unitário): "},
        {S::vsDescontoSubtotal, W::wsPercentual, "%", "Percentual de Desconto (Sub Total): "},
        {S::vsAdicionandoItem, W::wsNovoItem, "", "(igual)"},
        {S::vsPagamentoRealizado, W::wsNone, "", "(igual)"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(NomeWaitState(caso.wait).toStdString());
        ctl->SetState(caso.state);
        // Set after SetState and used as the expected value of rows without a prompt, so those
        // rows prove that the display is left alone.
        visao.display = "(igual)";
        // No row expects this mark, so an empty signal in the table means that it was really
        // cleared.
        visao.sinal = "?";
        ctl->SetWaitState(caso.wait);
        EXPECT_EQ(visao.sinal, caso.sinal);
        EXPECT_EQ(visao.display, caso.prompt);
        EXPECT_EQ(ctl->WaitState(), caso.wait);
    }
}

TEST_F(ControladorVendaTest, PromptProtegidoPedeOCodigoDeAcessoAteAutorizar)
{
    using M = data::TMotivoRecusaAcesso;
    // A scripted authoriser. The user at the station is number 7 and has the permission or not as
    // the test says; the one accepted access code belongs to user 12. The different numbers show
    // which of the two ways granted the operation.
    struct Autorizador : IAutorizadorVenda
    {
        bool permissao = false;
        data::TRecusaAcesso recusa;
        bool UsuarioTemPermissao(const QString& codigo, int& id) override
        {
            EXPECT_EQ(codigo, "CANCELARVENDA");
            id = 7;
            return permissao;
        }
        bool AutorizarCodigoAcesso(const QString& codigo, const QString& acesso, int& id,
                                   data::TRecusaAcesso& motivo) override
        {
            EXPECT_EQ(codigo, "CANCELARVENDA");
            if (acesso != "12segredo") {
                motivo = recusa;
                return false;
            }
            id = 12;
            return true;
        }
    } autorizador;
    ctl->SetAutorizador(&autorizador);

    // When the current user has the permission, Autorizar succeeds without asking for a code and
    // that user becomes the responsible one.
    autorizador.permissao = true;
    ctl->SetState(S::vsCancelandoVenda);
    EXPECT_TRUE(ctl->Autorizar("CANCELARVENDA"));
    EXPECT_EQ(ctl->UsuarioResponsavel(), 7);

    // Without the permission the first call returns false and opens the access code prompt. No
    // code has been tried yet, so no refusal may be shown.
    autorizador.permissao = false;
    EXPECT_FALSE(ctl->Autorizar("CANCELARVENDA"));
    EXPECT_EQ(ctl->WaitState(), W::wsSenha);
    EXPECT_TRUE(visao.recusas.isEmpty());

    // Each refused code is told, logged at INFO and asked again, with or without the POS
    // keyboard; the prompt stays, the typed line is cleared.
    struct Caso
    {
        // The operator's message and the log line differ on purpose in the table: a wrong password
        // and a malformed code read the same on screen, while the log tells them apart and adds
        // the user number when there is one.
        const char* nome;
        data::TRecusaAcesso recusa;
        const char* mensagem;
        const char* log;
    };
    const Caso casos[] = {
        {"sem permissão", {M::SemPermissao, 12}, "Desculpe, mas você não tem permissão para autorizar esta operação",
         "Falha na autorização: Usuário não tem a permissão necessária. Código do Usuário = 12"},
        {"senha errada", {M::SenhaInvalida, 12},
         "Senha inválida. Por favor, verifique se a tecla CAPS LOCK não está ativada por engano e tente novamente",
         "Falha na autorização: Senha inválida. Código do Usuário = 12"},
        {"usuário desconhecido", {M::UsuarioNaoCadastrado, 44}, "Usuario não cadastrado",
         "Falha na autorização: Usuário não cadastrado. Código do Usuário = 44"},
        {"usuário inativo", {M::UsuarioInativo, 3}, "Acesso negado",
         "Falha na autorização: Usuário inativo. Código do Usuário = 3"},
        {"código curto", {M::CodigoInvalido, -1},
         "Senha inválida. Por favor, verifique se a tecla CAPS LOCK não está ativada por engano e tente novamente",
         "Falha na autorização: Código de acesso inválido"},
    };
    auto log = InstalarCapturaLog();
    for (const bool miniTeclado : {false, true}) {
        TConfiguracaoVenda config;
        config.usarMiniTeclado = miniTeclado;
        Criar(config);
        // Criar made a new controller, which does not know the authoriser given to the earlier
        // one.
        ctl->SetAutorizador(&autorizador);
        ctl->SetState(S::vsCancelandoVenda);
        ctl->SetWaitState(W::wsSenha);
        for (const Caso& caso : casos) {
            SCOPED_TRACE(std::string(caso.nome) + (miniTeclado ? " (mini teclado)" : ""));
            autorizador.recusa = caso.recusa;
            visao.recusas.clear();
            visao.escritos.clear();
            log->Limpar();
            // Puts the code straight into the line instead of typing it, so escritos receives no
            // asterisks and holds just the refusal message.
            ctl->SetEntrada("12errado");
            EXPECT_FALSE(ctl->Autorizar("CANCELARVENDA"));
            EXPECT_EQ(ctl->WaitState(), W::wsSenha);
            EXPECT_EQ(ctl->State(), S::vsCancelandoVenda);
            // The rejected code must be gone, or the next attempt would be appended to it.
            EXPECT_TRUE(ctl->Entrada().isEmpty());
            EXPECT_TRUE(log->Contem(core::LogLevel::Info, QString::fromUtf8(caso.log)));
            // With the POS keyboard the message is written to the display and the prompt then
            // replaces it, so the final text is the prompt alone and the message is found in
            // escritos. Without that keyboard it goes through MostrarRecusa.
            if (miniTeclado) {
                EXPECT_TRUE(visao.recusas.isEmpty());
                EXPECT_EQ(visao.display, "Informe seu código de acesso: ");
                EXPECT_EQ(visao.escritos, QStringList{QString::fromUtf8(caso.mensagem)});
            } else {
                EXPECT_EQ(visao.recusas, QStringList{QString::fromUtf8(caso.mensagem)});
            }
        }
    }
    RemoverCapturaLog(log);
    // The controller has just refused five codes in a row; a right one must still be accepted,
    // with its owner as the responsible user.
    ctl->SetEntrada("12segredo");
    EXPECT_TRUE(ctl->Autorizar("CANCELARVENDA"));
    EXPECT_EQ(ctl->UsuarioResponsavel(), 12);
}

TEST_F(ControladorVendaTest, MensagemTecladoLevantaErroSemMiniTeclado)
{
    // The same call reports in two ways: it throws EVendaError without the POS keyboard and writes
    // to the display with it. Code placed after the call therefore runs in one setting and not in
    // the other.
    try {
        ctl->MostrarMensagemTeclado("A venda ainda não foi aberta");
        ADD_FAILURE() << "sem exceção";
    } catch (const EVendaError& e) {
        EXPECT_EQ(e.message(), "A venda ainda não foi aberta");
    }
    TConfiguracaoVenda config;
    config.usarMiniTeclado = true;
    Criar(config);
    ctl->MostrarMensagemTeclado("A venda ainda não foi aberta");
    EXPECT_EQ(visao.display, "A venda ainda não foi aberta");
}

// ---- Esc -------------------------------------------------------------------------------------

TEST_F(ControladorVendaTest, EscEmCadaState)
{
    // Esc leaves a discount or an item cancellation for the state before it, so a subtotal
    // discount begun during payment returns to payment. In payment itself Esc changes nothing, not
    // even the typed line. With an open sale that has no items the line is cleared but the state
    // stays.
    struct Caso
    {
        const char* nome;
        bool aberta, itens;
        S anterior, state;
        W wait;
        S depois;
        bool limpa;
        bool status;
    } casos[] = {
        {"sem venda", false, false, S::vsAdicionandoItem, S::vsAdicionandoItem, W::wsNovoItem, S::vsAdicionandoItem, true, true},
        {"em pagamento", true, true, S::vsAdicionandoItem, S::vsEmPagamento, W::wsValor, S::vsEmPagamento, false, false},
        {"desconto unitario", true, true, S::vsAdicionandoItem, S::vsDescontoUnit, W::wsValor, S::vsAdicionandoItem, true, false},
        {"desconto subtotal em pagamento", true, true, S::vsEmPagamento, S::vsDescontoSubtotal, W::wsPercentual, S::vsEmPagamento, true, false},
        {"cancelando item", true, true, S::vsAdicionandoItem, S::vsCancelandoItem, W::wsNumero, S::vsAdicionandoItem, true, false},
        {"venda sem itens", true, false, S::vsAdicionandoItem, S::vsCancelandoVenda, W::wsSenha, S::vsCancelandoVenda, true, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        cond.vendaAberta = caso.aberta;
        cond.temItens = caso.itens;
        Criar({});
        // Entered first so that the controller records it as the previous state, which is where
        // Esc must return from a discount or a cancellation.
        ctl->SetState(caso.anterior);
        if (caso.state == S::vsDescontoUnit || caso.state == S::vsDescontoSubtotal)
            ctl->SetWaitState(caso.wait);
        ctl->SetState(caso.state);
        ctl->SetWaitState(caso.wait);
        ctl->SetProdutoConsultado("789");
        Digitar("12");
        // Kept for the payment row, whose display must be the same after Esc as before it.
        const QString display = visao.display;
        visao.status = 0;
        EXPECT_TRUE(Tecla(Qt::Key_Escape));
        EXPECT_EQ(ctl->State(), caso.depois);
        EXPECT_EQ(ctl->Entrada(), caso.limpa ? "" : "12");
        EXPECT_EQ(visao.display, caso.limpa ? "" : display);
        EXPECT_EQ(visao.status > 0, caso.status);
        // The consulted product is forgotten when no sale is open; during a sale it survives Esc
        // and an empty Enter can still sell it.
        EXPECT_EQ(ctl->ProdutoConsultado(), caso.aberta ? "789" : "");
        EXPECT_FALSE(ctl->Ocupado());
    }
}

// ---- The key map -----------------------------------------------------------------------------

struct TeclaCaso
{
    int tecla;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

TEST_F(ControladorVendaTest, TeclasRemapeadasPelaEstacaoEPelaEmpresa)
{
    const auto alt = Qt::AltModifier;
    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    struct Caso
    {
        const char* nome;
        // Filled by position, so the order of the fields in TConfiguracaoVenda matters to these
        // rows. The second value, 6, swaps F8 and Shift+F8; the third, true, swaps F9 and Ctrl+F9.
        TConfiguracaoVenda config;
        TeclaCaso tecla;
        S state;
        // An empty optional means that the key must run no action at all, as Alt+F3 does until the
        // first setting maps it to cancelling an item.
        std::optional<A> acao;
    } casos[] = {
        {"F3 pesquisa", {}, {Qt::Key_F3}, S::vsAdicionandoItem, A::actProcuraProduto},
        {"F4 cancela item", {}, {Qt::Key_F4}, S::vsAdicionandoItem, A::actCancelarItem},
        {"Alt+F3 sem remapear", {}, {Qt::Key_F3, alt}, S::vsAdicionandoItem, std::nullopt},
        {"F1 pra consulta: Alt+F3", {true}, {Qt::Key_F3, alt}, S::vsAdicionandoItem, A::actCancelarItem},
        {"F1 pra consulta: F4 ainda", {true}, {Qt::Key_F4}, S::vsAdicionandoItem, A::actCancelarItem},
        {"F1 pra consulta: F4 fora do state", {true}, {Qt::Key_F4}, S::vsEmPagamento, std::nullopt},
        {"F8 outros", {}, {Qt::Key_F8}, S::vsEmPagamento, A::actPagarOutros},
        {"Shift+F8 fiado", {}, {Qt::Key_F8, shift}, S::vsEmPagamento, A::actFiado},
        {"codigo 6: F8 fiado", {false, 6}, {Qt::Key_F8}, S::vsEmPagamento, A::actFiado},
        {"codigo 6: Shift+F8 outros", {false, 6}, {Qt::Key_F8, shift}, S::vsEmPagamento, A::actPagarOutros},
        {"F9 fecha", {}, {Qt::Key_F9}, S::vsPagamentoRealizado, A::actFechaCupom},
        {"Ctrl+F9 romaneio", {}, {Qt::Key_F9, ctrl}, S::vsPagamentoRealizado, A::actFecharRomaneio},
        {"romaneio: F9", {false, 0, true}, {Qt::Key_F9}, S::vsPagamentoRealizado, A::actFecharRomaneio},
        {"romaneio: Ctrl+F9", {false, 0, true}, {Qt::Key_F9, ctrl}, S::vsPagamentoRealizado, A::actFechaCupom},
        {"F11 consulta", {}, {Qt::Key_F11}, S::vsAdicionandoItem, A::ModoConsulta},
        {"Ctrl+F11 emissao", {}, {Qt::Key_F11, ctrl}, S::vsAdicionandoItem, A::ModoEmissao},
        {"Shift+F11 nada", {}, {Qt::Key_F11, shift}, S::vsAdicionandoItem, std::nullopt},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        executor.acoes.clear();
        Criar(caso.config);
        ctl->SetState(caso.state);
        Tecla(caso.tecla.tecla, caso.tecla.mods);
        if (caso.acao)
            EXPECT_EQ(executor.acoes, QList<A>{*caso.acao});
        else
            EXPECT_TRUE(executor.acoes.isEmpty());
    }
}

TEST_F(ControladorVendaTest, GuardasRecusamTeclasForaDeHora)
{
    // Each row breaks one condition and names the key that must then be refused. Most refusals are
    // silent. F9 without a payment gives a reason, but not in query mode, with the till closed or
    // while busy. Ctrl+F10 is accepted even when busy, as long as no sale is open.
    struct Caso
    {
        const char* nome;
        TeclaCaso tecla;
        // Runs after the controller is made and receives the live conditions, so a row can change
        // either the sale or the controller's own modes.
        std::function<void(TCondicoesVenda&, ControladorVenda&)> preparar;
        bool aceita;
        bool soRegistra = false; // logs the key as processed, runs nothing
        const char* recusa = "";  // the refusal it gives instead of silence
    } casos[] = {
        {"F5 na venda", {Qt::Key_F5}, [](auto&, auto&) {}, true},
        {"F5 paga", {Qt::Key_F5}, [](auto& c, auto&) { c.pago = true; }, false},
        {"F5 com itens cancelados", {Qt::Key_F5}, [](auto& c, auto&) { c.temItemNaoCancelado = false; }, false},
        {"F5 ocupado", {Qt::Key_F5}, [](auto&, auto& v) { v.SetOcupado(true); }, false},
        {"F5 oculto", {Qt::Key_F5}, [](auto& c, auto&) { c.visivel = false; }, false},
        {"F5 antes de habilitar", {Qt::Key_F5}, [](auto&, auto& v) { v.HabilitarAcoes(false); }, false},
        {"F6 com forma 08 inativa", {Qt::Key_F6}, [](auto& c, auto&) { c.forma08Ativa = false; }, false},
        {"F6 com forma 08 negada", {Qt::Key_F6}, [](auto& c, auto&) { c.forma08Permitida = false; }, false},
        {"Shift+F8 com forma 06 negada", {Qt::Key_F8, Qt::ShiftModifier}, [](auto& c, auto&) { c.forma06Permitida = false; }, false},
        {"F2 em consulta", {Qt::Key_F2}, [](auto&, auto& v) { v.SetModoConsulta(true); }, false},
        {"F2 caixa fechado", {Qt::Key_F2}, [](auto& c, auto&) { c.caixaAberto = false; }, false},
        {"F3 em pagamento", {Qt::Key_F3}, [](auto&, auto& v) { v.SetState(S::vsEmPagamento); }, false},
        {"F3 sem digitacao", {Qt::Key_F3}, [](auto& c, auto&) { c.permiteDigitarItem = false; }, false},
        {"F9 sem pagamento", {Qt::Key_F9}, [](auto&, auto&) {}, false, false, "Pagamento não realizado"},
        {"F9 sem venda", {Qt::Key_F9}, [](auto& c, auto&) { c = {}; c.caixaAberto = true; }, false, false,
         "Não há venda em andamento"},
        {"F9 venda sem itens", {Qt::Key_F9}, [](auto& c, auto&) { c.temItens = false; }, false, false,
         "Não há venda em andamento"},
        {"F9 sem pagamento em consulta", {Qt::Key_F9}, [](auto&, auto& v) { v.SetModoConsulta(true); }, false},
        {"F9 sem pagamento caixa fechado", {Qt::Key_F9}, [](auto& c, auto&) { c.caixaAberto = false; }, false},
        {"F9 sem pagamento ocupado", {Qt::Key_F9}, [](auto&, auto& v) { v.SetOcupado(true); }, false},
        {"F9 paga", {Qt::Key_F9}, [](auto&, auto& v) { v.SetState(S::vsPagamentoRealizado); }, true},
        {"F9 modo alternativo", {Qt::Key_F9}, [](auto& c, auto& v) { c.pago = true; v.SetState(S::vsPagamentoRealizado); v.SetModoEmissao(false); }, false},
        {"Ctrl+F10 com venda", {Qt::Key_F10, Qt::ControlModifier}, [](auto&, auto&) {}, false},
        {"Ctrl+F10 sem venda ocupado", {Qt::Key_F10, Qt::ControlModifier}, [](auto& c, auto& v) { c.vendaAberta = false; v.SetOcupado(true); }, true},
        {"Shift+F10 calculadora", {Qt::Key_F10, Qt::ShiftModifier}, [](auto&, auto&) {}, true},
        {"Ctrl+N com venda", {Qt::Key_N, Qt::ControlModifier}, [](auto&, auto&) {}, false},
        {"Alt+V com pedido", {Qt::Key_V, Qt::AltModifier}, [](auto& c, auto&) { c.pedidoCarregado = true; }, false},
        {"Ctrl+D na venda", {Qt::Key_D, Qt::ControlModifier}, [](auto&, auto&) {}, true},
        {"Ctrl+Alt+D em consulta", {Qt::Key_D, Qt::ControlModifier | Qt::AltModifier}, [](auto&, auto& v) { v.SetModoConsulta(true); }, false},
        {"Ctrl+F4 sempre", {Qt::Key_F4, Qt::ControlModifier}, [](auto& c, auto&) { c = {}; }, true},
        {"Ctrl+G so registra", {Qt::Key_G, Qt::ControlModifier}, [](auto&, auto&) {}, false, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto log = InstalarCapturaLog();
        executor.acoes.clear();
        // Restored for each row because some rows replace the whole structure with an empty one.
        cond = VendaComItens();
        Criar({});
        caso.preparar(cond, *ctl);
        QString recusa;
        // Remembered because some rows make the form busy themselves: a key must neither release a
        // busy form nor leave a free one busy.
        const bool ocupado = ctl->Ocupado();
        // A refusal with a reason arrives as an exception. Catching it here lets the same row
        // still check the busy flag, the actions and the log.
        try {
            Tecla(caso.tecla.tecla, caso.tecla.mods);
        } catch (const EVendaError& e) {
            recusa = e.message();
        }
        EXPECT_EQ(recusa, QString::fromUtf8(caso.recusa));
        EXPECT_EQ(ctl->Ocupado(), ocupado);
        EXPECT_EQ(executor.acoes.size(), caso.aceita ? 1 : 0);
        const QString nome = NomeTecla({caso.tecla.tecla, caso.tecla.mods});
        bool processou = false;
        for (const auto& [nivel, linha] : log->Linhas())
            processou |= linha == "Processando tecla " + nome;
        // The line is logged once a key has passed its guards, so a refused key must leave none.
        // Ctrl+G logs it although no action runs.
        EXPECT_EQ(processou, caso.aceita || caso.soRegistra);
        RemoverCapturaLog(log);
    }
}

TEST_F(ControladorVendaTest, CtrlFSoRegistraSemVenda)
{
    struct Caso
    {
        // The key counts as handled in both rows, yet it is logged just when no sale is open, and
        // it runs no action either way.
        bool aberta, registra;
    } casos[] = {{false, true}, {true, false}};
    for (const auto& caso : casos) {
        auto log = InstalarCapturaLog();
        cond.vendaAberta = caso.aberta;
        Criar({});
        EXPECT_TRUE(Tecla(Qt::Key_F, Qt::ControlModifier));
        EXPECT_EQ(log->Contem(core::LogLevel::Info, "KeyDown: Ctrl+F"), caso.registra);
        EXPECT_TRUE(executor.acoes.isEmpty());
        RemoverCapturaLog(log);
    }
}

TEST_F(ControladorVendaTest, AcaoSemRotinaAvisaENaoMudaNada)
{
    // With no executor, a key that passes its guards must tell the operator and leave state, typed
    // amount and busy flag as they were.
    ctl->SetExecutor(nullptr);
    ctl->SetState(S::vsEmPagamento);
    Digitar("10");
    EXPECT_TRUE(Tecla(Qt::Key_F7));
    ASSERT_EQ(visao.notas.size(), 1);
    EXPECT_EQ(visao.notas[0], "Função ainda não disponível nesta versão.");
    EXPECT_EQ(ctl->State(), S::vsEmPagamento);
    EXPECT_EQ(ctl->Entrada(), "10");
    EXPECT_FALSE(ctl->Ocupado());
    // Enter takes the same way out when its routine is missing: a second notice appears and the
    // payment state stays.
    Digitar("\r");
    EXPECT_EQ(visao.notas.size(), 2);
    EXPECT_EQ(ctl->State(), S::vsEmPagamento);
}

TEST_F(ControladorVendaTest, ExcecaoDaAcaoLiberaOFormulario)
{
    // The busy flag is raised while an action runs. If an exception left it raised, later keys
    // such as the second F5 would be refused; two recorded actions prove that it was released.
    executor.aoExecutar = [](A) { throw EVendaError(QStringLiteral("A venda está em pagamento")); };
    EXPECT_THROW(Tecla(Qt::Key_F5), EVendaError);
    EXPECT_FALSE(ctl->Ocupado());
    executor.aoExecutar = nullptr;
    Tecla(Qt::Key_F5);
    EXPECT_EQ(executor.acoes.size(), 2);
}

TEST_F(ControladorVendaTest, TeclasDigitadasDuranteOFechamentoSaoDescartadas)
{
    ctl->SetState(S::vsPagamentoRealizado);
    // Keys arrive at two moments: inside the closing action, when the form is busy, and later,
    // when the queue is emptied. Neither group may start an action or reach the entry line.
    executor.aoExecutar = [this](A acao) {
        // Ends the nested call if an F5 does get through; it would still be recorded, and the
        // check on acoes would fail.
        if (acao != A::actFechaCupom)
            return;
        // Keys during the closing itself: the form is busy.
        Tecla(Qt::Key_F5);
        Digitar("9");
        // Back in the item state these keys would be valid again, so the state no longer holds
        // them off and the discarding itself has to.
        ctl->SetState(S::vsAdicionandoItem);
    };
    visao.aoDescartar = [this] {
        // The keys still queued when the closing ends.
        Tecla(Qt::Key_F5);
        Tecla(Qt::Key_Escape);
        Digitar("12\r");
    };
    Tecla(Qt::Key_F9);
    EXPECT_EQ(executor.acoes, QList<A>{A::actFechaCupom});
    EXPECT_TRUE(executor.enters.isEmpty());
    EXPECT_EQ(ctl->Entrada(), "");
    // The blocking must end together with the closing, so the first character typed afterwards is
    // accepted.
    Digitar("3");
    EXPECT_EQ(ctl->Entrada(), "3");
}

TEST_F(ControladorVendaTest, UmSegundoDeSilencioDepoisDaVenda)
{
    // The limit is exact: 999 ms after the sale F5 and the digit are still ignored, and at 1000 ms
    // both are accepted.
    struct Caso
    {
        int64_t depois;
        bool aceita;
    } casos[] = {{0, false}, {999, false}, {1000, true}, {5000, true}};
    for (const auto& caso : casos) {
        executor.acoes.clear();
        Criar({});
        ctl->IniciarSilencioPosVenda();
        // The clock keeps growing from row to row, which is harmless because each row starts its
        // silence at the current time: the second starts at 5000 and looks at 5999.
        agora += caso.depois;
        Tecla(Qt::Key_F5);
        Digitar("7");
        EXPECT_EQ(executor.acoes.size(), caso.aceita ? 1 : 0) << caso.depois;
        EXPECT_EQ(ctl->Entrada(), caso.aceita ? "7" : "") << caso.depois;
    }
    // The timer's tick ends the silence at once.
    Criar({});
    ctl->IniciarSilencioPosVenda();
    EXPECT_TRUE(ctl->Timer2Ativo());
    // The clock has not moved here, so the tick alone must lift the silence.
    ctl->Timer2Tick();
    Digitar("7");
    EXPECT_EQ(ctl->Entrada(), "7");
}

TEST_F(ControladorVendaTest, CodigoDeAcessoNaoVaiParaOLog)
{
    auto log = InstalarCapturaLog();
    ctl->SetState(S::vsCancelandoVenda);
    ctl->SetWaitState(W::wsSenha);
    Digitar("07Xy9z\r");
    int mascaradas = 0;
    for (const auto& [nivel, linha] : log->Linhas()) {
        // Pieces of the code are searched for in each line, not just in the key lines, so a
        // message that quoted part of the entry would fail too.
        EXPECT_FALSE(linha.contains("07") || linha.contains("Xy9z") || linha.contains("9z")) << linha.toStdString();
        mascaradas += linha == "KeyPress: *";
    }
    // Six characters and the Enter, each logged as an asterisk.
    EXPECT_EQ(mascaradas, 7);
    ASSERT_EQ(executor.enters.size(), 1);
    // The masking concerns the log and the display; the routine must receive the code as it was
    // typed.
    EXPECT_EQ(executor.enters[0].entrada, "07Xy9z");
    // Other prompts log the character.
    ctl->SetState(S::vsAdicionandoItem);
    Digitar("5");
    EXPECT_TRUE(log->Contem(core::LogLevel::Info, "KeyPress: 5"));
    RemoverCapturaLog(log);
}

TEST_F(ControladorVendaTest, ColarNoPromptDeValorPassaPeloFiltro)
{
    auto log = InstalarCapturaLog();
    ctl->SetState(S::vsEmPagamento);
    // Pasted text goes through the filter one character at a time: 1 is kept, the point becomes a
    // comma, 2 is kept, a beeps, the second comma is dropped and 5 is kept, which gives "1,25".
    // The paste also confirms the line, so the Enter routine runs without another key.
    visao.areaTransferencia = "1.2a,5";
    visao.bipes = 0;
    EXPECT_TRUE(Tecla(Qt::Key_V, Qt::ControlModifier));
    ASSERT_EQ(executor.enters.size(), 1);
    EXPECT_EQ(executor.enters[0], (ChamadaEnter{TRotinaEnter::ValorPagamento, "1,25"}));
    EXPECT_EQ(visao.bipes, 1);
    EXPECT_TRUE(executor.acoes.isEmpty()); // not the unit discount
    EXPECT_TRUE(log->Contem(core::LogLevel::Info, "KeyDown: Ctrl+V"));
    RemoverCapturaLog(log);

    // Outside an amount prompt Ctrl+V is the unit discount.
    ctl->SetState(S::vsAdicionandoItem);
    Tecla(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(executor.acoes, QList<A>{A::actDescontoUnitValor});
}

TEST_F(ControladorVendaTest, SenhaDoRoboAlternaORobo)
{
    TConfiguracaoVenda config;
    // Without this setting Ctrl+R does not ask for a password at all, as the last part of the test
    // shows.
    config.permiteRomaneio = true;
    Criar(config);
    visao.senhaDigitada = "Kiw3z";
    // The same key and password switch the robot on and then off again.
    Tecla(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(ctl->RoboAtivo());
    Tecla(Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(ctl->RoboAtivo());

    // Differs from the accepted password just in the case of one letter, so the comparison must
    // respect case; the operator is told and the robot stays off.
    visao.senhaDigitada = "kiw3z";
    Tecla(Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(ctl->RoboAtivo());
    EXPECT_EQ(visao.mensagens, QStringList{"Senha inválida"});

    visao.senhaDigitada = "Kiw3z";
    // The password is right this time, so it is the cancelled dialog alone that keeps the robot
    // off.
    visao.senhaCancelada = true;
    Tecla(Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(ctl->RoboAtivo());

    // Without picking lists nothing is asked.
    Criar({});
    visao.senhasPedidas = 0;
    Tecla(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(visao.senhasPedidas, 0);
}

TEST_F(ControladorVendaTest, CtrlEEmiteRomaneioPendenteSoSemVendaComRobo)
{
    // Both conditions are needed: no open sale and an active robot. The second and third rows each
    // take one of them away.
    struct Caso
    {
        bool aberta, robo, emite;
    } casos[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const auto& caso : casos) {
        executor.acoes.clear();
        cond.vendaAberta = caso.aberta;
        Criar({});
        // Set directly, which avoids the password dialog and the setting it depends on.
        ctl->SetRoboAtivo(caso.robo);
        Tecla(Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(executor.acoes.contains(A::EmitirCupomRomaneioPendente), caso.emite) << caso.aberta << caso.robo;
    }
}

TEST_F(ControladorVendaTest, MenuDoCaixaAtualizaStatusQuandoOCaixaMuda)
{
    // The hook closes the till in the middle of the action, so the controller has to compare the
    // till before and after it to notice the change.
    executor.aoExecutar = [this](A acao) {
        if (acao == A::MenuCaixa)
            cond.caixaAberto = false;
    };
    visao.status = 0;
    Tecla(Qt::Key_F12, Qt::ControlModifier);
    EXPECT_EQ(executor.acoes, QList<A>{A::MenuCaixa});
    EXPECT_EQ(visao.status, 1);
    executor.aoExecutar = nullptr;
    // The till is already closed and stays so; with nothing changed, the status must not be
    // refreshed again.
    Tecla(Qt::Key_F12, Qt::ControlModifier);
    EXPECT_EQ(visao.status, 1);
}

} // namespace
