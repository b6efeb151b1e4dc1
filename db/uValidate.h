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

// The engine's check of the tables and indexes, then every table and every stored
// definition (they live in the engine's own tables, which its check leaves out)
// read to the end on an attachment of its own. Throws EDatabaseError (in Russian)
// when the check cannot be run at all.
TReport validate(const TConnectionParams &database);

// Reads every row of every table and every blob; throws at the first damaged page.
void readEverything(TFbDatabase &db);

} // namespace Validation
