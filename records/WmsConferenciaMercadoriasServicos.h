#pragma once
// The goods-check synchronisation service with the WMS: for now its product operations
// (the product's WMS id, looked up by SKU or created; a product's update; the id stored
// in PRODUTOS.PRODUCT_ID). It reaches the WMS only through the WMS REST client
// (remote::IWmsClient, made by the creator registered in data/ServiceFactories.h) and the
// database through the session it was given, or the global connection without one.
//
// Secrets: the settings carry the WMS API key. It goes to the client and nowhere else;
// should a WMS message echo it, the copy this service logs or raises shows it masked.
//
// Created per use and held through its interface; used by the thread that owns its
// connection.
#include <QString>
#include <functional>
#include <memory>

#include "commerce/Financeiro.h"
#include "core/Bundle.h"
#include "data/Connection.h"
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
    bool EnviarConferenciasEntrada(int pedidoId) override;
    bool ProcessarConferenciaFinalizada(const QString& conferenciaId) override;
    bool SincronizarPedido(int pedidoId) override;
    bool EnviarPedido(int pedidoId) override;
    bool AtualizarItensPedido(int pedidoId) override;
    bool BloquearPedido(int pedidoId) override;
    bool DesbloquearPedido(int pedidoId) override;
    bool CancelarPedido(int pedidoId) override;

private:
    // The message with the API key masked.
    QString SemSegredo(const QString& mensagem) const;

    data::IConnectionSessionPtr m_session;
    std::shared_ptr<core::TConfiguration> m_settings;
    remote::IWmsClientPtr m_client;
    TWmsProgressEvent m_onProgress;
};

} // namespace records
