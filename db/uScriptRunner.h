#pragma once
// Runs SQL scripts the way the upgrade files are written: SET TERM switching,
// triggers with ";" in their bodies, comments, COMMIT, DDL committed at once.

#include "db/uFbDatabase.h"

#include <QString>
#include <QVector>

struct TScriptStatement {
    QString text;   // without the terminator, trimmed
    int line = 0;   // 1-based line where the statement starts
};

// message(): "file, line N: engine text"
class EScriptError : public EVelmoraError {
public:
    EScriptError(const QString &message, const QString &file, int line);
    const QString &fileName() const { return FFile; }
    int line() const { return FLine; }
    const QString &engineText() const { return FEngineText; }
    void setEngineText(const QString &t) { FEngineText = t; }

private:
    QString FFile, FEngineText;
    int FLine;
};

class TScriptRunner {
public:
    // Splits a script into statements. SET TERM statements are consumed, not returned.
    // Throws EScriptError for an unterminated comment or quote.
    static QVector<TScriptStatement> split(const QString &script, const QString &fileName = {});

    explicit TScriptRunner(TFbDatabase *db) : FDb(db) {}
    // Runs the statements in order; stops at the first failure with an EScriptError
    // that names the file and the statement's line. What ran before stays and is
    // committed; nothing is rolled back.
    void run(const QString &script, const QString &fileName = {});
    int executedCount() const { return FExecuted; }
    // Stops before the next statement once the program is asked to end: for a new
    // database being built, which is thrown away then anyway.
    void setInterruptible(bool on) { FInterruptible = on; }

private:
    TFbDatabase *FDb;
    bool FInterruptible = false;
    int FExecuted = 0;
};
