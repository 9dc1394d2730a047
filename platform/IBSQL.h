#pragma once
// One SQL statement with named parameters, run on a database and transaction: the
// cursor of a SELECT is read row by row; other statements report their row count.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/Variant.h"
#include "platform/DbTypes.h"
#include "platform/Params.h"

namespace platform {

class TIBDatabase;
class TIBTransaction;

// A parameter as the server describes it.
struct InputParamInfo
{
    unsigned type = 0; // SQL_* without the null flag
    int scale = 0;
    int subType = 0;
    unsigned length = 0; // bytes
    unsigned charSet = 0;
};

// One run of a statement that changes rows, as a batch of runs sent together takes it: the
// statement's own text, and each marker of it in order with the server's description and
// the run's value.
struct TExecucaoEscrita
{
    QString texto;
    QStringList nomes;
    std::vector<InputParamInfo> tipos;
    std::vector<core::Variant> valores;
};

struct ColumnInfo
{
    QString name;      // alias or field name, upper-case as the server gives it
    QString relation;  // table of the column, when it is a table column
    FieldType type = FieldType::Unknown;
    int size = 0;      // characters for CHAR/VARCHAR
    int scale = 0;     // decimals for NUMERIC/DECIMAL (positive)
    bool nullable = true;
};

class TIBSQL
{
public:
    TIBSQL(TIBDatabase* database = nullptr, TIBTransaction* transaction = nullptr);
    ~TIBSQL();

    void SetDatabase(TIBDatabase* database);
    void SetTransaction(TIBTransaction* transaction);
    TIBDatabase* Database() const { return m_database; }
    TIBTransaction* Transaction() const { return m_transaction; }

    // Setting the text closes the statement and rebuilds the parameter list (values of
    // parameters whose names remain are kept).
    void SetSQL(const QString& sql);
    const QString& SQL() const { return m_sql; }
    TParams& Params() { return m_params; }
    TParam& ParamByName(const QString& name) { return m_params.ParamByName(name); }
    // With the check off the text goes to the server as it is (procedure bodies, whose
    // ":variables" are not parameters). Changing it reads the text again.
    void SetParamCheck(bool check);
    // A text already in the server's form, "?" for each parameter, and the parameters' names
    // in the order of those markers (a name once per marker): for a statement built by the
    // program whose body holds ":variables" that are not parameters.
    void SetPositionalSQL(const QString& text, const QStringList& markerNames);
    bool ParamCheck() const;

    bool Prepared() const;

    void Prepare();   // raises EDatabaseError
    // Runs the statement with the current parameter values (bound as parameters, never
    // pasted into the text). A SELECT leaves its cursor open on the first row (Eof when
    // there is none); a statement with RETURNING or an EXECUTE PROCEDURE with outputs
    // gives its one row the same way. A value that cannot become the parameter's type
    // (a text "12,5" for a number: only "." separates decimals in texts) raises
    // core::EConvertError naming the parameter; a value the parameter cannot hold (a text
    // longer than its declared length once trailing blanks are set aside, a number beyond
    // its type) raises EValorNaoCabe before anything runs, the statement still prepared;
    // what the server refuses raises EDatabaseError, and a lost connection is reported as
    // such.
    void ExecQuery();
    // Fills `execucao` with this run (the current values) when the statement is an INSERT,
    // UPDATE or DELETE that returns nothing and whose parameters a block can declare (no
    // blob); false otherwise. Prepares the statement (no round trip when prepared before).
    bool CapturarEscrita(TExecucaoEscrita& execucao);
    bool Eof() const { return m_eof; }
    void Next();      // moves to the next row; Eof at the end
    void Close();     // closes the cursor, keeps the prepared statement
    // Closes and gives the prepared statement back to the database's cache, keeping the
    // text and the parameters: a statement kept idle holds no server statement, which
    // would stop a change of the tables it uses.
    void Unprepare();
    // The rows the last execution inserted, changed or removed; -1 before execution. Asked
    // of the server on the first call (a round trip through a server), so only when wanted:
    // before the text changes, Unprepare or the database changes, which forget it.
    int RowsAffected() const;

    int FieldCount() const { return static_cast<int>(m_columns.size()); }
    const std::vector<ColumnInfo>& Columns() const { return m_columns; }
    int FieldIndex(const QString& name) const; // -1 when absent (case-insensitive)
    const core::Variant& Field(int index) const;            // current row
    const core::Variant& FieldByName(const QString& name) const; // raises when absent
    const std::vector<core::Variant>& Row() const { return m_row; }

private:
    void Execute(); // ExecQuery on the prepared statement
    // A new text: the statement, its cursor and its row let go; `sent` is the text as the
    // server gets it.
    void ForgetText(const QString& sql, const QString& sent);
    // The parameters become those of the markers' names (values of names that remain kept).
    void BindMarkers(const QStringList& names);
    // The parameter the marker (its place among the "?" of the text as sent) takes.
    TParam& MarkerParam(unsigned marker);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    TIBDatabase* m_database = nullptr;
    TIBTransaction* m_transaction = nullptr;
    QString m_sql;
    TParams m_params;
    std::vector<ColumnInfo> m_columns;
    std::vector<core::Variant> m_row;
    bool m_eof = true;
    int m_rowsAffected = -1;
};

} // namespace platform
