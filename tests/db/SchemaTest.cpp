// Tables, triggers, seed rows, exceptions and order numbering of a database built
// by the real start-up from the delivered scripts.

#include "tests/common/TestDb.h"

#include <QDateTime>
#include <QStringList>

namespace {

// Renders null as "<null>", so that a null value and an empty string differ both in comparisons
// and in trace output.
QString text(const QVariant &v) { return v.isNull() ? QStringLiteral("<null>") : v.toString(); }

}  // namespace

// Fixture for checks on the built schema. postfix() reads CONFIG directly and does not go through
// dm()'s configuration, which may still hold an older value.
class SchemaTest : public DbTest {
protected:
    QVariant postfix() { return scalar("SELECT PVALUE FROM CONFIG WHERE PNAME = 'ORDERSPOSTFIX'"); }
    // The argument is pasted into the SQL, so callers may append a WHERE clause such as "ORDERS
    // WHERE ...".
    int count(const QString &table) { return scalar("SELECT COUNT(*) FROM " + table).toInt(); }
    // A null ID leaves both the key and ORDER_NUM to the database.
    void insertOrder() { db().execute("INSERT INTO ORDERS (ID) VALUES (NULL)"); }
    QStringList orderNumbers()
    {
        QStringList result;
        for (const QVariantList &row : db().select("SELECT ORDER_NUM FROM ORDERS ORDER BY ID"))
            result << text(row.value(0));
        return result;
    }
};

// ---------------------------------------------------------------- seed rows

TEST_F(SchemaTest, SeedRowsHaveTheirKeysAndExactTexts)
{
    struct Seed {
        const char *table;
        const char *column;
        // Each seed table must hold exactly these rows, keyed 1, 2, 3 and so on in this order with
        // no gaps.
        QStringList values;   // IDs 1, 2, 3 ... in this order
    };
    const Seed seeds[] = {
        {"ROLES", "ROLE_NAME", {"Администратор", "Оператор"}},
        {"STATES", "STATE_NAME", {"Активен", "Заблокирован"}},
        {"USERS", "USER_NAME", {"Администратор"}},
        {"POSITS", "POS_NAME", {"Менеджер", "Главный бухгалтер", "Генеральный директор"}},
        {"ESTATS", "NAME", {"Активен", "Уволен"}},
        {"SAL_TYPE", "NAME", {"Зарплата", "Аванс"}},
        {"STATUS", "STAT_NAME", {"Заявлен", "Не готов", "Не оплачен", "Закрыт"}},
        {"MODE", "NAME", {"Предварительный", "Принят к исполнению", "Исполнен"}},
        {"PAYTYPE", "NAME", {"Приход", "Расход"}},
    };
    for (const Seed &s : seeds) {
        SCOPED_TRACE(s.table);
        const auto rows = db().select(QStringLiteral("SELECT ID, %1 FROM %2 ORDER BY ID").arg(s.column, s.table));
        ASSERT_EQ(rows.size(), s.values.size());
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].value(0).toInt(), i + 1);
            EXPECT_EQ(rows[i].value(1).toString(), s.values[i]);
        }
    }

    // The configuration seeds; the upgrade may add VERSION_INFO after them.
    const auto config = db().select("SELECT ID, PNAME, PVALUE FROM CONFIG WHERE ID <= 3 ORDER BY ID");
    ASSERT_EQ(config.size(), 3);
    // Name and value pairs for CONFIG IDs 1 to 3, in key order.
    const char *const cfg[][2] = {{"REPORTSNUM", "1-"}, {"ORDERSNUM", "A-"}, {"ORDERSPOSTFIX", "001"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(config[i].value(0).toInt(), i + 1);
        EXPECT_EQ(config[i].value(1).toString(), cfg[i][0]);
        EXPECT_EQ(config[i].value(2).toString(), cfg[i][1]);
    }

    // The single seeded user has role 1 ("Администратор"), state 1 ("Активен"), no password, no
    // full name and a creation stamp.
    const auto admin = db().select("SELECT ID_ROLE, STATE, PASSWORD, SYS_CREATE_DATE, USER_FULL_NAME FROM USERS");
    ASSERT_EQ(admin.size(), 1);
    EXPECT_EQ(admin[0].value(0).toInt(), 1);
    EXPECT_EQ(admin[0].value(1).toInt(), 1);
    EXPECT_TRUE(admin[0].value(2).isNull());
    EXPECT_FALSE(admin[0].value(3).isNull());
    EXPECT_TRUE(admin[0].value(4).isNull());

    // Summing three counts lets one assertion cover all three commented tables.
    EXPECT_EQ(count("ROLES WHERE COMMENT IS NOT NULL") + count("STATUS WHERE COMMENT IS NOT NULL")
                  + count("MODE WHERE COMMENT IS NOT NULL"),
              0);
    for (const char *empty : {"EMPLS", "SALARY", "CUST", "COLAUTO", "MODAUTO", "AUTO", "AUTOOWNER", "SPAKS", "SERV",
                              "SERVEMPL", "ORDERS", "ORDSERV", "PAY", "ORDPAY"})
        EXPECT_EQ(count(empty), 0) << empty;
}

