/*
 * Tests of the data module and its connection against the test database, which they expect to
 * start with two ROLES rows, ORDERSPOSTFIX at "001" and ORDERSNUM at "A-". The configuration is
 * read through dm() and written around it through db(), so the tests show when that read value
 * lags the database. List datasets are driven through parameters, locate, edit, cancel, post and
 * refresh, and looked up by name or by lookup source. Typed values, blank editor text, procedure
 * names and name-based column descriptions are checked one case at a time.
 */
#include "db/uColumnKind.h"
#include "db/uScriptRunner.h"
#include "tests/common/TestDb.h"

#include <gtest/gtest.h>

// Adds nothing to DbTest; every test here works through its db(), dm() and scalar().
class DataModuleTest : public DbTest {};

TEST_F(DataModuleTest, ConfigurationIsACacheRefreshedByWrites)
{
    // The first read returns the seeded postfix.
    EXPECT_EQ(dm().GetConfigString(QStringLiteral("ORDERSPOSTFIX")), QStringLiteral("001"));
    // The insert goes through db(), not the data module, so the value dm() returns on the next
    // line is still the old one.
    db().execute(QStringLiteral("INSERT INTO ORDERS (ID) VALUES (NULL)"));
    // the trigger advanced the postfix behind the cache
    EXPECT_EQ(dm().GetConfigString(QStringLiteral("ORDERSPOSTFIX")), QStringLiteral("001"));
    // A write to any key, here an unrelated one, makes the next read see the advanced postfix: 001
    // becomes 002.
    dm().SetConfigString(QStringLiteral("REPORTSNUM"), QStringLiteral("Р-"));
    EXPECT_EQ(dm().GetConfigString(QStringLiteral("ORDERSPOSTFIX")), QStringLiteral("002"));
    EXPECT_EQ(dm().GetConfigString(QStringLiteral("REPORTSNUM")), QStringLiteral("Р-"));
}

