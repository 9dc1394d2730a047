#include "data/TableDataUpdater.h"

#include <QHash>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "platform/LoteEscrita.h"
#include "platform/Database.h"
#include "platform/IBQuery.h"
#include "platform/IBSQL.h"

using namespace core;

namespace data {

using platform::FieldType;
using platform::TDataSet;
using platform::TField;
using platform::TFieldKind;
using platform::TUpdateKind;

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

QStringList KeyNames(const Variant& keyFields)
{
    QStringList names;
    if (keyFields.isArray()) {
        for (int i = keyFields.lowBound(); i <= keyFields.highBound(); ++i)
            names << keyFields.element(i).toString().trimmed();
    } else if (!keyFields.isNull() && !keyFields.isEmpty()) {
        names << keyFields.toString().trimmed();
    }
    names.removeAll(QString());
    return names;
}

// The excluded text is a list of whole names: "USUARIO" is not "ACODUSUARIO".
QStringList ExcludedNames(const QString& excludedFields)
{
    QStringList names;
    for (const QString& part : excludedFields.split(QLatin1Char(',')))
        if (!part.trimmed().isEmpty())
            names << part.trimmed();
    return names;
}

bool Changed(const TRowColumn& column)
{
    return column.newValue != column.oldValue;
}

bool Has(const TRowColumn& column, platform::TProviderFlag flag)
{
    return (column.flags & flag) != 0;
}

bool IsBlob(FieldType type)
{
    return type == FieldType::TextBlob || type == FieldType::BinaryBlob;
}

bool IsFloating(FieldType type)
{
    return type == FieldType::Float || type == FieldType::Double || type == FieldType::Numeric;
}

void AddKeyConditions(QString& sql, const QStringList& keys)
{
    for (int i = 0; i < keys.size(); ++i)
        sql += (i > 0 ? QStringLiteral(" and") : QString()) + Format(QStringLiteral(" %0:s = :OLD_%0:s"), keys[i]) +
               kLineEnd;
}

void AddOldValueConditions(QString& sql, const TRowColumns& row, const QStringList& keys)
{
    for (const TRowColumn& c : row) {
        if (keys.contains(c.name, Qt::CaseInsensitive) || !Has(c, platform::pfInWhere) || IsBlob(c.type) ||
            !Changed(c))
            continue;
        const Variant& old = c.oldValue;
        QString line;
        if (old.isNull() || old.isEmpty())
            line = Format(QStringLiteral(" and %0:s IS NULL"), c.name);
        else if (IsFloating(c.type))
            line = Format(QStringLiteral(" and ABS(%0:s - :OLD_%0:s) < 0.000001"), c.name);
        else
            line = Format(QStringLiteral(" and %0:s = :OLD_%0:s"), c.name);
        sql += line + kLineEnd;
    }
}

// The names an insert writes: the written columns that have a value.
QStringList InsertedNames(const TRowColumns& row)
{
    QStringList names;
    for (const TRowColumn& c : row)
        if (Has(c, platform::pfInUpdate) && !c.newValue.isNull() && !c.newValue.isEmpty())
            names << c.name;
    return names;
}

// What makes two rows write the same statement: the table, the kind, the keys, and per
// column its name, type, flags and which of its values are there or changed.
struct TShape
{
    QString table;
    TUpdateKind kind = TUpdateKind::Modify;
    QStringList keys;
    QString excluded;
    QString returning;
    std::vector<uint16_t> codes; // per column: its state and type
    size_t hash = 0;             // of the above and the names' lengths, not their text

    TShape(const QString& tableName, const TRowColumns& row, TUpdateKind kind, const Variant& keyFields,
           const QString& excludedFields, const QString& returningField)
        : table(tableName), kind(kind), keys(KeyNames(keyFields)), excluded(excludedFields),
          returning(returningField)
    {
        codes.reserve(row.size());
        size_t h = qHashMulti(0, table, static_cast<int>(kind), excluded, returning, row.size());
        for (const TRowColumn& c : row) {
            const bool hasNew = !c.newValue.isNull() && !c.newValue.isEmpty();
            const bool hasOld = !c.oldValue.isNull() && !c.oldValue.isEmpty();
            const int state = (Has(c, platform::pfInUpdate) ? 1 : 0) | (Has(c, platform::pfInWhere) ? 2 : 0) |
                              (hasNew ? 4 : 0) | (hasOld ? 8 : 0) | (Changed(c) ? 16 : 0);
            codes.push_back(static_cast<uint16_t>(state | (static_cast<int>(c.type) << 5)));
            h = qHashMulti(h, codes.back(), c.name.size());
        }
        hash = h;
    }

