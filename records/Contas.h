#pragma once
// The money accounts (table CONTAS): cash and bank accounts of the shop, the credit
// accounts of customers and suppliers and the group accounts (type "G"). The module is
// positioned on one account at a time and writes a row through its own statements, which
// never touch SALDO: the balance changes only through the movement statements.
//
// Made on the global connection (the till's module) or on a caller's database and
// transaction (the customer, supplier and seller registers), where every statement runs.
// After construction it is open on account -1, that is empty. The module never commits.
//
// Threads: a module is used by the thread that owns its connection.
#include <QString>

#include "commerce/Financeiro.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace records {

// An account rule refused the operation; the message is the operator's.
class EContaError : public core::Exception
{
public:
    using core::Exception::Exception;
};

class TContas : public data::TDataSetBizObj, public commerce::IContas
{
public:
    TContas();
    TContas(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TContas() override;

    // The account with the id; a Null key returns false and leaves the rows as they are.
    bool Localizar(const core::Variant& key) override;
    // The accounts of the current company in the order given. Flags -1 or 7: every
    // account; otherwise 8 keeps the accounts that belong to nobody, and 2, 4, 1 choose
    // the types "D", "C" and "G" (none chosen: any type).
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool Existe(const core::Variant& key) override;

    // Null raises core::EArgumentoInvalido "O código do cliente não pode ser NULL" (or
    // "... do fornecedor ...").
    bool LocalizarPorCliente(const core::Variant& clienteId) override;
    bool LocalizarPorFornecedor(const core::Variant& fornecedorId) override;
    // Through the module's criteria: tipo "G" and the name.
    bool LocalizarGrupo(const QString& nome) override;

    int GetID() override;
    QString GetNome();
    // "C" 0, "D" 1, any other (the group accounts) 2.
    int GetTipo();
    // 1 a customer's account, 2 a supplier's, 0 neither.
    int GetVinculo();

    // Inserts the account in the module's transaction (the id from CONTASIDGEN, balance
    // and opening balance both the given one, the current company, not blocked) and makes
    // it the current one. A blank name raises EContaError "Nome de Conta inválido".
    void CriarConta(const QString& nome, const QString& numero, const core::DateTime& dataCriacao,
                    double saldoInicial, bool permiteSaldoNegativo, bool contaDebito, double limite,
                    bool checkLimite, const core::Variant& grupoId) override;
    // Sets FORNECEDOR_ID of the current account and writes it at once; an account that
    // already belongs to a customer or supplier raises core::Exception "Esta conta já está
    // vinculada".
    void VincularFornecedor(int fornecedorId) override;

private:
    static data::TTableDef Tabela();
    void Init();
    // Reopens with the module's criteria holding only the given restrictions.
    bool LocalizarPorCriterios(const QList<data::ICriterionPtr>& criterios);
    void IniciarTransacao();
};

} // namespace records
