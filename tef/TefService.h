#pragma once
// The card-payment (TEF) service as the till and the sale screen call it: the service, its
// transactions and requests, the confirmation status and the TEF error. The exchange with the
// payment client implements ITefService and is registered under kTefService; until then
// TefService() says the service is not initialised.
#include <QString>
#include <exception>
#include <functional>
#include <memory>

#include "core/Bundle.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Servicos.h"

namespace tef {

// Confirmation status of an approved transaction, in this order.
enum TStatusTransacaoTef {
    stcPendente = 0,      // approved by the client, not yet settled
    stcConfirmada = 1,    // a confirmation was sent for it
    stcNaoConfirmada = 2, // a non-confirmation was sent for it
    stcCancelada = 3,     // a cancellation of it was approved
};

// A TEF failure: the message and the client's code (0 for a message of the program's own).
class ETefError : public core::Exception
{
public:
    explicit ETefError(const QString& message, int code = 0) : core::Exception(message), m_code(code) {}
    int Code() const noexcept { return m_code; }

private:
    int m_code;
};

// The kind of print the conclusion asks for, in this order.
enum TTipoComprovante {
    tcComprovanteNF = 0,
    tcRelatorioGerencial = 1,
};

// The name of a status or voucher kind as the state file keeps it ("stcConfirmada").
QString NomeStatus(TStatusTransacaoTef status);
QString NomeTipoComprovante(TTipoComprovante tipo);

// The answer of the payment client to one request, with the program's own bookkeeping.
class ITransacao
{
public:
    virtual ~ITransacao() = default;

    // Confirmation status and whether its voucher was handed to the printer.
    virtual TStatusTransacaoTef GetStatus() const = 0;
    virtual void SetStatus(TStatusTransacaoTef status) = 0;
    virtual bool GetComprovanteImpresso() const = 0;
    virtual void SetComprovanteImpresso(bool impresso) = 0;

    // Any field by its key ("012-000"), trimmed; empty when absent.
    virtual QString GetCampo(const QString& campo) const = 0;
    virtual bool ContemCampo(const QString& campo) const = 0;
    // The whole file, lines joined by CR LF.
    virtual QString GetTexto() const = 0;

    // "000-000": "CRT", "ADM", "CNC"...
    virtual QString GetHeader() const = 0;
    // "001-000": the identification of the exchange.
    virtual QString GetIdentificacao() const = 0;
    // "002-000": the caller's document number.
    virtual QString GetDocumento() const = 0;
    // "009-000": "0" when approved.
    virtual QString GetCodigoRetorno() const = 0;
    // "030-000": the text for the operator; "031-000": the text for the customer.
    virtual QString GetMensagemOperador() const = 0;
    virtual QString GetMensagemCliente() const = 0;
    // "730-000"; without it 1 for a card answer and 51 for a card cancellation.
    virtual int GetOperacao() const = 0;
    // "010-000": the acquirer network.
    virtual QString GetRede() const = 0;
    // "011-000": the transaction type.
    virtual QString GetTipoTransacao() const = 0;
    virtual QString GetNSU() const = 0;
    // "013-000": the authorisation code.
    virtual QString GetNumeroAutorizacao() const = 0;
    // "025-000": the NSU of the transaction a cancellation undid.
    virtual QString GetNSUTransacaoCancelada() const = 0;
    // "027-000": the client's control field, returned in the confirmation.
    virtual QString GetCampo027() const = 0;
    // "731-000", else derived: 1 credit, 2 debit, 3 voucher.
    virtual int GetTipoCartao() const = 0;
    // "732-000", else derived: 1 at sight, 2 issuer instalments, 3 shop instalments, 4 predated.
    virtual int GetTipoFinanciamento() const = 0;
    // "022-000", "023-000" and "024-000" (the date of a predated payment); an absent or
    // malformed value raises core::EConvertError.
    virtual core::DateTime GetDataTransacao() const = 0;
    virtual core::DateTime GetHoraTransacao() const = 0;
    virtual core::DateTime GetData024() const = 0;
    // "040-000": the card's name.
    virtual QString GetNomeCartao() const = 0;
    // "018-000", 1 when absent.
    virtual int GetQtdeParcelas() const = 0;
    // "003-000" and "709-000", stored in cents, read as money.
    virtual double GetValor() const = 0;
    virtual double GetValorDesconto() const = 0;
    // The payment form of the card request that gave it (empty for other answers).
    virtual QString GetCodFormaPgto() const = 0;
    virtual QString GetDescFormaPgto() const = 0;

