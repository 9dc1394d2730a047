#pragma once
// The one generic writer of the table modules: writes the INSERT, UPDATE or DELETE of a
// changed row from its columns and runs it. A statement is written once for each shape of
// row (which columns are written, compared and set) and kept by each thread; its server
// statement comes from the connection's statement cache.
#include <QString>
#include <vector>

#include "core/Variant.h"
#include "platform/DataSet.h"

namespace platform {
class TIBDatabase;
class TIBQuery;
class TIBTransaction;
} // namespace platform

namespace data {

// One column of a row being written: its value now and as read (or last written), and how
// it is written (pfInUpdate: set and inserted; pfInWhere: compared when changed).
struct TRowColumn
{
    QString name;
    core::Variant newValue;
    core::Variant oldValue;
    platform::TProviderFlags flags = platform::pfInUpdate | platform::pfInWhere;
    platform::FieldType type = platform::FieldType::Unknown;
};
using TRowColumns = std::vector<TRowColumn>;

class TTableDataUpdater
{
public:
    // keyFields: one field name, or an array of names. excludedFields: comma-separated
    // names left out of the UPDATE's SET list (whole names, trimmed, any case).
    // Runs the statement on the dataset's database and transaction and sets the action
    // to Applied. A modify or delete that affects no row raises
    // platform::ERecordChangedError; database errors pass to the caller.
    // `returningField`: a column the database fills on insert (an identity, a trigger's
    // value); the insert returns it and the row being applied takes the value.
    static void UpdateRecord(const QString& tableName, platform::TIBQuery& dataSet, platform::TUpdateKind kind,
                             platform::TUpdateAction& action, const core::Variant& keyFields,
                             const QString& excludedFields, const QString& returningField = QString());

    // A row that is not a query's current row (a client dataset's, a nested row), written
    // the same way in the given transaction (started when not active). False when there
    // is nothing to write: a modify with no changed column, an insert with no value.
    static bool WriteRow(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                         const QString& tableName, const TRowColumns& row, platform::TUpdateKind kind,
                         const core::Variant& keyFields, const QString& excludedFields = QString());

    // The statement UpdateRecord runs for the current row; empty when a modify has no
    // changed field (nothing runs).
    static QString BuildStatement(const QString& tableName, const platform::TDataSet& dataSet,
                                  platform::TUpdateKind kind, const core::Variant& keyFields,
                                  const QString& excludedFields);
    static QString BuildStatement(const QString& tableName, const TRowColumns& row, platform::TUpdateKind kind,
                                  const core::Variant& keyFields, const QString& excludedFields);

    // The data fields of the dataset's current row.
    static TRowColumns Columns(const platform::TDataSet& dataSet);
};

} // namespace data
