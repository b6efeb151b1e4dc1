/*
 * Answers catalogue questions about stored procedures, counting inputs in
 * RDB$PROCEDURE_PARAMETERS, where parameter type 0 marks an input.
 */
#include "db/uProcCatalog.h"
#include "db/uFbDatabase.h"

bool procedureExists(TFbDatabase &db, const QString &name) { return db.hasProcedure(name); }

int procedureInputCount(TFbDatabase &db, const QString &name)
{
    if (!db.hasProcedure(name))
        return -1;
    // The catalogue keeps unquoted names in upper case, hence toUpper.
    const QVariantList row = db.select(QStringLiteral("select count(*) from RDB$PROCEDURE_PARAMETERS "
                                                      "where RDB$PROCEDURE_NAME = ? and RDB$PARAMETER_TYPE = 0"),
                                       {name.toUpper()})
                                 .value(0);
    return row.value(0).toInt();
}
