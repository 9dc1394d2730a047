#pragma once
// The till facade: one process-wide object through which the start-up, the options menu and
// the sale screen reach the till operations. It makes the sale screen and keeps a reference to
// it (the application owns it), holds the queue of picking lists waiting for their coupon,
// answers whether the open session is overdue and handles four events of the TEF service.
#include <QPointer>
#include <QString>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "core/DateTime.h"
#include "core/Rounding.h"
#include "core/Servicos.h"
#include "core/Variant.h"
#include "tef/TefService.h"
#include "salecore/CRAdmCartaoVendaCaixa.h"

class QWidget;

namespace commerce {
class TItemsPgto;
}
namespace data {
class IConsulta;
}
namespace nfe {
class TCuponsFiscaisEletronicos;
}
namespace platform {
class TDataSet;
}
namespace records {
class TBasePedidos;
}
namespace sale {
class ITelaVenda;
}
namespace salecore {
class ICRAdmCartaoVenda;
}

namespace shell {

// A picking list waiting for its coupon. The sale closing queues one with Id and DataEmissao
// only (empty document, station 0).
struct TListaRomaneiosItem
{
    int Id = 0;                   // its NOTAS row
    QString Documento;            // NOTAS.documento
    int EstacaoId = 0;            // NOTAS.sestacao, the till that issued it
    core::DateTime DataEmissao;   // NOTAS.dvenda; the waiting time counts from it
};

// First in first out: appended at the end, worked off from index 0.
class TListaRomaneios
{
public:
    TListaRomaneiosItem& Add();
    int Count() const { return static_cast<int>(m_itens.size()); }
    // Raise core::EListError for an index out of range.
    TListaRomaneiosItem& Items(int index);
    const TListaRomaneiosItem& Items(int index) const;
    void Delete(int index);
    void Clear() { m_itens.clear(); }

private:
    std::deque<TListaRomaneiosItem> m_itens;
};

// The clock of the overdue rule; without one registered, the system clock.
using TRelogioSistemaPDV = std::function<core::DateTime()>;
inline constexpr core::TChaveServico<TRelogioSistemaPDV> kRelogioSistemaPDV{"relógio do caixa"};
// Now by that clock.
core::DateTime AgoraSistemaPDV();

inline const QString kTituloMensagemCliente = QStringLiteral("Mensagem ao Cliente");
inline const QString kTituloMensagemOperador = QStringLiteral("Mensagem ao Operador");
inline const QString kMsgErroImpressaoTef = QStringLiteral("Ocorreu um erro durante a impressão: ");
// opening and closing the till
inline const QString kMsgVendaEmAndamentoCaixa =
    QStringLiteral("Não é possível abrir ou fechar o caixa enquanto houver uma venda em andamento");
inline const QString kMsgRelatorioAberturaFalhou =
    QStringLiteral("O caixa foi aberto, mas o relatório de abertura não foi impresso:\r\n%s");
inline const QString kMsgRelatorioFechamentoFalhou =
    QStringLiteral("O caixa foi fechado, mas o relatório de fechamento não foi impresso:\r\n%s");
inline const QString kMsgCancelamentoImpressaoFalhou = QStringLiteral(
    "Os comprovantes do TEF não foram impressos e o último cupom não pôde ser cancelado:\r\n%s\r\n"
    "Verifique o cupom antes de continuar.");

// the reprint of a stored CF-e to PDF
inline const QString kMsgCupomNaoLocalizado = QStringLiteral("Erro: O cupom fiscal não foi localizado");
inline const QString kMsgReimpressaoPdfNFCe =
    QStringLiteral("O documento %s é uma NFC-e; a reimpressão em PDF é do CF-e.");
inline const QString kMsgReimpressaoPdfIndisponivel =
    QStringLiteral("A reimpressão em PDF do cupom não está disponível nesta versão.");

// The card administrators' receivables live with the sale (salecore/CRAdmCartaoVendaCaixa.h).
using salecore::TDadosMestrePgtoEmCartao;
using salecore::TArrayParcelas;
using salecore::kMsgDadosCartaoInvalidos;
using salecore::kMsgAdmCartaoNaoLocalizada;
using salecore::kMsgContaAdmCartaoNaoConfigurada;
using salecore::kMsgContaAgenteNaoConfigurada;
using salecore::kMsgContaAdmCartaoNaoEncontrada;
using salecore::kMsgPOSSemAdmCartao;
using salecore::kMsgAdmCartaoPorCodinome;
using salecore::kMsgCadastroAdmCartaoImpossivel;
using salecore::kMsgContaAdmCartaoImpossivel;
using salecore::kMsgContaAdmCartaoBloqueada;
using salecore::kMsgPOSAdmCartaoNaoConfigurada;
using salecore::kMsgCadastroAdmCartaoPOS;
using salecore::kMsgPOSAdmCartaoSemConta;

class TSistemaPDV
{
public:
    // The single facade, made on first call (CreateSistemaPDV).
    static TSistemaPDV& Instance();

