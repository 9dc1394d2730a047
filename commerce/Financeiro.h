#pragma once
// What the registers of this library use of the orders, fiscal records and finance
// subsystem (records/), which itself builds on this library: the money accounts, the chart
// of accounts and the product link with the WMS service.
//
// records/ registers its implementations under the keys below at start-up
// (records::RegistrarServicos). Until it has, asking for one of them raises
// data::EServicoIndisponivel naming the service, and the operation that needed it does
// nothing: no stand-in ever answers.
//
// The objects handed out belong to the thread that asked for them.
#include <QString>
#include <functional>
#include <memory>

#include "core/Bundle.h"
#include "core/DateTime.h"
#include "core/Servicos.h"
#include "core/Variant.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace commerce {

// The money accounts (table CONTAS) as the customer, supplier and seller registers use
// them. Made on the caller's database and transaction, where every statement runs; nothing
// is committed.
class IContas
{
public:
    virtual ~IContas() = default;

    // The account of the customer or supplier becomes the current one; true when found. A
    // Null code raises core::EArgumentoInvalido "O código do cliente não pode ser NULL" (or
    // "... do fornecedor ...").
    virtual bool LocalizarPorCliente(const core::Variant& clienteId) = 0;
    virtual bool LocalizarPorFornecedor(const core::Variant& fornecedorId) = 0;
    // The group account (type "G") with this name becomes the current one; true when found.
    virtual bool LocalizarGrupo(const QString& nome) = 0;
    // ID of the current account.
    virtual int GetID() = 0;
    // Inserts an account of the current company and makes it the current one. A blank name
    // raises EContaError "Nome de Conta inválido".
    virtual void CriarConta(const QString& nome, const QString& numero, const core::DateTime& dataCriacao,
                            double saldoInicial, bool permiteSaldoNegativo, bool contaDebito, double limite,
                            bool checkLimite, const core::Variant& grupoId) = 0;
    // Links the current (free) account to the supplier; an account already linked raises
    // "Esta conta já está vinculada".
    virtual void VincularFornecedor(int fornecedorId) = 0;
};
using IContasPtr = std::unique_ptr<IContas>;

// The chart of accounts (table CONTAS_CONTABEIS).
class IPlanoContas
{
public:
    virtual ~IPlanoContas() = default;

    // ROW_ID of the account with the CICC code; core::ERecNotFoundError "Conta
    // correspondente ao CICC %s não foi localizada. Por favor atualize o plano de contas e
    // tente novamente" when the chart has none.
    virtual int LocalizarIDPorCICC(const QString& cicc) = 0;
    // The customer's (supplier's) own account under "1.1.02" ("2.1.01"), created in the
    // given transaction when missing; its ROW_ID.
    virtual int ObterContaCliente(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                  int clienteId) = 0;
    virtual int ObterContaFornecedor(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                     int fornecedorId) = 0;
};
using IPlanoContasPtr = std::shared_ptr<IPlanoContas>;

// The product operations of the WMS goods-check service.
class IWmsProdutos
{
public:
    virtual ~IWmsProdutos() = default;

    // The product's id on the WMS, looked up by SKU and created when the WMS does not know
    // it. A failed creation raises core::EValidationError with the WMS's message.
    virtual void ObterOuCriarProduto(const QString& sku, const QString& nome, const QString& partNumber,
                                     const QString& gtin14, QString& productId) = 0;
    // Sends all four texts (an empty one as an empty string). A failure raises
    // core::EValidationError with the WMS's message.
    virtual void AtualizarProduto(const QString& productId, const QString& sku, const QString& nome,
                                  const QString& partNumber, const QString& gtin14) = 0;
    // PRODUTOS.PRODUCT_ID of the product code, in the transaction (the connection's default
    // one when null); not committed.
    virtual void GravarProductID(const QString& codProduto, const QString& productId,
                                 platform::TIBTransaction* transaction) = 0;
};
using IWmsProdutosPtr = std::shared_ptr<IWmsProdutos>;

using TCriadorContas = std::function<IContasPtr(platform::TIBDatabase* database, platform::TIBTransaction* transaction)>;
inline constexpr core::TChaveServico<TCriadorContas> kCriadorContas{"cadastro de contas"};
inline constexpr core::TChaveServico<IPlanoContas> kPlanoContas{"plano de contas"};
// The service on settings holding "server.end_point" and "server.api_key" (the service
// keeps its own copy); raises what the creation raises.
using TCriadorServicoWms = std::function<IWmsProdutosPtr(const core::IConfigurationPtr& settings)>;
inline constexpr core::TChaveServico<TCriadorServicoWms> kCriadorServicoWms{"integração com o servidor WMS"};

// A new accounts module on the database and transaction.
IContasPtr NovasContas(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
// The chart of accounts.
IPlanoContasPtr PlanoContas();
// A new WMS service on the settings.
IWmsProdutosPtr NovoServicoWms(const core::IConfigurationPtr& settings);

} // namespace commerce
