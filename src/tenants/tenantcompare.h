#pragma once
// The tenant list in the database beside the records read from the
// controller, location by location, and the records a write of changes only
// sends. Two records are the same when they go out as the same "MW" record,
// so a placeholder code and a blank one, or a phone with and without dashes,
// agree.
#include "reports/comparison.h"

#include <QList>
#include <QStringList>

namespace tenants {

// `databaseLines` and `controllerLines` are list lines (the database's rows,
// the lines a read gave) in record order. A location the controller has but
// the database does not counts only when its record holds a code or a phone:
// a read of 250 records brings many blank ones.
reports::Comparison compareTenants(const QString &building, const QStringList &databaseLines,
                                   const QStringList &controllerLines);

// The records (from 0) of `current` that would go out differently from those
// of `known`, the controller's last known state, in record order; every
// record past the end of `known` is among them.
QList<int> changedRecords(const QStringList &known, const QStringList &current);

// What a changes-only write adds to its success: "3 records were sent."
QString recordsSent(int count);

} // namespace tenants
