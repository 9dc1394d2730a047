#pragma once
// The customer-credit ledger as the till and the sale screen use it: the credit a customer
// holds by CPF/CNPJ (table CREDITOS) and its entries (CREDITOS_LANC). Posting, using,
// reversing and deleting entries work in the database and transaction the ledger was made
// on (payments/ServicosPagamento.h NovosCreditos) and never commit.
//
// TCreditos implements it over the tables CREDITOS, CREDITOS_LANC and CREDITOS_AUTZ;
// payments::RegistrarServicosPagamento registers its creator.
#include <QString>
#include <memory>

#include "core/DateTime.h"
#include "core/Variant.h"
#include "data/Consulta.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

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
    // Deletes a reversed entry and the entries that reverse it; balances are left as they
    // are, so an entry not yet reversed is refused (core::EValidationError): reverse first.
    virtual void ExcluirLancamento(int lancamentoId) = 0;
};

using ICreditosPtr = std::shared_ptr<ICreditos>;

// The ledger on one database and transaction (the caller keeps them alive). Documents are
// reduced to their digits first; 11 digits are a CPF, 14 a CNPJ, anything else raises
// core::EArgumentoInvalido "CPF/CNPJ inválido". Amounts are compared within 0.0001. Every
// statement runs in the transaction given; nothing is committed here.
class TCreditos final : public ICreditos
{
public:
    TCreditos(platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    int BaixarCredito(const QString& cpfCnpj, const QString& codOperacao, double valor,
                      const core::DateTime& momento, int usuarioId, const core::Variant& notaId,
                      const core::Variant& ressarcimentoId, const core::Variant& pedidoId,
                      const core::Variant& recebimentoId) override;
    // Also raises "Valor inválido" (below 0), "CPF inválido" / "CNPJ inválido" (check
    // digits) and core::ERecNotFoundError "Cliente não cadastrado".
    int LancarCredito(const QString& cpfCnpj, const QString& codOperacao, double valor, double valorRessarcivel,
                      const core::DateTime& momento, int usuarioId, const core::Variant& devolucaoId,
                      const core::Variant& adiantamentoId, const core::Variant& recebimentoId) override;
    double GetSaldo(const QString& cpfCnpj) override;
    // By customer code: the credit of its CPF, or of its CNPJ when the CPF is empty.
    double GetSaldoPorCodigo(int clienteId) override;
    double GetSaldoRessarcivel(const QString& cpfCnpj) override;
    double GetSaldoRessarcivelPorCodigo(int clienteId) override;
    // The sum of the entries up to the end of that day.
    double GetSaldoNaData(const QString& cpfCnpj, const core::DateTime& data) override;
    bool GetSaldosPorCodigo(int clienteId, double& saldo, double& ressarcivel) override;
    bool GetSaldos(const QString& cpfCnpj, double& saldo, double& ressarcivel) override;
    // Columns id, dh_lanc, acodempresa, cod_op, desc_op, valor, cod_usuario (Null when the
    // entry has no attachment row), lanc_estornado_id; from the start of `de` to the end of `ate`.
    data::IConsultaPtr ObterHistorico(const QString& cpfCnpj, bool decrescente, const core::DateTime& de,
                                      const core::DateTime& ate) override;
    // The authorisation must be the document's and available; it is marked used ("B"). The
    // balance and its refundable part both go down, so the refundable part never exceeds it.
    int EfetuarPagamento(const QString& cpfCnpj, const QString& codigoAutorizacao, const QString& codOperacao,
                         double valor) override;
    // Also refuses (core::EValidationError) an entry already reversed and a reversal.
    int EstornarLancamento(int lancamentoId, int usuarioId, bool ignorarLimiteIdade) override;
    // Refuses (core::EValidationError) an entry not reversed, which would leave the balance
    // without it, and a reversal alone: reverse first, then delete the entry reversed.
    void ExcluirLancamento(int lancamentoId) override;

private:
    // The digits of the document, raising "CPF/CNPJ inválido" unless 11 or 14 remain.
    static QString SomenteDigitos(const QString& cpfCnpj);

    platform::TIBDatabase* m_database;
    platform::TIBTransaction* m_transaction;
};

} // namespace payments
