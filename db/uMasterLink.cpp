/*
 * Keeps a detail list's parameter on the key of its master's current row. The constructor checks
 * both lists, the parameter and the key column name, then listens to the master's
 * currentRowChanged; each move runs follow(), which sets the parameter and reads the detail again,
 * by default through close and open. Errors from a move are emitted as failed() or logged, never
 * thrown out of the slot.
 */
#include "db/uMasterLink.h"
#include "db/uListDataset.h"

#include <QMetaMethod>
#include <stdexcept>

namespace {
[[noreturn]] void fail(const QString &text) { throw EMasterLinkError(text); }
} // namespace

EMasterLinkError::EMasterLinkError(const QString &message) : EVelmoraError(message) {}

TMasterLink::TMasterLink(TListDataset *master, const QString &keyColumn, TListDataset *detail, const QString &param,
                         QObject *parent)
    : QObject(parent), FMaster(master), FDetail(detail), FKeyColumn(keyColumn), FParam(param.toUpper())
{
    // Checks run in order, each message naming the list or parameter known at that point.
    if (!master)
        fail(QStringLiteral("нет ведущего набора данных для «%1»").arg(detail ? detail->name() : param));
    if (!detail)
        fail(QStringLiteral("нет подчинённого набора данных для «%1»").arg(master->name()));
    if (!detail->paramNames().contains(FParam))
        fail(QStringLiteral("у набора данных «%1» нет параметра «%2»").arg(detail->name(), param));
    if (keyColumn.isEmpty())
        fail(QStringLiteral("не указан ключевой столбец набора данных «%1»").arg(master->name()));
    connect(master, &TListDataset::currentRowChanged, this, &TMasterLink::masterMoved);
}

void TMasterLink::masterMoved()
{
    // Nothing may leave a signal handler: the master's own step goes on.
    try {
        follow();
    } catch (const std::exception &e) {
        const auto *de = dynamic_cast<const EDatabaseError *>(&e);
        const QString text = de ? de->message() : QString::fromUtf8(e.what());
        // Emitted only when someone listens, otherwise logged as a warning.
        if (isSignalConnected(QMetaMethod::fromSignal(&TMasterLink::failed)))
            emit failed(text);
        else
            qWarning("%s", qPrintable(text));
    }
}

void TMasterLink::follow()
{
    // A closed master is left alone; a call made while following is already under way returns at
    // once.
    if (!FMaster || !FDetail || !FMaster->isOpen() || FFollowing)
        return;
    if (FMaster->fieldIndex(FKeyColumn) < 0)
        fail(QStringLiteral("в наборе данных «%1» нет столбца «%2»").arg(FMaster->name(), FKeyColumn));
    FFollowing = true;
    // Clears the flag on every exit, including a throw from reading the detail.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FFollowing};
    // No current row (an empty master) gives a null key and so an empty detail.
    FDetail->setParam(FParam, FMaster->fieldValue(FKeyColumn));
    if (FReread) {
        FReread();
    } else {
        FDetail->close();
        FDetail->open();
    }
}
