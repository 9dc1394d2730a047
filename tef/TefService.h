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

// The answer of the payment client to one request, with the program's own bookkeeping.
class ITransacao
{
public:
    virtual ~ITransacao() = default;

    // Confirmation status and whether its voucher was handed to the printer.
    virtual TStatusTransacaoTef GetStatus() const = 0;
    virtual void SetStatus(TStatusTransacaoTef status) = 0;
    virtual bool GetComprovanteImpresso() const = 0;

    // "009-000": "0" when approved.
    virtual QString GetCodigoRetorno() const = 0;
    // "030-000": the text for the operator.
    virtual QString GetMensagemOperador() const = 0;
    // "730-000"; without it 1 for a card answer and 51 for a card cancellation.
    virtual int GetOperacao() const = 0;
    // "010-000": the acquirer network.
    virtual QString GetRede() const = 0;
    virtual QString GetNSU() const = 0;
    virtual QString GetNumeroAutorizacao() const = 0;
    // "025-000": the NSU of the transaction a cancellation undid.
    virtual QString GetNSUTransacaoCancelada() const = 0;
    // "731-000", else derived: 1 credit, 2 debit, 3 voucher.
    virtual int GetTipoCartao() const = 0;
    // "732-000", else derived: 1 at sight, 2 issuer instalments, 3 shop instalments, 4 predated.
    virtual int GetTipoFinanciamento() const = 0;
    // "024-000": the date of a predated payment.
    virtual core::DateTime GetData024() const = 0;
    virtual QString GetNomeCartao() const = 0;
    // "018-000", 1 when absent.
    virtual int GetQtdeParcelas() const = 0;
    // "003-000" and "709-000", stored in cents, read as money.
    virtual double GetValor() const = 0;
    virtual double GetValorDesconto() const = 0;

    // The two voucher copies to print (each empty when there is none).
    virtual void ObterVias(QString& via1, QString& via2) const = 0;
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
    // Null when no transaction has that identification.
    virtual ITransacaoPtr ItemPorId(int id) const = 0;
    // Null when the list is empty.
    virtual ITransacaoPtr Ultima() const = 0;
};
using ITransacoesPtr = std::shared_ptr<ITransacoes>;

// A request to the payment client; the caller fills fields such as "730-000" before sending.
class ISolicitacao
{
public:
    virtual ~ISolicitacao() = default;
    virtual void SetCampo(const QString& campo, const QString& valor) = 0;
    virtual QString GetCampo(const QString& campo) const = 0;
};

class ISolicitacaoCartao : public ISolicitacao
{
};
using ISolicitacaoCartaoPtr = std::shared_ptr<ISolicitacaoCartao>;

class ISolicitacaoAdministrativa : public ISolicitacao
{
};
using ISolicitacaoAdministrativaPtr = std::shared_ptr<ISolicitacaoAdministrativa>;

// The four events the application handles.
// A message for the operator or the customer; the flags are the bits 1 (modal), 2 (customer)
// and 4 (status line); an empty text takes every message away.
using TOnMensagemAoOperador = std::function<void(const QString& texto, int flags)>;
// The two voucher copies of a transaction, to be printed.
using TOnImprimirComprovante = std::function<void(const QString& via1, const QString& via2)>;
// A voucher failed to print; setting tentarNovamente prints it again.
using TOnErroImpressaoComprovante =
    std::function<void(const ITransacaoPtr& transacao, const std::exception& erro, bool& tentarNovamente)>;
// The vouchers were not printed, so the document they belong to cannot stand.
using TOnCancelamentoImpressao = std::function<void()>;

class ITefService
{
public:
    virtual ~ITefService() = default;

    virtual void Inicializar() = 0;
    virtual void Finalizar() = 0;

    // Some transaction of the list is still stcPendente.
    virtual bool ExisteTransacaoPendente() = 0;
    virtual ITransacoesPtr GetTransacoes() = 0;

    // A card request (header "CRT"); the document number goes as "0000000000".
    virtual ISolicitacaoCartaoPtr NovaSolicitacaoCartao(const QString& codFormaPgto, const QString& descFormaPgto,
                                                         const QString& documento, double valor) = 0;
    virtual ITransacaoPtr EnviarSolicitacaoCartao(const ISolicitacaoCartaoPtr& solicitacao) = 0;
    virtual ISolicitacaoAdministrativaPtr NovaSolicitacaoAdministrativa() = 0;
    virtual ITransacaoPtr EnviarSolicitacaoAdministrativa(const ISolicitacaoAdministrativaPtr& solicitacao) = 0;

    // Settles the last, still pending, transaction before a new card request.
    virtual void ConfirmarTransacao() = 0;
    // Prints the vouchers of the approved transactions and confirms them.
    virtual void ConcluirOperacoesPendentes() = 0;
    // Cancels or refuses every transaction of the list.
    virtual void CancelarTransacoes() = 0;

    // An empty function clears the handler.
    virtual TOnMensagemAoOperador GetOnMensagemAoOperador() const = 0;
    virtual void SetOnMensagemAoOperador(TOnMensagemAoOperador handler) = 0;
    virtual TOnImprimirComprovante GetOnImprimirComprovante() const = 0;
    virtual void SetOnImprimirComprovante(TOnImprimirComprovante handler) = 0;
    virtual TOnErroImpressaoComprovante GetOnErroImpressaoComprovante() const = 0;
    virtual void SetOnErroImpressaoComprovante(TOnErroImpressaoComprovante handler) = 0;
    virtual TOnCancelamentoImpressao GetOnCancelamentoImpressao() const = 0;
    virtual void SetOnCancelamentoImpressao(TOnCancelamentoImpressao handler) = 0;
};
using ITefServicePtr = std::shared_ptr<ITefService>;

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
