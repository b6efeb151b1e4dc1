#pragma once
// New rows a list has begun and no card has accepted or given up yet. Each is noted
// with the workstation (its attachment) that began it, so that a later start can
// remove the rows left behind by a workstation that ended without "Принять" or
// "Отмена". The set is the procedure set's name ("spOrders"): its Empty procedure
// makes the row, its Del procedure removes it.

#include <QString>
#include <QStringList>
#include <QVariant>

class TFbDatabase;
class TQuery;

namespace NewRows {

// Makes a new row with the set's Empty procedure and notes it, as one unit; its key.
int begin(TFbDatabase &db, TQuery &query, const QString &setName);
// The row was saved from a card: nobody's unfinished row any more. Runs inside the
// caller's unit, so the note goes exactly when the card's save is durable.
void accepted(TQuery &query, const QString &setName, const QVariant &id);
// Given up: the row (its Del procedure) and its note go together.
void drop(TFbDatabase &db, TQuery &query, const QString &setName, const QVariant &id);

// Start-up: removes, as one unit, the rows left behind by workstations no longer
// running. Returns a sentence for each row kept (an order with payments).
QStringList clearLeftBehind(TFbDatabase &db);

} // namespace NewRows
