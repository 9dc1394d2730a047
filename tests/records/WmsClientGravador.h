#pragma once
// A WMS client for the tests: it records every call with its arguments and answers as it
// is told (found, not found, failing with a message). Registered as the process's WMS
// client creator by Registrar (and removed by Remover), it hands out itself and keeps the
// settings it was created with.
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/Variant.h"
#include "data/ServiceFactories.h"
#include "remote/WmsClient.h"

namespace testwms {

// One call: the operation's name and its arguments as texts (a Variant field as its text,
// "<unassigned>" or "<null>").
struct TChamadaWms
{
    QString operacao;
    QStringList argumentos;
};

class TWmsClientGravador : public remote::IWmsClient
{
public:
    enum class Modo
    {
        Responde,      // answers with `id`
        NaoEncontrado, // core::ERecNotFoundError with `mensagem` ("Produto não encontrado")
        Falha,         // core::Exception with `mensagem`
        Recusa,        // core::EOperacaoInvalida with `mensagem` (an answer 422)
    };
    struct TResposta
    {
        Modo modo = Modo::Responde;
        QString id;
        QString mensagem;
    };

    // The product looked up by SKU: unknown unless told otherwise.
    TResposta consulta{Modo::NaoEncontrado, QString(), QStringLiteral("Produto não encontrado")};
    TResposta criacao{Modo::Responde, QStringLiteral("wms-prod-1"), QString()};
    TResposta atualizacao{Modo::Responde, QString(), QString()};

    std::vector<TChamadaWms> chamadas;
    // The last update request as received.
    remote::TWmsUpdateProductRequest ultimaAtualizacao;
    // The settings of the last creation through the registered creator.
    core::IConfigurationPtr settings;

    void CriarProduto(const remote::TWmsCreateProductRequest& request,
                      remote::TWmsCreateProductResponse& response) override
    {
        chamadas.push_back({QStringLiteral("CriarProduto"), {request.sku, request.name, request.partNumber, request.gtin14}});
        Responder(criacao);
        response = {};
        response.id = criacao.id;
        response.sku = request.sku;
    }

    void AtualizarProduto(const QString& id, const remote::TWmsUpdateProductRequest& request) override
    {
        chamadas.push_back({QStringLiteral("AtualizarProduto"),
                            {id, Texto(request.sku), Texto(request.name), Texto(request.partNumber), Texto(request.gtin14)}});
        ultimaAtualizacao = request;
        Responder(atualizacao);
    }

    void ObterProdutoPorSku(const QString& sku, remote::TWmsProduct& product) override
    {
        chamadas.push_back({QStringLiteral("ObterProdutoPorSku"), {sku}});
        Responder(consulta);
        product = {};
        product.id = consulta.id;
        product.sku = sku;
    }

    // ---- orders and goods checks ----------------------------------------------------------
    TResposta pedido{Modo::Responde, QStringLiteral("wms-ped-1"), QString()};
    TResposta atualizacaoPedido{Modo::Responde, QString(), QString()};
    TResposta operacaoPedido{Modo::Responde, QString(), QString()};
    TResposta criacaoConferencia{Modo::Responde, QStringLiteral("wms-conf-1"), QString()};
    TResposta leituraConferencia{Modo::Responde, QStringLiteral("FINISHED"), QString()};
    std::vector<remote::TWmsCreateOrderRequest> pedidosCriados;
    std::vector<std::pair<QString, remote::TWmsUpdateOrderRequest>> pedidosAtualizados;
    std::vector<remote::TWmsCreateOrderCheckingRequest> conferenciasCriadas;
    // The answers of the order updates in turn; true once they run out.
    std::vector<bool> respostasAtualizacaoPedido;
    // The answer of one order operation by name ("CancelarPedidoPorNumero"), over
    // `operacaoPedido`.
    std::map<QString, TResposta> porOperacao;
    // The ids of the checks created, one per call in turn; `criacaoConferencia.id` once
    // they run out.
    std::vector<QString> idsConferencias;
    // The status of a check by its id, over `leituraConferencia`.
    std::map<QString, QString> estadosConferencias;

