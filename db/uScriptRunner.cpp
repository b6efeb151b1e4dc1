/*
 * Splits an SQL script into statements and runs them against FDb. split walks the text character
 * by character, dropping comments, copying quoted literals whole, following SET TERM and, while
 * ";" is the terminator, keeping trigger, procedure and EXECUTE BLOCK bodies whole up to the END
 * that closes their first BEGIN. run skips isql-only settings, executes the rest, commits on
 * COMMIT and after each data-definition statement, and on a database error commits what ran before
 * rethrowing with file and line.
 */
#include "db/uScriptRunner.h"

#include "db/uFbEngine.h"

#include <QRegularExpression>

EScriptError::EScriptError(const QString &message, const QString &file, int line)
    : EVelmoraError(message), FFile(file), FLine(line)
{
}

namespace {

QString where(const QString &file, int line)
{
    return (file.isEmpty() ? QStringLiteral("скрипт") : file) + QStringLiteral(", строка ") + QString::number(line);
}

// "$" counts as part of a word, as in RDB$ names.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Statements whose bodies hold ";" even while ";" is the terminator: they end
// with the END that closes their outermost BEGIN.
bool hasPsqlBody(const QString &head)
{
    // Anchored at the start: split has already dropped comments, so the head is the statement's
    // own first words.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(CREATE\\s+OR\\s+ALTER|CREATE|RECREATE)\\s+(TRIGGER|PROCEDURE)\\b|^\\s*EXECUTE\\s+BLOCK\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(head).hasMatch();
}

} // namespace

QVector<TScriptStatement> TScriptRunner::split(const QString &script, const QString &fileName)
{
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QVector<TScriptStatement> out;
    QString term = QStringLiteral(";");
    QString cur;          // statement text so far, comments left out
    int curLine = 0;      // line of its first significant character
    int line = 1;
    int depth = 0;        // BEGIN/CASE ... END nesting, only for bodies under ";"
    bool bodyMode = false, bodyChecked = false, sawBegin = false;
    const int n = script.size();

    // Ends the current statement; a SET TERM statement is not emitted but replaces the terminator,
    // and all body tracking starts over.
    auto finish = [&]() {
        const QString text = cur.trimmed();
        if (!text.isEmpty()) {
            const auto m = setTerm.match(text);
            if (m.hasMatch())
                term = m.captured(1);
            else
                out.push_back({text, curLine});
        }
        cur.clear();
        curLine = 0;
        depth = 0;
        bodyMode = bodyChecked = sawBegin = false;
    };

    for (int i = 0; i < n;) {
        const QChar c = script.at(i);
        // comments
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            // The newline is left for the main loop, which counts it.
            while (i < n && script.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            const int startLine = line;
            const int end = script.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                throw EScriptError(QStringLiteral("%1: незакрытый комментарий /*").arg(where(fileName, startLine)),
                                   fileName, startLine);
            line += int(QStringView(script).mid(i, end + 2 - i).count(QLatin1Char('\n')));
            // The comment becomes a space so the words on either side stay apart.
            cur += QLatin1Char(' ');
            i = end + 2;
            continue;
        }
        // quoted literals may hold the terminator and doubled quotes
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A literal may be the first significant thing in a statement, so it can set the
            // statement's line.
            if (curLine == 0)
                curLine = line;
            const int startLine = line;
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    throw EScriptError(QStringLiteral("%1: незакрытая строка в кавычках").arg(where(fileName, startLine)),
                                       fileName, startLine);
                if (script.at(j) == c) {
                    // A doubled quote stays inside the literal, e.g. 'it''s' is one literal.
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                if (script.at(j) == QLatin1Char('\n'))
                    ++line;
                ++j;
            }
            cur += QStringView(script).mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // terminator
        if (!bodyMode && QStringView(script).mid(i).startsWith(term)) {
            finish();
            i += int(term.size());
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && isWordChar(script.at(j)))
                ++j;
            const QStringView word = QStringView(script).mid(i, j - i);
            if (curLine == 0)
                curLine = line;
            cur += word;
            i = j;
            // The head is tested only while ";" is the terminator; under another terminator bodies
            // need no tracking.
            if (!bodyChecked && term == QLatin1String(";")) {
                // decided once the head ("CREATE OR ALTER TRIGGER", "EXECUTE BLOCK") is read
                const QString head = cur.simplified();
                // Once the head has four spaces without a match, e.g. "CREATE TABLE T1 (ID", it is
                // settled as an ordinary statement.
                if (hasPsqlBody(head))
                    bodyMode = bodyChecked = true;
                else if (head.count(QLatin1Char(' ')) >= 4)
                    bodyChecked = true;
            }
            if (bodyMode) {
                if (word.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0 ||
                    word.compare(QLatin1String("CASE"), Qt::CaseInsensitive) == 0) {
                    if (word.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0)
                        sawBegin = true;
                    // CASE opens a level because it also closes with END, which would otherwise
                    // end the body early.
                    ++depth;
                } else if (word.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0 && depth > 0) {
                    // The body ends only when depth returns to zero after a BEGIN, so a CASE ...
                    // END before it does not end it; the ";" after that END then finds nothing and
                    // is dropped.
                    if (--depth == 0 && sawBegin)
                        finish();
                }
            }
            continue;
        }
        if (c == QLatin1Char('\n'))
            ++line;
        else if (!c.isSpace() && curLine == 0)
            curLine = line;
        cur += c;
        ++i;
    }
    // Text after the last terminator still forms a statement.
    finish();
    return out;
}

void TScriptRunner::run(const QString &script, const QString &fileName)
{
    static const QRegularExpression commitRe(QStringLiteral("^COMMIT(\\s+WORK)?$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression isqlOnly(QStringLiteral("^SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO|LIST|HEADING|STATS|PLAN|BAIL)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ddlRe(QStringLiteral("^(CREATE|ALTER|DROP|RECREATE|DECLARE|GRANT|REVOKE|COMMENT\\s+ON)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    // FExecuted counts statements that ran, COMMIT included, skipped settings not.
    FExecuted = 0;
    const QVector<TScriptStatement> statements = split(script, fileName);
    for (const TScriptStatement &s : statements) {
        if (isqlOnly.match(s.text).hasMatch())
            continue;
        // The interruption is thrown before the try, so unlike a database error it commits
        // nothing.
        if (FInterruptible && FbEngine::stopRequested())
            throw EScriptError(QStringLiteral("%1: прервано").arg(where(fileName, s.line)), fileName, s.line);
        try {
            if (commitRe.match(s.text).hasMatch()) {
                FDb->commit();
            } else {
                FDb->execute(s.text);
                if (ddlRe.match(s.text).hasMatch())
                    FDb->commit();
            }
            ++FExecuted;
        } catch (const EDatabaseError &e) {
            // What ran before the failing statement stays and is made durable.
            try {
                // A failing commit here is swallowed so the statement's own error is what gets
                // reported.
                FDb->commit();
            } catch (const EDatabaseError &) {
            }
            // The message names the file and line; the engine's text is also kept on its own.
            EScriptError err(QStringLiteral("%1: %2").arg(where(fileName, s.line), e.message()), fileName, s.line);
            err.setEngineText(e.message());
            throw err;
        }
    }
    // Whatever ran after the last COMMIT or data-definition statement is committed here.
    FDb->commit();
}
