/*
 * Keeps a register of new rows a workstation has begun but not finished, through stored procedures
 * named after each procedure set. begin makes the row and notes it, accepted or drop end the note
 * with spNewRowEnd, and clearLeftBehind reads what spNewRowsLeftBehind reports at start. begin,
 * drop and clearLeftBehind each open their own TUnitOfWork; accepted joins the caller's.
 */
#include "db/uNewRows.h"

#include "db/uFbDatabase.h"
#include "db/uQuery.h"
#include "db/uUnitOfWork.h"

namespace NewRows {

int begin(TFbDatabase &db, TQuery &query, const QString &setName)
{
    TUnitOfWork work(db);
    query.execProc(setName + QStringLiteral("Empty"));
    // The Empty procedure hands back the new key as its first output, and the note below needs
    // that key, so it must run first.
    const int id = query.firstOutput().toInt();
    query.execProc(QStringLiteral("spNewRowBegin"), {setName, id});
    work.commit();
    return id;
}

void accepted(TQuery &query, const QString &setName, const QVariant &id)
{
    // With no set name or no key there is nothing noted, so the call does nothing.
    if (!setName.isEmpty() && !id.isNull())
        query.execProc(QStringLiteral("spNewRowEnd"), {setName, id});
}

void drop(TFbDatabase &db, TQuery &query, const QString &setName, const QVariant &id)
{
    TUnitOfWork work(db);
    query.execProc(setName + QStringLiteral("Del"), {id});
    query.execProc(QStringLiteral("spNewRowEnd"), {setName, id});
    work.commit();
}

QStringList clearLeftBehind(TFbDatabase &db)
{
    QStringList kept;
    TUnitOfWork work(db);
    const auto rows =
        db.select(QStringLiteral("select SET_NAME, ROW_ID, ROW_NUM, HAS_PAYMENTS, KEPT from spNewRowsLeftBehind"));
    // The unit is committed before the rows are looked at, so what the procedure did holds even if
    // building the sentences fails.
    work.commit();
    for (const QVariantList &r : rows) {
        // Column 4 is KEPT: rows reported with zero there need no word at all.
        if (r.value(4).toInt() == 0)
            continue;
        // Column 3 is HAS_PAYMENTS; only kept rows with payments become a sentence for the user.
        if (r.value(3).toInt() == 0) {
            // filled in since by someone, or still referenced: nothing a user has to decide
            qInfo("New row %s %s left behind is kept", qPrintable(r.value(0).toString()), qPrintable(r.value(1).toString()));
            continue;
        }
        // ROW_NUM is shown when it has text, otherwise ROW_ID; e.g. an empty number with key 17
        // gives "№ 17".
        kept << QStringLiteral("Заказ № %1 начат на рабочем месте, которое закрылось без «Принять» или «Отмена». "
                               "По нему есть платежи, поэтому он оставлен: проверьте его в журнале заказов (фильтр «Все»).")
                    .arg(r.value(2).toString().isEmpty() ? r.value(1).toString() : r.value(2).toString());
    }
    return kept;
}

} // namespace NewRows
