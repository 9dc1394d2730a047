#pragma once
// The shop's companies (table CADEMP) with their economic activity codes (EMPRESAS_CNAE,
// codes in CNAE), and the current company that every module uses to restrict its rows.
//
// TEmpresas works through a client dataset: `cdsDados` holds the companies in memory, each
// with its CNAE rows nested in it (shown for the current company by `cdsCnae`); edits stay
// in memory until Save, which writes every changed company together with its CNAE rows,
// one statement per changed row, in the module's transaction (the caller commits).
//
// The current company is the current record of the process-wide module: start-up calls
// CreateEmpresas (after the connection) and shut-down FreeEmpresas. The module is opened on
// every company ordered by the company code, so with several companies the current one is
// the one with the lowest code. EmpresaAtual() gives its code to any module, from any
// thread.
#include <QImage>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/Servicos.h"
#include "core/Variant.h"
#include "data/AddrBizObj.h"
#include "platform/DataSet.h"
#include "platform/IBQuery.h"

namespace data {

// A client dataset: rows held in memory, read and written by its owner. OnLoad makes the
// fields (when `refresh` is false) and adds the rows, on open and on refresh; OnUnload
// runs when it closes; OnApply writes the change being applied (the current record while
// it runs) and raises on failure.
class TClientDataSet : public platform::TDataSet
{
public:
    std::function<void(TClientDataSet& dataSet, bool refresh)> OnLoad;
    std::function<void()> OnUnload;
    std::function<void(platform::TUpdateKind kind)> OnApply;

