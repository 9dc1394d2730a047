#include "data/TableDataUpdater.h"

#include "core/Exceptions.h"
#include "core/Format.h"
#include "platform/IBQuery.h"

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

bool Changed(const TField& field)
{
    return field.NewValue() != field.OldValue();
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

void AddOldValueConditions(QString& sql, const TDataSet& dataSet, const QStringList& keys)
{
    for (const TField* f : dataSet.Fields()) {
        if (keys.contains(f->FieldName(), Qt::CaseInsensitive) || f->FieldKind() != TFieldKind::Data ||
            !f->HasProviderFlag(platform::pfInWhere) || f->IsBlob() || !Changed(*f))
            continue;
        const Variant old = f->OldValue();
        QString line;
        if (old.isNull() || old.isEmpty())
            line = Format(QStringLiteral(" and %0:s IS NULL"), f->FieldName());
        else if (IsFloating(f->DataType()))
            line = Format(QStringLiteral(" and ABS(%0:s - :OLD_%0:s) < 0.000001"), f->FieldName());
        else
            line = Format(QStringLiteral(" and %0:s = :OLD_%0:s"), f->FieldName());
        sql += line + kLineEnd;
    }
}

} // namespace

QString TTableDataUpdater::BuildStatement(const QString& tableName, const TDataSet& dataSet, TUpdateKind kind,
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
        for (const TField* f : dataSet.Fields()) {
            if (f->FieldKind() != TFieldKind::Data || !f->HasProviderFlag(platform::pfInUpdate) ||
                excluded.contains(f->FieldName(), Qt::CaseInsensitive) || !Changed(*f))
                continue;
            sql += (any ? QStringLiteral(",") : QString()) + Format(QStringLiteral("%0:s = :%0:s"), f->FieldName()) +
                   kLineEnd;
            any = true;
        }
        if (!any)
            return {};
        sql += QStringLiteral("where") + kLineEnd;
        AddKeyConditions(sql, keys);
        AddOldValueConditions(sql, dataSet, keys);
        break;
    }
    case TUpdateKind::Insert: {
        QStringList names;
        for (const TField* f : dataSet.Fields()) {
            if (f->FieldKind() != TFieldKind::Data || !f->HasProviderFlag(platform::pfInUpdate))
                continue;
            const Variant v = f->NewValue();
            if (!v.isNull() && !v.isEmpty())
                names << f->FieldName();
        }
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
        AddOldValueConditions(sql, dataSet, keys);
        break;
    }
    return sql;
}

void TTableDataUpdater::UpdateRecord(const QString& tableName, platform::TIBQuery& dataSet, TUpdateKind kind,
                                     platform::TUpdateAction& action, const Variant& keyFields,
                                     const QString& excludedFields)
{
    const QString sql = BuildStatement(tableName, dataSet, kind, keyFields, excludedFields);
    if (!sql.isEmpty()) {
        platform::TIBUpdateSQL updateSql(&dataSet);
        updateSql.SetSQL(kind, sql);
        updateSql.Apply(kind);
    }
    action = platform::TUpdateAction::Applied;
}

} // namespace data
