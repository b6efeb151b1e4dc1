#pragma once
// The engine's own check of a database file (its online validation, through the
// services interface): every page of every table and index read and checked while
// the shop goes on working. UI-free; the report is in Russian.

#include "db/uFbDatabase.h"

#include <QStringList>

namespace Validation {

struct TReport {
    bool ok = false;        // the check ran to its end and found nothing wrong
    int tables = 0;         // tables checked
    QStringList damaged;    // what the engine found wrong, one line each
    QString text() const;   // the report as the administrator reads it
};

// Throws EDatabaseError (in Russian) when the check cannot be run at all.
TReport validate(const TConnectionParams &database);

} // namespace Validation
