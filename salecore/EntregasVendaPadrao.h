#pragma once
// The delivery record of a closed sale (ENTREGAS), its receipt and its sending to the
// delivery platform. The receipt builder and the platform client come from other parts of
// the program through the registries below; while one is missing its operation fails with
// a clear message.
#include <QString>
#include <functional>
#include <memory>

#include "core/JsonValue.h"
#include "core/Variant.h"
#include "salecore/EntregasVenda.h"
#include "core/Servicos.h"

namespace salecore {

// The delivery receipt's text from its data document.
class IComprovanteEntrega
{
public:
    virtual ~IComprovanteEntrega() = default;
    virtual QString Gerar(const core::JsonValue& dados) = 0;
};
inline const QString kMsgComprovanteEntregaIndisponivel =
    QStringLiteral("O comprovante de entrega não está disponível nesta versão.");
inline constexpr core::TChaveServico<IComprovanteEntrega> kComprovanteEntrega{"comprovante de entrega"};
IComprovanteEntrega& ComprovanteEntrega(); // data::EServicoIndisponivel while none
// Registers the printing subsystem's delivery voucher under kComprovanteEntrega (start-up).
void RegistrarComprovanteEntrega();

// The delivery platform's client: posts an order, returns the platform's reply document.
// The configuration holds "server.end_point" and "server.api_key" (a secret: never logged).
class IAtivMobClient
{
public:
    virtual ~IAtivMobClient() = default;
    virtual core::JsonValue EnviarPedido(const core::JsonValue& configuracao, const core::JsonValue& pedido) = 0;
    // Tells the platform an order was cancelled ("storeCNPJ", "orderNumber", "cancelDate",
    // "canceledBy"); the reply as EnviarPedido's. A client without it raises
    // data::EServicoIndisponivel kMsgAtivMobIndisponivel.
    virtual core::JsonValue CancelarPedido(const core::JsonValue& configuracao, const core::JsonValue& cancelamento);
};
inline const QString kMsgAtivMobIndisponivel =
    QStringLiteral("A integração com a plataforma de entregas Ativmob não está disponível nesta versão.");
inline constexpr core::TChaveServico<IAtivMobClient> kAtivMobClient{"cliente da plataforma de entregas"};
IAtivMobClient& AtivMobClient(); // data::EServicoIndisponivel while none

// The platform client's configuration from the company parameters ("server.end_point",
// "server.api_key"); the key is a secret: never logged.
core::JsonValue ConfiguracaoAtivmob();
// The order's code on the platform: the trimmed type label and the number in ten digits.
QString CodigoPedidoAtivmob(const QString& tipo, int numero);
// The transaction id of a reply the platform registered (not blank, "resultCode" 0 and
// "transaction_id" above 0), else 0.
qint64 TransacaoRegistradaAtivmob(const core::JsonValue& resposta);

// The delivery record on the default transaction (the closing commits it).
class TEntregasVendaPadrao : public IEntregasVenda
{
public:
    // numeroCaixa gives the till number when a delivery is written.
    explicit TEntregasVendaPadrao(std::function<int()> numeroCaixa);
    int RegistrarEntrega(const core::Variant& codEntregador, int notaId, const core::Variant& pedidoId,
                         double vrAReceber, double troco, const QString& observacao) override;

private:
    std::function<int()> m_numeroCaixa;
};

// Registers TEntregasVendaPadrao as the sale's delivery side (start-up).
void RegistrarEntregasVendaPadrao(std::function<int()> numeroCaixa);

inline const QString kMsgEntregaNaoLocalizada =
    QStringLiteral("Dados da entrega não localizado. Verifique e tente novamente");
inline const QString kMsgComprovanteNaoArmazenado =
    QStringLiteral("Não foi possível armazenar o comprovante de entrega");
inline const QString kMsgEntregaSemDados = QStringLiteral(
    "Erro: Não foi possível enviar a entrega pro Ativmob. Nenhum dado pra entrega foi localizado");

// The delivery receipt's data document of the sale (document id); entregaId gets the
// delivery's id.
core::JsonValue DadosComprovanteEntrega(int notaId, int numeroCaixa, const core::Variant& sessaoId,
                                        double vrTrocoPara, int* entregaId = nullptr);

// Builds the delivery receipt, stores it on the delivery row (committing the default
// transaction) and prints it with imprimir (the till receipt printer when empty), stored
// or not. A failed storing raises core::EOperationError kMsgComprovanteNaoArmazenado after
// the printing.
void ImprimirComprovanteEntrega(int notaId, int numeroCaixa, const core::Variant& sessaoId, double vrTrocoPara,
                                const std::function<bool(const QString&)>& imprimir = {});

// Sends the sale's delivery to the platform; true when the platform took it and its
// transaction id was written on the delivery (default transaction, not committed). False
// when it was sent before or the platform refused it.
bool EnviarEntregaAtivmob(int notaId);

} // namespace salecore
