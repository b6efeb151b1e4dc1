/*
 * Checks how TScriptRunner cuts SQL script text into statements and runs them against a test
 * database. The split tests pass script text to split and compare each statement's
 * whitespace-collapsed text, its starting line, or the EScriptError it throws for an unclosed
 * comment or quote. The run tests use the DbTest fixture's database. They show that run executes
 * statements in order and stops at the first failure with file and line in the message. They also
 * show that work done before the failure stays committed, by reopening the database and reading it
 * back. The last test catches runner and database errors through the one EVelmoraError catch and
 * checks errorMessage against message.
 */
#include "db/uScriptRunner.h"
#include "tests/common/TestDb.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Collapses each statement's inner whitespace to single spaces and trims its ends with
// simplified(), so multi-line scripts can be matched against one-line expectations; for example
// "SELECT 1\n FROM X" becomes "SELECT 1 FROM X".
QStringList texts(const QString &script)
{
    QStringList out;
    for (const auto &s : TScriptRunner::split(script))
        out << s.text.simplified();
    return out;
}

// One table row: a label streamed on mismatch, the raw UTF-8 script, and the statements split must
// give, each without its terminator.
struct SplitCase {
    const char *what;
    const char *script;
    QStringList expected;
};

} // namespace

TEST(ScriptSplit, StatementsAsTheUpgradeFilesWriteThem)
{
    // Expected texts never keep the terminator, and comment-only or empty pieces give no
    // statement. The trigger rows require bodies with ; inside to stay whole without SET TERM,
    // while END inside a literal or inside a word such as APPEND_END must not close them.
    const SplitCase cases[] = {
        {"plain statements", "INSERT INTO A VALUES (1);\nINSERT INTO A VALUES (2);", {"INSERT INTO A VALUES (1)", "INSERT INTO A VALUES (2)"}},
        {"last statement without terminator", "SELECT 1 FROM X;\nSELECT 2 FROM X", {"SELECT 1 FROM X", "SELECT 2 FROM X"}},
        {"section lines give empty statements",
         "COMMIT;--------------------------- ROLES -----------\nCREATE TABLE R (ID INT);", {"COMMIT", "CREATE TABLE R (ID INT)"}},
        {"terminator switching",
         "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN X = 1; Y = 2; END^\nSET TERM ; ^\nCOMMIT;",
         {"CREATE PROCEDURE P AS BEGIN X = 1; Y = 2; END", "COMMIT"}},
        {"trigger with ; in its body and no SET TERM",
         "CREATE TRIGGER T FOR A ACTIVE BEFORE INSERT POSITION 0 AS\nDECLARE VARIABLE V INTEGER;\nBEGIN\n"
         "  IF (NEW.ID IS NULL) THEN BEGIN NEW.ID = GEN_ID(G, 1); END\n  V = CASE WHEN 1 = 1 THEN 1 ELSE 2 END;\nEND;\n"
         "INSERT INTO A VALUES (1);",
         {"CREATE TRIGGER T FOR A ACTIVE BEFORE INSERT POSITION 0 AS DECLARE VARIABLE V INTEGER; BEGIN IF (NEW.ID IS NULL) "
          "THEN BEGIN NEW.ID = GEN_ID(G, 1); END V = CASE WHEN 1 = 1 THEN 1 ELSE 2 END; END",
          "INSERT INTO A VALUES (1)"}},
        {"line comments", "-- a comment; with a terminator\nSELECT 1 FROM X; -- tail\n", {"SELECT 1 FROM X"}},
        {"block comment hides SET TERM and procedures",
         "/* SET TERM ^ ;\nCREATE PROCEDURE OLD AS BEGIN END^\n*/\nSELECT 1 FROM X;", {"SELECT 1 FROM X"}},
        {"quoted terminator and doubled quotes",
         "INSERT INTO A VALUES ('a;b', 'it''s; ok');\nINSERT INTO A VALUES (\"x;y\");",
         {"INSERT INTO A VALUES ('a;b', 'it''s; ok')", "INSERT INTO A VALUES (\"x;y\")"}},
        {"keywords inside words and literals do not count",
         "CREATE TRIGGER T2 FOR A BEFORE INSERT AS BEGIN NEW.S = 'END'; NEW.APPEND_END = 1; END;SELECT 1 FROM X;",
         {"CREATE TRIGGER T2 FOR A BEFORE INSERT AS BEGIN NEW.S = 'END'; NEW.APPEND_END = 1; END", "SELECT 1 FROM X"}},
        {"Cyrillic text", "INSERT INTO A VALUES ('Привет; мир');", {"INSERT INTO A VALUES ('Привет; мир')"}},
    };
    // The script goes through fromUtf8 because some rows hold Cyrillic, and the streamed label
    // names the failing row.
    for (const auto &c : cases)
        EXPECT_EQ(texts(QString::fromUtf8(c.script)), c.expected) << c.what;
}

TEST(ScriptSplit, StatementsKnowTheirLines)
{
    const auto st = TScriptRunner::split(QStringLiteral("-- head\n\nSELECT 1\n FROM X;\n/* c\n c */ SELECT 2 FROM X;"));
    ASSERT_EQ(st.size(), 2);
    EXPECT_EQ(st[0].line, 3);
    EXPECT_EQ(st[1].line, 6);
}

