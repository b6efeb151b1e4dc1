// Tyre storage procedures: the set counter, places never over capacity, a set
// given back once, customers, cars and places that keep their sets, the reminders,
// the place picker's order, a car's history and the summary's figures.

#include "tests/db/StorageFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <functional>

namespace {
// Midnight of the current date. The stored TAKEN_DATE is compared with it for equality, and
// PLAN_DATE offsets are built from it, so every value lands on a whole day with no time part.
QDateTime today() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }
}

// Adds nothing to StorageFixture. It only gives these tests their own suite name.
class StorageProcTest : public StorageFixture {};

// Three sets use the set counter's values 001, 002 and 003. The order inserted between them and
// the deletion of the second set must neither consume nor give back a set number.
TEST_F(StorageProcTest, SetsAreNumberedFromTheirOwnCounter)
{
    const int place = addPlace("А-1-1", 8);
    const int first = takeIn({{"SYS_ID_PLACE", place}});
    // An order inserted between two sets must not move the set counter: the third set still reads
    // Х-003, and this order reads A-001.
    db().execute("INSERT INTO ORDERS (ID) VALUES (NULL)");   // orders count on their own
    const int second = takeIn({{"SYS_ID_PLACE", place}});
    // Deleting the second set leaves a gap at 002. The next set does not fill it.
    call("spStorageDel", {second});
    const int third = takeIn({{"SYS_ID_PLACE", place}});
    EXPECT_EQ(row(first).value("STORE_NUM").toString(), QStringLiteral("Х-001"));
    EXPECT_EQ(row(third).value("STORE_NUM").toString(), QStringLiteral("Х-003"));   // a number is never reused
    EXPECT_EQ(scalar("SELECT ORDER_NUM FROM ORDERS").toString(), QStringLiteral("A-001"));
    // STORAGEPOSTFIX holds the next number to hand out. Three sets have been numbered, so it reads
    // 004.
    EXPECT_EQ(scalar("SELECT PVALUE FROM CONFIG WHERE PNAME = 'STORAGEPOSTFIX'").toString(), QStringLiteral("004"));
    // The number is the counter's, whatever the card sends.
    edit(first, {{"STORE_NUM", "Х-999"}});
    // Edit ignores the STORE_NUM sent in the row and keeps the value the counter gave.
    EXPECT_EQ(row(first).value("STORE_NUM").toString(), QStringLiteral("Х-001"));
}

TEST_F(StorageProcTest, ATakenInSetIsStoredWithItsCustomerCarAndRoundedPrice)
{
    const int place = addPlace("А-1-3", 2);
    const int cust = addCustomer("Петров П.П.", "+7 900 111-22-33");
    // SYS_ID_CUST is given, so Edit links this existing customer instead of creating one from
    // DLG_CUST_NAME. TAKEN_DATE is left out, so Edit fills it itself.
    const int id = takeIn({{"SYS_ID_CUST", cust}, {"DLG_CUST_NAME", "Петров П.П."}, {"PHONES", "+7 900 111-22-33"},
                           {"DLG_GOSNUM", "А123ВС77"}, {"MOD_NAME", "Лада Веста"}, {"BRAND", "Nokian"},
                           {"TMODEL", "Hakkapeliitta 10"}, {"RIMS_BIT", 1}, {"TREAD", "6,5"},
                           {"SYS_ID_PLACE", place}, {"PRICE", 2500.005}, {"PLAN_DATE", day("2027-04-15")}});
    const QVariantMap r = row(id);
    EXPECT_EQ(r.value("SYS_ID_CUST").toInt(), cust);
    EXPECT_EQ(r.value("DLG_GOSNUM").toString(), QStringLiteral("А123ВС77"));
    EXPECT_EQ(r.value("MOD_NAME").toString(), QStringLiteral("Лада Веста"));
    EXPECT_EQ(r.value("STATE_NAME").toString(), QStringLiteral("На хранении"));
    EXPECT_EQ(r.value("DLG_PLACE_CODE").toString(), QStringLiteral("А-1-3"));
    EXPECT_EQ(r.value("RIMS_BIT").toInt(), 1);
    EXPECT_EQ(r.value("TREAD").toString(), QStringLiteral("6,5"));   // as a Russian clerk types it
    // The price 2500.005 is stored rounded to two places, so it reads back as 2500.01.
    EXPECT_EQ(r.value("PRICE").toDouble(), 2500.01);
    // TAKEN_DATE was not sent, yet it reads back as today's date at midnight.
    EXPECT_EQ(r.value("TAKEN_DATE").toDateTime(), today());
    EXPECT_EQ(count("CUST"), 1);   // the customer picked is not made again
    // A typed customer and plate are made, as in the order card.
    const int typed = takeIn({{"DLG_CUST_NAME", "Новый клиент"}, {"DLG_GOSNUM", "В777ОР99"}, {"SYS_ID_PLACE", place}});
    EXPECT_EQ(count("CUST WHERE CUST_NAME = 'Новый клиент'"), 1);
    // Only a plate was typed here, with no SYS_ID_AUTO. The set must point to the AUTO row that
    // Edit created for that plate.
    EXPECT_EQ(row(typed).value("SYS_ID_AUTO").toInt(), scalar("SELECT ID FROM AUTO WHERE GOSNUM = 'В777ОР99'").toInt());
}

