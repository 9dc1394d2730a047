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

    double GetSaldo();
    double GetLimite();
    bool GetBloqueada();
    QString GetMotivo();
    bool GetPermiteSaldoNegat();
    // CHECK_LIMITE of the account, and limit checking on in the module.
    bool GetCheckLimite();

    // Movements of the current account, in the module's transaction (never committed).
    // The amount is rounded to the cent (half to even). The account row is locked and the
    // rules checked first (block, negative balance, limit: EContaError), so a refused
    // movement leaves the balance as it was; then one statement changes the balance and
    // returns it, and the module's row is read again. Returns the new balance.
    double DebitarSaldo(double valor);
    double CreditarSaldo(double valor);
    // A movement and its history row ("D" with -valor, "R" with +valor). The sign of
    // `valor` is dropped: a debit of -10 debits 10. The description is cut to 80
    // characters; formaPgto and categoria may be Null.
    void Debitar(const QString& descricao, int usuarioId, double valor, const core::DateTime& dataHora,
                 const core::Variant& formaPgto, const core::Variant& categoria);
    void Creditar(const QString& descricao, int usuarioId, double valor, const core::DateTime& dataHora,
                  const core::Variant& formaPgto, const core::Variant& categoria);

    // The rules on a new balance of the current row: EContaError "A conta %s não permite
    // um saldo negativo" or "Operação excede o limite da conta %s. Limite: %n. Saldo
    // atual: %n" (the balance before the movement).
    void ValidarSaldo(double novoSaldo);
    // A value below 0: EContaError "Valor da Movimentação inválido".
    static void ValidarValorMovimentacao(double valor);

    void HabilitarVerificacaoLimite() { m_verificarLimite = true; }
    void DesabilitarVerificacaoLimite() { m_verificarLimite = false; }
    // While on, blocked accounts take debits and credits (the settlement dialogs).
    bool IgnorarBloqueio = false;

    // Deletes the current account. A refusal of the database reaches the caller as
    // EContaError: "Há um outro registro com o mesmo código" (-803), "Não é possível
    // excluir este registro. Ele está sendo usado em outras tabelas" (-530), else the
    // database's own message.
    void Delete() override;

    // What the movement rules look at, as read from one account row.
    struct TEstado
    {
        QString nome;
        double saldo = 0;
        double limite = 0;
        QString tipo;
        bool bloqueada = false;
        QString motivo;
        bool permiteSaldoNegat = false;
        bool checkLimite = false;
        int vinculo = 0;
    };

private:
    bool m_verificarLimite = true;

    TEstado EstadoAtual();
    void Validar(const TEstado& estado, double novoSaldo) const;
    double Movimentar(double valor, bool debito);
    void GravarHistorico(const QString& descricao, int usuarioId, double valor, const core::DateTime& dataHora,
                         const core::Variant& formaPgto, const core::Variant& categoria, bool debito);

    static data::TTableDef Tabela();
    void Init();
    // Reopens with the module's criteria holding only the given restrictions.
    bool LocalizarPorCriterios(const QList<data::ICriterionPtr>& criterios);
};

} // namespace records
