#pragma once
// The goods-check synchronisation service with the WMS: the product operations (the
// product's WMS id, looked up by SKU or created; a product's update; the id stored in
// PRODUTOS.PRODUCT_ID) and the order operations, which send the waiting rows of the
// order queue (TBL_ITENS_SEPARACAO) to the WMS and mark them processed, send goods entry
// checks and read back finished ones, and lock, unlock and cancel orders there. It reaches
// the WMS only through the WMS REST client (remote::IWmsClient, made by the creator
// registered in data/ServiceFactories.h) and the database through the session it was
// given, or the global connection without one.
//
// Units of work: the order operations never commit the caller's work. They run on a
// transaction of the service's own on the same database (the station's default
// transaction lines, with their lock time-out), commit it at each step that the WMS has
// accepted, and roll it back to the last such commit when a call fails or is refused: a
// queue row is marked processed only together with the call that sent it.
//
// Secrets: the settings carry the WMS API key. It goes to the client and nowhere else;
// should a WMS message echo it, the copy this service logs or raises shows it masked.
//
// Created per use and held through its interface; used by the thread that owns its
// connection.
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "commerce/Financeiro.h"
#include "core/Bundle.h"
#include "data/Connection.h"
#include "data/DataSetBizObj.h"
#include "remote/WmsClient.h"

namespace records {

using TWmsProgressEvent = std::function<void(const QString& mensagem)>;

class IWmsConferenciaMercadoriasServicos : public commerce::IWmsProdutos
{
public:
    virtual void SetOnProgress(TWmsProgressEvent evento) = 0;
    virtual TWmsProgressEvent GetOnProgress() const = 0;
    void ObterOuCriarProduto(const QString& sku, const QString& nome, const QString& partNumber,
                             const QString& gtin14, QString& productId) override = 0;
    void AtualizarProduto(const QString& productId, const QString& sku, const QString& nome,
                          const QString& partNumber, const QString& gtin14) override = 0;
    void GravarProductID(const QString& codProduto, const QString& productId,
                         platform::TIBTransaction* transaction) override = 0;
    virtual bool EnviarConferenciasEntrada(int pedidoId) = 0;
    virtual bool ProcessarConferenciaFinalizada(const QString& conferenciaId) = 0;
    virtual bool SincronizarPedido(int pedidoId) = 0;
    virtual bool EnviarPedido(int pedidoId) = 0;
    virtual bool AtualizarItensPedido(int pedidoId) = 0;
    virtual bool BloquearPedido(int pedidoId) = 0;
    virtual bool DesbloquearPedido(int pedidoId) = 0;
    virtual bool CancelarPedido(int pedidoId) = 0;
};
using IWmsConferenciaMercadoriasServicosPtr = std::shared_ptr<IWmsConferenciaMercadoriasServicos>;

class TWmsConferenciaMercadoriasServicos : public IWmsConferenciaMercadoriasServicos
{
public:
    // Copies the settings into a configuration of its own and creates the client on it. A
    // missing or blank "server.end_point" raises core::EValidationError "Informe um
    // endereço web válido nas configurações do sistema e tente novamente", a missing or
    // blank "server.api_key" "O token de acesso (api_key), não foi informado. Verifique e
    // tente novamente"; without a registered client data::EServicoIndisponivel.
    TWmsConferenciaMercadoriasServicos(data::IConnectionSessionPtr session, const core::IBundlePtr& settings);
    static IWmsConferenciaMercadoriasServicosPtr Create(data::IConnectionSessionPtr session,
                                                        const core::IBundlePtr& settings);

    void SetOnProgress(TWmsProgressEvent evento) override { m_onProgress = std::move(evento); }
    TWmsProgressEvent GetOnProgress() const override { return m_onProgress; }

    // The id of the product with the SKU; created when the WMS does not know it. A lookup
    // failing other than by "not found" is logged (DEBUG) and creation is tried; a failed
    // creation is logged (DEBUG) and raised as core::EValidationError with its message.
    void ObterOuCriarProduto(const QString& sku, const QString& nome, const QString& partNumber,
                             const QString& gtin14, QString& productId) override;
    // Sends all four texts; a failure is logged (DEBUG) and raised as
    // core::EValidationError with its message.
    void AtualizarProduto(const QString& productId, const QString& sku, const QString& nome,
                          const QString& partNumber, const QString& gtin14) override;
    // PRODUTOS.PRODUCT_ID of the current company's product, in the given transaction, else
    // the session's, else the global connection's default one. Not committed.
    void GravarProductID(const QString& codProduto, const QString& productId,
                         platform::TIBTransaction* transaction) override;