    // "729-000", else 2 with a first copy and 1 without; 1 needs neither confirmation nor
    // non-confirmation.
    virtual int GetTipoConfirmacao() const = 0;
    // "737-000": 1 first copy, 2 second, 3 both; -1 when absent.
    virtual int GetViasComprovante() const = 0;
    virtual bool TemComprovante() const = 0;
    // The voucher texts (lines ended by CR LF, without double quotes).
    virtual QString GetTextoComprovante() const = 0;
    virtual QString GetTextoVia1Reduzida() const = 0;
    virtual QString GetTextoVia1() const = 0;
    virtual QString GetTextoVia2() const = 0;
    // The two voucher copies to print (each empty when there is none).
    virtual void ObterVias(QString& via1, QString& via2) const = 0;
    // The text shown when the transaction is undone: network, NSU and amount.
    virtual QString GetTextoCancelamento() const = 0;
};
using ITransacaoPtr = std::shared_ptr<ITransacao>;

// The transactions of the current operation, in the order they were approved; callers keep a
// transaction's position.
class ITransacoes
{
public:
    virtual ~ITransacoes() = default;
    virtual int Count() const = 0;
    virtual ITransacaoPtr Item(int index) const = 0;
    // The transaction at that position; null when there is none.
    virtual ITransacaoPtr ItemPorId(int id) const = 0;
    // Null when the list is empty.
    virtual ITransacaoPtr Ultima() const = 0;
};
using ITransacoesPtr = std::shared_ptr<ITransacoes>;

// A request to the payment client; the caller fills fields such as "730-000" before sending.
// A value with a line break is refused (ETefError), since it would add lines to the file.
class ISolicitacao
{
public:
    virtual ~ISolicitacao() = default;
    virtual void SetCampo(const QString& campo, const QString& valor) = 0;
    virtual QString GetCampo(const QString& campo) const = 0;
    virtual QString GetHeader() const = 0;
    virtual QString GetIdentificacao() const = 0;
    // The whole request, lines joined by CR LF (private keys included).
    virtual QString GetTexto() const = 0;
};
using ISolicitacaoPtr = std::shared_ptr<ISolicitacao>;

// One interface per kind of request, so each sending operation takes only its own kind.
class ISolicitacaoCartao : public virtual ISolicitacao
{
};
using ISolicitacaoCartaoPtr = std::shared_ptr<ISolicitacaoCartao>;

class ISolicitacaoAdministrativa : public virtual ISolicitacao
{
};
using ISolicitacaoAdministrativaPtr = std::shared_ptr<ISolicitacaoAdministrativa>;

class ISolicitacaoCancelamento : public virtual ISolicitacao
{
};
using ISolicitacaoCancelamentoPtr = std::shared_ptr<ISolicitacaoCancelamento>;

class ISolicitacaoConfirmacao : public virtual ISolicitacao
{
};
using ISolicitacaoConfirmacaoPtr = std::shared_ptr<ISolicitacaoConfirmacao>;

class ISolicitacaoNaoConfirmacao : public virtual ISolicitacao
{
};
using ISolicitacaoNaoConfirmacaoPtr = std::shared_ptr<ISolicitacaoNaoConfirmacao>;

class ISolicitacaoCheque : public virtual ISolicitacao
{
};
using ISolicitacaoChequePtr = std::shared_ptr<ISolicitacaoCheque>;

// The events the application handles.
// A message for the operator or the customer; the flags are the bits 1 (acknowledged), 2
// (customer), 4 (status line) and 8 (shown at least five seconds); an empty text takes every
// message away.
using TOnMensagemAoOperador = std::function<void(const QString& texto, int flags)>;
// The two voucher copies of a transaction, to be printed; an error means they were not.
using TOnImprimirComprovante = std::function<void(const QString& via1, const QString& via2)>;
// A voucher failed to print; setting tentarNovamente prints it again.
using TOnErroImpressaoComprovante =
    std::function<void(const ITransacaoPtr& transacao, const std::exception& erro, bool& tentarNovamente)>;
// The vouchers were not printed, so the document they belong to cannot stand.
using TOnCancelamentoImpressao = std::function<void()>;
// Before and after the vouchers of a conclusion.
using TOnNotificacaoTef = std::function<void()>;
// Before and after each voucher.
using TOnComprovanteTef = std::function<void(TTipoComprovante tipo, const ITransacaoPtr& transacao)>;
// Blocks (true) or releases (false) the keyboard and mouse of the program while the service
// works; the client's own screens carry the dialogue meanwhile.
using TOnBloquearEntrada = std::function<void(bool bloquear)>;
// One poll of a wait for the client, so the screen stays alive: `texto` tells the operator
// what is awaited and for how long (empty for a mere pause); the handler waits about
// `milissegundos` with the input held and the screen repainting, and returns true when the
// operator asked to stop waiting (Esc). When the wait is over, however it ends, the handler is
// called with an empty text and 0, before anything else reaches the operator. Without a
// handler the service sleeps.
using TOnAguardar = std::function<bool(const QString& texto, int milissegundos)>;

class ITefService
{
public:
    virtual ~ITefService() = default;

