/*
 * Runs a till's sale from the first item to the closing, with or without a screen watching. The
 * session owns the document, the sale's data and the cheque and voucher lists, and joins the item,
 * payment, order, cancellation and closing units through one shared context. Commands run through
 * helpers that turn errors into results and judge success by what changed in the sale. SalvarVenda
 * keeps a snapshot on disk; at start-up, Retomar rebuilds the sale from it and then resumes a
 * pending closing or cancellation. NovaVenda clears the stage, flags and data a finished sale
 * leaves behind, which must happen before the next item is sold.
 */
#include "salecore/SessaoVenda.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <utility>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/LimiteValor.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "data/Instalacao.h"
#include "data/LocalConfig.h"
#include "platform/DataSet.h"
#include "records/CodigoPagamento.h"
#include "records/Pedidos.h"
#include "salecore/CaixaMovimentosVenda.h"
#include "salecore/CancelamentoDocumento.h"
#include "salecore/CancelamentosVenda.h"
#include "salecore/CarregamentoPedido.h"
#include "salecore/CupomUltimoDocumento.h"
#include "salecore/FechamentoAlternativo.h"
#include "salecore/FechamentoVenda.h"
#include "salecore/ItensVenda.h"
#include "salecore/PagamentosVenda.h"
#include "salecore/VerificacoesFechamento.h"
#include "salecore/VisaoCupom.h"
#include "tef/TefService.h"