TEST(ScriptSplit, UnterminatedCommentOrQuoteNamesFileAndLine)
{
    // Each case gives the line where the unclosed construct opens (2 for the comment, 3 for the
    // quote after a blank line) and a phrase the message must contain.
    const struct {
        const char *script;
        int line;
        const char *fragment;
    } cases[] = {
        {"SELECT 1 FROM X;\n/* never closed\nSELECT 2 FROM X;", 2, "незакрытый комментарий"},
        {"SELECT 1 FROM X;\n\nINSERT INTO A VALUES ('open;\n", 3, "незакрытая строка"},
    };
    for (const auto &c : cases) {
        try {
            // The second argument is the file name, which must come back both from fileName() and
            // inside message().
            TScriptRunner::split(QString::fromUtf8(c.script), QStringLiteral("bad.sql"));
            ADD_FAILURE() << "no error for " << c.script;
        } catch (const EScriptError &e) {
            EXPECT_EQ(e.fileName(), QStringLiteral("bad.sql"));
            EXPECT_EQ(e.line(), c.line);
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fragment))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("bad.sql"))) << e.message().toStdString();
        }
    }
}

// Relies on the fixture's db(), scalar() and FDb, which TestDb.h provides.
class ScriptRunTest : public DbTest {};

TEST_F(ScriptRunTest, NewObjectsAreUsableByTheNextStatementsAndDataIsCommitted)
{
    // Each statement needs the one before it: the trigger needs the table and generator, the
    // insert needs the trigger to fill ID, and the procedure counts the inserted row. The runner
    // must therefore make each new object usable before the next statement runs. The Cyrillic
    // value with ; inside also exercises quoting.
    const QString script = QStringLiteral(
        "CREATE TABLE T1 (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(20));\n"
        "CREATE GENERATOR GEN_T1;\n"
        "CREATE TRIGGER INS_T1 FOR T1 ACTIVE BEFORE INSERT POSITION 0 AS\nBEGIN\n"
        "  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_T1, 1);\nEND;\n"
        "INSERT INTO T1 (S) VALUES ('Шина; летняя');\n"
        "SET TERM ^ ;\nCREATE OR ALTER PROCEDURE SPT1 RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM T1 INTO :N; SUSPEND; END^\n"
        "SET TERM ; ^\n");
    TScriptRunner r(&db());
    r.run(script, QStringLiteral("t.sql"));
    // Five statements: table, generator, trigger, insert and procedure. The two SET TERM lines are
    // not counted as executed.
    EXPECT_EQ(r.executedCount(), 5);
    EXPECT_EQ(scalar(QStringLiteral("select S from T1")).toString(), QStringLiteral("Шина; летняя"));
    EXPECT_EQ(scalar(QStringLiteral("select N from SPT1")).toInt(), 1);
    FDb->reopen();   // the run is durable without a normal end of anything
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T1")).toInt(), 1);
}

TEST_F(ScriptRunTest, FirstFailingStatementStopsAndWhatRanBeforeStays)
{
    const QString script = QStringLiteral(
        "CREATE TABLE T2 (ID INTEGER NOT NULL PRIMARY KEY);\n"
        "INSERT INTO T2 VALUES (1);\n"
        "\n"
        "INSERT INTO NO_SUCH_TABLE VALUES (1);\n"
        "INSERT INTO T2 VALUES (2);\n");
    TScriptRunner r(&db());
    try {
        r.run(script, QStringLiteral("broken.sql"));
        FAIL() << "no error";
    } catch (const EScriptError &e) {
        EXPECT_EQ(e.line(), 4);
        // The message starts with the file name and line in Russian, while engineText keeps the
        // engine's own wording, which names the missing table.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("broken.sql, строка 4"))) << e.message().toStdString();
        EXPECT_TRUE(e.engineText().contains(QStringLiteral("NO_SUCH_TABLE"))) << e.engineText().toStdString();
    }
    FDb->reopen();
    // After the reopen, list(ID) being exactly "1" shows that the insert before the failure was
    // committed and the one after it never ran.
    EXPECT_EQ(scalar(QStringLiteral("select list(ID) from T2")).toString(), QStringLiteral("1"));
}

// Callers catch the family once and show one text, whichever member it was.
TEST_F(ScriptRunTest, ScriptAndDatabaseErrorsAreCaughtAsOneFamily)
{
    // One failure comes through the runner and one from a direct execute, so both kinds of error
    // reach the same catch.
    const std::function<void()> failures[] = {
        [this] { TScriptRunner(&db()).run(QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1);"), QStringLiteral("x.sql")); },
        [this] { db().execute(QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1)")); },
    };
    QStringList texts;
    for (const auto &fail : failures) {
        try {
            fail();
            ADD_FAILURE() << "no error";
        } catch (const EVelmoraError &e) {
            EXPECT_EQ(errorMessage(e), e.message());
            EXPECT_TRUE(e.message().contains(QStringLiteral("NO_SUCH_TABLE"))) << e.message().toStdString();
            texts << e.message();
        }
    }
    ASSERT_EQ(texts.size(), 2);
    // Only the runner's error carries the "file, line N: " prefix.
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("x.sql, строка 1: "))) << texts[0].toStdString();
    // errorMessage also takes a plain standard exception and gives back the text it was built
    // with.
    EXPECT_EQ(errorMessage(std::runtime_error("обычная")), QStringLiteral("обычная"));
}
