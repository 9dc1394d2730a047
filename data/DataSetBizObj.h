#pragma once
// The base of every table module: one main query over the module's table, whose rows are
// written back through cached updates as soon as a record is posted or deleted, in the
// transaction the module is bound to. The bases never commit; the caller ends the unit of
// work there.
//
// Declaring a module:
//
//   class TUsuarios : public data::TDataSetBizObj
//   {
//   public:
//       TUsuarios() : TDataSetBizObj(Tabela()) {}
//       TUsuarios(platform::TIBDatabase* db, platform::TIBTransaction* tr) : TDataSetBizObj(Tabela(), db, tr) {}
//       bool Localizar(const core::Variant& key) override { return OpenByKey(key); }
//       bool AbrirTodos(const QString& orderBy, int) override { return OpenAll(orderBy); }
//       bool Existe(const core::Variant& key) override { return KeyExists(key); }
//   private:
//       static data::TTableDef Tabela()
//       {
//           return {.fromClause = "USUARIOS", .keyFields = {"ACODUSUARIO"}, .excludedFields = "ACODUSUARIO"};
//       }
//   };
//
// Unowned modules are held by std::shared_ptr, owned ones by their owner (std::unique_ptr).
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "data/Criteria.h"
#include "core/Variant.h"
#include "data/BizObj.h"
#include "platform/Database.h"

namespace data {

// Named parameter values, bound to the ":NAME" markers of a condition.
using TParamValues = std::vector<std::pair<QString, core::Variant>>;

// The field of a row being written was changed: Null against a value, or another text.
bool CampoAlterado(const platform::TField& campo);

// A module's own write statements. Parameters named after a column take the record's new
// value; ":OLD_" followed by the column its value as read, so keys may change.
struct TUpdateStatements
{
    QString refresh{};
    QString modify{};
    QString insert{};
    QString remove{};
};

struct TTableDef
{
    QString selectList = QStringLiteral("*");
    QString fromClause{};    // a table or a join
    QStringList keyFields{}; // for OpenByKey, KeyExists and the generic writer
    // Given: the module writes through these. None: the generic writer builds each row's
    // INSERT, UPDATE or DELETE on `updateTable` (default: the FROM clause) by the key fields.
    std::optional<TUpdateStatements> statements{};
    QString updateTable{};
    QString excludedFields{}; // generic writer: columns left out of the UPDATE's SET, comma-separated
};

class IEditableBizObj
{
public:
    virtual ~IEditableBizObj() = default;
    virtual void Edit() = 0;
    virtual void Save() = 0;
};

// The query-object operations over a module's data set.
class IDataSetBizObj
{
public:
    virtual ~IDataSetBizObj() = default;

    virtual bool GetEof() = 0;
    virtual bool GetBof() = 0;
    virtual platform::TSQLStrings& GetSQL() = 0;
    virtual void SetSQL(const QStringList& lines) = 0;
    virtual platform::TFields& GetFields() = 0;
    virtual platform::TParams& GetParams() = 0; // of the main query
    virtual bool IsEmpty() = 0;
    virtual core::Variant GetFieldValue(const QString& fieldName) = 0;
    virtual void SetFieldValue(const QString& fieldName, const core::Variant& value) = 0;
    virtual int GetRowsAffected() const = 0; // of the main query; -1 when not prepared
    virtual core::Variant GetData() = 0;     // every row, as IConsulta::GetData
    virtual void Refresh() = 0;
    virtual void Close() = 0;
    // Always raises core::EOperacaoInvalida "Ainda não há suporte a essa função. Desculpe".
    virtual void Execute() = 0;
    virtual void First() = 0;
    virtual void Last() = 0;
    virtual void Next() = 0;
    virtual void Open() = 0;
    virtual void Prior() = 0;
    virtual void Edit() = 0;
    virtual void Insert() = 0;
    virtual void Delete() = 0;
    virtual void Cancel() = 0;
    virtual void Save() = 0;
    virtual void ApplyUpdates() = 0;
    virtual void EnableControls() = 0;
    virtual void DisableControls() = 0;
    virtual platform::TField& FieldByName(const QString& name) = 0;
    virtual platform::TField* FindField(const QString& name) = 0;
    virtual platform::TParam& ParamByName(const QString& name) = 0;
    virtual int RecordCount() = 0;
    virtual bool NotEof() = 0;
    virtual bool NotBof() = 0;
    virtual IEditableBizObj& GetEditor() = 0;
};

// An ORDER BY text that a list is opened with is formatted into the statement: only column
// names (with `comAlias`, optionally prefixed by a table alias), each with an optional ASC
// or DESC, separated by commas, may pass; anything else raises core::EArgumentoInvalido
// "Ordenação inválida: %s". An empty text passes.
void VerificarOrdem(const QString& orderBy, bool comAlias = false);

class TDataSetBizObj : public TBizObj, public IDataSetBizObj, public IEditableBizObj
{
public:
    ~TDataSetBizObj() override;

    // The data set every operation acts on: the main query.
    virtual platform::TDataSet& GetDataSet();

    // Reopens with the key as the only condition; true when a row was found. A Null key
    // gives an empty result.
    virtual bool Localizar(const core::Variant& key) = 0;
    // Reopens every row of the module in the order given; the flags mean what the module
    // says. True when not empty.
    virtual bool AbrirTodos(const QString& orderBy, int flags) = 0;
    // Whether a row with the key exists, without moving the data set.
    virtual bool Existe(const core::Variant& key) = 0;