namespace salecore {

namespace {

// The consumer's text fields: the sale keeps them as text, the recovery file as variants
// (Null when empty).
const std::pair<QString TDadosVenda::*, core::Variant TDadosRecuperacaoVenda::*> kCamposConsumidor[] = {
    {&TDadosVenda::nomeConsumidor, &TDadosRecuperacaoVenda::nomeConsumidor},
    {&TDadosVenda::enderecoConsumidor, &TDadosRecuperacaoVenda::enderecoConsumidor},
    {&TDadosVenda::bairroConsumidor, &TDadosRecuperacaoVenda::bairroConsumidor},
    {&TDadosVenda::cidadeConsumidor, &TDadosRecuperacaoVenda::cidadeConsumidor},
    {&TDadosVenda::codMunicipioConsumidor, &TDadosRecuperacaoVenda::codMunicipioConsumidor},
    {&TDadosVenda::ufConsumidor, &TDadosRecuperacaoVenda::ufConsumidor},
    {&TDadosVenda::pontoReferencia, &TDadosRecuperacaoVenda::pontoReferencia},
    {&TDadosVenda::cpfCnpjConsumidor, &TDadosRecuperacaoVenda::cpfCnpjConsumidor},
    {&TDadosVenda::cepConsumidor, &TDadosRecuperacaoVenda::cepConsumidor},
    {&TDadosVenda::foneConsumidor, &TDadosRecuperacaoVenda::foneConsumidor},
    {&TDadosVenda::cgfConsumidor, &TDadosRecuperacaoVenda::cgfConsumidor},
    {&TDadosVenda::observacoes, &TDadosRecuperacaoVenda::observacoes},
    {&TDadosVenda::observacaoEntrega, &TDadosRecuperacaoVenda::observacaoEntrega},
};

// The sale's links to other records, kept as they are.
const std::pair<core::Variant TDadosVenda::*, core::Variant TDadosRecuperacaoVenda::*> kVinculosVenda[] = {
    {&TDadosVenda::corretorId, &TDadosRecuperacaoVenda::corretorId},
    {&TDadosVenda::transportadoraId, &TDadosRecuperacaoVenda::transportadoraId},
    {&TDadosVenda::enderecoEntregaId, &TDadosRecuperacaoVenda::enderecoEntregaId},
    {&TDadosVenda::numeroNotaManual, &TDadosRecuperacaoVenda::numeroNotaManual},
    {&TDadosVenda::codEntregador, &TDadosRecuperacaoVenda::codEntregador},
    {&TDadosVenda::entregaId, &TDadosRecuperacaoVenda::entregaId},
};

// The last picking list's receipt of a session nobody watches: the till unknown, nothing painted.
class TCupomUltimoSemTela final : public ITelaCupomUltimoDocumento
{
public:
    TSituacaoCupomUltimo SituacaoCupomUltimo() override { return {}; }
    void MostrarAvisoFechamento(const QString&) override {}
    void CursorOcupado(bool) override {}
    void PrepararTela() override {}
    void IniciarTimer2() override {}
    void RemoverRomaneioPendente(int) override {}
};

// The step `passo` (true when it did what it was asked), its error a refusal with its message.
template <class TPasso>
TResultadoVenda Executar(TPasso&& passo, const std::function<QString()>& recusaSemErro = {})
{
    // There are three kinds of refusal. A step that returns false takes its text from
    // recusaSemErro, if given; an EAbort gives an empty message, since it is a silent stop; any
    // other standard exception gives its own message. EAbort is caught first so that the general
    // handler does not turn it into a message.
    try {
        if (passo())
            return {true, {}};
        return {false, recusaSemErro ? recusaSemErro() : QString()};
    } catch (const platform::EAbort&) {
        return {false, {}};
    } catch (const std::exception& erro) {
        return {false, core::ExceptionMessage(erro)};
    }
}

// The view `dada`, or the one made for nobody.
template <class TVisao, class TNula>
TVisao& VisaoOuNula(TVisao* dada, std::unique_ptr<TVisao>& nula)
{
    if (dada)
        return *dada;
    nula = std::make_unique<TNula>();
    return *nula;
}

} // namespace

// The units are built in order of dependence: the context first, then the closing and the
// cancellation that work on it, then the units of CriarOperacoes, one of which takes the
// cancellation. The till pointer may be null and is not owned; the lambdas below keep it, so a
// till must outlive the session.
TSessaoVenda::TSessaoVenda(const TConfiguracaoVenda& config, const TVisoesSessaoVenda& visoes,
                           commerce::IProdutosPtr produtos, ICaixaMovimentosVenda* caixa)
    : m_config(config)
    , m_controlador(m_config, visoes.visao, this)
    , m_produtos(std::move(produtos))
    , m_cheques(std::make_unique<platform::TDataSet>())
    , m_vales(std::make_unique<platform::TDataSet>())
    , m_executorExterno(visoes.executor)
    , m_caixaMovimentos(caixa)
    , m_gravador(std::make_unique<TGravadorRecuperacao>())
{
    m_venda.SetAcumularPgtos(false);
    m_venda.SetTruncar(m_config.truncar);
    // The columns have to be defined before FieldByName can find "Valor", and the check is in
    // place before the list is opened.
    DefinirCamposCheques(*m_cheques);
    // A cheque's amount typed in the cheque editor is kept as every amount typed at the till.
    m_cheques->FieldByName(QStringLiteral("Valor")).OnValidate = [](platform::TField& valor) {
        core::VerificarValor(valor.AsFloat(), kCampoValorCheque);
    };
    m_cheques->Open();
    DefinirCamposVales(*m_vales);
    m_vales->Open();
    IVisaoCupom& cupom = VisaoOuNula<IVisaoCupom, TCupomSemTela>(visoes.cupom, m_cupomNulo);
    m_contexto = std::make_unique<TContextoVenda>(
        TContextoVenda{m_controlador, visoes.operacoes, m_venda, m_dados, m_config, *this, cupom, m_produtos, nullptr, {}});
    m_fechamento = std::make_unique<TFechamentoVenda>(*m_contexto, visoes.fechamento, caixa);
    m_fechamento->SetListas(m_cheques.get(), m_vales.get());
    m_cancelamento = std::make_unique<TCancelamentoDocumento>(*m_contexto, visoes.cancelamento, caixa);
    // The cancellation's file goes in the same folder as the sale's recovery file. With no
    // recovery path configured, the cancellation is given no file.
    if (!m_config.arquivoRecuperacao.isEmpty())
        m_cancelamento->SetArquivo(
            QFileInfo(m_config.arquivoRecuperacao).dir().filePath(QStringLiteral("cancelamento_bck.dat")));
    // TServicosFechamentoVendaPadrao refuses to cancel when the closing under way carries no
    // cancellation, so the closing must know this one before its failure path can work.
    m_fechamento->SetCancelamento(m_cancelamento.get());
    CriarOperacoes(visoes);
    // F9's checks with nobody to ask: the sale's own seller and courier, the till's cash and
    // the station's printer; a screen puts its dialogs in instead.
    m_contexto->validarFechamento = [this, caixa] {
        TVerificacaoFechamentoVenda v;
        // Without a till the cash balance counts as 0.0, so the checks work with no money in the
        // drawer.
        v.saldoDinheiro = [caixa] { return caixa ? caixa->SaldoDinheiro() : 0.0; };
        v.verificarImpressora = [this] { m_impressora.VerificarImpressora(ImpressoraFechamentoDaEstacao()); };
        VerificarFechamentoVenda(*m_contexto, v);
    };
}

void TSessaoVenda::CriarOperacoes(const TVisoesSessaoVenda& visoes)
{
    // Items and payments come first: the wiring below calls them, and the cancellations and the
    // order loading take them by reference.
    m_itens = std::make_unique<TItensVenda>(*m_contexto);
    m_pagamentos = std::make_unique<TPagamentosVenda>(*m_contexto);
    // The card request carries the loaded order's number, so the client's records match it.
    m_pagamentos->numeroPedido = [this] {
        // Zero stands for no number, both when no order is loaded and when the loaded one is no
        // longer found in the records.
        if (!m_dados.PedidoCarregado())
            return 0;
        records::TPedidos pedidos;
        return pedidos.Localizar(m_dados.pedidoId) ? pedidos.GetNumero() : 0;
    };
    // The payments unit decides whether the document may close. The function holds this session,
    // which is why the destructor takes it away.
    m_venda.OnFechar = [this](commerce::TzvDocFiscal*, bool& podeFechar) { podeFechar = m_pagamentos->VendaFechar(); };
    // Payment starts after a surcharge; it reprices at wholesale and takes the TEF answer's discount.
    m_itens->SetIniciarPagamento([this] { m_pagamentos->IniciarPagamento(); });
    m_pagamentos->aplicarPrecosAtacado = [this] { m_itens->AplicarPrecosAtacado(); };
    m_pagamentos->darDescontoSubtotalValor = [this](double valor) { m_itens->DarDescontoSubtotalValor(valor); };
    m_cancelamentos = std::make_unique<TCancelamentosVenda>(
        *m_contexto, VisaoOuNula<ITelaCancelamentosVenda, TCancelamentosSemTela>(visoes.cancelamentos,
                                                                                 m_cancelamentosNulo),
        *m_itens, *m_cancelamento);
    m_cupomUltimo = std::make_unique<TCupomUltimoDocumento>(
        *m_contexto,
        VisaoOuNula<ITelaCupomUltimoDocumento, TCupomUltimoSemTela>(visoes.cupomUltimo, m_cupomUltimoNulo));
    m_pagamentos->fecharSemVenda = [this] { m_cupomUltimo->TeclaFecharSemVenda(); };
    m_carregamento = std::make_unique<TCarregamentoPedido>(*m_contexto, *m_itens, *m_pagamentos, *m_cheques);
}

TResultadoVenda TSessaoVenda::VenderItem(const QString& entrada)
{
    // Nothing of a closed sale (its stage and flags above all, which would make the next
    // closing skip its stages) may reach the next one.
    if (UltimaVendaFechada())
        NovaVenda();
    // Success is read from the item count, not from the lookup. An entry that finds nothing to
    // sell leaves the count as it was, and the reason comes from UltimaRecusa.
    const int antes = m_venda.Itens().Count();
    return Executar(
        [&] {
            m_itens->LocalizarProduto(entrada);
            return m_venda.Itens().Count() > antes;
        },
        [this] { return m_itens->UltimaRecusa(); });
}

TResultadoVenda TSessaoVenda::Pagar(TAcaoVenda forma, double valor)
{
    // Only the five payment actions pass. Any other is refused here, before the sale or its
    // payment fields are touched.
    switch (forma) {
    case TAcaoVenda::actDinheiro:
    case TAcaoVenda::actCheque:
    case TAcaoVenda::actCartao:
    case TAcaoVenda::actPagarOutros:
    case TAcaoVenda::actValeCredito: break;
    default: return {false, QStringLiteral("Escolha a forma e digite valor do pagamento")};
    }
    const int antes = m_venda.Pagamentos().Count();
    bool semEscolha = false;
    TResultadoVenda r = Executar([&] {
        // The action only settles the form, leaving its code, financing type, card and instalments
        // in m_dados. The payment itself is made below from those fields, with the amount received
        // here.
        m_pagamentos->ExecutarAcao(forma);
        // The choice of a card or another form cancelled: nothing to pay with.
        if (m_dados.codigoDoPagamento.isEmpty()) {
            semEscolha = true;
            return false;
        }
        m_pagamentos->EfetuarPagamento(m_dados.codigoDoPagamento, m_dados.tipoFinanciamento,
                                       m_dados.codigoDoPagamentoCartao, m_dados.qtdeParcelas, valor);
        return m_venda.Pagamentos().Count() > antes;
    });
    // A choice left open has no error text, so the outcome is marked apart: the caller must answer
    // something, not correct something. It is set after Executar because that builds the result.
    if (semEscolha)
        r.desfecho = TDesfechoVenda::PrecisaResposta;
    return r;
}

bool TSessaoVenda::ExecutarAcao(TAcaoVenda acao)
{
    // The units are asked in turn and the first that takes the action ends the search. The
    // screen's own executor comes last, so it sees only what the session's units did not take.
    return m_itens->ExecutarAcao(acao) || m_cancelamentos->ExecutarAcao(acao) || m_pagamentos->ExecutarAcao(acao) ||
           (m_executorExterno && m_executorExterno->ExecutarAcao(acao));
}

bool TSessaoVenda::ExecutarEnter(TRotinaEnter rotina, const QString& entrada)
{
    return m_itens->ExecutarEnter(rotina, entrada) || m_cancelamentos->ExecutarEnter(rotina, entrada) ||
           m_pagamentos->ExecutarEnter(rotina, entrada) ||
           (m_executorExterno && m_executorExterno->ExecutarEnter(rotina, entrada));
}

// Plays a key and its prompts as an operator would. Success is whatever feito finds in the sale,
// so it must test a change and not a state that already held before the key. An error or a missing
// answer ends in a refusal with the controller's states put back; changes already made to the sale
// are not undone here.
TResultadoVenda TSessaoVenda::Teclar(TAcaoVenda tecla, const QStringList& respostas, const QString& codigoAcesso,
                                     const std::function<bool()>& feito)
{
    // Taken before the key is played, since the action itself may move all three.
    const TfrmVendaState anterior = m_controlador.StateAnterior();
    const TfrmVendaState atual = m_controlador.State();
    const TWaitState espera = m_controlador.WaitState();
    bool semSupervisor = false;
    TResultadoVenda r = Executar([&] {
        ExecutarAcao(tecla);
        QStringList fila = respostas;
        bool codigoDado = false;
        // Each prompt the step opens gets its answer, as the keyboard's Enter would give it.
        while (!feito()) {
            QString resposta;
            const TWaitState w = m_controlador.WaitState();
            // With no Enter routine waiting there is no prompt left to answer, and the loop would
            // otherwise feed answers to nothing.
            if (m_controlador.RotinaEnter() == TRotinaEnter::Nenhuma)
                break;
            if (w == TWaitState::wsSenha) {
                // The access code is offered once. The exchange returns false the first time and
                // true the second, so a second password prompt means the code did not serve, and
                // the loop stops instead of repeating it for ever.
                if (codigoAcesso.isEmpty() || std::exchange(codigoDado, true)) {
                    semSupervisor = true;
                    break;
                }
                resposta = codigoAcesso;
            } else if (w == TWaitState::wsConfirmacao) {
                // Confirmations are accepted without using up an answer. For an item cancellation
                // with the answer "3", a confirmation gets "S" and the "3" stays in the queue for
                // the prompt that asks the number.
                resposta = QStringLiteral("S");
            } else if (!fila.isEmpty()) {
                resposta = fila.takeFirst();
            } else {
                break;
            }
            // The same path as the keyboard: the text goes into the entry, Enter is processed, and
            // the entry is emptied so that the next answer does not join the last one.
            m_controlador.SetEntrada(resposta);
            m_controlador.ProcessarEnter();
            m_controlador.LimparEntrada();
        }
        // Asked again because the loop can also end by a break, with the work done or not.
        return feito();
    });
    if (r.feito)
        return r;
    // Marked only when the code was missing or did not serve. An error raised by the step keeps
    // its ordinary refusal and message.
    if (semSupervisor)
        r.desfecho = TDesfechoVenda::PrecisaSupervisor;
    // The prompt the step left open goes: the screen stands where it stood.
    m_controlador.LimparEntrada();
    // The states are rewritten only if the step moved them, and the wait state goes back after the
    // pair of sale states.
    if (m_controlador.State() != atual || m_controlador.WaitState() != espera) {
        m_controlador.RestaurarStates(anterior, atual);
        m_controlador.SetWaitState(espera);
    }
    return r;
}

TResultadoVenda TSessaoVenda::DescontoItem(bool porPercentual, double valor)
{
    const commerce::TDFItems& itens = m_venda.Itens();
    const int n = itens.Count();
    // The discount goes to the last item, so its present discount is the mark to beat; with no
    // items the mark is 0 and the test below fails on n > 0.
    const double antes = n > 0 ? static_cast<double>(itens.GetItem(n - 1)->GetDesconto()) : 0;
    return Teclar(porPercentual ? TAcaoVenda::actDescontoUnitPercentual : TAcaoVenda::actDescontoUnitValor,
                  {core::Format(QStringLiteral("%.2n"), valor)}, {}, [&] {
                      // The list is the live one, so this reads it after the step. The count must
                      // be unchanged, or the last position would be another item, and the discount
                      // must have grown: from 1.00 to 1.50 is done, from 1.00 to 1.00 is not.
                      return itens.Count() == n && n > 0 &&
                             static_cast<double>(itens.GetItem(n - 1)->GetDesconto()) > antes;
                  });
}

TResultadoVenda TSessaoVenda::DescontoVenda(bool porPercentual, double valor)
{
    // Done means that the sale's total discount grew. From 10.00 to 12.00 counts; a prompt that
    // was refused leaves 10.00 and returns a refusal.
    const double antes = static_cast<double>(m_venda.GetValorDesconto());
    return Teclar(porPercentual ? TAcaoVenda::actDescontoSubtotalPercentual : TAcaoVenda::actDescontoSubtotalValor,
                  {core::Format(QStringLiteral("%.2n"), valor)}, {},
                  [&] { return static_cast<double>(m_venda.GetValorDesconto()) > antes; });
}

TResultadoVenda TSessaoVenda::AcrescimoVenda(bool porPercentual, double valor)
{
    const double antes = static_cast<double>(m_venda.GetValorAcrescimo());
    // The surcharge goes straight to the items unit and not through a prompt, so there are no
    // answers to feed and no states to put back.
    return Executar([&] {
        if (porPercentual)
            m_itens->DarAcrescimoSubtotalPercentual(valor);
        else
            m_itens->DarAcrescimoSubtotalValor(valor);
        return static_cast<double>(m_venda.GetValorAcrescimo()) > antes;
    });
}

TResultadoVenda TSessaoVenda::CancelarItem(int numero, const QString& codigoAcesso)
{
    return Teclar(TAcaoVenda::actCancelarItem, {QString::number(numero)}, codigoAcesso, [&] {
        // The item is looked up afresh each time the test runs. A number that does not exist gives
        // null and counts as not done.
        const commerce::TDFItem* item = m_venda.Itens().LocalizarPorNumero(numero);
        return item && item->GetCancelado();
    });
}

TResultadoVenda TSessaoVenda::CancelarPagamentos(const QString& codigoAcesso)
{
    // Without this, a sale that had no payments would pass the test below at once, its count being
    // 0 already.
    const bool havia = m_venda.Pagamentos().Count() > 0;
    return Teclar(TAcaoVenda::actCancelarPgto, {}, codigoAcesso,
                  [&] { return havia && m_venda.Pagamentos().Count() == 0; });
}

TResultadoVenda TSessaoVenda::CancelarVenda(const QString& codigoAcesso)
{
    // The test needs the sale open before and not open after. A sale that was not open to begin
    // with can never count as cancelled here.
    const bool aberta = m_venda.Estado() & commerce::TzvDocFiscal::EstadoAberto;
    const TResultadoVenda r = Teclar(TAcaoVenda::actCancelarVenda, {}, codigoAcesso, [&] {
        return aberta && !(m_venda.Estado() & commerce::TzvDocFiscal::EstadoAberto);
    });
    // A screen renews the data as the cancelled sale leaves it; without one the session does,
    // or the cancelled sale's consumer and payments would reach the next one.
    if (r.feito)
        NovaVenda();
    return r;
}

TResultadoVenda TSessaoVenda::CancelarUltimoDocumento(const QString& codigoAcesso)
{
    // The last document belongs to a sale already finished, so the current sale shows no trace of
    // its cancellation. The counter going up is the proof.
    const int antes = m_cancelamentos->CuponsCancelados();
    const TResultadoVenda r = Teclar(TAcaoVenda::actCancelarCupom, {}, codigoAcesso,
                                     [&] { return m_cancelamentos->CuponsCancelados() > antes; });
    if (r.feito)
        NovaVenda();
    return r;
}

TResultadoVenda TSessaoVenda::CarregarPedido(records::TBasePedidos& pedidos, double totalParcelas, bool comPagamento)
{
    const int antes = m_venda.Itens().Count();
    // An order that adds no item to the sale is reported as not loaded, even if no error was
    // raised.
    return Executar([&] {
        m_carregamento->CarregarPedidoNaVenda(pedidos, totalParcelas, comPagamento);
        return m_venda.Itens().Count() > antes;
    });
}

// ---- a restart --------------------------------------------------------------------------------

void TSessaoVenda::RecuperarVenda()
{
    if (m_recuperada)
        return;
    // Set before anything is read, so the file is tried once per session even if the reading or
    // the rebuilding fails.
    m_recuperada = true;
    auto log = core::Logger();
    log->Debug(QStringLiteral("Inicialização: [Recuperação]"));
    const QString arquivo = m_config.arquivoRecuperacao;
    if (arquivo.isEmpty())
        return;
    TVendaRecuperada lida;
    const TResultadoRecuperacao resultado = LerArquivoRecuperacao(arquivo, m_config.codigoInstalacao, lida);
    if (resultado.situacao == TResultadoRecuperacao::Situacao::SemArquivo)
        return;
    // The reader could not use the file and has already put it aside. The operator is told the
    // reason and where it went, and the session starts without a rebuilt sale.
    if (resultado.situacao == TResultadoRecuperacao::Situacao::Separado) {
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso,
                                          kMsgRecuperacaoSeparada.arg(resultado.erro, resultado.caminhoSeparado),
                                          kTituloMensagemTef);
        return;
    }
    // Lowers the flag on every way out. It is still up while the handler below moves the file
    // aside, so no rewrite by SalvarVenda can replace the file before that.
    struct TGuarda
    {
        bool& flag;
        ~TGuarda() { flag = false; }
    } guarda{m_dados.recuperando};
    m_dados.recuperando = true;
    try {
        RecuperarVenda(lida);
        log->Info(QStringLiteral("Recuperação concluída com sucesso"));
    } catch (const std::exception& erro) {
        // What was rebuilt stays; the file goes aside for IT, whole.
        log->LogException(erro);
        QString separado;
        // Moving the file may fail too. The error is logged and the warning is still shown, with
        // the path left empty.
        try {
            separado = SepararArquivoRecuperacao(arquivo);
        } catch (const std::exception& falha) {
            log->LogException(falha);
        }
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso,
                                          kMsgRecuperacaoSeparada.arg(core::ExceptionMessage(erro), separado),
                                          kTituloMensagemTef);
    }
}

