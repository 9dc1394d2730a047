#include "data/TableDataUpdater.h"

#include <QHash>

#include "core/Exceptions.h"
#include "core/Format.h"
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

// Binds the row's values ("OLD_" followed by a column: its old value) and runs the
// statement; a modify or delete that met no row is another station's change. Returns the
// first returned column of a statement with RETURNING, else Null.
Variant Run(platform::TIBDatabase* database, platform::TIBTransaction* transaction, const QString& sql,
            const TRowColumns& row, TUpdateKind kind)
{
    static const QString oldPrefix = QStringLiteral("OLD_");
    // A written row has a hundred columns and as many parameters: find them by hash.
    QHash<QString, const TRowColumn*> byName;
    byName.reserve(static_cast<qsizetype>(row.size()));
    for (const TRowColumn& c : row)
        byName.insert(c.name.toUpper(), &c);
    const auto find = [&byName](const QString& name) -> const TRowColumn* {
        return byName.value(name.toUpper(), nullptr);
    };
    if (transaction && !transaction->InTransaction())
        transaction->StartTransaction();
    platform::TIBSQL statement(database, transaction);
    statement.SetSQL(sql);
    for (int i = 0; i < statement.Params().Count(); ++i) {
        platform::TParam& p = statement.Params()[i];
        if (p.Name().startsWith(oldPrefix, Qt::CaseInsensitive)) {
            if (const TRowColumn* c = find(p.Name().mid(oldPrefix.size()))) {
                p.SetValue(c->oldValue);
                continue;
            }
        }
        const TRowColumn* c = find(p.Name());
        if (!c)
            throw EArgumentoInvalido(QStringLiteral("Campo %s não encontrado"), p.Name());
        p.SetValue(c->newValue);
    }
    statement.ExecQuery();
    const Variant returned = statement.FieldCount() > 0 && !statement.Eof() ? statement.Field(0) : Variant::null();
    statement.Close();
    // No row touched: someone else changed the key or the compared values, or removed it.
    if (kind != TUpdateKind::Insert && statement.RowsAffected() == 0)
        throw platform::ERecordChangedError();
    return returned;
}

} // namespace

TRowColumns TTableDataUpdater::Columns(const TDataSet& dataSet)
{
    TRowColumns row;
    row.reserve(static_cast<size_t>(dataSet.FieldCount()));
    for (const TField* f : dataSet.Fields())
        if (f->FieldKind() == TFieldKind::Data)
            row.push_back({f->FieldName(), f->NewValue(), f->OldValue(), f->ProviderFlags(), f->DataType()});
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
    const TRowColumns row = Columns(dataSet);
    QString sql = BuildStatement(tableName, row, kind, keyFields, excludedFields);
    const bool returning = kind == TUpdateKind::Insert && !returningField.isEmpty();
    if (returning)
        sql += QStringLiteral("returning ") + returningField + kLineEnd;
    if (!sql.isEmpty()) {
        const Variant value = Run(dataSet.Database(), dataSet.Transaction(), sql, row, kind);
        if (returning)
            dataSet.FieldByName(returningField).SetNewValue(value);
    }
    action = platform::TUpdateAction::Applied;
}

bool TTableDataUpdater::WriteRow(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                 const QString& tableName, const TRowColumns& row, TUpdateKind kind,
                                 const Variant& keyFields, const QString& excludedFields)
{
    if (kind == TUpdateKind::Insert && InsertedNames(row).isEmpty())
        return false;
    const QString sql = BuildStatement(tableName, row, kind, keyFields, excludedFields);
    if (sql.isEmpty())
        return false;
    Run(database, transaction, sql, row, kind);
    return true;
}

} // namespace data
