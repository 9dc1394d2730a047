#pragma once
// Receivable titles (table CONTASRECEBER): the amounts customers owe the shop, one row an
// instalment, cheque, card receivable or bank slip. TBaseTitulos holds the defaults of a
// new title and the accessors of the common columns; TContasReceber finds the titles of a
// sale or order, cancels them with the sale or order, and computes a title's days late,
// interest, fine and updated value.
//
// Made on the global connection or on a caller's database and transaction, where every
// statement runs; nothing here commits. Every lookup is restricted to the current company
// and binds its values (Existe alone tests the id in any company). The first lookup orders
// by ID.
#include <QJsonObject>
#include <QString>
#include <functional>

#include "core/DateTime.h"
#include "core/Servicos.h"
#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace records {

class TBaseTitulos : public data::TDataSetBizObj
{
public:
    ~TBaseTitulos() override;

    // Only the subclasses find, list and test titles: these raise core::EOperacaoInvalida.
    bool Localizar(const core::Variant& key) override;
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool Existe(const core::Variant& key) override;

    int GetID();
    void SetID(int id);
    QString GetDocumento();
    void SetDocumento(const QString& valor);
    QString GetTipoDoc();
    void SetTipoDoc(const QString& valor);
    core::DateTime GetDataEmissao();
    void SetDataEmissao(const core::DateTime& valor);
    core::DateTime GetDataVencto();
    void SetDataVencto(const core::DateTime& valor);
    void SetDataVenctoReal(const core::DateTime& valor);
    void SetDataHoraAtual(const core::DateTime& valor);
    void SetDataPgto(const core::Variant& valor);
    void SetStatus(const QString& valor);
    void SetSituacao(const QString& valor);
    void SetDesdobramento(const QString& valor);
    void SetLancAutom(const QString& valor);
    void SetACodEmpresa(const QString& valor);
    double GetValorNominal();
    void SetValorNominal(double valor);
    void SetValorOriginal(double valor);
    void SetJuros(double valor);
    void SetMulta(double valor);
    double GetDesconto();
    void SetDesconto(double valor);
    double GetValorPago();
    void SetValorPago(double valor);
    double GetVrAbatimento();
    // Null clears the column.
    void SetBanco(const core::Variant& valor);
    void SetAgencia(const core::Variant& valor);
    void SetContaNo(const core::Variant& valor);
    void SetChequeNo(const core::Variant& valor);
    void SetChequeC3(const core::Variant& valor);
    void SetObservacao(const core::Variant& valor);
    void SetAObsAdicional(const core::Variant& valor);
    void SetCategoriaID(const core::Variant& valor);
    void SetContaID(const core::Variant& valor);
    void SetPedidoID(const core::Variant& valor);
    void SetContaCredID(const core::Variant& valor);
    void SetContaDebID(const core::Variant& valor);
    void SetLEnviarConta(bool valor);

protected:
    explicit TBaseTitulos(data::TTableDef tabela);
    TBaseTitulos(data::TTableDef tabela, platform::TIBDatabase* database, platform::TIBTransaction* transaction);
};

class TContasReceber : public TBaseTitulos
{
public:
    TContasReceber();
    TContasReceber(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TContasReceber() override;

    // The title with the id in the current company; a Null key, or one that is no whole
    // number, opens empty. Keeps the order of the previous lookup.
    bool Localizar(const core::Variant& key) override;
    // The titles of the current company in the order given (column names only).
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool Existe(const core::Variant& key) override;
    bool LocalizarPorVenda(int vendaId, const QString& orderBy);
    // Keeps the order of the previous lookup.
    bool LocalizarPorPedido(int pedidoId);

    int GetClienteID();
    void SetClienteID(int valor);
    core::Variant GetVendaID();
    void SetVendaID(const core::Variant& valor);
    void SetEmitChqID(const core::Variant& valor);
    int GetNossoNumero();
    void SetNossoNumero(int valor);
    int GetAgenteCobrancaID();
    void SetAgenteCobrancaID(int valor);
    void SetRecbtoEletrID(int valor);
    void SetCrtNsu(const QString& valor);
    void SetCrtNomeAdm(const QString& valor);
    void SetCrtRedeAdq(const QString& valor);
    void SetCrtNumAutz(const QString& valor);

    // Cancels the titles of a sale (fiscal document id) or of an order: each open title is
    // logged (log_sys type 6) and, with the company's credit control on, debited from the
    // customer's credit account by its face value; then every open title of the sale or
    // order becomes "C" (settled and already cancelled ones are left as they are). Only the
    // current company's titles are touched. All in the given transaction (the global
    // default one for CancelarTitulosDaVenda), log rows included, so the caller's rollback
    // undoes everything. A refused debit raises the account's EContaError.
    static void CancelarTitulosDaVenda(int vendaId);
    static void CancelarTitulosDoPedido(int pedidoId, platform::TIBTransaction* transaction);

    // Days late, interest, fine and updated value of the current row of `dataSet` (a
    // CONTASRECEBER row), with the company's monthly interest and fine rates.
    static void CalcularJurosMulta(platform::TDataSet& dataSet, int& diasAtraso, double& juros, double& multa,
                                   double& valorAtualizado);
    // The same from a JSON object with the lower-case column names (dates as day counts).
    // An empty object raises core::EValidationError "Não foram passados os dados
    // necessário para o cálculo dos juros e multa".
    static void CalcularJurosMultaJson(const QJsonObject& dados, int& diasAtraso, double& juros, double& multa,
                                       double& valorAtualizado);

    // "Today" of the calculator: the system date unless a clock is registered under
    // kHojeContasReceber (tests).
    using TRelogio = std::function<core::DateTime()>;

private:
    static data::TTableDef Tabela();
};

inline constexpr core::TChaveServico<TContasReceber::TRelogio> kHojeContasReceber{"data de hoje das contas a receber"};

} // namespace records