// Replays the sale through the ordinary units in the order it was made: data, items, courier,
// subtotal discount or surcharge, payments, cheques, and last the states, stage and flags. Each
// step relies on the ones before it, so an error leaves a sale rebuilt up to that point, and the
// caller puts the file aside.
void TSessaoVenda::RecuperarVenda(const TVendaRecuperada& lida)
{
    auto log = core::Logger();
    const TDadosRecuperacaoVenda& r = lida.dados;
    ITelaOperacoesVenda& tela = m_contexto->tela;
    // At the usual level: the log tells a rebuilt sale from a new one.
    log->Info(core::Format(QStringLiteral("Inicialização: [Recuperação] Iniciando recuperação venda. Estagio = %d"),
                           r.estagio));
    m_controlador.SetOperacao(r.operacao);
    RestaurarDados(r);
    m_controlador.SetUsuarioResponsavel(r.usuarioResponsavel);
    // The switch moves only where its own rules let it, except for a closing under way: that
    // resumes with the routine it started with.
    if (lida.modoEmissaoInformado && r.modoEmissaoNormal != m_controlador.ModoEmissao()) {
        if (m_retomada.modoEmissao)
            m_retomada.modoEmissao(r.modoEmissaoNormal, r.operacao == TOperacao::opFechandoCupom);
        else
            m_controlador.SetModoEmissao(r.modoEmissaoNormal);
    }
    if (m_retomada.valores)
        m_retomada.valores(r.vrTrocoPara, r.creditoDisponivel);
    // The whole price table comes back, with its label.
    tela.MostrarTabelaPrecos(r.tipoTabelaPrecos);

    // The items are replayed from a neutral state. The saved states come back only at the end,
    // since the steps in between move them.
    m_controlador.SetState(TfrmVendaState::vsNone);

    for (const TItemRecuperacao& item : lida.itens) {
        log->Debug(core::Format(QStringLiteral("Inicialização: [Recuperação] Localizando produto '%s'"), item.codigo));
        // The product is looked up again in the catalogue, but unit price and quantity come from
        // the file, so a price changed since the stop does not alter the sale.
        const bool achado = m_produtos && m_produtos->LocalizarPorCodigo(item.codigo);
        if (achado) {
            log->Debug(core::Format(QStringLiteral("Inicialização: [Recuperação] Adicionando item %.3d"), item.id));
            m_itens->VenderItem(*m_produtos, item.dadosBundle, item.valorUnit, item.quant);
        } else {
            // A product no longer found is announced and skipped; the rest of the sale is still
            // rebuilt.
            const QString aviso = core::Format(QStringLiteral("Produto não cadastrado: %s"), item.codigo);
            tela.LimparDisplay();
            tela.EscreverDisplay(aviso);
            tela.Bipes(3);
            log->Info(aviso);
        }
        m_controlador.LimparEntrada();
        if (!achado)
            continue;
        // The item just sold is the last one, and its place may differ from the file's. If the
        // second of three products is not found, the third lands at index 1, and its discount and
        // cancellation must go there.
        const int indice = m_venda.Itens().Count() - 1;
        // Amounts up to 0.0001 are treated as rounding remains of zero, not as a discount.
        if (std::abs(item.desconto) > 0.0001) {
            log->Debug(core::Format(QStringLiteral("Inicialização: [Recuperação] Aplicando desconto unitário = %.2m"),
                                    item.desconto));
            m_itens->DarDescontoItem(indice, false, false, item.desconto);
        }
        // A cancelled item is sold first and cancelled afterwards, under the number the rebuilt
        // sale gave it, so it keeps its place among the lines.
        if (item.cancelado) {
            const int numero = m_venda.Itens().GetItem(indice)->Numero();
            log->Debug(core::Format(QStringLiteral("Inicialização: [Recuperação] Cancelando item Id %d"), numero));
            m_itens->CancelarItemPorNumero(numero);
        }
    }

    // The courier after the items (the first one starts the receipt from nothing), which
    // writes his coupon line; one that can no longer be shown keeps his code, so the sale is
    // not lost over it.
    if (m_retomada.entregador) {
        try {
            m_retomada.entregador(r.codEntregador);
        } catch (const std::exception& erro) {
            log->Warn(core::Format(QStringLiteral("Inicialização: [Recuperação] Entregador %s mantido sem conferir: %s"),
                                   r.codEntregador.toString(), core::ExceptionMessage(erro)));
        }
    }

    // Comes after all items and their cancellations, because it applies to the subtotal they form.
    // Only one of the two is applied, and a discount takes precedence over a surcharge.
    if (std::abs(lida.vrDescontoTotal) > 0.0001) {
        log->Debug(core::Format(QStringLiteral("Inicialização: [Recuperação] Aplicando desconto subtotal = %.2m"),
                                lida.vrDescontoTotal));
        m_itens->DarDescontoSubtotalValor(lida.vrDescontoTotal);
    } else if (std::abs(lida.percAcrescimoTotal) > 0.0001) {
        log->Debug(core::Format(QStringLiteral("Inicialização: [Recuperação] Aplicando acréscimo subtotal = %f%%"),
                                lida.percAcrescimoTotal));
        m_itens->DarAcrescimoSubtotalPercentual(lida.percAcrescimoTotal);
    }

    log->Debug(QStringLiteral("Inicialização: [Recuperação] Recuperando pagamentos..."));
    for (const TPgtoRecuperacao& pgto : lida.pgtos) {
        m_pagamentos->IniciarPagamento();
        m_controlador.LimparEntrada();
        bool permiteTef = false;
        // An unknown form stops the rebuilding. Skipping it as a missing product is skipped would
        // leave the sale short of a payment already taken.
        if (!m_pagamentos->LocalizarForma(pgto.codigo, permiteTef))
            throw core::EOperacaoInvalida(QStringLiteral("Forma de pagamento não encontrada"));
        // A payment is treated as TEF only when the station has TEF enabled and the form allows
        // it.
        const bool tef = m_config.tefHabilitado && permiteTef;
        // Put straight into the payment list from the saved data, not through EfetuarPagamento,
        // which is the path of a new payment.
        commerce::TItemPgto* lancado = m_venda.Pagamentos().AdicionarDeParametros(MontarParametrosPagamento(pgto, tef));
        lancado->SetEfetuado(pgto.efetuado);
        log->Debug(core::Format(QStringLiteral("Inicialização: [Recuperação] Lançando pagamento: %s-%s; Efetuado = %s"),
                                pgto.codigo, pgto.descricao,
                                pgto.efetuado ? QStringLiteral("True") : QStringLiteral("False")));
        m_dados.codigoDoPagamento = pgto.codigo;
        tela.MostrarFormaPagamento(pgto.codigo + u'-' + pgto.descricao);
    }
    // The receipt is rebuilt from nothing: the payments' lines are printed again, and a sale
    // stopped at the prompt of its first payment gets its subtotal block back.
    const commerce::TItemsPgto& pagamentos = m_venda.Pagamentos();
    // Cleared for all payments before the single VendaPgtoChange below, which would otherwise find
    // them already marked as done by the loop above.
    for (int i = 0; i < pagamentos.Count(); ++i)
        pagamentos.GetItem(i)->SetEfetuado(false);
    const bool emPagamento =
        r.state == TfrmVendaState::vsEmPagamento || r.state == TfrmVendaState::vsPagamentoRealizado;
    // Past stage 5 the closing closed the sale in memory (its lists emptied): nothing to pay again.
    const bool vendaFechada = r.operacao == TOperacao::opFechandoCupom && r.estagio >= 5;
    // For a sale stopped at the payment prompt with nothing paid yet. A closing stopped at stage 3
    // with no payments still enters here; one stopped at stage 6 does not.
    if (lida.pgtos.empty() && emPagamento && !vendaFechada)
        m_pagamentos->IniciarPagamento();
    if (!lida.pgtos.empty())
        m_pagamentos->VendaPgtoChange();
    // The form being keyed when the sale stopped: the prompt takes its amount again.
    m_dados.codigoDoPagamento = r.codigoDoPagamento;

    log->Debug(QStringLiteral("Inicialização: [Recuperação] Recuperando cheques..."));
    // The rows go back into the session's own list, the one already handed to the closing.
    RestaurarCheques(*m_cheques, lida.cheques);

    // Only now, because the replay above moved the states by itself. Setting them earlier would
    // leave the screen where the replay ended and not where the sale stopped.
    m_controlador.RestaurarStates(r.stateAnterior, r.state);
    m_controlador.SetWaitState(r.waitState);
    // A stop between the two writes of the payment that paid the sale: the document is paid,
    // so the sale is too.
    if ((m_venda.Estado() & commerce::TzvDocFiscal::EstadoPago) && r.state != TfrmVendaState::vsPagamentoRealizado)
        m_controlador.SetState(TfrmVendaState::vsPagamentoRealizado);
    // A resumed closing goes on from this stage, and the flags tell a cancellation what there is
    // to undo. Retomar also reads the stage: 0 means that the closing never began.
    m_dados.estagio = r.estagio;
    m_dados.flagsCancelamento = r.flagsCancelamento;
}