TEST_F(SchemaTest, GeneratorsContinueAfterTheSeedsAndKeepGivenKeys)
{
    struct Gen {
        const char *table;
        int firstNew;
    };
    // firstNew is the seed count plus one. POSITS, for example, has three seeds, so its first
    // generated key is 4.
    const Gen gens[] = {{"ROLES", 3},   {"STATES", 3},  {"USERS", 2},     {"POSITS", 4},   {"ESTATS", 3},
                        {"EMPLS", 1},   {"SAL_TYPE", 3}, {"SALARY", 1},   {"CUST", 1},     {"COLAUTO", 1},
                        {"MODAUTO", 1}, {"AUTO", 1},    {"AUTOOWNER", 1}, {"SPAKS", 1},    {"SERV", 1},
                        {"SERVEMPL", 1}, {"STATUS", 5}, {"MODE", 4},      {"ORDERS", 1},   {"ORDSERV", 1},
                        {"PAYTYPE", 3}, {"PAY", 1},     {"ORDPAY", 1}};
    for (const Gen &g : gens) {
        SCOPED_TRACE(g.table);
        const QString table = QString::fromLatin1(g.table);
        db().execute("INSERT INTO " + table + " (ID) VALUES (NULL)");
        db().execute("INSERT INTO " + table + " (ID) VALUES (NULL)");
        db().execute("INSERT INTO " + table + " (ID) VALUES (500)");
        // A count of 3 shows that the two null inserts took firstNew and firstNew + 1 and that the
        // given key 500 was kept as given.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + table + " WHERE ID IN (?, ?, 500)", {g.firstNew, g.firstNew + 1})
                      .toInt(),
                  3);
    }
}

// ---------------------------------------------------------------- triggers

TEST_F(SchemaTest, NewUserIsAlwaysActiveAndStamped)
{
    // The insert asks for state 2 and a date in 2001. The trigger replaces both with state 1 and
    // the current moment.
    db().execute("INSERT INTO USERS (USER_NAME, STATE, SYS_CREATE_DATE) VALUES ('Иванов', 2, '2001-01-01')");
    const auto row = db().select("SELECT STATE, SYS_CREATE_DATE FROM USERS WHERE USER_NAME = 'Иванов'");
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0].value(0).toInt(), 1);
    // A 600-second window allows slack between the test's clock and the stored stamp.
    EXPECT_LT(qAbs(row[0].value(1).toDateTime().secsTo(QDateTime::currentDateTime())), 600);

    // Only the insert forces the state: blocking a user later sticks.
    db().execute("UPDATE USERS SET STATE = 2 WHERE USER_NAME = 'Иванов'");
    EXPECT_EQ(scalar("SELECT STATE FROM USERS WHERE USER_NAME = 'Иванов'").toInt(), 2);
}