// Each refusal names its reason in Russian and leaves the data as it was.
TEST_F(StorageProcTest, RefusalsWriteNothing)
{
    // name labels the failure trace, act performs one call that must be refused, and message is
    // the error text expected for that refusal.
    struct Case {
        const char *name;
        std::function<void()> act;
        const char *message;
    };
    // The full place has capacity 1 and is filled by held. The roomy place has capacity 3, so its
    // cases fail for some reason other than space.
    const int full = addPlace("Б-1-1", 1);
    const int roomy = addPlace("Б-1-2", 3);
    const int cust = addCustomer("Сидоров С.С.");
    const int held = takeIn({{"SYS_ID_CUST", cust}, {"DLG_CUST_NAME", "Сидоров С.С."}, {"DLG_GOSNUM", "Е001КХ77"},
                             {"SYS_ID_PLACE", full}});
    // The car was created by Edit from DLG_GOSNUM, so its key is read back from the list row.
    const int carId = row(held).value("SYS_ID_AUTO").toInt();
    const int given = takeIn({{"SYS_ID_PLACE", roomy}});
    // This set is given back once here, so the giving-back-twice case hits a set that is already
    // returned.
    call("spStorageGiveBack", {given, day("2026-10-01T10:00:00")});
    // pending comes from Empty and is never successfully edited. Every edit case writes to it, and
    // the snapshot check shows that no refused Edit leaves a row behind.
    const int pending = call("spStorageEmpty").toInt();

    // Each case expects the data as it stood before the loop, which holds only because every
    // earlier case was refused. The place-code case sends a lower-case variant of an existing
    // code, so the uniqueness check must ignore letter case.
    const Case cases[] = {
        {"a full place", [&] { edit(pending, {{"DLG_CUST_NAME", "Другой"}, {"CNT", 4}, {"SYS_ID_PLACE", full}}); },
         "Место хранения «Б-1-1» заполнено: вместимость 1 компл., занято 1"},
        {"giving back twice", [&] { call("spStorageGiveBack", {given, day("2026-11-01T10:00:00")}); },
         "Комплект уже выдан клиенту"},
        {"a customer with sets", [&] { call("spCustDel", {cust}); },
         "У клиента есть комплекты шин на хранении. Удаление запрещено"},
        {"a car with sets", [&] { call("spAutoDel", {carId}); }, "По автомобилю есть комплекты шин на хранении"},
        {"a place with sets", [&] { call("spStPlaceDel", {full}); }, "На месте хранения числятся комплекты шин"},
        {"a capacity below the sets held", [&] { call("spStPlaceEdit", {full, "Б-1-1", 0, 0, 0, QVariant()}); },
         "Вместимость места хранения"},
        {"a place code taken", [&] { call("spStPlaceEdit", {roomy, "б-1-1", 3, 0, 0, QVariant()}); },
         "Место хранения «б-1-1» уже есть в справочнике"},
        {"nine tyres", [&] { edit(pending, {{"DLG_CUST_NAME", "Другой"}, {"CNT", 9}, {"SYS_ID_PLACE", roomy}}); },
         "Количество шин в комплекте — от 1 до 8"},
        {"a tread that is no number", [&] {
             // TREAD is sent as text. Words are refused, while "6,5" with a decimal comma is
             // accepted in the test above.
             edit(pending, {{"DLG_CUST_NAME", "Другой"}, {"CNT", 4}, {"TREAD", "шесть"}, {"SYS_ID_PLACE", roomy}});
         }, "Глубина протектора — число миллиметров"},
        {"no customer", [&] { edit(pending, {{"DLG_CUST_NAME", " "}, {"CNT", 4}, {"SYS_ID_PLACE", roomy}}); },
         "Не указан клиент"},
        {"no place", [&] { edit(pending, {{"DLG_CUST_NAME", "Другой"}, {"CNT", 4}}); }, "Не указано место хранения"},
    };
    // Collects every row of the four tables in ID order, each row flattened to "TABLE:v1|v2|…".
    // Comparing two such lists catches any row added, removed or changed.
    auto snapshot = [&] {
        QStringList out;
        for (const char *t : {"TSTORAGE", "CUST", "AUTO", "STPLACE"})
            for (const QVariantList &r : db().select(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(t)))
                out << QString::fromLatin1(t) + QLatin1Char(':') + QVariant(r).toStringList().join(QLatin1Char('|'));
        return out;
    };
    const QStringList before = snapshot();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // c.message is decoded from UTF-8 because the literals hold Cyrillic text.
        EXPECT_DB_ERROR(c.act(), QString::fromUtf8(c.message));
        // After each refusal the data must equal the state captured before the first case.
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(StorageProcTest, OnlySetsOnTheShelfTakeRoom)
{
    const int place = addPlace("В-2-1", 1);
    const int first = takeIn({{"SYS_ID_PLACE", place}});
    // The place has capacity 1 and this set already occupies it. Saving the set again in the same
    // place must not count it against itself.
    edit(first, {{"BRAND", "Michelin"}});   // saved again where it lies: it does not crowd itself out
    // A null date is passed, yet RETURN_DATE is still filled, as the next line checks.
    call("spStorageGiveBack", {first, QVariant()});
    EXPECT_FALSE(row(first).value("RETURN_DATE").isNull());
    EXPECT_EQ(row(first).value("STATE_NAME").toString(), QStringLiteral("Выдано"));
    const int second = takeIn({{"SYS_ID_PLACE", place}});
    EXPECT_EQ(row(second).value("SYS_ID_PLACE").toInt(), place);
    // Only the second set takes room: 1 occupied and 0 free of capacity 1.
    const auto places = db().select("SELECT OCCUPIED, FREE_CNT FROM spStPlaceOpen");
    ASSERT_EQ(places.size(), 1);
    EXPECT_EQ(places[0][0].toInt(), 1);
    EXPECT_EQ(places[0][1].toInt(), 0);
}

TEST_F(StorageProcTest, ThePickerOffersPlacesWithRoomEmptyOnesFirst)
{
    // Capacity counts sets, not tyres. With one set each, A-1 has 0 free and A-2 has 3 free, while
    // A-3 and A-4 stay empty.
    const int full = addPlace("A-1", 1), half = addPlace("A-2", 4), empty = addPlace("A-3", 2), big = addPlace("A-4", 6);
    takeIn({{"SYS_ID_PLACE", full}});
    takeIn({{"SYS_ID_PLACE", half}});
    QStringList codes;
    for (const QVariantList &r : db().select("SELECT PLACE_CODE, FREE_CNT FROM spStPlaceDialog"))
        codes << r[0].toString() + '=' + r[1].toString();
    // A-1 has no room and is left out. The empty places come first, larger free count first (A-4
    // with 6, then A-3 with 2), and the partly used A-2 with 3 comes last even though it has more
    // room than A-3.
    EXPECT_EQ(codes, (QStringList{"A-4=6", "A-3=2", "A-2=3"}));
    // These two names only make the places' roles readable; the test never uses them.
    Q_UNUSED(empty);
    Q_UNUSED(big);
}

TEST_F(StorageProcTest, RemindersListSetsDueSoonOrOverdueByDate)
{
    const int place = addPlace("Г-1", 8);
    const int cust = addCustomer("Кузнецов К.К.", "8 900 000-00-01");
    // Each set was taken 200 days ago and is due daysAhead days from today. A negative value means
    // the set is already overdue.
    auto set = [&](int daysAhead) {
        return takeIn({{"SYS_ID_CUST", cust}, {"DLG_CUST_NAME", "Кузнецов К.К."}, {"PHONES", "8 900 000-00-01"},
                       {"SYS_ID_PLACE", place}, {"TAKEN_DATE", today().addDays(-200)},
                       {"PLAN_DATE", today().addDays(daysAhead)}});
    };
    const int soon = set(10), overdue = set(-3), later = set(30), edge = set(14), given = set(-20);
    // The set given back is overdue by 20 days, but it must not appear in any reminder list or be
    // flagged as overdue.
    call("spStorageGiveBack", {given, QVariant()});
    struct Case {
        int days;
        QList<int> ids;
    } cases[] = {{14, {overdue, soon, edge}}, {0, {overdue}}, {60, {overdue, soon, edge, later}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.days);
        QList<int> ids;
        const auto rows = db().select("SELECT ID, DAYS_LEFT, PHONES FROM spStorageRemindOpen(?)", {c.days});
        for (const QVariantList &r : rows)
            ids << r[0].toInt();
        EXPECT_EQ(ids, c.ids);
        ASSERT_FALSE(rows.isEmpty());
        // DAYS_LEFT is the due date minus today, so the overdue set leads every list with -3.
        EXPECT_EQ(rows[0][1].toInt(), -3);
        EXPECT_EQ(rows[0][2].toString(), QStringLiteral("8 900 000-00-01"));
    }
    // SYS_OVERDUE is 1 only for a set still stored past its due date.
    EXPECT_EQ(row(overdue).value("SYS_OVERDUE").toInt(), 1);
    EXPECT_EQ(row(soon).value("SYS_OVERDUE").toInt(), 0);
    EXPECT_EQ(row(given).value("SYS_OVERDUE").toInt(), 0);
}

TEST_F(StorageProcTest, ACarsHistoryListsItsOrdersNewestFirst)
{
    // Cars, services and orders get explicit IDs so the history can be requested for car 10
    // directly. Order 3 belongs to car 11 and must not appear.
    db().execute("INSERT INTO AUTO (ID, GOSNUM) VALUES (10, 'К100КК77')");
    db().execute("INSERT INTO AUTO (ID, GOSNUM) VALUES (11, 'К200КК77')");
    db().execute("INSERT INTO SERV (ID, SERV_NAME, PRICE, NDS, SUMM) VALUES (1, 'Шиномонтаж', 1000, 0, 1000)");
    db().execute("INSERT INTO SERV (ID, SERV_NAME, PRICE, NDS, SUMM) VALUES (2, 'Балансировка', 250.5, 0, 250.5)");
    db().execute("INSERT INTO EMPLS (ID, EMPL_NAME) VALUES (1, 'Мастер Иван')");
    db().execute("INSERT INTO ORDERS (ID, ID_AUTO, PERF_DATE) VALUES (1, 10, ?)", {day("2026-04-10T09:00:00")});
    db().execute("INSERT INTO ORDERS (ID, ID_AUTO, PERF_DATE) VALUES (2, 10, ?)", {day("2026-10-20T09:00:00")});
    db().execute("INSERT INTO ORDERS (ID, ID_AUTO, PERF_DATE) VALUES (3, 11, ?)", {day("2026-11-01T09:00:00")});
    db().execute("INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL, CNT) VALUES (2, 1, 1, 1)");
    db().execute("INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL, CNT) VALUES (2, 2, 1, 4)");
    const auto rows = db().select("SELECT ID, ORDER_NUM, SERVICES, EMPLOYEES, SUMM FROM spAutoOrdersOpen(10)");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toInt(), 2);
    // ORDER_NUM was never inserted, yet the order with ID 2 reads A-002.
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("A-002"));
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("Шиномонтаж, Балансировка"));
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("Мастер Иван"));
    // 1000 × 1 for the first service plus 250.5 × 4 for the second gives 2002.
    EXPECT_EQ(rows[0][4].toDouble(), 2002.0);
    EXPECT_EQ(rows[1][0].toInt(), 1);
    // Order 1 has no services, and its sum reads as 0 rather than null.
    EXPECT_EQ(rows[1][4].toDouble(), 0.0);
}

