#include "db/uProcCatalog.h"
#include "db/uFbDatabase.h"

bool procedureExists(TFbDatabase &db, const QString &name)
{
    if (name.isEmpty())
        return false;
    return !db.select(QStringLiteral("select 1 from RDB$PROCEDURES where RDB$PROCEDURE_NAME = ?"), {name.toUpper()})
                .isEmpty();
}