void TSessaoVenda::Retomar(int modoOperacaoEstacao)
{
    // Must come first, since the choices below depend on the operation, stage and flags it puts
    // back.
    RecuperarVenda();
    // The rebuilt sale says what was under way; the resumer only for what the session cannot
    // resume itself.
    TOperacao pendente = m_controlador.Operacao();
    if (pendente == TOperacao::opNenhuma && m_retomada.operacaoPendente)
        pendente = m_retomada.operacaoPendente();
    if (pendente == TOperacao::opFechandoCupom) {
        core::Logger()->Info(QStringLiteral("Continuando o fechamento da venda..."));
        // Needed when the pending closing came from the resumer and not from the file, as the
        // controller would still hold opNenhuma.
        m_controlador.SetOperacao(pendente);
        try {
            // Called directly, without the checks of FecharVendaTecla: this closing had already
            // started when it stopped. An abort ends it quietly, another error is shown, and the
            // start-up goes on in both cases.
            FecharVendaModoEmissao(modoOperacaoEstacao);
        } catch (const platform::EAbort&) {
        } catch (const std::exception& erro) {
            core::Logger()->LogException(erro);
            core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, core::ExceptionMessage(erro),
                                              kTituloTelaVenda);
        }
    } else if (pendente == TOperacao::opCancelandoCupom && m_cancelamento->NotaIdPendente() > 0) {
        // Resumed in either emission mode: a cancellation left half done must not be lost.
        core::Logger()->Info(QStringLiteral("Continuando o cancelamento do cupom..."));
        m_cancelamento->ContinuarCancelamento();
    } else if (pendente == TOperacao::opCancelandoCupom && m_retomada.continuarCancelamento) {
        core::Logger()->Info(QStringLiteral("Continuando o cancelamento do cupom..."));
        m_controlador.SetOperacao(pendente);
        // Reached only when the session's own cancellation has no document pending, so the two
        // never resume the same one.
        m_retomada.continuarCancelamento();
    } else if (m_retomada.tef && m_dados.estagio == 0) {
        // Card transactions of a sale that never reached its closing are undone.
        try {
            const std::shared_ptr<tef::ITefService> tef = m_retomada.tef();
            const tef::ITransacoesPtr transacoes = tef ? tef->GetTransacoes() : nullptr;
            // Nothing is sent when there is no TEF service, no transaction list or an empty one. A
            // failure is shown as a warning and does not stop the start-up.
            if (transacoes && transacoes->Count() > 0)
                tef->CancelarTransacoes();
        } catch (const std::exception& erro) {
            core::Logger()->LogException(erro);
            core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, core::ExceptionMessage(erro),
                                              kTituloMensagemTef);
        }
    }
}