TEST_F(SchemaTest, InsertTriggersStampTheMomentOverGivenValues)
{
    struct Stamp {
        const char *insert;
        const char *select;
    };
    const Stamp stamps[] = {
        {"INSERT INTO EMPLS (ID, SYS_CREATE_DATE) VALUES (1, '2001-01-01')", "SELECT SYS_CREATE_DATE FROM EMPLS"},
        {"INSERT INTO SALARY (ID, PAYDATE) VALUES (1, '2001-01-01')", "SELECT PAYDATE FROM SALARY"},
        {"INSERT INTO ORDERS (ID, SYS_CREATE_DATE) VALUES (1, '2001-01-01')", "SELECT SYS_CREATE_DATE FROM ORDERS"},
    };
    for (const Stamp &s : stamps) {
        SCOPED_TRACE(s.insert);
        db().execute(s.insert);
        const QDateTime stamped = scalar(s.select).toDateTime();
        // The stamp must be non-null before its distance from now is measured.
        ASSERT_TRUE(stamped.isValid());
        EXPECT_LT(qAbs(stamped.secsTo(QDateTime::currentDateTime())), 600);
    }
}

TEST_F(SchemaTest, ServiceSumIsAlwaysPriceWithVat)
{
    struct Case {
        QVariant price, nds, givenSumm;
        QVariant expected;   // null: no sum
    };
    // The sum is the price plus VAT: 100 at 18 gives 118, and 250.5 at 0 gives 250.5. A null price
    // or VAT gives a null sum, and any sum written with the row is replaced.
    const Case cases[] = {
        {100, 18, QVariant(), 118.0},
        {100, 20, 5, 120.0},   // a written sum never survives
        {250.5, 0, 1, 250.5},
        {100, QVariant(), 118, QVariant()},
        {QVariant(), 18, 118, QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((text(c.price) + " / " + text(c.nds)).toStdString());
        db().execute("DELETE FROM SERV");
        db().execute("INSERT INTO SERV (ID, PRICE, NDS, SUMM) VALUES (1, ?, ?, ?)", {c.price, c.nds, c.givenSumm});
        const QVariant summ = scalar("SELECT SUMM FROM SERV WHERE ID = 1");
        if (c.expected.isNull())
            EXPECT_TRUE(summ.isNull()) << text(summ).toStdString();
        else
            EXPECT_NEAR(summ.toDouble(), c.expected.toDouble(), 1e-3);
    }

    db().execute("DELETE FROM SERV");
    db().execute("INSERT INTO SERV (ID, PRICE, NDS) VALUES (1, 100, 18)");
    EXPECT_NEAR(scalar("SELECT SUMM FROM SERV").toDouble(), 118.0, 1e-3);
    // The update trigger recomputes too. Changing NDS to 20 gives 120, writing SUMM = 1 still
    // leaves 120, and clearing PRICE clears the sum.
    db().execute("UPDATE SERV SET NDS = 20");
    EXPECT_NEAR(scalar("SELECT SUMM FROM SERV").toDouble(), 120.0, 1e-3);
    db().execute("UPDATE SERV SET SUMM = 1");
    EXPECT_NEAR(scalar("SELECT SUMM FROM SERV").toDouble(), 120.0, 1e-3);
    db().execute("UPDATE SERV SET PRICE = NULL");
    EXPECT_TRUE(scalar("SELECT SUMM FROM SERV").isNull());
}

TEST_F(SchemaTest, OrderServiceCountDefaultsToOneOnlyWhenMissing)
{
    // On a fresh database this order gets ID 1, which the ORDSERV rows below refer to.
    insertOrder();
    const struct {
        QVariant given;
        int stored;
    } cases[] = {{QVariant(), 1}, {0, 0}, {7, 7}};
    int id = 0;
    for (const auto &c : cases) {
        ++id;
        // Explicit keys 1 to 3 let each case's row be read back. Only a missing CNT becomes 1,
        // while 0 is kept.
        db().execute("INSERT INTO ORDSERV (ID, ID_ORD, CNT) VALUES (?, 1, ?)", {id, c.given});
        const QVariant cnt = scalar("SELECT CNT FROM ORDSERV WHERE ID = ?", {id});
        ASSERT_FALSE(cnt.isNull());
        EXPECT_EQ(cnt.toInt(), c.stored) << text(c.given).toStdString();
    }
    // Updates are left alone.
    db().execute("UPDATE ORDSERV SET CNT = NULL WHERE ID = 1");
    EXPECT_TRUE(scalar("SELECT CNT FROM ORDSERV WHERE ID = 1").isNull());
}

// ---------------------------------------------------------------- errors

TEST_F(SchemaTest, ExceptionsCarryReadableRussianTexts)
{
    const char *const exceptions[][2] = {
        {"AUTO_HAS_OWNERS", "Автомобиль имеет владельцев. Удаление запрещено"},
        {"AUTO_HAS_ORDERS", "По автомобилю имелись заказы. Удаление запрещено"},
        {"ORDER_HAS_PAYMENT", "По заказу имеются платежи. Удаление запрещено"},
    };
    for (const auto &e : exceptions) {
        SCOPED_TRACE(e[0]);
        // Each exception is raised directly from an anonymous block, so its message is checked
        // without setting up the state that would normally raise it.
        EXPECT_DB_ERROR(db().execute(QStringLiteral("EXECUTE BLOCK AS BEGIN EXCEPTION %1; END").arg(e[0])),
                        QString::fromUtf8(e[1]));
    }
}

TEST_F(SchemaTest, DeletingAReferencedRowFailsAndKeepsIt)
{
    // Rows that refer to one seed or fresh row of each reference book.
    db().execute("INSERT INTO COLAUTO (ID, COL_NAME) VALUES (1, 'Синий')");
    db().execute("INSERT INTO MODAUTO (ID, MOD_NAME) VALUES (1, 'Лада')");
    db().execute("INSERT INTO AUTO (ID, ID_MODEL, ID_COLOR) VALUES (1, 1, 1)");
    db().execute("INSERT INTO SPAKS (ID, SPAK_NAME) VALUES (1, 'Шиномонтаж')");
    db().execute("INSERT INTO SERV (ID, SPAKS) VALUES (1, 1)");
    db().execute("INSERT INTO EMPLS (ID, ID_POSIT, ID_ESTAT) VALUES (1, 2, 2)");
    db().execute("INSERT INTO SALARY (ID, TYPE, ID_EMPL) VALUES (1, 2, 1)");
    db().execute("INSERT INTO ORDERS (ID, ID_STAT, MODE, ID_AUTO) VALUES (1, 3, 2, 1)");
    db().execute("INSERT INTO PAY (ID, ID_TYPE) VALUES (1, 2)");
    db().execute("INSERT INTO ORDPAY (ID, ID_ORD, ID_PAY) VALUES (1, 1, 1)");

    const struct {
        const char *table;
        int id;
    } referenced[] = {{"ROLES", 1},  {"STATES", 1},  {"POSITS", 2},  {"ESTATS", 2}, {"SAL_TYPE", 2},
                      {"PAYTYPE", 2}, {"STATUS", 3}, {"MODE", 2},    {"COLAUTO", 1}, {"MODAUTO", 1},
                      {"SPAKS", 1},  {"AUTO", 1},    {"EMPLS", 1},   {"ORDERS", 1},  {"PAY", 1}};
    for (const auto &r : referenced) {
        SCOPED_TRACE(r.table);
        const QString table = QString::fromLatin1(r.table);
        EXPECT_DB_ERROR(db().execute("DELETE FROM " + table + " WHERE ID = ?", {r.id}), "FOREIGN KEY");
        // After the failed delete the referenced row must still be there.
        EXPECT_EQ(count(table + " WHERE ID = " + QString::number(r.id)), 1);
    }

    // A reference to nothing is refused as well, and a null reference is allowed.
    EXPECT_DB_ERROR(db().execute("INSERT INTO ORDSERV (ID_ORD) VALUES (999)"), "FOREIGN KEY");
    db().execute("INSERT INTO ORDSERV (ID_ORD) VALUES (NULL)");
    EXPECT_EQ(count("ORDSERV"), 1);
}

TEST_F(SchemaTest, TooLongTextIsRefused)
{
    // COL_NAME holds at most 32 characters, so 33 fail with a truncation error. Each 'ж' takes two
    // bytes in UTF-8.
    EXPECT_DB_ERROR(db().execute("INSERT INTO COLAUTO (COL_NAME) VALUES (?)", {QString(33, QChar(u'ж'))}),
                    "truncation");
    // Limits count characters, not bytes.
    db().execute("INSERT INTO COLAUTO (COL_NAME) VALUES (?)", {QString(32, QChar(u'ж'))});
    EXPECT_EQ(scalar("SELECT COL_NAME FROM COLAUTO").toString(), QString(32, QChar(u'ж')));
}

// ---------------------------------------------------------------- order numbering

TEST_F(SchemaTest, FreshDatabaseNumbersOrdersFromA001)
{
    insertOrder();
    db().execute("INSERT INTO ORDERS (ID, ORDER_NUM) VALUES (NULL, 'ZZZ')");   // a given number is replaced
    // With prefix "A-" and postfix "001", the first two orders become A-001 and A-002. The given
    // "ZZZ" is overwritten, and the stored postfix moves on to 003.
    EXPECT_EQ(orderNumbers(), QStringList({"A-001", "A-002"}));
    EXPECT_EQ(postfix().toString(), "003");

    // The configuration dataset is a cache: it shows the advance only once reopened.
    EXPECT_EQ(dm().GetConfigString("ORDERSPOSTFIX"), "001");
    // Writing an unrelated key is what refreshes dm()'s configuration here, after which the
    // advanced postfix shows.
    dm().SetConfigString("REPORTSNUM", "1-");
    EXPECT_EQ(dm().GetConfigString("ORDERSPOSTFIX"), "003");
}

TEST_F(SchemaTest, PostfixAdvancesToThreeDigits)
{
    struct Case {
        const char *prefix;
        const char *postfix;
        QStringList numbers;   // of successive orders
        const char *after;
    };
    // An order takes the stored postfix as written ("A-5", "A-1234"). The next postfix is (n + 1)
    // mod 1000, padded to three digits: 999 gives "000", 5 gives "006", 1234 gives "235". The
    // whole number may be at most 10 characters.
    const Case cases[] = {
        {"A-", "999", {"A-999", "A-000", "A-001"}, "002"},
        {"A-", "5", {"A-5", "A-006"}, "007"},
        {"A-", "009", {"A-009"}, "010"},
        {"A-", "1234", {"A-1234", "A-235"}, "236"},
        {"", "042", {"042"}, "043"},
        {"ЗАКАЗ-", "001", {"ЗАКАЗ-001"}, "002"},   // 9 characters, more bytes
        {"1234567", "001", {"1234567001"}, "002"},  // exactly 10
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + c.postfix);
        db().execute("DELETE FROM ORDERS");
        dm().SetConfigString("ORDERSNUM", QString::fromUtf8(c.prefix));
        dm().SetConfigString("ORDERSPOSTFIX", QString::fromUtf8(c.postfix));
        for (int i = 0; i < c.numbers.size(); ++i)
            insertOrder();
        EXPECT_EQ(orderNumbers(), c.numbers);
        EXPECT_EQ(postfix().toString(), c.after);
    }
}