TEST_F(StorageProcTest, TheSummaryCountsSetsPlacesAndSetsDue)
{
    const int a = addPlace("Д-1", 2);
    addPlace("Д-2", 3);
    // The first day of the current month. One set is due on it and one on the first day of the
    // next month, so only the first counts as due this month.
    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    takeIn({{"SYS_ID_PLACE", a}, {"TAKEN_DATE", today().addYears(-1)}, {"PLAN_DATE", QDateTime(first, QTime(0, 0))}});
    takeIn({{"SYS_ID_PLACE", a}, {"TAKEN_DATE", today().addYears(-1)},
            {"PLAN_DATE", QDateTime(first.addMonths(1), QTime(0, 0))}});
    const auto rows = db().select(
        "SELECT SETS_STORED, PLACES_BUSY, PLACES_EMPTY, SLOTS_FREE, DUE_MONTH FROM spSummaryStorageOpen");
    ASSERT_EQ(rows.size(), 1);
    QStringList got;
    for (const QVariant &v : rows[0])
        got << v.toString();
    // 2 sets are stored; Д-1 is busy and Д-2 is empty. Free slots are 0 on Д-1 (2 − 2) plus 3 on
    // Д-2, giving 3, and 1 set is due this month.
    EXPECT_EQ(got, (QStringList{"2", "1", "1", "3", "1"}));
}