    // The names are compared here, on a hash hit only.
    bool Matches(const TShape& other, const std::vector<QString>& names, const TRowColumns& row) const
    {
        if (hash != other.hash || kind != other.kind || codes != other.codes || table != other.table ||
            keys != other.keys || excluded != other.excluded || returning != other.returning ||
            names.size() != row.size())
            return false;
        for (size_t i = 0; i < row.size(); ++i)
            if (names[i] != row[i].name)
                return false;
        return true;
    }
};

// A written statement kept by the shape of its rows: the next row of that shape is bound
// by position and run without writing and parsing the text again. Its server statement
// goes back to the connection's cache after each run.
struct TWritePlan
{
    explicit TWritePlan(TShape shape) : shape(std::move(shape)) {}

    TShape shape;
    std::vector<QString> names; // the columns of the shape
    QString sql;                // empty: nothing to write
    struct Binding
    {
        size_t column;
        bool old;
    };
    std::vector<Binding> bindings; // one per parameter, in order
    std::unique_ptr<platform::TIBSQL> statement;
};

// Each thread keeps its own plans, so no writer waits on another's.
class TWritePlans
{
public:
    static constexpr size_t kCapacity = 128;

    // The plan of the row's shape, taken out while it is used (a writer it calls cannot
    // reach it); null when there is none.
    std::unique_ptr<TWritePlan> Take(const TShape& shape, const TRowColumns& row)
    {
        auto it = m_plans.find(shape.hash);
        if (it == m_plans.end() || !it->second->shape.Matches(shape, it->second->names, row))
            return nullptr;
        std::unique_ptr<TWritePlan> plan = std::move(it->second);
        m_plans.erase(it);
        return plan;
    }

