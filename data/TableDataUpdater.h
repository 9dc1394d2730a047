#pragma once
// The shared body of the table modules' update-record handlers: writes the INSERT, UPDATE
// or DELETE of a query's current row from its fields and runs it.
#include <QString>

#include "core/Variant.h"
#include "platform/DataSet.h"

namespace platform {
class TIBQuery;
}

namespace data {

class TTableDataUpdater
{
public:
    // keyFields: one field name, or an array of names. excludedFields: comma-separated
    // names left out of the UPDATE's SET list (whole names, trimmed, any case).
    // Runs the statement on the dataset's database and transaction and sets the action
    // to Applied. A modify or delete that affects no row raises
    // platform::ERecordChangedError; database errors pass to the caller.
    static void UpdateRecord(const QString& tableName, platform::TIBQuery& dataSet, platform::TUpdateKind kind,
                             platform::TUpdateAction& action, const core::Variant& keyFields,
                             const QString& excludedFields);

    // The statement UpdateRecord runs for the current row; empty when a modify has no
    // changed field (nothing runs).
    static QString BuildStatement(const QString& tableName, const platform::TDataSet& dataSet,
                                  platform::TUpdateKind kind, const core::Variant& keyFields,
                                  const QString& excludedFields);
};

} // namespace data