// A shop's database made by the scripts delivered before the storage takes the
// storage at its next start, and nothing it had changes.
TEST(StorageUpgrade, AnExistingDatabaseGetsTheStorageAtTheNextStart)
{
    QTemporaryDir dir;
    const QString scripts = dir.path() + "/prog/scripts/";
    QDir().mkpath(scripts);
    const QStringList storage{"script_tab008.sql", "script_proc008.sql"};
    QDir delivered(TestDb::scriptsFolder());
    // Copies every delivered script numbered up to 008 except the storage pair. Stripping
    // "script_tab007.sql" leaves "007", and comparing these as strings works because the numbers
    // are three-digit and zero-padded.
    for (const QString &f : delivered.entryList({"*.sql"}, QDir::Files)) {
        // what came after the storage is not this test's business
        if (QString(f).remove("script_tab").remove("script_proc").remove(".sql") > QStringLiteral("008"))
            continue;
        if (!storage.contains(f)) {
            ASSERT_TRUE(QFile::copy(delivered.filePath(f), scripts + f)) << f.toStdString();
        }
    }

    // Both folders lie in the temporary directory, and the program folder is the parent of the
    // scripts folder filled above.
    TDataDM::Options o;
    o.appDataFolder = dir.path() + "/app/";
    o.programFolder = dir.path() + "/prog/";
    QStringList reported;
    // Errors reported during either start are collected here. After the upgrade there must be
    // none.
    o.reportError = [&](const QString &t) { reported << t; };
    // Every table with its columns, every procedure, trigger and exception with a
    // digest of its text, every configuration row but the version.
    auto schema = [](TDataDM &dm) {
        QSet<QString> out;
        const char *const reads[] = {
            "SELECT TRIM(RDB$RELATION_NAME) || ':' || TRIM(RDB$FIELD_NAME) || ':' || TRIM(RDB$FIELD_SOURCE) "
            "FROM RDB$RELATION_FIELDS WHERE RDB$SYSTEM_FLAG = 0",
            "SELECT 'P:' || TRIM(RDB$PROCEDURE_NAME) || ':' || HASH(RDB$PROCEDURE_SOURCE) FROM RDB$PROCEDURES "
            "WHERE RDB$SYSTEM_FLAG = 0",
            "SELECT 'T:' || TRIM(RDB$TRIGGER_NAME) || ':' || HASH(RDB$TRIGGER_SOURCE) FROM RDB$TRIGGERS "
            "WHERE RDB$SYSTEM_FLAG = 0",
            "SELECT 'E:' || TRIM(RDB$EXCEPTION_NAME) || ':' || RDB$MESSAGE FROM RDB$EXCEPTIONS",
            "SELECT 'I:' || TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0",
            "SELECT 'C:' || PNAME || '=' || PVALUE FROM CONFIG WHERE PNAME <> 'VERSION_INFO'",
            "SELECT 'CUST:' || CUST_NAME FROM CUST",
        };
        for (const char *sql : reads)
            for (const QVariantList &r : dm.db().select(QString::fromLatin1(sql)))
                out.insert(r.value(0).toString());
        return out;
    };
    QSet<QString> before;
    QString versionBefore;
    {
        // The first start lives in its own scope, so this TDataDM is destroyed before the second
        // start opens the same folders.
        TDataDM dm(o);
        ASSERT_FALSE(dm.initFailed());
        // A customer row written before the upgrade lets the 'CUST:' read detect lost data.
        dm.db().execute("INSERT INTO CUST (CUST_NAME) VALUES ('Клиент до обновления')");
        before = schema(dm);
        versionBefore = dm.GetConfigString("VERSION_INFO");
        EXPECT_TRUE(dm.db().select("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TSTORAGE'").isEmpty());
    }
    // Compared as strings: the database made without the storage scripts must report a version
    // below 008.
    ASSERT_LT(versionBefore, QStringLiteral("008"));
    for (const QString &f : storage)
        ASSERT_TRUE(QFile::copy(delivered.filePath(f), scripts + f));

    TDataDM dm(o);
    ASSERT_FALSE(dm.initFailed());
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
    EXPECT_EQ(dm.GetConfigString("VERSION_INFO"), "008");
    const QSet<QString> after = schema(dm);
    // QSet::contains with a set requires every item that existed before to still be present
    // unchanged.
    EXPECT_TRUE(after.contains(before)) << "something the database had was changed or lost";
    // What came is the storage's own, and all of it is there.
    const QRegularExpression own("^(P:SP(ST|SEASON|CUSTSTORAGE|AUTOORDERS|SUMMARYSTORAGE)|T:(INS_TSTORAGE|INS_STPLACE|INS_SEASON|"
                                 "DEL_CUST_STORAGE|DEL_AUTO_STORAGE)|E:STORAGE_|I:(TSTORAGE|RDB\\$(PRIMARY|FOREIGN))|"
                                 "C:STORAGE|(TSTORAGE|STPLACE|SEASON):)");
    for (const QString &item : after - before)
        EXPECT_TRUE(own.match(item).hasMatch()) << item.toStdString();
    for (const char *table : {"TSTORAGE", "STPLACE", "SEASON"})
        EXPECT_NO_THROW(dm.db().select(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)));
    // The upgrade itself leaves three rows in SEASON.
    EXPECT_EQ(dm.db().select("SELECT COUNT(*) FROM SEASON").value(0).value(0).toInt(), 3);
    EXPECT_NO_THROW(dm.db().select("SELECT * FROM spStorageOpen"));
}
