#pragma once
// The sellers and brokers of the current company (table VENDEDORES), who earn commissions.
// Every lookup is restricted to the current company and binds its values. A new seller
// receives its own money account (a credit account in the "VENDEDORES" group when the
// company has that group account): the account is made after the seller row is written,
// in the module's transaction and under a savepoint with it, so a refused row or a
// refused account leaves neither behind and a retry makes exactly one. Nothing commits:
// the caller ends the unit of work.
//
// Threads: a module is used by the thread that owns its connection.
#include <QString>

#include "core/Variant.h"
#include "data/AddrBizObj.h"
#include "platform/DataSet.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace commerce {

class TVendedores : public data::TPessoas
{
public:
    TVendedores();
    TVendedores(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TVendedores() override;

    // The seller of the current company with the code; a Null code finds nothing.
    bool Localizar(const core::Variant& key) override;
    // The sellers of the current company in the order given (column names, each with ASC
    // or DESC). Flags -1: all; otherwise FiltroAbrirTodos(flags).
    bool AbrirTodos(const QString& orderBy, int flags) override;
    // Whether the current company has a seller with the code, read in the module's
    // transaction.
    bool Existe(const core::Variant& key) override;

    // The condition the flags add: 1 sellers "V", 2 brokers "C", 4 active only.
    static QString FiltroAbrirTodos(int flags);

    core::Variant GetCodigo() override;
    QString GetNome() override;
    void SetCodigo(const core::Variant& value) override;
    void SetNome(const QString& value) override;

    double GetPercComissao();
    double GetPercComissaoPrazo();
    void GetContaId(core::Variant& contaId);
    void SetContaId(const core::Variant& contaId);

    // The password kept in ASENHA in the users' stored form (data::SenhaParaArmazenar),
    // never in clear and never logged.
    QString GetSenha();
    void SetSenha(const QString& senha);

    // The name of the current company's seller with the code, read on the global
    // connection's lookup transaction; false and an empty name when there is none.
    static bool ObterNome(const QString& codigo, QString& nome);

    static inline const QString kGrupoContas = QStringLiteral("VENDEDORES");

protected:
    void qryDadosAfterOpen() override;

private:
    static data::TTableDef Tabela();
    void Init();
    void NovoRegistro();
    void AntesDeGravar();
    void GravarRegistro(platform::TUpdateKind kind, platform::TUpdateAction& action);
    void CriarContaDoVendedor();
    void IniciarTransacao();
};

} // namespace commerce
