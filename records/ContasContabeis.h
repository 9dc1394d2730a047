#pragma once
// The chart of accounts (table CONTAS_CONTABEIS) as the postings and the person registers
// reach it: an account found by its CICC code, and the personal account of a customer or
// supplier, made on first use under the account of the customers (CICC "1.1.02") or of
// the suppliers ("2.1.01").
//
// Accounts found by CICC code are kept in a process-wide cache for the rest of the run
// (the chart does not change under a running till), by the trimmed code; a code not
// found is not kept, so an
// account added later is found on the next lookup. The CICC lookups read on the global
// connection's lookup transaction (read-only, read-committed: they see what other
// stations committed). The cache is guarded by a lock; the database work belongs to the
// thread that owns the connection used.
#include <QString>

#include "commerce/Financeiro.h"
#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace records {

// As a module (an instance) it edits the chart's rows on the global connection or on a
// caller's database and transaction; it opens nothing until asked and never commits.
class TContasContabeis : public data::TDataSetBizObj
{
public:
    TContasContabeis();
    TContasContabeis(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TContasContabeis() override;

    // The account with the CODE (not the row id); true when found.
    bool Localizar(const core::Variant& codigo) override;
    // The whole chart in the order given (flags unused); true when not empty.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool AbrirTodos() { return AbrirTodos(QString(), -1); }
    // Whether an account with the ROW_ID exists.
    bool Existe(const core::Variant& rowId) override;

    int GetRowID();
    // Whether the current account is the parent of another; false with no current row.
    bool TemContasFilhas();
    // Whether a posting debits or credits the current account.
    bool PossuiLancamentos();
    // Deletes the current account; a parent raises core::EOperacaoInvalida "Não será
    // possível exluir. Há contas filhas desta conta", one with postings "Não é possível
    // exluir. Há lançamentos feitos para esta conta".
    void Delete() override;

    // "Conta correspondente ao CICC %s não foi localizada. Por favor atualize o plano de
    // contas e tente novamente".
    static const QString kMsgCICCNaoLocalizado;

    // ROW_ID of the account with the CICC code; core::ERecNotFoundError with
    // kMsgCICCNaoLocalizado when the chart has none.
    static int LocalizarIDPorCICC(const QString& cicc);
    // CODIGO of that account; the same failure.
    static void LocalizarCodigoPorCICC(const QString& cicc, QString& codigo);
    // Reads the account of the (trimmed) CICC code from the database and keeps it in the
    // cache; false, and the cache unchanged, when there is none.
    static bool CarregarContaPorCICC(const QString& cicc, int& id, QString& codigo);

    // ROW_ID of the person's own account under the account of `contaMaeCICC`, whose code
    // is the parent's code, "." and the person's id in seven digits. Made when missing, in
    // the given transaction (not committed): "C-%.7d" of type "D" under "1.1.02",
    // otherwise "F-%.7d" of type "C". The parent's CICC failure when it is missing.
    static int ObterContaPessoa(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                int pessoaId, const QString& contaMaeCICC);
    static int ObterContaCliente(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                 int clienteId);
    static int ObterContaFornecedor(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                    int fornecedorId);

    // Forgets every cached account: for a run that moves to another database.
    static void LimparCache();
    static int ContasEmCache();

private:
    static data::TTableDef Tabela();
    void Init();
};

// The chart of accounts as commerce reaches it.
class TPlanoContas : public commerce::IPlanoContas
{
public:
    int LocalizarIDPorCICC(const QString& cicc) override;
    int ObterContaCliente(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                          int clienteId) override;
    int ObterContaFornecedor(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                             int fornecedorId) override;
};

} // namespace records