void TSessaoVenda::RecuperarCancelamento(const std::function<TSituacaoTurno()>& situacao)
{
    // Without a till or a database connection there is nothing to cancel against, so the shift's
    // situation is not even asked.
    if (!m_caixaMovimentos || !data::ConnectionCreated())
        return;
    try {
        const TSituacaoTurno s = situacao();
        m_cancelamento->RecuperarCancelamento(s.caixaAberto, s.sessaoVencida);
        // An empty notice means that there is nothing to tell the operator.
        if (!m_cancelamento->AvisoRecuperacao().isEmpty())
            core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, m_cancelamento->AvisoRecuperacao(),
                                              kTituloTelaVenda);
    } catch (const std::exception& erro) {
        // The file stays for the next start; the sale goes on.
        core::Logger()->LogException(erro);
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, core::ExceptionMessage(erro), kTituloTelaVenda);
    }
}

// ---- what the screen shows -----------------------------------------------------------------

TSessaoVenda::TStatusVenda TSessaoVenda::Status(const TSituacaoTurno& turno) const
{
    TStatusVenda st;
    // Fills avisos from the sale's state. The branches below set painel and, in some cases,
    // replace avisos too.
    switch (m_controlador.State()) {
    case TfrmVendaState::vsAdicionandoItem: st.avisos = QStringLiteral("Adicionando Item"); break;
    case TfrmVendaState::vsEmPagamento: st.avisos = QStringLiteral("Efetuando pagamento"); break;
    case TfrmVendaState::vsPagamentoRealizado: st.avisos = QStringLiteral("Pagamento Realizado"); break;
    case TfrmVendaState::vsCancelandoVenda: st.avisos = QStringLiteral("Cancelando a Venda"); break;
    case TfrmVendaState::vsCancelandoItem: st.avisos = QStringLiteral("Cancelando Item"); break;
    case TfrmVendaState::vsDescontoUnit: st.avisos = QStringLiteral("Desconto Unititário"); break;
    case TfrmVendaState::vsDescontoSubtotal: st.avisos = QStringLiteral("Desconto Subtotal"); break;
    case TfrmVendaState::vsCancelandoPgto: st.avisos = QStringLiteral("Cancelando Pgto"); break;
    case TfrmVendaState::vsCancelandoCupom: st.avisos = QStringLiteral("Cancelando o Cupom"); break;
    default: break;
    }
    const bool vendaAberta = m_venda.Estado() & commerce::TzvDocFiscal::EstadoAberto;
    st.semVenda = !vendaAberta;
    auto ambos = [&st](const QString& texto) { st.painel = st.avisos = texto; };
    // The order is the precedence: consulting beats an open sale, which beats the till's blocks,
    // then a closed till, an expired session and a free one. An open sale leaves painel alone and
    // keeps its state's text, so a block set in mid-sale shows only after it ends.
    if (m_controlador.ModoConsulta()) {
        st.painel = QStringLiteral("Modo de Consulta");
        st.avisos = QStringLiteral("Consultando Item");
    } else if (vendaAberta) {
    } else if (turno.bloqueado) {
        ambos(QStringLiteral("Caixa Bloqueado"));
    } else if (turno.bloqueadoPorUsuario) {
        st.painel = QStringLiteral("Caixa Bloqueado Pelo Usuário");
        st.avisos = QStringLiteral("Bloqueado Pelo Usuário");
    } else if (!turno.caixaAberto) {
        ambos(QStringLiteral("Caixa Fechado"));
    } else if (turno.sessaoVencida) {
        // Only the panel changes here, and avisos keeps the text of the state.
        st.painel = QStringLiteral("Fechamento Pendente");
    } else {
        st.painel = QStringLiteral("Caixa Livre");
    }
    return st;
}