    void CriarPedido(const remote::TWmsCreateOrderRequest& request, QString& id) override
    {
        chamadas.push_back({QStringLiteral("CriarPedido"), {request.orderNumber}});
        Responder(pedido);
        pedidosCriados.push_back(request);
        id = pedido.id;
    }

    bool AtualizarPedidoPorNumero(const QString& number, const remote::TWmsUpdateOrderRequest& request) override
    {
        chamadas.push_back({QStringLiteral("AtualizarPedidoPorNumero"), {number}});
        Responder(atualizacaoPedido);
        pedidosAtualizados.emplace_back(number, request);
        if (respostasAtualizacaoPedido.empty())
            return true;
        const bool resposta = respostasAtualizacaoPedido.front();
        respostasAtualizacaoPedido.erase(respostasAtualizacaoPedido.begin());
        return resposta;
    }

    void BloquearPedidoPorNumero(const QString& number) override { OperacaoPedido(QStringLiteral("BloquearPedidoPorNumero"), number); }
    void DesbloquearPedidoPorNumero(const QString& number) override { OperacaoPedido(QStringLiteral("DesbloquearPedidoPorNumero"), number); }
    void CancelarPedidoPorNumero(const QString& number) override { OperacaoPedido(QStringLiteral("CancelarPedidoPorNumero"), number); }

    void CriarConferencia(const remote::TWmsCreateOrderCheckingRequest& request,
                          remote::TWmsCreateOrderCheckingResponse& response) override
    {
        chamadas.push_back({QStringLiteral("CriarConferencia"), {request.orderNumber}});
        Responder(criacaoConferencia);
        conferenciasCriadas.push_back(request);
        response.id = criacaoConferencia.id;
        if (!idsConferencias.empty()) {
            response.id = idsConferencias.front();
            idsConferencias.erase(idsConferencias.begin());
        }
    }

    // The check's status is `leituraConferencia.id`.
    void ObterConferencia(const QString& id, remote::TWmsOrderChecking& checking) override
    {
        chamadas.push_back({QStringLiteral("ObterConferencia"), {id}});
        Responder(leituraConferencia);
        checking = {};
        checking.id = id;
        checking.status = leituraConferencia.id;
        const auto it = estadosConferencias.find(id);
        if (it != estadosConferencias.end())
            checking.status = it->second;
    }

    void OperacaoPedido(const QString& nome, const QString& number)
    {
        chamadas.push_back({nome, {number}});
        const auto it = porOperacao.find(nome);
        Responder(it != porOperacao.end() ? it->second : operacaoPedido);
    }

    // The operations called, in order.
    QStringList Operacoes() const
    {
        QStringList nomes;
        for (const TChamadaWms& c : chamadas)
            nomes << c.operacao;
        return nomes;
    }

    static QString Texto(const core::Variant& v)
    {
        if (v.isEmpty())
            return QStringLiteral("<unassigned>");
        if (v.isNull())
            return QStringLiteral("<null>");
        return v.toString();
    }

    // Makes a recorder the process's WMS client.
    static std::shared_ptr<TWmsClientGravador> Registrar()
    {
        auto gravador = std::make_shared<TWmsClientGravador>();
        std::weak_ptr<TWmsClientGravador> fraco = gravador;
        core::RegistrarServico(data::kCriadorClienteWms, [fraco](const core::IConfigurationPtr& s) -> remote::IWmsClientPtr {
            auto g = fraco.lock();
            if (g)
                g->settings = s;
            return g;
        });
        return gravador;
    }

    static void Remover() { core::RemoverServico(data::kCriadorClienteWms); }

private:
    static void Responder(const TResposta& resposta)
    {
        switch (resposta.modo) {
        case Modo::Responde: return;
        case Modo::NaoEncontrado: throw core::ERecNotFoundError(resposta.mensagem);
        case Modo::Falha: throw core::Exception(resposta.mensagem);
        case Modo::Recusa: throw core::EOperacaoInvalida(resposta.mensagem);
        }
    }
};

} // namespace testwms