    TSistemaPDV();
    ~TSistemaPDV();
    TSistemaPDV(const TSistemaPDV&) = delete;
    TSistemaPDV& operator=(const TSistemaPDV&) = delete;

    // The last step of the start-up: makes the sale screen (the main window), keeps it and
    // initialises it. Without a registered sale screen nothing is made and null comes back.
    // A second call gives the screen already made.
    QWidget* CriarTelaVenda();
    // Null before CriarTelaVenda and once the application has deleted the screen.
    sale::ITelaVenda* TelaVenda() const;
    void FecharTelaVenda();

    // The station set-up in first-use mode; a set-up not confirmed raises platform::EAbort.
    void ConfiguracaoInicial(bool primeiroUso);
    // The start-up check of the POS terminals' card administrators (only with the company's
    // card receivables on): every active terminal names an administrator that is a customer
    // with a money account. core::EValidationError when one does not.
    static void ValidarAdmCartaoPOS();

    // ---- the card administrators' receivables ----
    // For each card payment paid at once: the electronic receipt, the administrator's titles
    // and the credit of its account (with installation 4 also the ledger postings), all in
    // the default transaction, never committed. `dadosCartao`: rows CodPgto/CodCartao, or null.
    void GerarCRAdmCartao(const QString& descricao, const commerce::TItemsPgto& pagamentos,
                          const core::Variant& notaId, const core::Variant& clienteId,
                          records::TBasePedidos& pedido, const core::DateTime& dataHora,
                          const platform::TDataSet* dadosCartao);
    // The same without an order; `contaContabil` is the ledger account credited (-1 none).
    void GerarCRAdmCartaoSemPedido(const QString& descricao, const commerce::TItemsPgto& pagamentos,
                                   const core::Variant& notaId, const core::Variant& clienteId,
                                   const core::DateTime& dataHora, int contaContabil,
                                   const platform::TDataSet* dadosCartao);
    // Writes the row (id from GEN_RECBTO_ELETR_ID) and returns its id.
    static int InserirRecebimentoEletronico(const TDadosMestrePgtoEmCartao& dados);
    // `total` in `quantidade` instalments of `total`/`quantidade` to the cent, half to even
    // (method "A") or cut; the residue goes to the first (or last) one. The total is taken
    // to the cent first. A count below 1 raises core::EArgumentoInvalido.
    static void CalcularParcelas(int quantidade, bool residuoPrimeiraParcela, TArrayParcelas& parcelas,
                                 core::Extended total, const QString& metodoArredondamento);
    // Before a closing: the administrator of each card payment (from its POS terminal or
    // its TEF acquirer) is a customer with an unblocked money account.
    void ValidarAdmCartaoPagamentos(const commerce::TItemsPgto& pagamentos);

    // True while the open session is past 02:00 of the day after its movement day.
    bool SessaoCaixaVencida() const;

    TListaRomaneios& Romaneios() { return m_romaneios; }

    // ---- the coupons of picking lists (shell/CuponsRomaneio.h) ----
    // Appends this till's picking lists still without a coupon that have stock in sector 1,
    // and this till's NFC-e coupons of picking lists still awaiting their send ("V").
    void CarregarRomaneiosPendentes();
    // The coupon of the picking list, made by the coupon store; in NFC-e mode sent to SEFAZ,
    // otherwise kept unsent. Outside NFC-e mode one unit of work, rolled back on a failure.
    // In NFC-e mode the coupon and its number are committed before the send, so a number
    // SEFAZ may hold is never handed out again: a failed send leaves the coupon awaiting its
    // send (status "V"), taken up again by the queue at the next start; an authorisation that
    // could not be stored is kept (committed).
    void EmitirCupomRomaneio(int romaneioId, bool vinculacaoCompleta);
    // The same re-priced by the price table (0-based), the stock movements relabelled.
    void EmitirCupomRomaneioComPrecos(int romaneioId, bool vinculacaoCompleta, int tabelaPrecos);
    // Works off the first queued item (unless forced, only once it is old enough). In NFC-e
    // mode a coupon awaiting its send is sent first, one per call. The item leaves the queue
    // after one attempt; a failure is notified to the user and logged, never raised.
    void EmitirCupomRomaneioPendente(bool forcar);
    // The coupons awaiting their send, by coupon id (Id, Documento, EstacaoId, DataEmissao).
    TListaRomaneios& CuponsPendentes() { return m_cuponsPendentes; }