TCondicoesVenda TSessaoVenda::Condicoes(const TSituacaoTurno& turno) const
{
    TCondicoesVenda c;
    // One reading of the state serves the three flags below. Each tests its own bit, so more than
    // one of them may be true at once.
    const uint8_t estado = m_venda.Estado();
    c.vendaAberta = estado & commerce::TzvDocFiscal::EstadoAberto;
    c.pagamentoEmAndamento = estado & commerce::TzvDocFiscal::EstadoPagamento;
    c.pago = estado & commerce::TzvDocFiscal::EstadoPago;
    c.temItens = m_venda.Itens().Count() > 0;
    c.temItemNaoCancelado = m_itens->ExisteItemNaoCancelado();
    c.pedidoCarregado = m_dados.PedidoCarregado();
    using records::TCodigoPagamento;
    c.forma08Ativa = m_pagamentos->FormaAtiva(TCodigoPagamento::kCheque.Texto());
    c.forma08Permitida = m_pagamentos->FormaPgtoDoPedidoPermitida(TCodigoPagamento::kCheque.Texto());
    c.forma06Permitida = m_pagamentos->FormaPgtoDoPedidoPermitida(TCodigoPagamento::kAPrazo.Texto());
    c.visivel = turno.visivel;
    c.caixaAberto = turno.caixaAberto;
    // The two kinds of block count as one here; Status is where they are told apart.
    c.caixaBloqueado = turno.bloqueado || turno.bloqueadoPorUsuario;
    c.permiteDigitarItem = turno.permiteDigitarItem;
    return c;
}