    // Another shape of the same hash gives way.
    void Give(std::unique_ptr<TWritePlan> plan)
    {
        if (m_plans.size() >= kCapacity)
            m_plans.clear();
        const size_t hash = plan->shape.hash;
        m_plans.insert_or_assign(hash, std::move(plan));
    }

private:
    std::unordered_map<size_t, std::unique_ptr<TWritePlan>> m_plans;
};

thread_local TWritePlans t_plans;

// The plan of a statement text for rows of this shape: each parameter bound to its column
// ("OLD_" followed by a column: its old value).
std::unique_ptr<TWritePlan> MakePlan(TShape shape, const QString& sql, const TRowColumns& row)
{
    static const QString oldPrefix = QStringLiteral("OLD_");
    auto plan = std::make_unique<TWritePlan>(std::move(shape));
    plan->names.reserve(row.size());
    for (const TRowColumn& c : row)
        plan->names.push_back(c.name);
    plan->sql = sql;
    if (sql.isEmpty())
        return plan;
    // A written row has a hundred columns and as many parameters: find them by hash.
    QHash<QString, size_t> byName;
    byName.reserve(static_cast<qsizetype>(row.size()));
    for (size_t i = 0; i < row.size(); ++i)
        byName.insert(row[i].name.toUpper(), i);
    plan->statement = std::make_unique<platform::TIBSQL>();
    plan->statement->SetSQL(sql);
    const platform::TParams& params = plan->statement->Params();
    plan->bindings.reserve(static_cast<size_t>(params.Count()));
    for (int i = 0; i < params.Count(); ++i) {
        const QString name = params[i].Name().toUpper();
        if (name.startsWith(oldPrefix)) {
            if (auto it = byName.constFind(name.mid(oldPrefix.size())); it != byName.cend()) {
                plan->bindings.push_back({it.value(), true});
                continue;
            }
        }
        auto it = byName.constFind(name);
        if (it == byName.cend())
            throw EArgumentoInvalido(QStringLiteral("Campo %s não encontrado"), params[i].Name());
        plan->bindings.push_back({it.value(), false});
    }
    return plan;
}

// Binds the row's values and runs the plan's statement; a modify or delete that met no row
// is another station's change. Returns the first returned column of a statement with
// RETURNING, else Null.
Variant Run(platform::TIBDatabase* database, platform::TIBTransaction* transaction, TWritePlan& plan,
            const TRowColumns& row, TUpdateKind kind)
{
    if (transaction && !transaction->InTransaction())
        transaction->StartTransaction();
    platform::TIBSQL& statement = *plan.statement;
    statement.SetDatabase(database);
    statement.SetTransaction(transaction);
    platform::TParams& params = statement.Params();
    for (size_t i = 0; i < plan.bindings.size(); ++i) {
        const TRowColumn& c = row[plan.bindings[i].column];
        params[static_cast<int>(i)].SetValue(plan.bindings[i].old ? c.oldValue : c.newValue);
    }
    // The server statement goes back whatever happens: idle, it would hold the table.
    struct Unprepare
    {
        platform::TIBSQL& s;
        ~Unprepare()
        {
            try {
                s.Unprepare();
            } catch (...) { // the run's own error, if any, is the one reported
            }
        }
    } unprepare{statement};
    // A new row that returns nothing may wait in a batch open on the transaction
    // (platform/LoteEscrita.h).
    if (kind == TUpdateKind::Insert) {
        statement.Prepare();
        if (statement.FieldCount() == 0) {
            platform::ExecutarEscrita(statement);
            return Variant::null();
        }
    }
    statement.ExecQuery();
    const Variant returned = statement.FieldCount() > 0 && !statement.Eof() ? statement.Field(0) : Variant::null();
    statement.Close();
    // No row touched: someone else changed the key or the compared values, or removed it.
    if (kind != TUpdateKind::Insert && statement.RowsAffected() == 0)
        throw platform::ERecordChangedError();
    return returned;
}

// Writes the row with the statement of its shape, made the first time the shape is met.
// False when there is nothing to write (a modify with no changed column).
bool Write(platform::TIBDatabase* database, platform::TIBTransaction* transaction, const QString& tableName,
           const TRowColumns& row, TUpdateKind kind, const Variant& keyFields, const QString& excludedFields,
           const QString& returningField, Variant* returned)
{
    TShape shape(tableName, row, kind, keyFields, excludedFields, returningField);
    std::unique_ptr<TWritePlan> plan = t_plans.Take(shape, row);
    if (!plan) {
        QString sql = TTableDataUpdater::BuildStatement(tableName, row, kind, keyFields, excludedFields);
        if (!sql.isEmpty() && kind == TUpdateKind::Insert && !returningField.isEmpty())
            sql += QStringLiteral("returning ") + returningField + kLineEnd;
        plan = MakePlan(std::move(shape), sql, row);
    }
    if (plan->sql.isEmpty()) {
        t_plans.Give(std::move(plan));
        return false;
    }
    const Variant value = Run(database, transaction, *plan, row, kind);
    t_plans.Give(std::move(plan));
    if (returned)
        *returned = value;
    return true;
}

// The data columns of the dataset's current row, over what row held: its elements and their
// storage are used again.
void FillColumns(const TDataSet& dataSet, TRowColumns& row)
{
    size_t n = 0;
    for (const TField* f : dataSet.Fields()) {
        if (f->FieldKind() != TFieldKind::Data)
            continue;
        if (n == row.size())
            row.emplace_back();
        TRowColumn& c = row[n++];
        c.name = f->FieldName();
        c.newValue = f->NewValue();
        c.oldValue = f->OldValue();
        c.flags = f->ProviderFlags();
        c.type = f->DataType();
    }
    row.resize(n);
}

// A written row has a hundred columns: its buffer is taken from the thread's spares and given
// back, so writing a document's lines allocates none. A write started by another gets its own.
class TRowBuffer
{
public:
    TRowBuffer()
    {
        if (!t_spares.empty()) {
            m_row = std::move(t_spares.back());
            t_spares.pop_back();
        }
    }
    ~TRowBuffer()
    {
        if (t_spares.size() < kSpares)
            t_spares.push_back(std::move(m_row));
    }
    TRowBuffer(const TRowBuffer&) = delete;
    TRowBuffer& operator=(const TRowBuffer&) = delete;