    // ---- opening and closing the till ----
    // Refused while a sale is in progress; then the opening (closing) dialog, whose OK opens
    // (closes) the session, and after that commit the receipt by the station's policy
    // "Miscelaneas.ImprimirRelAbertFechCaixa". A receipt that fails is reported and never
    // undoes the opening or closing.
    void AbrirCaixa();
    void FecharCaixa();
    // ---- operators, blocking and TEF administration (shell/OperacoesOperador.h) ----
    // Operator entry: authorised by a user holding "FZ_ENT_OPERADOR" (logged), then the entry
    // dialog. Operator exit: the exit dialog, without authorisation.
    void EntradaOperador();
    void SaidaOperador();
    // Refused while a sale is in progress; blocks the till (after a question) or unblocks it
    // with the current user's access code or, failing that, a supervisor.
    void BloquearDesbloquearCaixa();
    // The TEF administrative transaction; a card cancellation cancels the open receivables of
    // the cancelled sale.
    void AdministracaoTef();

    // The receipt of the session on the till printer; true when it printed.
    static bool ImprimirComprovanteAbertura(int numeroCaixa, int sessaoId);
    static bool ImprimirComprovanteFechamento(int numeroCaixa, int sessaoId);

    // The expense dialog, its booking and receipt (shell/LancamentoDespesa.h); true on OK.
    bool LancarDespesa();
    // ---- cash supply and withdrawal (shell/MovimentoCaixa.h) ----
    // The movement dialog, the unit of work and, after its commit, the receipt.
    void LancarSuprimento();
    void LancarSangria();

    // The TEF service's events.
    void ExibirMensagemTef(const QString& texto, int flags);
    void TefImprimirComprovantes(const QString& via1, const QString& via2);
    void TefErroImpressao(const tef::ITransacaoPtr& transacao, const std::exception& erro, bool& tentarNovamente);
    void TefCancelamentoImpressao();
    // Sets the four handlers on the service, and takes them away.
    void AnexarEventosTef(tef::ITefService& service);
    static void DesanexarEventosTef(tef::ITefService& service);

    // The text the voucher event prints once per copy; empty when both vouchers are blank.
    static QString TextoComprovantesTef(const QString& via1, const QString& via2);

    // ---- the stored CF-e ----
    // The sale extract of the stored coupon with the access key as the PDF file
    // "CFe_<key>.pdf" in the program folder (replaced when it exists), the extract once per
    // copy of the till printer. A key with no document raises core::EValidationError
    // kMsgCupomNaoLocalizado, an NFC-e kMsgReimpressaoPdfNFCe; a document without XML makes
    // no file and raises nothing (a log line says so); without the CF-e reader, its extract
    // or the PDF device, core::EOperacaoInvalida kMsgReimpressaoPdfIndisponivel.
    static void ReimprimirCupomPdf(const QString& chaveAcesso);
    // The saved XML of the coupon and of its cancellation in the station's folder
    // "CFe.pasta_xml_ws": "<folder>/CFe<key>-emit.xml", "<folder>/CFe<key>-canc.xml".
    static QString NomeArquivoCFeEmit(const QString& chaveAcesso);
    static QString NomeArquivoCFeCanc(const QString& chaveAcesso);

private:
    QPointer<QWidget> m_janelaTelaVenda;
    sale::ITelaVenda* m_telaVenda = nullptr;
    TListaRomaneios m_romaneios;
    TListaRomaneios m_cuponsPendentes;
    std::shared_ptr<data::IConsulta> m_qryRomaneiosPendentes;
    std::shared_ptr<data::IConsulta> m_qryCuponsPendentes;
    std::shared_ptr<data::IConsulta> m_qryObservacaoMovEstoque;
    void EmitirCupom(int romaneioId, bool vinculacaoCompleta, int tabelaPrecos);
    // Sends the stored coupon and commits; a failure is rolled back and raised.
    void EnviarCupom(nfe::TCuponsFiscaisEletronicos& cupom, int cupomId);
    // One attempt at a queued item, notified when it fails.
    void TentarItemFila(TListaRomaneios& fila, const TListaRomaneiosItem& item,
                        const std::function<void()>& tentar);
};

// Made and freed by the program; making it also makes it the facade the start-up calls
// (set-up, POS check, sale screen), and freeing it undoes that. Freeing never frees the sale
// screen.
TSistemaPDV& CreateSistemaPDV();
void FreeSistemaPDV();
bool ExisteSistemaPDV();
// The facade's card receivables as the sale closing's (salecore::ICRAdmCartaoVenda); the
// program's start-up registers them.
std::shared_ptr<salecore::ICRAdmCartaoVenda> CriarCRAdmCartaoVendaCaixa();
// The facade (made on first call, as Instance).
TSistemaPDV& SistemaPDV();

} // namespace shell