QString TSessaoVenda::EnderecoConsumidor() const
{
    QStringList partes;
    // The number appears only with a street and only above zero. Street "Rua A", number 12,
    // district "Centro", no city and state "PE" give "Rua A, 12 - Centro - PE": empty parts leave
    // no stray separator.
    if (!m_dados.enderecoConsumidor.trimmed().isEmpty())
        partes << m_dados.enderecoConsumidor.trimmed() +
                      (m_dados.numeroConsumidor > 0 ? QStringLiteral(", %1").arg(m_dados.numeroConsumidor) : QString());
    for (const QString& p : {m_dados.bairroConsumidor, m_dados.cidadeConsumidor, m_dados.ufConsumidor})
        if (!p.trimmed().isEmpty())
            partes << p.trimmed();
    return partes.join(QStringLiteral(" - "));
}

void TSessaoVenda::GuardarSegundaVia(const QStringList& linhas,
                                     const std::function<void(TOrigemSegundaViaCupom&)>& caixa)
{
    // A negative notaId means that the sale has no document yet, so there is nothing to copy.
    if (m_dados.notaId < 0 || !data::LocalConfig()->GetArmazenar2ViaCFEmDisco())
        return;
    try {
        TOrigemSegundaViaCupom origem;
        origem.linhasCupom = linhas;
        origem.pagamentos = &m_venda.Pagamentos();
        origem.notaId = m_dados.notaId;
        // The caller completes the till's part after the session's, and could therefore replace
        // what was set above.
        if (caixa)
            caixa(origem);
        Armazenar2ViaCupom(origem);
    } catch (const std::exception& e) {
        // The copy never stops the sale.
        core::Logger()->Error(QStringLiteral("2a via do cupom em disco: ") + core::ExceptionMessage(e));
    } catch (...) {
        core::Logger()->Error(QStringLiteral("2a via do cupom em disco: erro desconhecido"));
    }
}

void TSessaoVenda::FaturarPedido(int pedidoId, bool efetuarPgtos, TFaturamentoPedido servicos)
{
    records::TPedidos pedidos;
    TCopiasPedido copias;
    servicos.temServicos = m_itens->TemServicosNaVenda();
    // Holds pedidos and copias by reference, so it may run only during the call below. The copies
    // are read when it runs, not now, and the order's id is ignored because the order comes from
    // pedidos.
    servicos.carregarPedidoNaVenda = [&](int, bool comPagamento) {
        // The recovery file written at the end of the load keeps the order's copies.
        m_recuperados.tipoFrete = copias.tipoFrete;
        m_recuperados.valorFrete = copias.vrFrete;
        m_recuperados.tipoPedido =
            copias.tipoPedido.isEmpty() ? core::Variant::null() : core::Variant(copias.tipoPedido);
        m_recuperados.sumVrParcelado = copias.totalParcelas;
        m_carregamento->CarregarPedidoNaVenda(pedidos, copias.totalParcelas, comPagamento);
    };
    salecore::FaturarPedido(m_dados, pedidos, pedidoId, efetuarPgtos, servicos, copias);
}

// The writer, destroyed first, waits for the last write.
TSessaoVenda::~TSessaoVenda()
{
    // The document would otherwise keep a function that reaches into the payments unit while the
    // session's members are being destroyed.
    m_venda.OnFechar = nullptr;
}

void TSessaoVenda::SalvarVenda()
{
    // While the sale is rebuilt from the file, the file is what it is being rebuilt from.
    if (m_dados.recuperando || m_config.arquivoRecuperacao.isEmpty())
        return;
    // Starts from what was last recovered or copied from an order, so that values with no place in
    // m_dados, such as the freight and the order type, are not lost when the file is rewritten.
    TDadosRecuperacaoVenda d = m_recuperados;
    d.tipoTabelaPrecos = m_dados.tipoTabelaPrecos;
    d.operacao = m_controlador.Operacao();
    d.modoEmissaoNormal = m_controlador.ModoEmissao();
    d.codigoDoPagamento = m_dados.codigoDoPagamento;
    d.codigoDoPagamentoCartao = m_dados.codigoDoPagamentoCartao;
    d.modoOperacao = m_dados.modoOperacao;
    d.produtoConsultado = m_dados.produtoConsultado;
    d.qtdeParcelas = m_dados.qtdeParcelas;
    d.idBandeira = m_dados.idBandeira;
    d.codBandeira = m_dados.codBandeira;
    d.nomeBandeira = m_dados.nomeBandeira;
    d.usuarioResponsavel = m_controlador.UsuarioResponsavel();
    d.clienteId = m_dados.clienteId;
    // Empty texts are written as Null; RestaurarDados turns both Null and empty back into an empty
    // text. The same table serves both directions, so a field added to it is saved and restored
    // together.
    for (const auto& [venda, arquivo] : kCamposConsumidor)
        d.*arquivo = (m_dados.*venda).isEmpty() ? core::Variant::null() : core::Variant(m_dados.*venda);
    for (const auto& [venda, arquivo] : kVinculosVenda)
        d.*arquivo = m_dados.*venda;
    d.notaManual = m_dados.notaManual;
    d.delivery = m_dados.delivery;
    d.vrDelivery = m_dados.vrDelivery;
    d.notaId = m_dados.notaId;
    d.modelo = m_dados.modelo;
    d.chaveAcesso = m_dados.chaveAcesso;
    d.numeroConsumidor = m_dados.numeroConsumidor;
    d.vendedorId = m_dados.vendedorId;
    d.vrTrocoPara = m_dados.vrTrocoPara;
    d.creditoDisponivel = m_dados.creditoDisponivel;
    d.pedidoId = m_dados.pedidoId;
    d.stateAnterior = m_controlador.StateAnterior();
    d.state = m_controlador.State();
    d.waitState = m_controlador.WaitState();
    d.estagio = m_dados.estagio;
    d.flagsCancelamento = m_dados.flagsCancelamento;
    d.venda = &m_venda;
    d.cheques = m_cheques.get();
    d.vales = m_vales.get();
    // The content is taken now; the disk write and its sync run off the keyboard's thread.
    m_gravador->Gravar(m_config.arquivoRecuperacao, MontarObjetoRecuperacao(d, m_config.codigoInstalacao, {}, false),
                       ItensRecuperacao(m_venda));
}

