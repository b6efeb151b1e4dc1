/*
 * Tests that every list the data module registers works against a fresh test database. Each
 * statement must describe with ID as its first column and no update parameter left unbound. An
 * update naming a parameter the list cannot supply is refused before the list opens. Posting a row
 * changes only the column its update writes. Values of many types read back exactly as a plain
 * select returns them. The fixture puts one row in each edited table, so every list with an update
 * has a row to post.
 */
#include "tests/common/TestDb.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

class ListDatasetTest : public DbTest {
protected:
    // A row in every table a registered list edits; returns the order's key.
    int fillEveryEditedTable()
    {
        for (const char *sql : {"INSERT INTO EMPLS (EMPL_NAME) VALUES ('Петров')",
                                "INSERT INTO CUST (CUST_NAME) VALUES ('Первый')",
                                "INSERT INTO CUST (CUST_NAME) VALUES ('Второй')",
                                "INSERT INTO AUTO (GOSNUM, VIN) VALUES ('А123ВС', 'VIN1')",
                                "INSERT INTO SPAKS (SPAK_NAME) VALUES ('Шиномонтаж')",
                                "INSERT INTO SERV (SERV_NAME, SPAKS, PRICE) VALUES ('Балансировка', 1, 100)",
                                "INSERT INTO ORDERS (ID) VALUES (NULL)",
                                "INSERT INTO SALARY (NUM, TYPE, SUMM, COMMENT) VALUES ('З-1', 1, 500, 'аванс')"})
            db().execute(QString::fromUtf8(sql));
        // Keys are read back as the largest ID, which is the row just inserted as long as keys
        // only grow.
        const int order = scalar(QStringLiteral("select max(ID) from ORDERS")).toInt();
        const int serv = scalar(QStringLiteral("select max(ID) from SERV")).toInt();
        // The service line ties the order to the service, so a detail list filtered by ID_ORD has
        // a row to post.
        db().execute(QStringLiteral("INSERT INTO ORDSERV (ID_ORD, ID_SERV, CNT) VALUES (?, ?, 2)"), {order, serv});
        return order;
    }
};

TEST_F(ListDatasetTest, EveryRegisteredStatementPreparesOnAFreshDatabase)
{
    const QStringList names = dm().datasetNames();
    // A floor on the count, so an empty or partly filled registry fails here rather than passing
    // with nothing checked.
    ASSERT_GE(names.size(), 30);
    for (const QString &name : names) {
        TListDataset *ds = dm().dataset(name);
        try {
            // A statement that fails to describe is reported by name and skipped, so one run lists
            // every broken statement rather than stopping at the first.
            ds->describe();
        } catch (const EDatabaseError &e) {
            ADD_FAILURE() << name.toStdString() << ": " << e.message().toStdString();
            continue;
        }
        EXPECT_GT(ds->columnCount(), 0) << name.toStdString();
        EXPECT_EQ(ds->fields().value(0).name, QStringLiteral("ID")) << name.toStdString();
        // Every parameter the update statement names must be a column the list supplies.
        EXPECT_TRUE(ds->unboundUpdateParams().isEmpty()) << name.toStdString();
    }
}

TEST_F(ListDatasetTest, UpdateStatementNamingAParameterTheListLacksIsRefused)
{
    TListDataset *ds = dm().addDataset(QStringLiteral("spMiswiredOpen"), QStringLiteral("select * from spRolesOpen"),
                                       QStringLiteral("update ROLES set ROLE_NAME = :ROLE_TITLE where ID = :OLD_ID"));
    // The describe error names the parameter; the open error below names the list.
    EXPECT_DB_ERROR(ds->describe(), "ROLE_TITLE");
    EXPECT_DB_ERROR(ds->open(), "spMiswiredOpen");
    EXPECT_FALSE(ds->isOpen());
    // The list stays closed, and the miswired update has set no role name to null.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ROLES where ROLE_NAME is null")).toInt(), 0);
}