    // Restores what a previous run left pending and checks the payment client.
    virtual void Inicializar() = 0;
    virtual void Finalizar() = 0;

    // Some transaction of the list is still stcPendente.
    virtual bool ExisteTransacaoPendente() = 0;
    virtual ITransacoesPtr GetTransacoes() = 0;

    // Requests of each kind. The confirmation and the non-confirmation settle the newest
    // pending transaction; with none they raise core::EOperacaoInvalida.
    virtual ISolicitacaoCartaoPtr NovaSolicitacaoCartao(const QString& codFormaPgto, const QString& descFormaPgto,
                                                         const QString& documento, double valor) = 0;
    virtual ISolicitacaoAdministrativaPtr NovaSolicitacaoAdministrativa() = 0;
    virtual ISolicitacaoCancelamentoPtr NovaSolicitacaoCancelamento(const ITransacaoPtr& transacao) = 0;
    virtual ISolicitacaoConfirmacaoPtr NovaSolicitacaoConfirmacao() = 0;
    virtual ISolicitacaoNaoConfirmacaoPtr NovaSolicitacaoNaoConfirmacao() = 0;

    // Each sends its request and returns the client's answer (approved or not); an approved
    // answer joins the list as stcPendente. The confirmation and non-confirmation await only
    // the client's acknowledgement.
    virtual ITransacaoPtr EnviarSolicitacaoCartao(const ISolicitacaoCartaoPtr& solicitacao) = 0;
    virtual ITransacaoPtr EnviarSolicitacaoAdministrativa(const ISolicitacaoAdministrativaPtr& solicitacao) = 0;
    virtual ITransacaoPtr EnviarSolicitacaoCheque(const ISolicitacaoChequePtr& solicitacao) = 0;
    virtual ITransacaoPtr EnviarSolicitacaoCancelamento(const ISolicitacaoCancelamentoPtr& solicitacao) = 0;
    virtual void EnviarSolicitacaoConfirmacao(const ISolicitacaoConfirmacaoPtr& solicitacao) = 0;
    virtual void EnviarSolicitacaoNaoConfirmacao(const ISolicitacaoNaoConfirmacaoPtr& solicitacao) = 0;

    // Confirms the newest pending transaction (before a new card request).
    virtual void ConfirmarTransacao() = 0;
    // Refuses the newest pending transaction and tells the operator it was undone.
    virtual void NaoConfirmarTransacao() = 0;
    // Asks the client to undo a transaction; returns the cancellation's answer.
    virtual ITransacaoPtr CancelarTransacao(const ITransacaoPtr& transacao) = 0;
    // Prints the vouchers of the approved transactions and confirms them; when they cannot
    // be printed, undoes them.
    virtual void ConcluirOperacoesPendentes() = 0;
    // Cancels or refuses every transaction of the list.
    virtual void CancelarTransacoes() = 0;

    // The client answers; starts it.
    virtual bool GerenciadorAtivo() = 0;
    virtual bool TentarEnviarSolicitacao(const ISolicitacaoPtr& solicitacao) = 0;
    virtual void IniciarGerenciador() = 0;