void TSessaoVenda::SalvarVendaAgora()
{
    // SalvarVenda returns before the disk is reached; waiting here is for callers that need the
    // file written before they go on.
    SalvarVenda();
    AguardarGravacao();
}

void TSessaoVenda::AguardarGravacao()
{
    m_gravador->Aguardar();
}

void TSessaoVenda::ApagarArquivoRecuperacao()
{
    // The last rewrite may still be on its way: it must not bring the file back.
    AguardarGravacao();
    const QString arquivo = m_config.arquivoRecuperacao;
    if (arquivo.isEmpty())
        return;
    // The temporary file in the same folder goes too, so that no part of the finished sale is left
    // beside it.
    ApagarArquivoDeRecuperacao(arquivo, QFileInfo(arquivo).dir().filePath(QStringLiteral("venda_bck_temp.dat")));
}

void TSessaoVenda::RestaurarDados(const TDadosRecuperacaoVenda& r)
{
    // The whole record is kept before the fields are spread, as SalvarVenda builds the next file
    // on it. The form's code, the stage and the flags are not set here: RecuperarVenda sets them
    // once the replay is over.
    m_recuperados = r;
    m_dados.produtoConsultado = r.produtoConsultado;
    m_dados.qtdeParcelas = r.qtdeParcelas;
    m_dados.idBandeira = r.idBandeira;
    m_dados.codBandeira = r.codBandeira;
    m_dados.nomeBandeira = r.nomeBandeira;
    m_dados.codigoDoPagamentoCartao = r.codigoDoPagamentoCartao;
    m_dados.modoOperacao = r.modoOperacao;
    m_dados.clienteId = r.clienteId;
    for (const auto& [venda, arquivo] : kCamposConsumidor)
        m_dados.*venda = (r.*arquivo).isNull() || (r.*arquivo).isEmpty() ? QString() : (r.*arquivo).toString();
    for (const auto& [venda, arquivo] : kVinculosVenda)
        m_dados.*venda = r.*arquivo;
    m_dados.notaManual = r.notaManual;
    m_dados.delivery = r.delivery;
    m_dados.vrDelivery = r.vrDelivery;
    m_dados.notaId = r.notaId;
    m_dados.modelo = r.modelo;
    m_dados.chaveAcesso = r.chaveAcesso;
    m_dados.numeroConsumidor = r.numeroConsumidor;
    m_dados.vendedorId = r.vendedorId;
    m_dados.vrTrocoPara = r.vrTrocoPara;
    m_dados.creditoDisponivel = r.creditoDisponivel;
    m_dados.pedidoId = r.pedidoId;
    m_dados.tipoTabelaPrecos = r.tipoTabelaPrecos;
}

void TSessaoVenda::ReiniciarDados(int modoOperacao)
{
    TDadosVenda novo;
    // The rest returns to its defaults, stage and flags included. This one survives, because
    // losing it during a rebuilding would let SalvarVenda overwrite the file being read.
    novo.recuperando = m_dados.recuperando;
    // A new sale starts with the company's state as the consumer's, when the company's data is
    // loaded.
    if (data::EmpresasCreated())
        novo.ufConsumidor = data::Empresas().GetAUF();
    novo.modoOperacao = modoOperacao;
    m_dados = novo;
    m_recuperados = TDadosRecuperacaoVenda{};
    m_cheques->Close();
    m_cheques->Open();
}

bool TSessaoVenda::UltimaVendaFechada() const
{
    // True for a sale that ended but whose stage or flags remain. A fresh sale has both at 0 and
    // gives false; so does a closing still under way, whose operation is not opNenhuma, and its
    // stages are therefore not wiped.
    return m_controlador.Operacao() == TOperacao::opNenhuma && !(m_venda.Estado() & commerce::TzvDocFiscal::EstadoAberto) &&
           (m_dados.estagio != 0 || m_dados.flagsCancelamento != 0);
}

void TSessaoVenda::NovaVenda()
{
    // The operation mode is passed back in, so it carries over to the next sale while the other
    // data starts again.
    ReiniciarDados(m_dados.modoOperacao);
    m_pagamentos->EsvaziarCartoes();
    m_controlador.SetOperacao(TOperacao::opNenhuma);
    m_controlador.SetState(TfrmVendaState::vsAdicionandoItem);
    m_controlador.SetWaitState(TWaitState::wsNovoItem);
}

TResultadoVenda TSessaoVenda::FecharVenda(int modoOperacaoEstacao)
{
    return Executar([&] {
        FecharVendaTecla(modoOperacaoEstacao);
        // Both are needed: the document no longer open and no operation pending. A closing that
        // stopped between its stages without an error is therefore refused with an empty message.
        return !(m_venda.Estado() & commerce::TzvDocFiscal::EstadoAberto) &&
               m_controlador.Operacao() == TOperacao::opNenhuma;
    });
}

void TSessaoVenda::FecharVendaTecla(int modoOperacaoEstacao)
{
    auto log = core::Logger();
    // Set before the checks, which receive the context this value belongs to.
    m_dados.modoOperacao = modoOperacaoEstacao;
    // Chooses only the key named in the log: Ctrl+F9 when both conditions hold, F9 otherwise. The
    // closing's path does not depend on it.
    const bool trocadas = m_config.codigoInstalacao == data::ciEmissaoDireta && m_config.permiteRomaneio;
    log->Debug(trocadas ? QStringLiteral("KeyDown: Ctrl+F9") : QStringLiteral("KeyDown: F9"));
    log->Debug(trocadas ? QStringLiteral("Processando tecla Ctrl+F9") : QStringLiteral("Processando tecla F9"));
    // Raises to refuse, and the closing has not begun by then, so the sale stays as it was keyed.
    ServicosFechamentoVenda().VerificarFechamento(*m_contexto);
    FecharVendaModoEmissao(modoOperacaoEstacao);
}

void TSessaoVenda::FecharVendaModoEmissao(int modoOperacaoEstacao)
{
    // Set before the choice because both routines run on this same closing object; the alternate
    // one is only a short-lived wrapper around it.
    m_fechamento->SetModoOperacaoEstacao(modoOperacaoEstacao);
    if (!m_controlador.ModoEmissao())
        TFechamentoAlternativo(*m_fechamento).FecharVenda1();
    else
        m_fechamento->FecharVenda();
}

} // namespace salecore