// A post writes the one column of its update statement and nothing else: above all a
// detail row stays with the master it was read for.
TEST_F(ListDatasetTest, PostingARowChangesNoOtherColumn)
{
    const int order = fillEveryEditedTable();
    // Every non-empty update must have this one-column form; capture 1 is the table, 2 the written
    // column, 3 the parameter.
    static const QRegularExpression update(
        QStringLiteral("^update\\s+(\\w+)\\s+set\\s+(\\w+)\\s*=\\s*:(\\w+)\\s+where\\s+ID\\s*=\\s*:OLD_ID$"),
        QRegularExpression::CaseInsensitiveOption);
    int posted = 0;
    for (const QString &name : dm().datasetNames()) {
        TListDataset *ds = dm().dataset(name);
        // Lists without an update statement are read-only and not posted.
        if (ds->updateSql().isEmpty())
            continue;
        SCOPED_TRACE(name.toStdString());
        const auto m = update.match(ds->updateSql());
        ASSERT_TRUE(m.hasMatch()) << ds->updateSql().toStdString();
        const QString table = m.captured(1), column = m.captured(2);
        // Detail lists filtered by order get the fixture's order, so they show its service line.
        if (ds->paramNames().contains(QStringLiteral("ID_ORD")))
            ds->setParam(QStringLiteral("ID_ORD"), order);
        ds->refresh();
        ASSERT_GT(ds->rowCount(), 0);
        ds->setCurrentRow(ds->rowCount() - 1);
        const QVariant id = ds->fieldValue(QStringLiteral("ID"));
        const QString rowSql = QStringLiteral("select * from %1 where ID = ?").arg(table);
        QVector<TFieldInfo> tableFields;
        // The table row before the post, with its column names, so every column can be compared
        // afterwards.
        const QVariantList before = db().select(rowSql, {id}, &tableFields).value(0);
        ASSERT_FALSE(before.isEmpty());

        // The written column when the row has it, else another column the row shows.
        QString edited = ds->fieldIndex(column) >= 0 ? column : QString();
        for (int c = 1; edited.isEmpty() && c < ds->columnCount(); ++c)
            if (ds->fields().at(c).type == TFieldType::Text)
                edited = ds->fields().at(c).name;
        ASSERT_FALSE(edited.isEmpty());
        ds->setFieldValue(edited, QStringLiteral("Изм"));
        ds->post();
        ++posted;

        const QVariantList after = db().select(rowSql, {id}).value(0);
        ASSERT_EQ(after.size(), before.size());
        for (int c = 0; c < before.size(); ++c) {
            const QString col = tableFields.at(c).name;
            // Only a column that is both edited and written may change; every other column must
            // equal its value from before.
            if (col.compare(edited, Qt::CaseInsensitive) == 0 && col.compare(column, Qt::CaseInsensitive) == 0)
                // A plate is stored upper-case, as every plate is.
                EXPECT_EQ(after.at(c), QVariant(col == QLatin1String("GOSNUM") ? QStringLiteral("ИЗМ") : QStringLiteral("Изм")))
                    << col.toStdString();
            else
                EXPECT_EQ(after.at(c), before.at(c)) << col.toStdString();
        }
    }
    // At least 15 lists must have been posted for the test to count.
    EXPECT_GE(posted, 15);
    // The service line still belongs to the fixture's order after every post.
    EXPECT_EQ(scalar(QStringLiteral("select ID_ORD from ORDSERV")).toInt(), order);
}

// Every type a procedure returns reads back from the list exactly as from a plain
// select, over more rows than one word of null bits holds.
TEST_F(ListDatasetTest, RowsReadBackAsSelectedWhateverTheirType)
{
    // Builds 130 rows with a recursive select. S is null every third row, T_DATE every fourth, and
    // C is empty every fifth, padded as char(6).
    const QString sql = QStringLiteral(
        "with recursive N as (select 1 as I from RDB$DATABASE union all select I + 1 from N where I < 130) "
        "select I as ID, "
        "iif(mod(I, 3) = 0, null, cast('Строка «' || I || '»' as varchar(40))) as S, "
        "cast(iif(mod(I, 5) = 0, '', 'ab') as char(6)) as C, "
        "cast(I as smallint) as SM, "
        "cast(I * 1.5 as float) as F, "
        "cast(I / 7.0 as double precision) as D, "
        "cast(I * 1.25 as numeric(9, 2)) as NUM, "
        "iif(mod(I, 4) = 0, null, dateadd(I minute to timestamp '2026-12-13 10:42:05.123')) as T_DATE, "
        "mod(I, 2) = 0 as B, "
        "cast('текст ' || I as blob sub_type 1) as BL "
        "from N");
    TListDataset *ds = dm().addDataset(QStringLiteral("spTypesOpen"), sql);
    ds->open();
    QVector<TFieldInfo> fields;
    const auto rows = db().select(sql, {}, &fields);
    ASSERT_EQ(ds->rowCount(), 130);
    ASSERT_EQ(ds->columnCount(), fields.size());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < fields.size(); ++c) {
            // Each cell must match the plain select in nullness, type id and value, and isNull
            // must agree.
            const QVariant a = ds->value(r, c), b = rows[r][c];
            EXPECT_EQ(a.isNull(), b.isNull()) << r << ' ' << fields[c].name.toStdString();
            EXPECT_EQ(a.typeId(), b.typeId()) << r << ' ' << fields[c].name.toStdString();
            EXPECT_EQ(a, b) << r << ' ' << fields[c].name.toStdString();
            EXPECT_EQ(ds->isNull(r, c), b.isNull()) << r << ' ' << fields[c].name.toStdString();
        }
    // An edit lies over the stored row, in any type, until cancelled.
    ds->setCurrentRow(4);
    ds->setFieldValue(QStringLiteral("SM"), QStringLiteral("не число"));
    ds->setFieldValue(QStringLiteral("S"), QVariant());
    EXPECT_EQ(ds->fieldValue(QStringLiteral("SM")), QVariant(QStringLiteral("не число")));
    EXPECT_TRUE(ds->isNull(4, 1));
    ds->cancel();
    // After cancel the whole row equals the selected one again.
    EXPECT_EQ(ds->row(4), rows[4]);
}
