#pragma once
// What the database's catalogue says about stored procedures, so that a window
// that names a procedure set is checked when it is made, not on first use.

#include <QString>

class TFbDatabase;

// Unquoted names, as the scripts write them: compared without regard to case.
bool procedureExists(TFbDatabase &db, const QString &name);