    void First() override;
    void Prior() override;
    void Next() override;
    void Last() override;

    // A closed module is opened empty first (Localizar with Null), then a record appended.
    void Insert() override;
    void Edit() override;
    // Posts a record being edited (which writes it at once) and writes any change still
    // pending. A failure raises the database's error (lock conflict, constraint, lost
    // connection) or core::EOperationError; the change stays pending for another Save or
    // a Cancel.
    void Save() override;
    void Delete() override; // written at once
    void Cancel() override; // drops the edit and any pending change
    void Refresh() override;
    void Open() override;
    void Close() override;
    bool IsEmpty() override;
    bool GetEof() override;
    bool GetBof() override;
    bool NotEof() override;
    bool NotBof() override;
    platform::TField& FieldByName(const QString& name) override;
    platform::TField* FindField(const QString& name) override;
    platform::TParam& ParamByName(const QString& name) override;
    int RecordCount() override;
    platform::TSQLStrings& GetSQL() override;
    void SetSQL(const QStringList& lines) override;
    platform::TFields& GetFields() override;
    platform::TParams& GetParams() override;
    core::Variant GetFieldValue(const QString& fieldName) override;
    void SetFieldValue(const QString& fieldName, const core::Variant& value) override;
    int GetRowsAffected() const override;
    core::Variant GetData() override;
    void Execute() override;
    void EnableControls() override;
    void DisableControls() override;

    // Callers fill it, then OpenByCriteria.
    data::ICriteriaPtr GetCriteria() const { return m_criteria; }
    // Reopens with the criteria's text as the only condition and its ordering, limited to
    // the criteria's MaxRes rows (negative: no limit) after its SkipCount; true when a
    // row was found.
    bool OpenByCriteria();
    // 0 for an empty (or closed) main query; otherwise the first record becomes current
    // and the number of records is returned.
    int FetchAllCount();

    bool UpdatesPending();
    bool UsesCachedUpdates();
    // Writes every pending change; the first failure raises and its change stays pending.
    void ApplyUpdates() override;
    void CancelUpdates();

    IEditableBizObj& GetEditor() override { return *this; }

protected:
    // On the global connection's database and default transaction.
    explicit TDataSetBizObj(TTableDef table);
    // On the given database and transaction (a session's, a worker connection's).
    TDataSetBizObj(TTableDef table, platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    // Closes, makes `condition` the only condition (none when empty), sets the ORDER BY,
    // binds the parameters and opens; true when a row was found. Values never go into the
    // text: write ":NAME" markers and pass the values. A value its column cannot hold
    // (platform::EValorNaoCabe) finds nothing, here and in every read of the module's
    // queries, ExistsWhere included.
    bool OpenWhere(const QString& condition, const TParamValues& params = {}, const QString& orderBy = QString());
    // OpenWhere for a condition the caller knows no stored row meets (a document id of -1,
    // which no document has): open with the columns and no rows, nothing sent to the server.
    void OpenWithoutRows(const QString& condition, const TParamValues& params = {},
                         const QString& orderBy = QString());
    // OpenWhere for lists (AbrirTodos): at most the held criteria's MaxRes rows (negative:
    // no limit) after its SkipCount, read a page at a time.
    bool OpenList(const QString& condition, const TParamValues& params = {}, const QString& orderBy = QString());
    // Every row (within the criteria's row limit), in the order given.
    bool OpenAll(const QString& orderBy = QString());
    // The key fields compared with the key: one field with ":KEY", several with ":KEY1",
    // ":KEY2"... taking the elements of a key array.
    bool OpenByKey(const core::Variant& key);
    // Whether a row of the FROM clause meets the condition (EXISTS: the server stops at
    // the first), in the module's transaction (started when not active).
    bool ExistsWhere(const QString& condition, const TParamValues& params = {}) const;
    // Whether the count the statement selects is above 0, read on the find query.
    bool ContagemPositiva(const QString& sqlContagem, const TParamValues& params);
    bool KeyExists(const core::Variant& key) const;
    // The key condition and its parameter values, for modules that add to them.
    QString KeyCondition() const;
    TParamValues KeyParams(const core::Variant& key) const;

    const TTableDef& Table() const { return m_table; }

    // Components every module has. Read-only queries of a module may use trsConsulta,
    // a transaction of their own ("read_committed", "rec_version", "nowait").
    platform::TIBTransaction trsConsulta;
    TzvIBQuery qryDados;
    platform::TIBUpdateSQL IBUpdateSQL1;
    platform::TIBQuery qryFind; // free lookups, in the module's transaction

private:
    void Init();
    void ApplyIfCached();
    // Closes, sets the clauses, the row limit (FIRST/SKIP) and the rows read at a time,
    // binds the parameters and opens; true when a row was found.
    bool OpenQuery(const QString& condition, const TParamValues& params, const QString& orderBy, int maxRows,
                   int skipRows, int chunk, bool withoutRows = false);

    TTableDef m_table;
    core::Variant m_keyFieldsValue; // the key fields as the generic writer takes them
    data::ICriteriaPtr m_criteria;
};

} // namespace data
