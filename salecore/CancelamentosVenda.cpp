/*
 * Turns the till's four cancellation keys into either a refusal or a finished cancellation.
 * ExecutarAcao runs a key routine, which checks till and sale, sets the matching cancelling state
 * and calls ProcessarEnter; ExecutarEnter then carries that state through permission, question and
 * the cancellation itself, with the controller's wait state telling how far it has got. Payment,
 * sale and document cancellations share EnterProtegido, while the item one waits for a number
 * instead of a yes. Database work runs on the connection's default transaction, and a successful
 * sale or document cancellation ends in Fim, which readies the till for the next sale.
 */
#include "salecore/CancelamentosVenda.h"

#include <QFile>

#include "commerce/DocFiscal.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/ModoOperacao.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/SysEventLog.h"
#include "records/Pedidos.h"
#include "salecore/CancelamentoDocumento.h"
#include "salecore/ContextoVenda.h"
#include "salecore/VisaoCupom.h"
#include "salecore/ItensVenda.h"
#include "salecore/RecuperacaoCancelamento.h"
#include "salecore/ServicosFechamentoVenda.h"
#include "salecore/ValidacaoCancelamento.h"
#include "tef/TefService.h"

namespace salecore {

using core::Variant;
using S = TfrmVendaState;
using W = TWaitState;

namespace {

platform::TIBDatabase* Banco()
{
    return data::Connection().GetDatabase();
}

// The one transaction the routines below start, commit and roll back. It is the connection's
// default one, so it may already hold work begun elsewhere, which is why CancelarVenda sets a
// savepoint instead of relying on a plain rollback.
platform::TIBTransaction* Transacao()
{
    return data::Connection().GetDefaultTransaction();
}

const QString kTitulo = QStringLiteral("Vendalux - Caixa");
const QString kCaixaLivre = QStringLiteral("Caixa Livre");

} // namespace

// Only references are kept: the context, screen, items unit and document cancellation must outlive
// this object.
TCancelamentosVenda::TCancelamentosVenda(TContextoVenda& contexto, ITelaCancelamentosVenda& tela, TItensVenda& itens,
                                         TCancelamentoDocumento& cancelamento)
    : m_ctx(contexto)
    , m_tela(tela)
    , m_itens(itens)
    , m_cancelamento(cancelamento)
{
}

// True means the key belongs to this unit, not that something was cancelled: a key routine that
// refuses and returns early still gives true. False leaves the action for another unit.
bool TCancelamentosVenda::ExecutarAcao(TAcaoVenda acao)
{
    switch (acao) {
    case TAcaoVenda::actCancelarItem: TeclaCancelarItem(); return true;
    case TAcaoVenda::actCancelarPgto: TeclaCancelarPagamento(); return true;
    case TAcaoVenda::actCancelarVenda: TeclaCancelarVenda(); return true;
    case TAcaoVenda::actCancelarCupom: TeclaCancelarCupom(); return true;
    default: return false;
    }
}

// Runs once per Enter while a cancellation is under way, so a single cancellation can pass here
// several times. Only the item routine uses the typed text; the other three go by the wait state
// alone.
bool TCancelamentosVenda::ExecutarEnter(TRotinaEnter rotina, const QString& entrada)
{
    ControladorVenda& c = m_ctx.controlador;
    // A failed cancellation gives the screen back the state it came from.
    try {
        switch (rotina) {
        case TRotinaEnter::CancelarItem: EnterCancelarItem(entrada); return true;
        case TRotinaEnter::CancelarPgto:
            EnterProtegido(QStringLiteral("CANCELARPGTO"), &TCancelamentosVenda::CancelarPagamento, false);
            return true;
        case TRotinaEnter::CancelarVenda:
            EnterProtegido(QStringLiteral("CANCELARVENDA"), &TCancelamentosVenda::CancelarVenda, true);
            return true;
        case TRotinaEnter::CancelarCupom:
            EnterProtegido(QStringLiteral("CANCELARCUPOM"), &TCancelamentosVenda::CancelarCupom, true);
            return true;
        default: return false;
        }
    } catch (...) {
        // The state is restored before the error travels on, so whoever shows it finds the
        // controller out of the cancelling state and the operator can go on working.
        c.RestaurarState();
        throw;
    }
}

void TCancelamentosVenda::EnterProtegido(const QString& permissao, void (TCancelamentosVenda::*cancelar)(),
                                         bool prepararTela)
{
    // Has three ways through, picked by the wait state on entry. A user with the permission gets
    // wsConfirmacao and cancels on the next Enter; one without it is asked for a code, and the
    // Enter that brings a valid code cancels at once.
    ControladorVenda& c = m_ctx.controlador;
    if (c.WaitState() == W::wsConfirmacao) {
        // Only an "S" reaches here; any other answer restored the state before.
        (this->*cancelar)();
        // True for the sale and the document, false for the payment, whose routine leaves the sale
        // open and refreshes the payment figures itself.
        if (prepararTela)
            m_tela.PrepararTela();
        return;
    }
    // Read before Autorizar is called, so that it tells how this Enter arrived and not what the
    // authorisation left behind.
    const bool senha = c.WaitState() == W::wsSenha;
    if (!c.Autorizar(permissao))
        return; // the access code is being asked (again)
    if (!senha) {
        c.SetWaitState(W::wsConfirmacao);
        return;
    }
    // A supervisor's code authorises the cancellation itself: no question follows.
    (this->*cancelar)();
    // Set after the routine has run, so it replaces the state the routine chose, such as the
    // vsAdicionandoItem that Fim sets.
    c.SetState(S::vsNone);
}

// ---- F4 ---------------------------------------------------------------------------------------

void TCancelamentosVenda::TeclaCancelarItem()
{
    ControladorVenda& c = m_ctx.controlador;
    // A snapshot of the till taken at the key press. A closed till, an expired session,
    // consultation mode or a hidden screen ends the routine silently, while the refusals further
    // down tell the operator the reason.
    const ITelaCancelamentosVenda::TSituacao s = m_tela.SituacaoCancelamento();
    if (!s.caixaAberto || s.sessaoVencida || c.ModoConsulta() || !s.visivel)
        return;
    if (c.WaitState() == W::wsConfirmacao)
        c.MostrarMensagemTeclado(QStringLiteral("Pressione S ou N para confirmar ou ESC para sair."));
    c.LimparEntrada();
    // Estado is a set of bits, hence the tests with & and not ==. A sale can be open and in
    // payment at once, so each refusal looks at its own bit.
    const int estado = m_ctx.venda.Estado();
    if (!(estado & commerce::TzvDocFiscal::EstadoAberto)) {
        c.MostrarMensagemTeclado(QStringLiteral("A venda ainda não foi aberta"));
        return;
    }
    if (m_ctx.venda.Itens().Count() == 0) {
        c.MostrarMensagemTeclado(QStringLiteral("Não há itens na venda"));
        return;
    }
    // Tested before EstadoPagamento so that a sale with both bits set gets the more exact message.
    if (estado & commerce::TzvDocFiscal::EstadoPago) {
        c.MostrarMensagemTeclado(QStringLiteral("Pagamento já foi realizado"));
        return;
    }
    if (estado & commerce::TzvDocFiscal::EstadoPagamento) {
        c.MostrarMensagemTeclado(QStringLiteral("A venda está em pagamento"));
        return;
    }
    if (c.WaitState() == W::wsValor)
        c.MostrarMensagemTeclado(QStringLiteral("Conclua a operação ou tecle ESC para sair."));
    // The state must be set before ProcessarEnter, which acts on the state it finds. This first
    // Enter carries no number: it only gets the permission checked.
    c.SetState(S::vsCancelandoItem);
    c.ProcessarEnter();
}

void TCancelamentosVenda::EnterCancelarItem(const QString& entrada)
{
    // Handles two steps: without wsNumero it asks for the permission, with wsNumero it takes the
    // number. An Enter on an empty field changes nothing and keeps waiting.
    ControladorVenda& c = m_ctx.controlador;
    if (c.WaitState() == W::wsNumero) {
        const QString texto = entrada.trimmed();
        if (texto.isEmpty())
            return;
        bool ok = false;
        // The conversion must take the whole text: "12" gives 12, while "12a" leaves ok false and
        // counts as a wrong number.
        const int numero = texto.toInt(&ok);
        if (ok && m_itens.CancelarItemPorNumero(numero)) {
            c.SetState(S::vsAdicionandoItem);
            return;
        }
        // A number that can't be read and one the items unit refuses end alike: the field is
        // emptied and the routine waits for another. The permission isn't asked again, since
        // wsNumero skips that step.
        c.LimparEntrada();
        c.SetWaitState(W::wsNumero);
        return;
    }
    // False leaves the wait state as Autorizar set it, so the Enter with the supervisor's code
    // comes back to this line and moves on to the number from here.
    if (c.Autorizar(QStringLiteral("CANCELARITEM")))
        c.SetWaitState(W::wsNumero);
}

// ---- Ctrl+F4 ----------------------------------------------------------------------------------

void TCancelamentosVenda::TeclaCancelarPagamento()
{
    ControladorVenda& c = m_ctx.controlador;
    if (c.ModoConsulta() || !m_tela.SituacaoCancelamento().visivel)
        return;
    c.LimparEntrada();
    const int estado = m_ctx.venda.Estado();
    if (!(estado & commerce::TzvDocFiscal::EstadoAberto)) {
        c.MostrarMensagemTeclado(QStringLiteral("A venda ainda não foi aberta"));
        return;
    }
    // Counts the payments themselves, not a state bit: a sale may be open for payment with nothing
    // paid yet, and then there is nothing to undo.
    if (m_ctx.venda.Pagamentos().Count() == 0) {
        c.MostrarMensagemTeclado(QStringLiteral("Nenhum pagamento foi realizado"));
        return;
    }
    // Refuses while a payment is still being entered; only the settled state vsPagamentoRealizado
    // may go on.
    if (c.State() != S::vsPagamentoRealizado) {
        c.MostrarMensagemTeclado(QStringLiteral("Conclua o pagamento e tente novamente"));
        return;
    }
    m_tela.EsvaziarCartoes();
    if (m_tela.SituacaoCancelamento().permiteDigitarItem) {
        const commerce::TDFItems& itens = m_ctx.venda.Itens();
        bool comDesconto = false;
        // Stops at the first item with a discount, since one is enough for the notice to be shown.
        for (int i = 0; i < itens.Count() && !comDesconto; ++i)
            comDesconto = itens.GetItem(i)->GetValorDesconto() > 0;
        if (comDesconto)
            MensagemOperadorVenda(QStringLiteral("Atenção! Ao cancelar o pagamento, todos os descontos aplicados nos "
                                                   "itens ATACADO serão cancelados automaticamente"),
                                    kTitulo);
    }
    // A leftover wsConfirmacao would make EnterProtegido take the coming ProcessarEnter for a yes
    // and cancel without a question, so the wait state is cleared first.
    c.SetWaitState(W::wsNone);
    c.SetState(S::vsCancelandoPgto);
    c.ProcessarEnter();
}

void TCancelamentosVenda::CancelarPagamento()
{
    // Undoes the payments but keeps the sale and its items open. The order matters: event record,
    // wholesale discounts, payments, screen, and the saved sale last.
    ControladorVenda& c = m_ctx.controlador;
    const ITelaCancelamentosVenda::TSituacao s = m_tela.SituacaoCancelamento();
    data::IniciarSeInativa(Transacao());
    data::SysEventLogger()->RegistrarEvento(data::TipoEvento::AutorizacaoCaixa, QStringLiteral("Pagamento cancelado"),
                                            c.UsuarioResponsavel(), s.numeroCaixa);
    // Commits the event by itself, so the record of who cancelled stays even if a later step
    // fails.
    Transacao()->CommitRetaining();
    if (s.permiteDigitarItem) {
        const commerce::TDFItems& itens = m_ctx.venda.Itens();
        for (int i = 0; i < itens.Count(); ++i) {
            const commerce::TDFItem* item = itens.GetItem(i);
            // Skips items without a discount and those with no stored data, as the mark tested
            // below lives in that data.
            if (item->GetValorDesconto() <= 0 || item->GetDadosItem().isEmpty())
                continue;
            auto dados = core::TBundle::Create();
            dados->SetText(item->GetDadosItem());
            // Only discounts marked DescAtacado are taken back; a discount given for another
            // reason stays on its item. An item without the mark reads as false.
            // CancelarDescontoItem takes the position i, not the item's number.
            if (dados->GetBooleanDef(QStringLiteral("DescAtacado"), false))
                m_itens.CancelarDescontoItem(i);
        }
    }
    m_ctx.venda.CancelarPagamentos();
    m_tela.PagamentosMudaram();
    c.SetState(S::vsAdicionandoItem);
    c.SetWaitState(W::wsNovoItem);
    m_ctx.tela.LimparDisplay();
    m_ctx.tela.EscreverDisplay(QStringLiteral("*** PAGAMENTO CANCELADO ***"));
    m_ctx.cupom.Texto(QStringLiteral("*** PAGAMENTO CANCELADO ***"));
    m_tela.ZerarValoresPagamento();
    // Saved last, so the stored sale already lacks the payments and the wholesale discounts; saved
    // earlier, it would still carry them.
    m_ctx.gravacao.SalvarVenda();
}

// ---- F2 ---------------------------------------------------------------------------------------

void TCancelamentosVenda::TeclaCancelarVenda()
{
    ControladorVenda& c = m_ctx.controlador;
    const ITelaCancelamentosVenda::TSituacao s = m_tela.SituacaoCancelamento();
    if (s.sessaoVencida || c.ModoConsulta() || !s.visivel || !s.caixaAberto)
        return;
    const int estado = m_ctx.venda.Estado();
    // A sale in payment has to lose its payments with Ctrl+F4 first, or finish them, before F2 may
    // discard it.
    if (estado & commerce::TzvDocFiscal::EstadoPagamento) {
        c.MostrarMensagemTeclado(QStringLiteral("Conclua a operação ou cancele o pagamento antes de continuar"));
        return;
    }
    if (c.State() == S::vsCancelandoItem) {
        c.MostrarMensagemTeclado(QStringLiteral("Digite o N° do item que deseja cancelar ou pressione ESC para sair"));
        return;
    }
    if (!(estado & commerce::TzvDocFiscal::EstadoAberto)) {
        c.MostrarMensagemTeclado(QStringLiteral("A venda ainda não foi aberta"));
        return;
    }
    c.SetState(S::vsCancelandoVenda);
    // Cleared before ProcessarEnter so that EnterProtegido starts with the permission and doesn't
    // read an old wait state as an answer.
    c.SetWaitState(W::wsNone);
    c.ProcessarEnter();
}

// A closing kept after a failure holds a stored document with its payments and till movements:
// the closing's own cancellation undoes them. Outside NFC-e the document keeps its number,
// marked cancelled with its reversal, so the numbers have no silent gap; an NFC-e number goes
// with the document and is written down for the settling of kept numbers, which voids it or
// cancels whatever SEFAZ holds of it.
bool TCancelamentosVenda::CancelarFechamentoMantido()
{
    TDadosVenda& d = m_ctx.dados;
    // All three must hold: a closing under way, at least stage 1 reached, and a stored document.
    // Otherwise false sends CancelarVenda on to its own path, which deletes the rows of a sale not
    // yet closed.
    if (m_ctx.controlador.Operacao() != TOperacao::opFechandoCupom || d.estagio < 1 || d.notaId <= 0)
        return false;
    int flags = d.flagsCancelamento;
    // For a temporary document outside NFC-e the flags are rebuilt as they stand after stage 2,
    // and the bit for an issued document is then taken out.
    if (d.modoOperacao != core::moNFCe && (flags & fc::DocumentoTemporario))
        flags = FlagsAposEstagio(flags, 2, {}) & ~fc::DocumentoEmitido;
    core::Logger()->Info(core::Format(QStringLiteral("Cancelando a venda mantida após a falha do fechamento. Nota Id: "
                                                     "%d; flags %d"),
                                      static_cast<int>(d.notaId), flags));
    if (m_cancelamento.EfetuarCancelamento(static_cast<int>(d.notaId), flags)) {
        m_ctx.venda.Limpar();
        m_ctx.cupom.VendaCancelada();
        m_tela.ReinicializarVariaveis();
        m_ctx.tela.LimparDisplay();
        m_ctx.tela.EscreverDisplay(QStringLiteral("*** VENDA CANCELADA ***"));
        Fim();
    } else {
        // Rolled back whole: the sale stays as it was, its closing under way.
        m_ctx.controlador.SetOperacao(TOperacao::opFechandoCupom);
    }
    // True even when the cancellation was refused: it says that this was a kept closing. A false
    // here would let CancelarVenda delete the document's rows although its own cancellation had
    // just failed.
    return true;
}

void TCancelamentosVenda::CancelarVenda()
{
    // Discards the sale in progress in two parts: database changes that succeed or fail together,
    // then the screen, the card transactions and the recovery files, which are touched only after
    // the commit.
    ControladorVenda& c = m_ctx.controlador;
    TDadosVenda& d = m_ctx.dados;
    if (CancelarFechamentoMantido())
        return;
    const ITelaCancelamentosVenda::TSituacao s = m_tela.SituacaoCancelamento();
    platform::TIBTransaction* tr = Transacao();
    data::IniciarSeInativa(tr);
    // Tells the handler below whether the savepoint exists. Rolling back to one that was never set
    // would itself fail.
    bool salvo = false;
    try {
        core::Logger()->Debug(QStringLiteral("Savepoint: CF_CANCELADO"));
        data::ExecutarComando(Banco(), tr, QStringLiteral("savepoint nf_salva"));
        salvo = true;
        // Inside the savepoint: a failure below gives the order back as it was.
        int pedidoId = 0;
        // The order goes back to status "P" only if its id is a whole number and no document has
        // been stored for the sale (notaId is 0 or less).
        if (data::ChaveInteira(d.pedidoId, pedidoId) && d.notaId <= 0) {
            records::TPedidos pedidos(Banco(), tr);
            if (pedidos.Localizar(Variant(pedidoId)))
                pedidos.AlterarStatus(QStringLiteral("P"));
        }
        data::SysEventLogger()->RegistrarEvento(
            data::TipoEvento::AutorizacaoCaixa,
            core::Format(QStringLiteral("Cupom cancelado. Chave de acesso = %s"), d.chaveAcesso),
            c.UsuarioResponsavel(), s.numeroCaixa);
        core::Logger()->Info(core::Format(QStringLiteral("*** Cupom cancelado. Chave de acesso = %s ***"), d.chaveAcesso));
        // The station lets go of its current document before the document's rows are deleted, so
        // it doesn't point at a row that is gone.
        data::ExecutarComando(Banco(), tr, QStringLiteral("update estacoes set nota_id = NULL where id = :id"),
                              {{QStringLiteral("id"), Variant(s.numeroCaixa)}});
        core::Logger()->Debug(core::Format(QStringLiteral("FecharVenda: Excluindo o cupom temporario. Id: %d"),
                                           static_cast<int>(d.notaId)));
        if (d.notaId > 0)
            ExcluirLinhasDocumento(static_cast<int>(d.notaId));
        tr->CommitRetaining();
    } catch (...) {
        core::Logger()->Debug(QStringLiteral("Cancelando venda: Retornando ao Savepoint CF_CANCELADO"));
        try {
            if (salvo) {
                // Undoes only what came after the savepoint; the commit that follows keeps
                // whatever the transaction held before it. With no savepoint the whole transaction
                // is rolled back instead.
                data::ExecutarComando(Banco(), tr, QStringLiteral("rollback to nf_salva"));
                tr->CommitRetaining();
            } else {
                tr->RollbackRetaining();
            }
        } catch (const std::exception& erro) {
            // A failing rollback is logged and goes no further, so the rethrow below still carries
            // the error that stopped the cancellation.
            core::Logger()->LogException(erro);
        }
        throw;
    }
    // The sale leaves the screen and the card client only once its rows are gone for good.
    m_ctx.venda.Limpar();
    m_ctx.cupom.VendaCancelada();
    m_tela.ReinicializarVariaveis();
    m_ctx.tela.LimparDisplay();
    m_ctx.tela.EscreverDisplay(QStringLiteral("*** VENDA CANCELADA ***"));
    // The card transactions are cancelled after the commit, and an error here is logged and shown
    // but not passed on: the sale is already cancelled and the clean-up below must still run.
    if (data::Config().GetTefHabilitado() && tef::ExisteTefService()) {
        try {
            const tef::ITefServicePtr servico = tef::TefService();
            const tef::ITransacoesPtr transacoes = servico->GetTransacoes();
            if (transacoes && transacoes->Count() > 0)
                servico->CancelarTransacoes();
        } catch (const std::exception& erro) {
            core::Logger()->LogException(erro);
            MensagemOperadorVenda(core::ExceptionMessage(erro), kTitulo);
        }
    }
    // Deleted only now: had the database part failed, the sale would still be open and its
    // recovery file still needed.
    m_ctx.gravacao.ApagarArquivoRecuperacao();
    if (!m_cancelamento.Arquivo().isEmpty() && QFile::exists(m_cancelamento.Arquivo()))
        ApagarArquivoDeCancelamento(m_cancelamento.Arquivo());
    Fim();
}

// Common ending of the sale and document cancellations. It shows the till as free and goes
// straight to vsAdicionandoItem, ready for the next item.
void TCancelamentosVenda::Fim()
{
    m_tela.IniciarTimer2();
    m_tela.SetTextoAvisos(kCaixaLivre);
    m_tela.LimparFormaPgtoPedido();
    m_ctx.controlador.SetState(S::vsAdicionandoItem);
}

// ---- Alt+F2 -----------------------------------------------------------------------------------

void TCancelamentosVenda::TeclaCancelarCupom()
{
    ControladorVenda& c = m_ctx.controlador;
    const ITelaCancelamentosVenda::TSituacao s = m_tela.SituacaoCancelamento();
    if (!s.caixaAberto || s.sessaoVencida || !s.visivel)
        return;
    // A blocked till throws instead of returning quietly, so the operator learns why. The block by
    // a user is tested first because its message can name who must release the till.
    if (s.bloqueadoPorUsuario)
        throw core::EOperacaoInvalida(core::Format(
            QStringLiteral("Não é possível executar essa função neste momento. O caixa está bloqueado pelo usuário: %s. "
                           "Desbloqueie o caixa e tente novamente"),
            s.nomeUsuarioBloqueio));
    if (s.bloqueado)
        throw core::EOperacaoInvalida(QStringLiteral("Não é possível executar essa função neste momento. O caixa está "
                                                     "bloqueado. Regularize a situação e tente novamente"));
    // This key is for a document already issued; a sale still open belongs to F2, so it is refused
    // here and left untouched.
    if (m_ctx.venda.Estado() & commerce::TzvDocFiscal::EstadoAberto)
        c.MostrarMensagemTeclado(QStringLiteral("Há uma venda em andamento. Cancele a venda com F2."));
    else {
        c.SetState(S::vsCancelandoCupom);
        c.SetWaitState(W::wsNone);
        c.ProcessarEnter();
    }
}

void TCancelamentosVenda::CancelarCupom()
{
    const ITelaCancelamentosVenda::TSituacao s = m_tela.SituacaoCancelamento();
    TUltimoCupom ultimo;
    // Looks up the station's last document. Throwing here, before the guard below exists, leaves
    // the sale and the display as they were.
    if (!ObterUltimoCupom(s.numeroCaixa, ultimo))
        throw core::ERecNotFoundError(kMsgCupomNaoEncontrado);
    // Clears the sale and the screen when the function is left, whichever branch was taken. Being
    // a destructor, it runs after the branch has set the operation back to opNenhuma.
    struct Encerrar
    {
        TCancelamentosVenda& c;
        ~Encerrar() { c.MostrarCupomCancelado(); }
    } encerrar{*this};
    // A document whose finCupom is "3" takes its own route, where the commit and the rollback are
    // done here; for the others EfetuarCancelamento reports the outcome as true or false.
    if (ultimo.finCupom.trimmed() == QLatin1String("3")) {
        m_tela.SetTextoAvisos(QStringLiteral("Cancelando cupom complementar..."));
        m_ctx.controlador.SetOperacao(TOperacao::opCancelandoCupom);
        try {
            m_cancelamento.CancelarCupomComplementar(ultimo.id);
            Transacao()->CommitRetaining();
        } catch (...) {
            Transacao()->RollbackRetaining();
            // The operation is reset on failure too, or the controller would go on believing that
            // a cancellation is running.
            m_ctx.controlador.SetOperacao(TOperacao::opNenhuma);
            throw;
        }
        // Counted only after the commit, so CuponsCancelados leaves out attempts that were rolled
        // back.
        ++m_cuponsCancelados;
        m_tela.PrepararTela();
        m_ctx.controlador.SetOperacao(TOperacao::opNenhuma);
        return;
    }
    if (m_cancelamento.EfetuarCancelamento(ultimo.id, FlagsCancelamentoCupom(ultimo.id)))
        ++m_cuponsCancelados;
}

void TCancelamentosVenda::MostrarCupomCancelado()
{
    m_ctx.venda.Limpar();
    m_ctx.cupom.CupomCancelado();
    m_ctx.tela.LimparDisplay();
    m_ctx.tela.EscreverDisplay(QStringLiteral("*** CUPOM CANCELADO ***"));
    m_tela.ReinicializarVariaveis();
    Fim();
}

} // namespace salecore
