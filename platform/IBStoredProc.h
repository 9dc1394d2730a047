#pragma once
// A stored procedure run with EXECUTE PROCEDURE: its input parameters are read from the
// database when it is prepared; after ExecProc its output values are read by name.
// Selectable procedures are read with a "select * from name(...)" through TIBSQL.
#include <QString>
#include <memory>

#include "platform/IBSQL.h"

namespace platform {

class TIBStoredProc
{
public:
    TIBStoredProc(TIBDatabase* database = nullptr, TIBTransaction* transaction = nullptr);
    ~TIBStoredProc();

    void SetDatabase(TIBDatabase* database);
    void SetTransaction(TIBTransaction* transaction);
    TIBDatabase* Database() const { return m_sql.Database(); }
    TIBTransaction* Transaction() const { return m_sql.Transaction(); }

    // The name as stored ("TESTE_SOMA"); an unquoted lower-case name is found too.
    void SetStoredProcName(const QString& name);
    const QString& StoredProcName() const { return m_name; }

    // Reads the procedure's input parameters; raises EDatabaseError when it does not exist.
    void Prepare();
    bool Prepared() const { return m_prepared; }
    TParams& Params() { return m_sql.Params(); }
    // Prepares first when needed, so that the parameter list is known.
    TParam& ParamByName(const QString& name);

    void ExecProc();

    int OutputCount() const { return m_sql.FieldCount(); }
    const std::vector<ColumnInfo>& Outputs() const { return m_sql.Columns(); }
    const core::Variant& Output(int index) const { return m_sql.Field(index); }
    const core::Variant& OutputByName(const QString& name) const { return m_sql.FieldByName(name); }

private:
    TIBSQL m_sql;
    QString m_name;
    bool m_prepared = false;
};

} // namespace platform