TEST_F(SchemaTest, FailedOrderInsertLeavesPostfixAlone)
{
    struct Case {
        const char *prefix;
        const char *postfix;
        const char *error;
    };
    // "ABCDEFGH" with "001" makes 11 characters, one more than the number allows. A postfix that
    // is not a number fails to convert.
    const Case cases[] = {
        {"ABCDEFGH", "001", "truncation"},   // 11 characters
        {"A-", "12a", "conversion error"},
        {"A-", "", "conversion error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + "|" + c.postfix);
        // Written directly: an empty text must reach the table as empty, not null.
        db().execute(QStringLiteral("UPDATE CONFIG SET PVALUE = '%1' WHERE PNAME = 'ORDERSNUM'").arg(c.prefix));
        db().execute(QStringLiteral("UPDATE CONFIG SET PVALUE = '%1' WHERE PNAME = 'ORDERSPOSTFIX'").arg(c.postfix));
        EXPECT_DB_ERROR(insertOrder(), c.error);
        EXPECT_EQ(count("ORDERS"), 0);
        // No order is stored and the postfix is unchanged, so the failed insert also undoes the
        // postfix advance.
        EXPECT_EQ(postfix().toString(), QString::fromUtf8(c.postfix));
    }

    // Once mended, numbering carries on from the stored postfix.
    dm().SetConfigString("ORDERSNUM", "Б-");
    dm().SetConfigString("ORDERSPOSTFIX", "010");
    insertOrder();
    EXPECT_EQ(orderNumbers(), QStringList({"Б-010"}));
    EXPECT_EQ(postfix().toString(), "011");
}

TEST_F(SchemaTest, MissingConfigRowGivesNullNumberButTheOrderIsStored)
{
    struct Case {
        const char *deleted;
        QVariant postfixAfter;   // null: the row is gone
    };
    // Without ORDERSNUM the number is null, but the postfix still advances to 002. Without
    // ORDERSPOSTFIX the number is null and there is no row left to advance.
    const Case cases[] = {{"ORDERSNUM", "002"}, {"ORDERSPOSTFIX", QVariant()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deleted);
        db().execute("DELETE FROM ORDERS");
        dm().SetConfigString("ORDERSNUM", "A-");
        dm().SetConfigString("ORDERSPOSTFIX", "001");
        db().execute("DELETE FROM CONFIG WHERE PNAME = ?", {QString::fromLatin1(c.deleted)});
        // The given "ZZZ" is replaced even when the result is null.
        db().execute("INSERT INTO ORDERS (ID, ORDER_NUM) VALUES (NULL, 'ZZZ')");
        EXPECT_EQ(orderNumbers(), QStringList({"<null>"}));
        EXPECT_EQ(text(postfix()), text(c.postfixAfter));
    }
}

// ---------------------------------------------------------------- configuration procedures

TEST_F(SchemaTest, ConfigProceduresReadAndWriteByKey)
{
    // A null key inserts a new row. The procedure returns a single output, the row's key.
    const QVariantList added = db().execute("EXECUTE PROCEDURE spConfigEdit(?, ?, ?)", {QVariant(), "KEY", "v1"});
    ASSERT_EQ(added.size(), 1);
    const int id = added[0].toInt();
    EXPECT_EQ(scalar("SELECT PVALUE FROM CONFIG WHERE ID = ? AND PNAME = 'KEY'", {id}).toString(), "v1");

    // Matching is by key: the name is overwritten too.
    EXPECT_EQ(db().execute("EXECUTE PROCEDURE spConfigEdit(?, ?, ?)", {id, "KEY2", "v2"}).value(0).toInt(), id);
    EXPECT_EQ(count("CONFIG WHERE PNAME = 'KEY'"), 0);

    // An unknown key inserts a row with that very key.
    EXPECT_EQ(db().execute("EXECUTE PROCEDURE spConfigEdit(?, ?, ?)", {777, "KEY3", "Значение"}).value(0).toInt(), 777);

    const auto byName = db().select("SELECT ID, PNAME, PVALUE FROM spConfigOpen2('KEY2')");
    ASSERT_EQ(byName.size(), 1);
    EXPECT_EQ(byName[0].value(0).toInt(), id);
    EXPECT_EQ(byName[0].value(2).toString(), "v2");
    // The lookup by name is case-sensitive: "ordersnum" finds nothing even though ORDERSNUM
    // exists.
    EXPECT_TRUE(db().select("SELECT * FROM spConfigOpen2('ordersnum')").isEmpty());

    QVector<TFieldInfo> fields;
    const auto all = db().select("SELECT * FROM spConfigOpen", {}, &fields);
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0].name, "ID");
    EXPECT_EQ(fields[1].name, "PNAME");
    EXPECT_EQ(fields[2].name, "PVALUE");
    // spConfigOpen lists every CONFIG row with the columns ID, PNAME and PVALUE, in that order.
    EXPECT_EQ(all.size(), count("CONFIG"));
    EXPECT_EQ(scalar("SELECT PVALUE FROM spConfigOpen WHERE ID = 777").toString(), "Значение");
}