    // ---- orders and goods checks ----------------------------------------------------------
    // Orders are addressed on the WMS by their reference: the type label ("V" DAV, "P" PV,
    // "S" DAVOS, "T" DAT, "R" OS, others none) and the number in ten digits. Unless said
    // otherwise a client error rolls back to the last commit and is raised with the API
    // key masked; progress messages go to the progress event.

    // Sends the order's waiting goods entry checks (queue rows "E"/"U"/"F"), one check per
    // row; a row is marked processed, and its item keeps the check id, only when the WMS
    // gave the check an id. False when none is waiting.
    bool EnviarConferenciasEntrada(int pedidoId) override;
    // True when the WMS reports the check finished, after setting its items to "C" and
    // the first item's queue rows' STATUS_WMS to "C" (committed). A check not finished:
    // false, nothing written. A blank id raises core::EValidationError without a call; an
    // id no item holds core::ERecNotFoundError. Every error is logged (ERROR) and raised.
    bool ProcessarConferenciaFinalizada(const QString& conferenciaId) override;
    // Dispatches the order's waiting queue rows by (OP_TYPE, STATUS) pair, in the order of
    // each pair's first row: "N" EnviarPedido, item rows "E" AtualizarItensPedido, item
    // rows "F" EnviarConferenciasEntrada. True when any of them answered true.
    bool SincronizarPedido(int pedidoId) override;
    // Creates the order (waiting queue row "N") with its added items, then sends its
    // changed and deleted items; stores the WMS id only when this run created the order.
    // False when no "N" row is waiting. A product that cannot be created aborts with
    // core::EValidationError and the client's message.
    bool EnviarPedido(int pedidoId) override;
    // Sends the waiting item changes in three updates (added, changed, deleted items);
    // the result is the last update's answer, false when none was sent.
    bool AtualizarItensPedido(int pedidoId) override;
    // Lock, unlock, cancel (unlock first) on the WMS. True when the WMS accepted; a
    // refusal (core::EOperacaoInvalida, 422) or an order unknown to the WMS or the
    // database (core::ERecNotFoundError) is logged (ERROR) and gives false; any other
    // error is raised.
    bool BloquearPedido(int pedidoId) override;
    bool DesbloquearPedido(int pedidoId) override;
    bool CancelarPedido(int pedidoId) override;

private:
    // The message with the API key masked.
    QString SemSegredo(const QString& mensagem) const;

    // The service's own session, its transaction started; made on first use.
    data::IConnectionSessionPtr Sessao();
    void Confirmar();
    // Back to the last commit; a failure of the rollback itself is only logged.
    void Desfazer();
    // The rows of a select on the own session, fields by upper-case name.
    std::vector<QHash<QString, core::Variant>> Consultar(const QString& sql, const data::TParamValues& valores);
    int Executar(const QString& sql, const data::TParamValues& valores);
    void Progresso(const QString& mensagem) const;
    // Runs one order operation: a failure rolls back and is raised with the key masked.
    template <typename F>
    auto NaSessao(F&& operacao) -> decltype(operacao());
    // The order's reference on the WMS; an unknown id raises core::ERecNotFoundError.
    void ObterReferenciaPedido(int pedidoId, QString& referencia);
    void GarantirProduto(const QString& codProduto, const QString& descricao, const QString& referencia,
                         const QString& barras);
    void MarcarProcessado(int pedidoId, const core::Variant& itemId, const QString& tipo, const QString& status,
                          const QString& opType);
    bool OperacaoPedido(int pedidoId, bool avisar, void (remote::IWmsClient::*operacao)(const QString&));

    data::IConnectionSessionPtr m_session;
    data::IConnectionSessionPtr m_sessaoPropria;
    std::shared_ptr<core::TConfiguration> m_settings;
    remote::IWmsClientPtr m_client;
    TWmsProgressEvent m_onProgress;
};

} // namespace records
