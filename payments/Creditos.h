#pragma once
// The customer-credit ledger as the till and the sale screen use it: the credit a customer
// holds by CPF/CNPJ (table CREDITOS) and its entries (CREDITOS_LANC). Posting, using,
// reversing and deleting entries work in the database and transaction the ledger was made
// on (payments/ServicosPagamento.h NovosCreditos) and never commit.
//
// Implemented by the payments subsystem, which registers its creator; this build declares
// the interface for the callers written against it.
#include <QString>
#include <memory>

#include "core/DateTime.h"
#include "core/Variant.h"
#include "data/Consulta.h"

namespace payments {

class ICreditos
{
public:
    virtual ~ICreditos() = default;

    // Uses credit: a negative entry of `valor` (the refundable part first). Raises
    // core::EArgumentoInvalido "Valor inválido" or "Saldo insuficiente para realizar
    // operação", core::Exception "Não há nenhum crédito para o CPF/CNPJ informado".
    // The four ids are Null when not given. Returns the entry id.
    virtual int BaixarCredito(const QString& cpfCnpj, const QString& codOperacao, double valor,
                              const core::DateTime& momento, int usuarioId, const core::Variant& notaId,
                              const core::Variant& ressarcimentoId, const core::Variant& pedidoId,
                              const core::Variant& recebimentoId) = 0;
    // Posts credit; returns the entry id.
    virtual int LancarCredito(const QString& cpfCnpj, const QString& codOperacao, double valor,
                              double valorRessarcivel, const core::DateTime& momento, int usuarioId,
                              const core::Variant& devolucaoId, const core::Variant& adiantamentoId,
                              const core::Variant& recebimentoId) = 0;
    virtual double GetSaldo(const QString& cpfCnpj) = 0;
    virtual double GetSaldoPorCodigo(int clienteId) = 0;
    virtual double GetSaldoRessarcivel(const QString& cpfCnpj) = 0;
    virtual double GetSaldoRessarcivelPorCodigo(int clienteId) = 0;
    virtual double GetSaldoNaData(const QString& cpfCnpj, const core::DateTime& data) = 0;
    virtual bool GetSaldosPorCodigo(int clienteId, double& saldo, double& ressarcivel) = 0;
    virtual bool GetSaldos(const QString& cpfCnpj, double& saldo, double& ressarcivel) = 0;
    // The history statement with its parameters set, for the caller to open.
    virtual data::IConsultaPtr ObterHistorico(const QString& cpfCnpj, bool decrescente, const core::DateTime& de,
                                              const core::DateTime& ate) = 0;
    // Uses credit against a refund authorisation; returns the entry id.
    virtual int EfetuarPagamento(const QString& cpfCnpj, const QString& codigoAutorizacao,
                                 const QString& codOperacao, double valor) = 0;
    // Reverses an entry; core::EValidationError "O lançamento não é estornável" when it is
    // older than 30 days (unless ignored) or of another company. Returns the reversal's id.
    virtual int EstornarLancamento(int lancamentoId, int usuarioId, bool ignorarLimiteIdade) = 0;
    // Deletes an entry and the entries that reverse it; balances are left as they are.
    virtual void ExcluirLancamento(int lancamentoId) = 0;
};

using ICreditosPtr = std::shared_ptr<ICreditos>;

} // namespace payments
