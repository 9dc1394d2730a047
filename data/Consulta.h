#pragma once
// Query objects: ad-hoc SQL with named parameters on a database and transaction. Open
// fetches the whole result into memory; Execute runs a command and keeps its row count.
// Every change of the SQL text closes the query. Values go in as parameters, never pasted
// into the text.
//
// The process-wide factory is an explicit service: CreateConsultaFactory at start-up,
// FreeConsultaFactory at shut-down.
#include <QString>
#include <QStringList>
#include <memory>

#include "data/SQLBuilder.h"
#include "core/Variant.h"
#include "platform/IBQuery.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace data {

class IConsulta
{
public:
    virtual ~IConsulta() = default;

    virtual bool GetEof() const = 0;
    virtual bool GetBof() const = 0;
    // The SQL lines themselves; every change closes the query.
    virtual platform::TSQLStrings& GetSQL() = 0;
    // A different text closes the query and replaces the lines; the same text changes
    // nothing (an open query stays open).
    virtual void SetSQL(const QStringList& lines) = 0;
    virtual platform::TFields& GetFields() = 0;
    virtual platform::TParams& GetParams() = 0;
    virtual platform::TIBQuery& GetDataSet() = 0;
    virtual bool IsEmpty() const = 0;
    virtual core::Variant GetFieldValue(const QString& fieldName) const = 0;
    virtual void SetFieldValue(const QString& fieldName, const core::Variant& value) = 0;
    // Rows affected by the last Execute; 0 before any.
    virtual int GetRowsAffected() const = 0;
    // Every row as one value: an array of rows, each an array of the field values in
    // field order.
    virtual core::Variant GetData() const = 0;
    virtual void Refresh() = 0;
    virtual void Close() = 0;
    // Runs the text as a command (insert, update, delete, procedure call).
    virtual void Execute() = 0;
    virtual void First() = 0;
    virtual void Last() = 0;
    virtual void Next() = 0;
    // Runs the text as a query and fetches every row.
    virtual void Open() = 0;
    virtual void Prior() = 0;
    virtual void Edit() = 0;
    virtual void Insert() = 0;
    virtual void Delete() = 0;
    virtual void Cancel() = 0;
    virtual void Post() = 0;
    // Writes the pending changes through the query's update object or update-record
    // handler (modules derived from TConsulta give them). The first error is raised and
    // its change stays pending.
    virtual void ApplyUpdates() = 0;
    virtual void DisableControls() = 0;
    virtual void EnableControls() = 0;
    virtual platform::TField& FieldByName(const QString& name) = 0; // raises when absent
    virtual platform::TField* FindField(const QString& name) = 0;
    virtual platform::TParam& ParamByName(const QString& name) = 0; // raises when absent
    // The SELECT builder; each Build replaces the whole SQL text and binds the values of
    // the builder's criteria.
    virtual data::ISQLObjPtr GetSQLBuilder() = 0;
};
using IConsultaPtr = std::shared_ptr<IConsulta>;

class TConsulta : public IConsulta
{
public:
    // On the global connection's database and default transaction.
    TConsulta();
    // On the given objects; the caller keeps them alive.
    TConsulta(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    // On the given objects, kept alive by the query.
    TConsulta(std::shared_ptr<platform::TIBDatabase> database, std::shared_ptr<platform::TIBTransaction> transaction);
    ~TConsulta() override;
    TConsulta(const TConsulta&) = delete;
    TConsulta& operator=(const TConsulta&) = delete;

    bool GetEof() const override;
    bool GetBof() const override;
    platform::TSQLStrings& GetSQL() override;
    void SetSQL(const QStringList& lines) override;
    platform::TFields& GetFields() override;
    platform::TParams& GetParams() override;
    platform::TIBQuery& GetDataSet() override;
    bool IsEmpty() const override;
    core::Variant GetFieldValue(const QString& fieldName) const override;
    void SetFieldValue(const QString& fieldName, const core::Variant& value) override;
    int GetRowsAffected() const override;
    core::Variant GetData() const override;
    void Refresh() override;
    void Close() override;
    void Execute() override;
    void First() override;
    void Last() override;
    void Next() override;
    void Open() override;
    void Prior() override;
    void Edit() override;
    void Insert() override;
    void Delete() override;
    void Cancel() override;
    void Post() override;
    void ApplyUpdates() override;
    void DisableControls() override;
    void EnableControls() override;
    platform::TField& FieldByName(const QString& name) override;
    platform::TField* FindField(const QString& name) override;
    platform::TParam& ParamByName(const QString& name) override;
    data::ISQLObjPtr GetSQLBuilder() override;

private:
    std::shared_ptr<platform::TIBDatabase> m_databaseAnchor;
    std::shared_ptr<platform::TIBTransaction> m_transactionAnchor;

protected:
    // Edits stay in memory until ApplyUpdates.
    platform::TIBQuery qryDados;

private:
    void Init();
    data::ISQLObjPtr m_builder;
    int m_rowsAffected = 0;
};

// Every row of a dataset as one value (see IConsulta::GetData).
core::Variant DataSetRows(const platform::TDataSet& dataSet);

class IConsultaFactory
{
public:
    virtual ~IConsultaFactory() = default;
    // On the global connection's database and default transaction (user-interface thread).
    virtual IConsultaPtr NewConsulta() = 0;
    virtual IConsultaPtr CreateConsulta() = 0; // the same
};

class IConsultaFactoryIBX : public IConsultaFactory
{
public:
    // On the given database and transaction; the caller keeps them alive.
    virtual IConsultaPtr NewConsultaOn(platform::TIBDatabase* database, platform::TIBTransaction* transaction) = 0;
};
using IConsultaFactoryIBXPtr = std::shared_ptr<IConsultaFactoryIBX>;

class TConsultaFactory : public IConsultaFactoryIBX
{
public:
    IConsultaPtr NewConsulta() override;
    IConsultaPtr CreateConsulta() override;
    IConsultaPtr NewConsultaOn(platform::TIBDatabase* database, platform::TIBTransaction* transaction) override;
};

// Raises core::EOperacaoInvalida when CreateConsultaFactory has not run.
IConsultaFactoryIBXPtr ConsultaFactory();
void CreateConsultaFactory(); // replaces any earlier factory
void FreeConsultaFactory();

} // namespace data