    TRowColumns& Row() { return m_row; }

private:
    static constexpr size_t kSpares = 4;
    static thread_local std::vector<TRowColumns> t_spares;
    TRowColumns m_row;
};

thread_local std::vector<TRowColumns> TRowBuffer::t_spares;

// Whether a modify of the dataset's current row sets a column: the columns an update
// statement would set (see BuildStatement), read in place.
bool SetsAnyColumn(const TDataSet& dataSet, const QString& excludedFields)
{
    QStringList excluded;
    bool excludedRead = false;
    for (const TField* f : dataSet.Fields()) {
        if (f->FieldKind() != TFieldKind::Data || !f->HasProviderFlag(platform::pfInUpdate) || !f->ValueChanged())
            continue;
        if (!excludedRead) {
            excluded = ExcludedNames(excludedFields);
            excludedRead = true;
        }
        if (!excluded.contains(f->FieldName(), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

TRowColumns TTableDataUpdater::Columns(const TDataSet& dataSet)
{
    TRowColumns row;
    FillColumns(dataSet, row);
    return row;
}

QString TTableDataUpdater::BuildStatement(const QString& tableName, const TDataSet& dataSet, TUpdateKind kind,
                                          const Variant& keyFields, const QString& excludedFields)
{
    return BuildStatement(tableName, Columns(dataSet), kind, keyFields, excludedFields);
}

QString TTableDataUpdater::BuildStatement(const QString& tableName, const TRowColumns& row, TUpdateKind kind,
                                          const Variant& keyFields, const QString& excludedFields)
{
    const QStringList keys = KeyNames(keyFields);
    if (kind != TUpdateKind::Insert && keys.isEmpty())
        throw EArgumentoInvalido(QStringLiteral("Nenhum campo chave informado para atualizar a tabela %s"), tableName);

    QString sql;
    switch (kind) {
    case TUpdateKind::Modify: {
        const QStringList excluded = ExcludedNames(excludedFields);
        sql = Format(QStringLiteral("update %s set"), tableName) + kLineEnd;
        bool any = false;
        for (const TRowColumn& c : row) {
            if (!Has(c, platform::pfInUpdate) || excluded.contains(c.name, Qt::CaseInsensitive) || !Changed(c))
                continue;
            sql += (any ? QStringLiteral(",") : QString()) + Format(QStringLiteral("%0:s = :%0:s"), c.name) + kLineEnd;
            any = true;
        }
        if (!any)
            return {};
        sql += QStringLiteral("where") + kLineEnd;
        AddKeyConditions(sql, keys);
        AddOldValueConditions(sql, row, keys);
        break;
    }
    case TUpdateKind::Insert: {
        const QStringList names = InsertedNames(row);
        sql = Format(QStringLiteral("insert into %s ("), tableName) + kLineEnd;
        for (int i = 0; i < names.size(); ++i)
            sql += (i > 0 ? QStringLiteral(",") : QString()) + names[i] + kLineEnd;
        sql += QStringLiteral(") values (") + kLineEnd;
        for (int i = 0; i < names.size(); ++i)
            sql += (i > 0 ? QStringLiteral(",:") : QStringLiteral(":")) + names[i] + kLineEnd;
        sql += QStringLiteral(")") + kLineEnd;
        break;
    }
    case TUpdateKind::Delete:
        sql = Format(QStringLiteral("delete from %0:s "), tableName) + kLineEnd + QStringLiteral("where") + kLineEnd;
        AddKeyConditions(sql, keys);
        AddOldValueConditions(sql, row, keys);
        break;
    }
    return sql;
}

void TTableDataUpdater::UpdateRecord(const QString& tableName, platform::TIBQuery& dataSet, TUpdateKind kind,
                                     platform::TUpdateAction& action, const Variant& keyFields,
                                     const QString& excludedFields, const QString& returningField)
{
    // A modify that sets nothing writes nothing: told before any column is copied.
    if (kind == TUpdateKind::Modify && !SetsAnyColumn(dataSet, excludedFields) && !KeyNames(keyFields).isEmpty()) {
        action = platform::TUpdateAction::Applied;
        return;
    }
    TRowBuffer buffer;
    TRowColumns& row = buffer.Row();
    FillColumns(dataSet, row);
    const bool returning = kind == TUpdateKind::Insert && !returningField.isEmpty();
    Variant value;
    if (Write(dataSet.Database(), dataSet.Transaction(), tableName, row, kind, keyFields, excludedFields,
              returning ? returningField : QString(), &value) &&
        returning)
        dataSet.FieldByName(returningField).SetNewValue(value);
    action = platform::TUpdateAction::Applied;
}

bool TTableDataUpdater::WriteRow(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                 const QString& tableName, const TRowColumns& row, TUpdateKind kind,
                                 const Variant& keyFields, const QString& excludedFields)
{
    if (kind == TUpdateKind::Insert && InsertedNames(row).isEmpty())
        return false;
    return Write(database, transaction, tableName, row, kind, keyFields, excludedFields, QString(), nullptr);
}

} // namespace data
