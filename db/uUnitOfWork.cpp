#include "db/uUnitOfWork.h"

#include <QtGlobal>

TUnitOfWork::TUnitOfWork(TFbDatabase &db) : FDb(db)
{
    FDb.beginWork();
    FDepth = FDb.workDepth();
}

TUnitOfWork::~TUnitOfWork()
{
    if (!FActive)
        return;
    try {
        rollback();
    } catch (const std::exception &e) {
        // A lost connection: nothing of the unit was committed, so nothing of it stays.
        qWarning("%s", qPrintable(errorMessage(e)));
    }
}

void TUnitOfWork::commit()
{
    if (!FActive)
        return;
    if (FDb.workDepth() != FDepth)
        throw EDatabaseError(QStringLiteral("Вложенная единица работы не завершена"));
    FDb.commitWork();
    FActive = false;
}

void TUnitOfWork::rollback()
{
    if (!FActive)
        return;
    FActive = false;
    // Inner units left open (never the case with scoped use) go first.
    while (FDb.workDepth() >= FDepth)
        FDb.rollbackWork();
}

namespace {
std::function<bool()> gConflictPrompt;
}

void TUnitOfWork::setConflictPrompt(std::function<bool()> ask) { gConflictPrompt = std::move(ask); }

void TUnitOfWork::run(TFbDatabase &db, const std::function<void()> &step)
{
    for (;;) {
        try {
            TUnitOfWork work(db);
            step();
            work.commit();
            return;
        } catch (const EWriteConflict &e) {
            // An enclosing unit decides for the whole step; so does a caller already told.
            if (db.workDepth() > 0 || e.answered() || !gConflictPrompt)
                throw;
            if (!gConflictPrompt()) {
                EWriteConflict given(e);
                given.setAnswered();
                throw given;
            }
        }
    }
}
