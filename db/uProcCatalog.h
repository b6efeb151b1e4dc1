#pragma once
// What the database's catalogue says about stored procedures, so that a window
// that names a procedure set is checked when it is made, not on first use.

#include <QString>

class TFbDatabase;

// Unquoted names, as the scripts write them: compared without regard to case.
bool procedureExists(TFbDatabase &db, const QString &name);

// How many input parameters the procedure takes; -1 when there is no such procedure.
// A list may carry computed columns after those its Edit procedure takes.
int procedureInputCount(TFbDatabase &db, const QString &name);
