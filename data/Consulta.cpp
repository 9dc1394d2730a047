/*
 * Runs SQL text with named parameters on a database and transaction, and holds the result in
 * memory for navigation and editing. Text arrives line by line, or from a builder whose change
 * handler rewrites the statement and binds its values; Open or Execute then runs it. Almost every
 * other call goes straight to the one inner query, so position, fields and pending edits are
 * shared by everyone who holds the object. No method here starts or commits a transaction; that is
 * left to the transaction's owner. A mutex-guarded factory hands out these objects and must be
 * created before it is asked for.
 */
#include "data/Consulta.h"

#include <QMutex>

#include "core/Exceptions.h"
#include "data/Connection.h"
#include "platform/Database.h"

namespace data {

// ---------------------------------------------------------------------------------------
// TConsulta

TConsulta::TConsulta()
    : m_databaseAnchor(Connection().SharedDatabase()), m_transactionAnchor(Connection().SharedDefaultTransaction())
{
    // The query is given raw pointers. Both anchors are declared ahead of qryDados, so they are
    // destroyed after it; keep that member order.
    qryDados.SetDatabase(m_databaseAnchor.get());
    qryDados.SetTransaction(m_transactionAnchor.get());
    Init();
}

TConsulta::TConsulta(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
{
    // The anchors stay empty here, so nothing in this object extends the life of either pointer.
    qryDados.SetDatabase(database);
    qryDados.SetTransaction(transaction);
    Init();
}

TConsulta::TConsulta(std::shared_ptr<platform::TIBDatabase> database,
                     std::shared_ptr<platform::TIBTransaction> transaction)
    : m_databaseAnchor(std::move(database)), m_transactionAnchor(std::move(transaction))
{
    qryDados.SetDatabase(m_databaseAnchor.get());
    qryDados.SetTransaction(m_transactionAnchor.get());
    Init();
}

void TConsulta::Init()
{
    // Like the in-memory result it stands for, edits wait for ApplyUpdates.
    qryDados.SetCachedUpdates(true);
    m_builder = std::make_shared<data::TSQL>(0);
    // The handler captures this object, hence the detach in the destructor. The text is set before
    // the values, so that they are bound to the parameters of the new statement.
    m_builder->SetOnChange([this](data::ISQLObj* builder) {
        qryDados.SQL().SetText(builder->GetSQL());
        data::BindValues(builder->GetParams(), qryDados.Params());
    });
}

TConsulta::~TConsulta()
{
    // Someone may still hold the builder.
    m_builder->SetOnChange(nullptr);
}

bool TConsulta::GetEof() const
{
    return qryDados.Eof();
}

bool TConsulta::GetBof() const
{
    return qryDados.Bof();
}

platform::TSQLStrings& TConsulta::GetSQL()
{
    return qryDados.SQL();
}

void TConsulta::SetSQL(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    // The comparison needs a line break after every line, the last included: "select a" and "from
    // t" become "select a\r\nfrom t\r\n". An empty list gives an empty text.
    if (text == qryDados.SQL().Text())
        return;
    qryDados.SQL().SetLines(lines);
}

platform::TFields& TConsulta::GetFields()
{
    return qryDados.Fields();
}

platform::TParams& TConsulta::GetParams()
{
    return qryDados.Params();
}

platform::TIBQuery& TConsulta::GetDataSet()
{
    return qryDados;
}

bool TConsulta::IsEmpty() const
{
    return qryDados.IsEmpty();
}

core::Variant TConsulta::GetFieldValue(const QString& fieldName) const
{
    return qryDados.FieldByName(fieldName).Value();
}

void TConsulta::SetFieldValue(const QString& fieldName, const core::Variant& value)
{
    qryDados.FieldByName(fieldName).SetValue(value);
}

int TConsulta::GetRowsAffected() const
{
    return m_rowsAffected;
}

core::Variant TConsulta::GetData() const
{
    return DataSetRows(qryDados);
}

void TConsulta::Refresh()
{
    qryDados.Refresh();
    qryDados.FetchAll();
}

void TConsulta::Close()
{
    qryDados.Close();
}

void TConsulta::Execute()
{
    // An open result is dropped before the command runs. If ExecSQL raises, the count below is not
    // reached and m_rowsAffected keeps the previous command's value.
    qryDados.Close();
    qryDados.ExecSQL();
    m_rowsAffected = qryDados.RowsAffected();
}

void TConsulta::First()
{
    qryDados.First();
}

void TConsulta::Last()
{
    qryDados.Last();
}

void TConsulta::Next()
{
    qryDados.Next();
}

void TConsulta::Open()
{
    // The whole result, as a query object gives it: the cursor is done with at once.
    qryDados.Open();
    qryDados.FetchAll();
}

void TConsulta::Prior()
{
    qryDados.Prior();
}

void TConsulta::Edit()
{
    qryDados.Edit();
}

void TConsulta::Insert()
{
    qryDados.Insert();
}

void TConsulta::Delete()
{
    qryDados.Delete();
}

void TConsulta::Cancel()
{
    qryDados.Cancel();
}

void TConsulta::Post()
{
    qryDados.Post();
}

void TConsulta::ApplyUpdates()
{
    qryDados.ApplyUpdates();
}

void TConsulta::DisableControls()
{
    qryDados.DisableControls();
}

void TConsulta::EnableControls()
{
    qryDados.EnableControls();
}

platform::TField& TConsulta::FieldByName(const QString& name)
{
    return qryDados.FieldByName(name);
}

platform::TField* TConsulta::FindField(const QString& name)
{
    return qryDados.FindField(name);
}

platform::TParam& TConsulta::ParamByName(const QString& name)
{
    return qryDados.ParamByName(name);
}

data::ISQLObjPtr TConsulta::GetSQLBuilder()
{
    // The caller shares the live builder: a later Build overwrites whatever SetSQL put in the
    // query.
    return m_builder;
}

core::Variant DataSetRows(const platform::TDataSet& dataSet)
{
    // An inactive dataset counts as zero rows, which makes the outer bounds 0 to -1, an empty
    // array.
    const int rows = dataSet.Active() ? dataSet.RecordCount() : 0;
    const int fields = dataSet.FieldCount();
    core::Variant result = core::Variant::array(core::VarType::Variant, 0, rows - 1);
    // Rows are read by number, so the const dataset's cursor is not moved. Record numbers start at
    // 1 but array and field indexes at 0: with 2 rows of 3 fields, r runs 0 to 1 and reads records
    // 1 and 2, f runs 0 to 2.
    for (int r = 0; r < rows; ++r) {
        core::Variant row = core::Variant::array(core::VarType::Variant, 0, fields - 1);
        for (int f = 0; f < fields; ++f)
            row.setElement(f, dataSet.RecordValue(r + 1, f));
        result.setElement(r, row);
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// TConsultaFactory

IConsultaPtr TConsultaFactory::NewConsulta()
{
    // The default constructor calls Connection(), so its errors (no connection created, wrong
    // thread) come out here.
    return std::make_shared<TConsulta>();
}

IConsultaPtr TConsultaFactory::CreateConsulta()
{
    return NewConsulta();
}

IConsultaPtr TConsultaFactory::NewConsultaOn(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
{
    return std::make_shared<TConsulta>(database, transaction);
}

namespace {

// Guards the pointer below, not the work done by the factory it points to.
QMutex g_factoryLock;
IConsultaFactoryIBXPtr g_factory;

} // namespace

IConsultaFactoryIBXPtr ConsultaFactory()
{
    QMutexLocker locker(&g_factoryLock);
    if (!g_factory)
        throw core::EOperacaoInvalida(QStringLiteral("A fábrica de consultas não foi criada"));
    // The copy is made under the lock, so a caller's factory survives a later FreeConsultaFactory
    // or replacement.
    return g_factory;
}

void CreateConsultaFactory()
{
    QMutexLocker locker(&g_factoryLock);
    g_factory = std::make_shared<TConsultaFactory>();
}

void FreeConsultaFactory()
{
    QMutexLocker locker(&g_factoryLock);
    g_factory.reset();
}

} // namespace data
