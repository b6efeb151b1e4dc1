#pragma once
// One user step that writes several times is one unit of work: its writes become
// durable together at the end of the scope, or not at all. Units nest; an inner
// one that fails undoes only its own writes.
//
//     TUnitOfWork work(DataDM->db());
//     ... procedure calls, posts, refreshes ...
//     work.commit();
//
// A unit left without commit() (an exception passing through, an early return)
// rolls back: the database as it was when the unit began, and every list dataset
// touched inside it with its rows and current row as they were.

#include "db/uFbDatabase.h"

#include <functional>

class TUnitOfWork {
public:
    explicit TUnitOfWork(TFbDatabase &db);
    ~TUnitOfWork();
    TUnitOfWork(const TUnitOfWork &) = delete;
    TUnitOfWork &operator=(const TUnitOfWork &) = delete;

    void commit();
    void rollback();
    bool active() const { return FActive; }

    // Runs step as one unit: committed when it returns, rolled back when it throws
    // (the exception goes on to the caller). When it meets another workstation's
    // write of the same row, the user is asked whether to try again; a step given
    // up throws EWriteConflict with answered() set, nothing of it written.
    static void run(TFbDatabase &db, const std::function<void()> &step);

    // How the user is asked (true: try again). None: the conflict goes to the caller.
    static void setConflictPrompt(std::function<bool()> ask);

private:
    TFbDatabase &FDb;
    int FDepth;
    bool FActive = true;
};