    // An empty function clears the handler.
    virtual TOnMensagemAoOperador GetOnMensagemAoOperador() const = 0;
    virtual void SetOnMensagemAoOperador(TOnMensagemAoOperador handler) = 0;
    virtual TOnImprimirComprovante GetOnImprimirComprovante() const = 0;
    virtual void SetOnImprimirComprovante(TOnImprimirComprovante handler) = 0;
    virtual TOnErroImpressaoComprovante GetOnErroImpressaoComprovante() const = 0;
    virtual void SetOnErroImpressaoComprovante(TOnErroImpressaoComprovante handler) = 0;
    virtual TOnCancelamentoImpressao GetOnCancelamentoImpressao() const = 0;
    virtual void SetOnCancelamentoImpressao(TOnCancelamentoImpressao handler) = 0;
    virtual TOnNotificacaoTef GetOnAntesImprimirComprovantes() const = 0;
    virtual void SetOnAntesImprimirComprovantes(TOnNotificacaoTef handler) = 0;
    virtual TOnNotificacaoTef GetOnDepoisImprimirComprovantes() const = 0;
    virtual void SetOnDepoisImprimirComprovantes(TOnNotificacaoTef handler) = 0;
    virtual TOnComprovanteTef GetOnAntesImprimirComprovante() const = 0;
    virtual void SetOnAntesImprimirComprovante(TOnComprovanteTef handler) = 0;
    virtual TOnComprovanteTef GetOnDepoisImprimirComprovante() const = 0;
    virtual void SetOnDepoisImprimirComprovante(TOnComprovanteTef handler) = 0;
    virtual TOnBloquearEntrada GetOnBloquearEntrada() const = 0;
    virtual void SetOnBloquearEntrada(TOnBloquearEntrada handler) = 0;
    virtual TOnAguardar GetOnAguardar() const = 0;
    virtual void SetOnAguardar(TOnAguardar handler) = 0;
};
using ITefServicePtr = std::shared_ptr<ITefService>;

// Where the payment client lives on a Linux station, and the names its Windows settings used
// ("c:\tef_dial", "tef_dial.exe"), read as these.
inline const QString kPastaGpPadrao = QStringLiteral("/opt/tef_dial");
inline const QString kNomeExeGpPadrao = QStringLiteral("tef_dial");
// A setting that names the Windows folder or program maps to the Linux one; others stay.
QString PastaGpLocal(const QString& pasta);
QString NomeExeGpLocal(const QString& nome);

// The error table's codes.
inline constexpr int kTefSucesso = 0;
inline constexpr int kTefGerenciadorInativo = -1;
inline constexpr int kTefTimeout = -2;
inline constexpr int kTefArquivoExistente = -3;
inline constexpr int kTefTransacaoPendente = -4;
inline constexpr int kTefNaoInicializado = -5;
inline constexpr int kTefSemTransacoes = -6;
inline constexpr int kTefInconsistencia = -7;
// What the operator reads when a wait for the client was given up (code kTefTimeout): the
// request's kind says what was not done.
QString MensagemDesistenciaTef(const QString& header);
// The table's message of a code ("Erro desconhecido" for any other).
QString MensagemErroTef(int code);
// Raises ETefError with the table's message and the code.
[[noreturn]] void LevantarErroTef(int code);

inline const QString kMsgTefNaoInicializado = QStringLiteral("TEF não inicializado");

inline const QString kMsgTefIndisponivel =
    QStringLiteral("O serviço de TEF não está disponível nesta instalação");

// Makes the service from its configuration bundle ("tef.cfg.*" keys); the exchange with the
// payment client registers it.
using TCriadorTefService = std::function<ITefServicePtr(const core::IBundlePtr& configuracao)>;
inline constexpr core::TChaveServico<TCriadorTefService> kCriadorTefService{"criador do serviço de TEF"};
// Creates the service with the registered creator and registers it as the run's one service
// (kTefService). Raises core::EOperacaoInvalida kMsgTefIndisponivel when no creator is
// registered.
ITefServicePtr CriarTefService(const core::IBundlePtr& configuracao);

// The one service of the run; removed at program end.
inline constexpr core::TChaveServico<ITefService> kTefService{"serviço de TEF"};
// Raises core::EOperacaoInvalida "TEF não inicializado" when no service was registered.
ITefServicePtr TefService();
bool ExisteTefService();

} // namespace tef