    // For OnLoad.
    platform::TField& AddColumn(const QString& name, platform::FieldType type, int size = 0, int scale = 0);
    void AddRow(std::vector<core::Variant> values); // in field order

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalRefresh() override;
    void InternalApply(platform::TUpdateKind kind) override;
};

// Writes the deletion of a company into the system event log: an event of
// type 3 with TextoEmpresaExcluida(code), attributed to the logged-in user and this
// station, on the given database and transaction.
using TRegistroExclusaoEmpresa =
    std::function<void(platform::TIBDatabase* database, platform::TIBTransaction* transaction, const QString& codigo)>;
// Registered by the event log (InstalarRegistroExclusaoEmpresa). Without a writer the
// deletion is only written to the text log (INFO).
inline constexpr core::TChaveServico<TRegistroExclusaoEmpresa> kRegistroExclusaoEmpresa{
    "registro da exclusão de empresa"};
// "EMPRESA EXCLUÍDA. CÓDIGO = %.2d" with the code: a numeric code in at least two digits
// ("1" gives "01"), any other code as it is.
QString TextoEmpresaExcluida(const QString& codigo);

class TEmpresas : public TPessoas
{
public:
    // On the global connection's database and default transaction.
    TEmpresas();
    // On the given database and transaction (a session's).
    TEmpresas(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TEmpresas() override;

    // The data set of every operation: the companies' client dataset.
    platform::TDataSet& GetDataSet() override;

    // The one company with the code (bound as a parameter, never pasted into the text);
    // true when found. A Null key gives an empty result.
    bool Localizar(const core::Variant& key) override;
    // Every company, ordered by the code (ACODEMP): the order and flags given are not used.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    // Whether a company has the code (bound; EXISTS), in the module's transaction.
    bool Existe(const core::Variant& key) override;

    // Overrides of the address and person accessors whose columns have other names here.
    void SetASite(const QString& value) override;   // AEnderecoWeb
    QString GetASite() override;
    core::Variant GetCodigo() override;              // ACodEmp
    void SetCodigo(const core::Variant& value) override;
    QString GetNome() override;                      // arazaosocial
    void SetNome(const QString& value) override;
    void SetAFantasia(const QString& value) override; // ANomeFantasia
    QString GetAFantasia() override;
    // The logo column GLogoTipo (Null: an empty picture).
    void CarregarFoto(QImage& picture) override;

    virtual QString GetIM(); // municipal registration, column IM
    virtual void SetIM(const QString& value);
    QString GetCRT();        // tax regime code, column CRT
    // Column equiparada_industria: a text flag reads true when it starts with T, t, Y or y.
    bool GetEquiparadaIndustria();

    // A closed module is opened empty first; then a company is appended.
    void Insert() override;
    // Deletes every CNAE row of the current company, then the company; written by Save.
    void Delete() override;
    // Posts the CNAE row and the company being edited, then writes every pending change
    // (ApplyUpdates). Nothing is committed. A CNAE row left in edit state while the
    // companies moved to another record is posted to its own company and written here too,
    // although UpdatesPending (which looks at the companies only) does not count it.
    void Save() override;
    // Drops the edit of the CNAE row and of the company (with the CNAE changes made in it);
    // in browse state, every pending change.
    void Cancel() override;
    // Re-reads the companies; raises core::EOperacaoInvalida while changes are pending.
    void Refresh() override;
    // Writes each changed company with its CNAE rows (deleted CNAE rows first for a deleted
    // company, after the company otherwise), each company with its rows atomically (a
    // savepoint of the module's transaction). A failure is shown by OnErro with the title
    // "Erro aplicando alterações", leaves that company's changes pending and ends with the
    // silent platform::EAbort.
    void ApplyUpdates() override;

    // The CNAE rows of the current company: ACODEMP, CNAE_ID, PRINCIPAL, CODIGO, DESCRICAO
    // (main activity first). Typing a CODIGO looks the code up: CNAE_ID and DESCRICAO
    // follow it, or, when it does not exist, the row's CNAE columns are cleared and
    // OnMensagem says "CNAE não cadastrado".
    platform::TDataSet& GetCnae() { return cdsCnae; }
    // The deleting flag: set while Delete runs.
    bool GetExcluindo() const { return m_excluindo; }

    // Fired after the current company changes (a scroll to a record with a code).
    std::function<void()> OnEmpresaSelecionada;
    // Information for the operator; the default writes it to the text log (WARN).
    std::function<void(const QString& mensagem)> OnMensagem;
    // An error box; the default writes it to the text log (ERROR).
    std::function<void(const QString& titulo, const QString& mensagem)> OnErro;

    // The message of a municipality code whose length is not 7.
    static inline const QString kMsgCodMunicipio =
        QStringLiteral("O código do município de ser com 7(sete) digitos, verifique e tente novamente.");
    static inline const QString kMsgCnaeInexistente =
        QStringLiteral("O CNAE informado não foi localizado, verifique e tente novamente");
    static inline const QString kMsgCnaeNaoCadastrado = QStringLiteral("CNAE não cadastrado");
    static inline const QString kTituloErroAplicacao = QStringLiteral("Erro aplicando alterações");

protected:
    void qryDadosAfterOpen() override;

    // Components of the form.
    TClientDataSet cdsDados;  // the companies, each with its nested CNAE rows
    TClientDataSet cdsCnae;   // the nested CNAE rows of the current company
    platform::TIBQuery qryCnae; // reads a company's CNAE rows (:acodemp)

private:
    friend TEmpresas& CreateEmpresas();
    friend void FreeEmpresas();
    struct TCnaeRow;
    struct TCnaeRows;
    struct TValidacao;

    void Init();
    // cdsDados
    void CarregarEmpresas(bool refresh);
    void DescarregarEmpresas();
    void cdsDadosAfterScroll();
    void cdsDadosNewRecord();
    void cdsDadosAfterCancel();
    void AplicarEmpresa(platform::TUpdateKind kind);
    // cdsCnae
    void CarregarCnae();
    void AplicarCnae(platform::TUpdateKind kind);
    void DSCnaeDataChange(platform::TField* field);
    void MostrarCnae(int id, bool force = false);
    void SincronizarCnae();
    int IdCnaeAtual() const;
    bool CnaePendente() const;
    void AplicarSoCnae();
    void GravarCnae(TCnaeRows& rows, const core::Variant& codigoNoBanco, const core::Variant& codigoNovo,
                    bool excluirTodos);
    void AceitarCnae(TCnaeRows& rows, const core::Variant& codigo);
    void ReverterCnae(int id);
    void Mensagem(const QString& mensagem);
    void Erro(const QString& mensagem);
    void PublicarSeGlobal();

    bool m_excluindo = false;
    bool m_global = false;
    std::map<int, std::unique_ptr<TCnaeRows>> m_cnae; // by the nested field's value
    int m_nextCnaeId = 1;
    int m_viewCnaeId = 0;   // the company whose rows cdsCnae shows
    int m_insertingId = 0;  // the company being inserted
    QSet<int> m_postedCnaeIds; // companies posted (in the change log) since the last apply
    struct TColumn
    {
        QString name;
        platform::FieldType type;
        int size;
        int scale;
    };
    std::vector<TColumn> m_cnaeLayout;
    std::unique_ptr<TValidacao> m_validacaoEmpresa;
    std::unique_ptr<TValidacao> m_validacaoCnae;
    int m_cnaeObserver = 0;
    int m_empresaObserver = 0;
};

// ---- the current company ----------------------------------------------------------------------

// Start-up, after the connection and the query factory: creates the global
// companies module and opens it on every company (AbrirTodos with an empty order and the
// flags -1). Raises core::EOperacaoInvalida when it already exists, and the database's
// error when the read fails (the module is then not kept).
TEmpresas& CreateEmpresas();
// Shut-down: frees the global module (before the connection is freed).
void FreeEmpresas();
// The global module; raises core::EOperacaoInvalida when CreateEmpresas has not run.
TEmpresas& Empresas();
bool EmpresasCreated();
// The code (ACODEMP) of the current company: the current record of the global module as
// last positioned (an insert or edit in progress does not change it). Empty when there
// is no company. Safe from any thread. Raises core::EOperacaoInvalida "A empresa atual não
// foi definida: o cadastro de empresas não foi aberto" when the global module does not
// exist.
QString EmpresaAtual();

} // namespace data
