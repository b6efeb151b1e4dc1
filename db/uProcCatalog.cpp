#include "db/uProcCatalog.h"
#include "db/uFbDatabase.h"

bool procedureExists(TFbDatabase &db, const QString &name) { return db.hasProcedure(name); }