TEST_F(DataModuleTest, OneRowPerKeyAndKeysDifferByCase)
{
    const int before = scalar(QStringLiteral("select count(*) from CONFIG")).toInt();
    // A missing key reads as an empty QString, and the unchanged count shows the read added no
    // row.
    EXPECT_EQ(dm().GetConfigString(QStringLiteral("NO_SUCH_KEY")), QString());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CONFIG")).toInt(), before);

    // Writing the same key twice leaves one row holding the second value.
    dm().SetConfigString(QStringLiteral("NEW_KEY"), QStringLiteral("первое"));
    dm().SetConfigString(QStringLiteral("NEW_KEY"), QStringLiteral("второе"));
    // Keys differ by case: ordersnum gets a row of its own and ORDERSNUM keeps "A-".
    dm().SetConfigString(QStringLiteral("ordersnum"), QStringLiteral("x"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CONFIG where PNAME = 'NEW_KEY'")).toInt(), 1);
    EXPECT_EQ(dm().GetConfigString(QStringLiteral("NEW_KEY")), QStringLiteral("второе"));
    EXPECT_EQ(dm().GetConfigString(QStringLiteral("ORDERSNUM")), QStringLiteral("A-"));
    EXPECT_EQ(dm().GetConfigString(QStringLiteral("ordersnum")), QStringLiteral("x"));

    // a too long value fails with the database's text and changes nothing
    EXPECT_DB_ERROR(dm().SetConfigString(QStringLiteral("NEW_KEY"), QString(1025, QLatin1Char('z'))), "truncation");
    // The failed 1025-character write leaves the second value in place.
    EXPECT_EQ(dm().GetConfigString(QStringLiteral("NEW_KEY")), QStringLiteral("второе"));
}

TEST_F(DataModuleTest, ChangesSurviveReopeningWithoutANormalEnd)
{
    // Neither write is followed by a commit or by closing the module.
    dm().SetConfigString(QStringLiteral("ORDERSNUM"), QStringLiteral("Б-"));
    dm().Query().execProc(QStringLiteral("spConfigEdit"), {QVariant(), QStringLiteral("K"), QStringLiteral("v")});
    // another attachment sees both at once: nothing waits for the end of the run
    TFbDatabase other;
    // A separate attachment reads only committed data, so finding both values shows each write was
    // committed as it was made.
    other.connect({dm().FullDBFileName, {}, {}});
    EXPECT_EQ(other.select(QStringLiteral("select PVALUE from CONFIG where PNAME = 'ORDERSNUM'")).value(0).value(0).toString(),
              QStringLiteral("Б-"));
    EXPECT_EQ(other.select(QStringLiteral("select count(*) from CONFIG where PNAME = 'K'")).value(0).value(0).toInt(), 1);
}

TEST_F(DataModuleTest, ListDatasetReadsLocatesEditsAndPosts)
{
    // Registers a dataset under a name, with a select taking :FROM_ID and an update naming
    // ROLE_NAME and OLD_ID.
    TListDataset *ds = dm().addDataset(QStringLiteral("spTestOpen"),
                                       QStringLiteral("select ID, ROLE_NAME, COMMENT from ROLES where ID >= :FROM_ID order by ID"),
                                       QStringLiteral("update ROLES set ROLE_NAME = :ROLE_NAME where ID = :OLD_ID"));
    // Parameters are taken from the select only, upper-cased; the update's names are not listed.
    EXPECT_EQ(ds->paramNames(), QStringList{"FROM_ID"});
    // Parameter names match regardless of case; FROM_ID = 1 returns both seeded roles.
    ds->setParam(QStringLiteral("from_id"), 1);
    ds->open();
    ASSERT_EQ(ds->rowCount(), 2);
    EXPECT_EQ(ds->fields().at(1).name, QStringLiteral("ROLE_NAME"));
    EXPECT_EQ(ds->currentRow(), 0);

    // locate moves the current row to the matching record, here the second; field names also match
    // regardless of case.
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
    EXPECT_EQ(ds->fieldValue(QStringLiteral("role_name")).toString(), QStringLiteral("Оператор"));
    ds->setFieldValue(QStringLiteral("ROLE_NAME"), QStringLiteral("Кассир"));
    EXPECT_TRUE(ds->modified());
    // cancel drops the pending edit and brings back the value that was read.
    ds->cancel();
    EXPECT_EQ(ds->fieldValue(QStringLiteral("ROLE_NAME")).toString(), QStringLiteral("Оператор"));
    ds->setFieldValue(QStringLiteral("ROLE_NAME"), QStringLiteral("Кассир"));
    // post runs the update SQL, and db() sees the change at once.
    ds->post();
    EXPECT_EQ(scalar(QStringLiteral("select ROLE_NAME from ROLES where ID = 2")).toString(), QStringLiteral("Кассир"));

    // refresh keeps the row number; a parameter narrows the list
    ds->refresh();
    // refresh re-ran the select and stayed on the second row rather than going back to the first.
    EXPECT_EQ(ds->currentRow(), 1);
    ds->setParam(QStringLiteral("FROM_ID"), 2);
    ds->refresh();
    EXPECT_EQ(ds->rowCount(), 1);
    // With FROM_ID = 2 only one row is left, so the old index 1 no longer exists and the current
    // row becomes 0.
    EXPECT_EQ(ds->currentRow(), 0);
    EXPECT_FALSE(ds->locate(QStringLiteral("ID"), 1));
    // dataset() finds the name regardless of case and returns the same pointer addDataset gave.
    EXPECT_EQ(dm().dataset(QStringLiteral("SPTESTOPEN")), ds);
}

TEST_F(DataModuleTest, LookupSourcesAreTheDatasetsWithADataSource)
{
    // A lookup name maps to the dataset that supplies its rows; names match regardless of case, as
    // "posits" shows.
    EXPECT_EQ(dm().lookupSource(QStringLiteral("MODAUTO")), dm().dataset(QStringLiteral("spModAutoOpen")));
    EXPECT_EQ(dm().lookupSource(QStringLiteral("ESTATS"))->selectSql(), QStringLiteral("select * from spEmplStatesOpen"));
    EXPECT_EQ(dm().lookupSource(QStringLiteral("posits"))->selectSql(), QStringLiteral("select * from spPositionsOpen"));
    EXPECT_EQ(dm().lookupSource(QStringLiteral("USERS")), nullptr);   // a list, but no data source
    EXPECT_EQ(dm().lookupSource(QStringLiteral("NOPE")), nullptr);
    // A dataset may have no update SQL at all.
    EXPECT_TRUE(dm().dataset(QStringLiteral("spOrdPayOpen"))->updateSql().isEmpty());
}

TEST_F(DataModuleTest, ValuesRoundTripByType)
{
    db().execute(QStringLiteral("CREATE TABLE RT (ID INTEGER, S VARCHAR(40), F FLOAT, D DATE)"));
    db().commit();
    // The second row is all nulls; "nulls last" puts the filled row first.
    const QDateTime when(QDate(2026, 12, 13), QTime(10, 42, 5));
    db().execute(QStringLiteral("INSERT INTO RT VALUES (?, ?, ?, ?)"), {7, QStringLiteral("Ёлка «ёж» ЖЩ"), 1234.5, when});
    db().execute(QStringLiteral("INSERT INTO RT VALUES (?, ?, ?, ?)"), {QVariant(), QVariant(), QVariant(), QVariant()});
    QVector<TFieldInfo> fields;
    const auto rows = db().select(QStringLiteral("select * from RT order by ID nulls last"), {}, &fields);
    ASSERT_EQ(rows.size(), 2);
    // Cyrillic text, the float and the full date and time come back equal to what was bound.
    EXPECT_EQ(rows[0], (QVariantList{7, QStringLiteral("Ёлка «ёж» ЖЩ"), 1234.5, when}));
    for (const QVariant &v : rows[1])
        EXPECT_TRUE(v.isNull());

    // an empty editor's text is no value for a number or a date, but stays text for text
    db().execute(QStringLiteral("DELETE FROM RT"));
    // A blank " " for the integer and empty strings for the others, as an emptied editor would
    // give.
    db().execute(QStringLiteral("INSERT INTO RT VALUES (?, ?, ?, ?)"), {QStringLiteral(" "), QString(), QString(), QString()});
    const auto blank = db().select(QStringLiteral("select ID, S, F, D from RT"));
    ASSERT_EQ(blank.size(), 1);
    EXPECT_TRUE(blank[0][0].isNull());
    EXPECT_EQ(blank[0][1], QVariant(QString()));
    EXPECT_FALSE(blank[0][1].isNull());
    EXPECT_TRUE(blank[0][2].isNull());
    EXPECT_TRUE(blank[0][3].isNull());
    // fields was filled by the earlier select; the DATE column is reported as Timestamp.
    EXPECT_EQ(fields[2].type, TFieldType::Float);
    EXPECT_EQ(fields[3].type, TFieldType::Timestamp);
}

TEST_F(DataModuleTest, ProcedureNamesMustBePlainIdentifiers)
{
    // Each name is refused by the module's own check, covering a semicolon, a space, an empty
    // name, a leading digit and brackets.
    for (const char *bad : {"spX; DROP TABLE ROLES", "sp X", "", "1sp", "spX(1)--"})
        EXPECT_DB_ERROR(dm().Query().execProc(QString::fromLatin1(bad)), "Недопустимое имя процедуры");
    // ROLES still holds two rows, so nothing after the semicolon ran.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ROLES")).toInt(), 2);
    // A well-formed but unknown name reaches the database, whose error names it upper-cased.
    EXPECT_DB_ERROR(dm().Query().execProc(QStringLiteral("spNoSuchProc")), "SPNOSUCHPROC");
}

TEST(ColumnKind, FromNameAndType)
{
    const struct {
        const char *name;
        bool floating;
        TColumnKind kind;
        bool hidden, readOnly, valid;
        const char *caption, *lookup, *field;
    } cases[] = {
        {"ID", false, TColumnKind::Text, true, true, true, "ID", "", ""},
        {"PASSWORD", false, TColumnKind::Text, true, false, true, "PASSWORD", "", ""},
        {"SYS_CREATE_DATE", false, TColumnKind::Date, true, true, true, "SYS_CREATE_DATE", "", ""},
        {"sys_note", false, TColumnKind::Text, false, true, true, "sys_note", "", ""},
        {"DLG_GOSNUM", false, TColumnKind::Dialog, false, false, true, "GOSNUM", "", ""},
        {"dlg_model", false, TColumnKind::Dialog, false, false, true, "model", "", ""},
        {"DLG_X_LKP_CUST_F_CUST_NAME", false, TColumnKind::Lookup, false, false, true, "DLG_X", "CUST", "CUST_NAME"},
        {"ID_MOD_LKP_MODAUTO_F_MOD_NAME", false, TColumnKind::Lookup, false, false, true, "ID_MOD", "MODAUTO", "MOD_NAME"},
        {"ID_X_LKP_MODAUTO", false, TColumnKind::Lookup, false, false, false, "ID_X", "", ""},
        {"ID_X_LKP_MODAUTO_F_", false, TColumnKind::Lookup, false, false, false, "ID_X", "MODAUTO", ""},
        {"START_DATE", false, TColumnKind::Date, false, false, true, "START_DATE", "", ""},
        {"PRICE_DATE", true, TColumnKind::Date, false, false, true, "PRICE_DATE", "", ""},
        {"CHECKED_BIT", false, TColumnKind::Check, false, false, true, "CHECKED_BIT", "", ""},
        {"PRICE", true, TColumnKind::Money, false, false, true, "PRICE", "", ""},
        {"CNT", false, TColumnKind::Text, false, false, true, "CNT", "", ""},
    };
    // describeColumn works from the name and whether the type is floating:
    // ID_MOD_LKP_MODAUTO_F_MOD_NAME gives caption ID_MOD, lookup MODAUTO and field MOD_NAME, while
    // without a non-empty part after _F_ it stays a Lookup but is invalid. DLG_ is stripped from
    // the caption, an upper-case SYS_ hides and locks a column but a lower-case sys_ only locks
    // it, and _DATE wins over a floating type.
    for (const auto &c : cases) {
        const TColumnDesc d = describeColumn(QString::fromLatin1(c.name), c.floating);
        // Names the failing case in any report from this loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.hiddenInList, c.hidden);
        EXPECT_EQ(d.readOnlyOnCard, c.readOnly);
        EXPECT_EQ(d.valid, c.valid);
        EXPECT_EQ(d.caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(d.lookupName, QString::fromLatin1(c.lookup));
        EXPECT_EQ(d.lookupField, QString::fromLatin1(c.field));
    }
}

TEST_F(DataModuleTest, ProceduresInUseCanBeRedefined)
{
    // The dataset is opened and the procedure run first, so both are in use when the script
    // redefines them.
    TListDataset *roles = dm().dataset(QStringLiteral("spRolesOpen"));
    roles->open();
    dm().Query().execProc(QStringLiteral("spRolesEmpty"));
    // spRolesEmpty now returns -5 and spRolesOpen one fixed row.
    TScriptRunner(&db()).run(QStringLiteral(
        "SET TERM ^ ;\nCREATE OR ALTER PROCEDURE spRolesEmpty RETURNS (ID INTEGER) AS BEGIN ID = -5; END^\n"
        "CREATE OR ALTER PROCEDURE spRolesOpen RETURNS (ID INTEGER, ROLE_NAME VARCHAR(32), COMMENT VARCHAR(1024))\n"
        "AS BEGIN ID = 1; ROLE_NAME = 'новая'; SUSPEND; END^\nSET TERM ; ^\n"));
    roles->refresh();
    EXPECT_EQ(roles->rowCount(), 1);
    EXPECT_EQ(roles->value(0, QStringLiteral("ROLE_NAME")).toString(), QStringLiteral("новая"));
    // execProc returns the outputs keyed by name.
    EXPECT_EQ(dm().Query().execProc(QStringLiteral("spRolesEmpty")).value(QStringLiteral("ID")).toInt(), -5);
}
