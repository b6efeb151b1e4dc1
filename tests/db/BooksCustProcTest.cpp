// Customers and the shop's requisites, colours, models, cars with owners,
// service packages, services and their employees, through their procedures.

#include "tests/db/BooksDbTest.h"

#include <QSet>
#include <QStringList>
#include <functional>
#include <map>

namespace {

// Exact texts that spAutoDel raises, matched as error fragments.
const QString hasOrders = QStringLiteral("По автомобилю имелись заказы. Удаление запрещено");
const QString hasOwners = QStringLiteral("Автомобиль имеет владельцев. Удаление запрещено");

// A row as text, nulls shown, so rows compare whatever types the driver gives.
QString show(const QVariantList &row)
{
    // Joins a row's values as text with nulls marked, so a row read back compares with expected
    // values whatever types the driver returns.
    QStringList items;
    for (const QVariant &v : row)
        items << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    return items.join(QStringLiteral(" | "));
}

// Builds OLD_ID followed by the 18 customer columns in spCustEdit's order. Each value is the tag
// plus the first six letters of its column name, so "Шиномонтаж" gives "Шиномонтаж CUST_N" for
// CUST_NAME. Index 1 is the name, 4 the actual address, 5 the phones and 18 the comment.
QVariantList custValues(const QVariant &oldId, const QString &tag)
{
    QVariantList v{oldId};
    for (const char *col : {"CUST_NAME", "FULL_NAME", "JUR_ADDR", "FACT_ADDR", "PHONES", "INNKPP", "OKONH", "OKPO",
                            "FAX", "EMAILS", "BANK", "BIK", "PAY_ACC", "CORR_ACC", "GEN_DIR", "GLAV_BUH", "CONTACT",
                            "COMMENT"})
        v << tag + QLatin1Char(' ') + QLatin1String(col).left(6);
    return v;
}

}  // namespace

class BooksCustProcTest : public BooksDbTest {
protected:
    int car(const QVariant &plate, const QVariant &oldId = {}, const QVariant &vin = {})
    {
        return newId("spAutoEdit", {oldId, plate, QVariant(), QVariant(), QVariant(), vin, QVariant(), QVariant()});
    }
    // spCustEdit2's four values are key, name, address and phones; a null key asks for a new
    // customer.
    int customer(const QString &name) { return newId("spCustEdit2", {QVariant(), name, QVariant(), QVariant()}); }
};

// ---------------------------------------------------------------- requisites and customers

// Whatever reaches CUST first on a new database, row 1 stays the shop's and
// every customer gets a key above it; no call collides with the other.
class BooksCustFirstCallTest : public BooksCustProcTest, public ::testing::WithParamInterface<const char *> {
protected:
    // Keys of the customer list, read through the procedure itself.
    QList<int> openList() { return ids("SELECT ID FROM spCustOpen"); }
    QList<int> openRequisites()
    {
        // Only the procedure's side effect matters here. It makes no customer, so the list of
        // customers made is empty.
        db().select("SELECT * FROM spRequisitsOpen");
        return {};
    }
};

// The parameter picks which procedure touches an empty CUST first. Whichever it is, row 1 must end
// up as the shop and every customer must get a key above 1.
TEST_P(BooksCustFirstCallTest, ShopKeepsRowOneAndCustomersGetKeysAboveIt)
{
    // Each first call gives the customers it made or showed.
    const std::map<std::string, std::function<QList<int>()>> firstCalls = {
        {"Requisits", [&] { return openRequisites(); }},
        {"CustList", [&] { return openList(); }},
        {"CustEmpty", [&] { return QList<int>{newId("spCustEmpty")}; }},
        {"CustEdit", [&] { return QList<int>{newId("spCustEdit", custValues(QVariant(), "Первый"))}; }},
        {"CustEdit2", [&] { return QList<int>{customer("Первый")}; }},
    };
    ASSERT_EQ(count("CUST"), 0);
    QList<int> customers = firstCalls.at(GetParam())();
    // Opening the requisites makes no customer; each other first call yields exactly one.
    EXPECT_EQ(customers.size(), std::string(GetParam()) == "Requisits" ? 0 : 1);
    EXPECT_GE(generator("GEN_CUST"), 1);

    // Every other way in still works afterwards.
    openRequisites();
    customers += openList();
    customers << newId("spCustEmpty") << newId("spCustEdit", custValues(QVariant(), "Клиент"))
              << customer("Из заказа");
    const QList<int> listed = openList();
    // Each customer, however it was made, appears in the customer list, which never shows row 1.
    for (int id : customers) {
        EXPECT_GT(id, 1);
        EXPECT_TRUE(listed.contains(id)) << id;   // no customer turned into the shop
    }

    const auto shop = db().select("SELECT ID FROM spRequisitsOpen");
    ASSERT_EQ(shop.size(), 1);
    EXPECT_EQ(shop[0].value(0).toInt(), 1);
    EXPECT_EQ(count("CUST WHERE ID = 1"), 1);
    // Row 1 is left out of spCustOpen but shown by spCustDialog, so the two differ by the shop
    // alone.
    EXPECT_FALSE(ids("SELECT ID FROM spCustOpen").contains(1));
    EXPECT_TRUE(ids("SELECT ID FROM spCustDialog").contains(1));
    EXPECT_EQ(count("spCustOpen"), count("CUST") - 1);
}

INSTANTIATE_TEST_SUITE_P(Books, BooksCustFirstCallTest,
                         ::testing::Values("Requisits", "CustList", "CustEmpty", "CustEdit", "CustEdit2"),
                         [](const auto &info) { return std::string(info.param); });

TEST_F(BooksCustProcTest, CustomerListMakesOneBlankCustomerOnlyWhenThereIsNone)
{
    // The shop's row 1 is made first, so the list below has to make its own blank customer.
    db().select("SELECT * FROM spRequisitsOpen");   // the shop alone is no customer
    const auto first = db().select("SELECT ID, CUST_NAME FROM spCustOpen");
    ASSERT_EQ(first.size(), 1);
    // The blank customer has a key above the shop's and no name.
    EXPECT_GT(first[0].value(0).toInt(), 1);
    EXPECT_TRUE(first[0].value(1).isNull());
    // Reading again creates nothing more.
    EXPECT_EQ(db().select("SELECT ID FROM spCustOpen").size(), 1);
    // The shop plus one blank customer.
    EXPECT_EQ(count("CUST"), 2);

    // The list through the data module's own dataset sees the same.
    TListDataset *list = dm().dataset("spCustOpen");
    ASSERT_NE(list, nullptr);
    list->refresh();
    EXPECT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->value(0, "ID").toInt(), first[0].value(0).toInt());
}

TEST_F(BooksCustProcTest, RequisitesAreEditedAsRowOneAndReadBack)
{
    db().select("SELECT * FROM spRequisitsOpen");
    // spCustEdit with key 1 edits the shop's row in place and returns 1. CUST still holds one row.
    EXPECT_EQ(newId("spCustEdit", custValues(1, "Шиномонтаж")), 1);
    TListDataset *req = dm().dataset("spRequisitsOpen");
    ASSERT_NE(req, nullptr);
    req->refresh();
    ASSERT_EQ(req->rowCount(), 1);
    EXPECT_EQ(req->value(0, "CUST_NAME").toString(), "Шиномонтаж CUST_N");
    EXPECT_EQ(req->value(0, "GLAV_BUH").toString(), "Шиномонтаж GLAV_B");
    EXPECT_EQ(count("CUST"), 1);
}

TEST_F(BooksCustProcTest, CustEditWritesEveryColumnAndEdit2OnlyThree)
{
    const int id = newId("spCustEmpty");
    EXPECT_EQ(newId("spCustEdit", custValues(id, "ООО Ромашка")), id);
    QVariantList expected = custValues(id, "ООО Ромашка");
    // spCustOpen2 returns the columns in the same order custValues builds them, so the rows
    // compare as text.
    EXPECT_EQ(show(db().select("SELECT * FROM spCustOpen2(?)", {id}).value(0)), show(expected));

    // From the order card: name, address and phones change, the rest stays.
    EXPECT_EQ(newId("spCustEdit2", {id, "ИП Иванов", "ул. Ленина, 1", "8-800"}), id);
    // spCustEdit2 writes only name, actual address and phones (indices 1, 4 and 5); every other
    // column keeps its value.
    expected[1] = "ИП Иванов";
    expected[4] = "ул. Ленина, 1";
    expected[5] = "8-800";
    EXPECT_EQ(show(db().select("SELECT * FROM spCustOpen2(?)", {id}).value(0)), show(expected));

    // Too long a value fails whole: nothing of the call is written.
    QVariantList tooLong = custValues(id, "Другое");
    // A 256-character comment, and on the next line a 129-character name, are rejected by the
    // engine. The stored row stays as it was.
    tooLong[18] = QString(256, QChar(u'я'));
    EXPECT_DB_ERROR(call("spCustEdit", tooLong), "truncation");
    EXPECT_DB_ERROR(call("spCustEdit2", {id, QString(129, QChar(u'я')), "адрес", "тел"}), "truncation");
    EXPECT_EQ(show(db().select("SELECT * FROM spCustOpen2(?)", {id}).value(0)), show(expected));

    // An unknown customer is no row at all.
    EXPECT_TRUE(db().select("SELECT * FROM spCustOpen2(?)", {9999}).isEmpty());
    EXPECT_TRUE(db().select("SELECT * FROM spCustOpen2(?)", {QVariant()}).isEmpty());
}

TEST_F(BooksCustProcTest, CustomerCardListsItsCarsOrdersAndPayments)
{
    const int ivanov = customer("Иванов");
    const int petrov = customer("Петров");
    const int a1 = car("А001АА"), a2 = car("В002ВВ"), other = car("С003СС");
    db().execute("UPDATE AUTO SET ID_MODEL = ?, ID_COLOR = ?, VIN = 'VIN1', DRIVE = 'передний' WHERE ID = ?",
                 {newId("spMODAutoEdit", {QVariant(), "Лада"}), newId("spColAutoEdit", {QVariant(), "Синий"}), a1});
    // spAutoOwnerAdd returns the key of the link, and spCustAutoOpen lists that key first.
    const int l1 = newId("spAutoOwnerAdd", {a1, ivanov});
    const int l2 = newId("spAutoOwnerAdd", {a2, ivanov});
    newId("spAutoOwnerAdd", {other, petrov});

    auto cars = db().select("SELECT * FROM spCustAutoOpen(?) ORDER BY ID", {ivanov});
    ASSERT_EQ(cars.size(), 2);
    EXPECT_EQ(show(cars[0]), show({l1, "А001АА", 1, 1, "VIN1", "передний"}));
    EXPECT_EQ(cars[1].value(0).toInt(), l2);

    // Two orders of Ivanov, one of Petrov; payment 1 is linked to both of Ivanov's orders.
    db().execute("INSERT INTO ORDERS (ID_CUST, ID_STAT, MODE, PERF_DATE) VALUES (?, 1, 1, CURRENT_TIMESTAMP)", {ivanov});
    db().execute("INSERT INTO ORDERS (ID_CUST, ID_STAT, MODE, CLOSE_DATE) VALUES (?, 4, 3, CURRENT_TIMESTAMP)", {ivanov});
    db().execute("INSERT INTO ORDERS (ID_CUST) VALUES (?)", {petrov});
    db().execute("INSERT INTO PAY (PAYNUM, PAYDATE, DOCUMENT) VALUES ('1', CURRENT_TIMESTAMP, 'Чек')");
    db().execute("INSERT INTO PAY (PAYNUM, PAYDATE, DOCUMENT) VALUES ('2', CURRENT_TIMESTAMP, 'Квитанция')");
    db().execute("INSERT INTO ORDPAY (ID_ORD, ID_PAY) VALUES (1, 1)");
    db().execute("INSERT INTO ORDPAY (ID_ORD, ID_PAY) VALUES (2, 1)");
    db().execute("INSERT INTO ORDPAY (ID_ORD, ID_PAY) VALUES (3, 2)");

    const auto orders = db().select("SELECT ID, ORDER_NUM, ID_STAT_LKP_STATUS_F_STAT_NAME, MODE, PERF_DATE, CLOSE_DATE "
                                    "FROM spCustOrdersOpen(?) ORDER BY ID",
                                    {ivanov});
    ASSERT_EQ(orders.size(), 2);
    // The first order of a fresh database gets the first number under the "A-" prefix.
    EXPECT_EQ(orders[0].value(1).toString(), "A-001");
    EXPECT_EQ(orders[0].value(2).toInt(), 1);
    EXPECT_FALSE(orders[0].value(4).isNull());
    EXPECT_TRUE(orders[0].value(5).isNull());
    EXPECT_EQ(orders[1].value(3).toInt(), 3);
    EXPECT_FALSE(orders[1].value(5).isNull());

    const auto pays = db().select("SELECT ID, PAYNUM, DOCUMENT FROM spCustPaymentsOpen(?)", {ivanov});
    // Payment 1 is linked to both of Ivanov's orders, so it is listed twice.
    ASSERT_EQ(pays.size(), 2);   // once per link
    for (const QVariantList &p : pays)
        EXPECT_EQ(show(p), "1 | 1 | Чек");
    EXPECT_EQ(ids("SELECT ID FROM spCustPaymentsOpen(?)", {petrov}), QList<int>({2}));
    EXPECT_TRUE(db().select("SELECT * FROM spCustPaymentsOpen(?)", {9999}).isEmpty());
}

TEST_F(BooksCustProcTest, CustomerWithCarsOrOrdersIsNotDeleted)
{
    const int owner = customer("Владелец");
    const int client = customer("Заказчик");
    const int free = customer("Свободный");
    newId("spAutoOwnerAdd", {car("Е777КХ"), owner});
    db().execute("INSERT INTO ORDERS (ID_CUST) VALUES (?)", {client});
    for (int id : {owner, client}) {
        // Either an owner link or an order blocks the delete through a foreign key, and the row
        // stays.
        EXPECT_DB_ERROR(call("spCustDel", {id}), "FOREIGN KEY");
        EXPECT_EQ(count("CUST WHERE ID = ?", {id}), 1);
    }
    call("spCustDel", {free});
    // Deleting an unknown key is no error.
    call("spCustDel", {9999});
    EXPECT_EQ(count("CUST WHERE ID = ?", {free}), 0);
}

// ---------------------------------------------------------------- colours and models

struct NameBook {
    // The two edit names differ only in letter case; both are kept so each spelling is called as
    // the program calls it.
    const char *edit;     // as the order procedure spells it
    const char *edit2;    // as the car card spells it
    const char *table;
    const char *column;
    const char *empty;
    const char *del;
};

// Names each instance after its table in test output.
void PrintTo(const NameBook &b, std::ostream *os) { *os << b.table; }

class BooksNameBookTest : public BooksCustProcTest, public ::testing::WithParamInterface<NameBook> {};

TEST_P(BooksNameBookTest, FoundOrCreatedByTheExactName)
{
    const NameBook &b = GetParam();
    const QString table = b.table;
    const int red = newId(b.edit, {QVariant(), "Красный"});
    // The same name finds the same row, whatever key the editor held.
    EXPECT_EQ(newId(b.edit, {QVariant(), "Красный"}), red);
    // The name decides: "Красный" with a key of 999 returns the existing row and creates no row
    // 999.
    EXPECT_EQ(newId(b.edit2, {999, "Красный"}), red);
    EXPECT_EQ(count(table + " WHERE ID = 999"), 0);
    // Names differ by case and by every letter.
    const int lower = newId(b.edit2, {red, "красный"});
    const int upper = newId(b.edit, {QVariant(), "КРАСНЫЙ"});
    const int latin = newId(b.edit, {QVariant(), "Krasnyi"});
    EXPECT_EQ(QSet<int>({red, lower, upper, latin}).size(), 4);
    EXPECT_EQ(count(table), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(b.column, table), {lower}).toString(), "красный");
    EXPECT_EQ(newId(b.edit, {QVariant(), "красный"}), lower);

    // Too long a name: the engine's error, nothing added.
    EXPECT_DB_ERROR(call(b.edit, {QVariant(), QString(33, QChar(u'ы'))}), "truncation");
    EXPECT_EQ(count(table), 4);

    // Two rows of one name make the look-up fail; nothing is written.
    db().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES ('Красный')").arg(table, b.column));
    EXPECT_DB_ERROR(call(b.edit, {QVariant(), "Красный"}), "multiple rows");
    EXPECT_EQ(count(table), 5);

    // Empty and Del as everywhere; a value a car uses stays.
    const int blank = newId(b.empty);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(b.column, table), {blank}).isNull());
    call(b.del, {blank});
    EXPECT_EQ(count(table + " WHERE ID = ?", {blank}), 0);
    // A car row referring to red keeps red from being deleted.
    db().execute(QStringLiteral("INSERT INTO AUTO (%1) VALUES (?)").arg(table == "COLAUTO" ? "ID_COLOR" : "ID_MODEL"),
                 {red});
    EXPECT_DB_ERROR(call(b.del, {red}), "FOREIGN KEY");
    EXPECT_EQ(count(table + " WHERE ID = ?", {red}), 1);
}

INSTANTIATE_TEST_SUITE_P(Books, BooksNameBookTest,
                         ::testing::Values(NameBook{"spColAutoEdit", "spColAutoEdit", "COLAUTO", "COL_NAME",
                                                    "spColAutoEmpty", "spColAutoDel"},
                                           NameBook{"spMODAutoEdit", "spModAutoEdit", "MODAUTO", "MOD_NAME",
                                                    "spModAutoEmpty", "spMODAutoDel"}),
                         [](const auto &info) { return std::string(info.param.table); });

// ---------------------------------------------------------------- cars

TEST_F(BooksCustProcTest, CarIsFoundByItsPlate)
{
    const int first = car("А123ВС", QVariant(), "VIN-1");
    const int second = car("Х999ХХ");
    // Same plate: that car is updated, whatever OLD_ID says.
    EXPECT_EQ(car("А123ВС", QVariant(), "VIN-2"), first);
    // A known plate wins over the key passed, so the call updates the first car and leaves the
    // second untouched.
    EXPECT_EQ(car("А123ВС", second, "VIN-3"), first);
    EXPECT_EQ(scalar("SELECT VIN FROM AUTO WHERE ID = ?", {first}).toString(), "VIN-3");
    EXPECT_TRUE(scalar("SELECT VIN FROM AUTO WHERE ID = ?", {second}).isNull());
    // The plate in another case or keyboard layout is the same car, stored the one way.
    EXPECT_EQ(car("а123вс", second), first);
    EXPECT_EQ(car("A123BC", second), first);
    EXPECT_EQ(scalar("SELECT GOSNUM FROM AUTO WHERE ID = ?", {first}).toString(), "А123ВС");
    EXPECT_EQ(count("AUTO"), 2);
    // The owner value is not kept on the car.
    newId("spAutoEdit", {first, "А123ВС", customer("Кто-то"), QVariant(), QVariant(), "VIN-3", QVariant(), QVariant()});
    EXPECT_EQ(count("AUTOOWNER"), 0);

    EXPECT_EQ(key("spGetAutoFromGosnum", {"А123ВС"}).toInt(), first);
    // spGetAutoFromGosnum normalises the plate the same way; an unknown or null plate gives null.
    EXPECT_EQ(key("spGetAutoFromGosnum", {"a123bc"}).toInt(), first);
    EXPECT_TRUE(key("spGetAutoFromGosnum", {"НЕТ"}).isNull());
    EXPECT_TRUE(key("spGetAutoFromGosnum", {QVariant()}).isNull());
}

TEST_F(BooksCustProcTest, CarWithoutPlateIsMatchedByItsKey)
{
    const int blank = newId("spAutoEmpty");
    const int other = newId("spAutoEmpty");
    struct Case {
        const char *what;
        QVariant plate;
        QString vin;
    };
    // With a null or an empty plate, OLD_ID picks the car, so only that car's VIN changes and no
    // car is added.
    for (const Case &c : {Case{"null plate", QVariant(), "VIN-A"}, Case{"empty plate", QString(""), "VIN-B"}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(newId("spAutoEdit", {blank, c.plate, QVariant(), QVariant(), QVariant(), c.vin, QVariant(), QVariant()}),
                  blank);
        EXPECT_EQ(scalar("SELECT VIN FROM AUTO WHERE ID = ?", {blank}).toString(), c.vin);
        EXPECT_TRUE(scalar("SELECT VIN FROM AUTO WHERE ID = ?", {other}).isNull());
        EXPECT_EQ(count("AUTO"), 2);
    }
    // No plate and no key: a new car.
    const int fresh = car(QVariant(), QVariant(), "VIN-C");
    EXPECT_EQ(count("AUTO"), 3);
    EXPECT_NE(fresh, blank);
}

TEST_F(BooksCustProcTest, NewCarTakesThePlateThroughTheListThenIsFilled)
{
    // The car list's add: Empty, the list's update statement writes the plate, then Edit.
    TListDataset *list = dm().dataset("spAutoOpen");
    ASSERT_NE(list, nullptr);
    const int id = newId("spAutoEmpty");
    list->refresh();
    ASSERT_TRUE(list->locate("ID", id));
    list->setFieldValue("GOSNUM", "М555ММ");
    list->post();
    const int model = newId("spModAutoEdit", {QVariant(), "Нива"});
    const int colour = newId("spColAutoEdit", {QVariant(), "Белый"});
    EXPECT_EQ(newId("spAutoEdit", {id, "М555ММ", QVariant(), model, colour, "VIN", "полный", "коммент"}), id);
    EXPECT_EQ(count("AUTO"), 1);
    const auto rows = db().select("SELECT * FROM spAutoDialog");
    ASSERT_EQ(rows.size(), 1);
    // spAutoDialog's row puts the model and colour names beside their keys.
    EXPECT_EQ(show(rows[0]), show({id, "М555ММ", QVariant(), model, "Нива", "Белый", "VIN", "полный", "коммент"}));
}

TEST_F(BooksCustProcTest, CarListsShowOneRowPerOwner)
{
    const int lonely = car("О001ОО");
    const int shared = car("Р002РР");
    const int a = customer("Анна"), b = customer("Борис");
    newId("spAutoOwnerAdd", {shared, a});
    newId("spAutoOwnerAdd", {shared, b});
    // Both car lists join owners: a car without an owner gives one row with a null second column,
    // and a shared car gives one row per owner.
    for (const char *list : {"spAutoOpen", "spAutoDialog"}) {
        SCOPED_TRACE(list);
        const auto rows = db().select(
            QStringLiteral("SELECT ID, ID_CUST_LKP_CUST_F_CUST_NAME FROM %1 ORDER BY ID, 2").arg(list));
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(show(rows[0]), show({lonely, QVariant()}));
        EXPECT_EQ(show(rows[1]), show({shared, a}));
        EXPECT_EQ(show(rows[2]), show({shared, b}));
    }
}

TEST_F(BooksCustProcTest, CarDeletionIsRefusedWithReadableReasons)
{
    struct Case {
        const char *what;
        bool owner;
        bool order;
        QString error;   // empty: deleted
    };
    // With both orders and owners, the orders message wins, so orders are checked first.
    const Case cases[] = {
        {"orders and owners", true, true, hasOrders},
        {"orders only", false, true, hasOrders},
        {"owners only", true, false, hasOwners},
        {"neither", false, false, {}},
    };
    const int who = customer("Хозяин");
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a distinct plate, "Т1", "Т2" and so on, so no car is matched to an
        // earlier one.
        const int id = car(QStringLiteral("Т%1").arg(++n));
        if (c.owner)
            newId("spAutoOwnerAdd", {id, who});
        if (c.order)
            db().execute("INSERT INTO ORDERS (ID_AUTO) VALUES (?)", {id});
        const int owners = count("AUTOOWNER");
        if (c.error.isEmpty()) {
            call("spAutoDel", {id});
            EXPECT_EQ(count("AUTO WHERE ID = ?", {id}), 0);
        } else {
            EXPECT_DB_ERROR(call("spAutoDel", {id}), c.error);
            EXPECT_EQ(count("AUTO WHERE ID = ?", {id}), 1);
            // A refused delete also leaves the owner links in place.
            EXPECT_EQ(count("AUTOOWNER"), owners);
        }
    }
    call("spAutoDel", {9999});
}

// ---------------------------------------------------------------- link sets

struct LinkSet {
    // base is the procedure prefix; Add, Del, Empty and Open are appended to it.
    const char *base;
    const char *table;
    const char *parentColumn;
    const char *childColumn;
};

// Names each instance after its procedure prefix.
void PrintTo(const LinkSet &s, std::ostream *os) { *os << s.base; }

class BooksLinkSetTest : public BooksCustProcTest, public ::testing::WithParamInterface<LinkSet> {
protected:
    // A parent and two named children of the set.
    void makeRows(int &parent, int &child1, int &child2)
    {
        if (QString(GetParam().base) == "spAutoOwner") {
            parent = car("У100УУ");
            child1 = newId("spCustEdit2", {QVariant(), "Алексей", QVariant(), "111"});
            child2 = newId("spCustEdit2", {QVariant(), "Мария", QVariant(), "222"});
        } else {
            parent = newId("spServEdit", {QVariant(), QVariant(), "Монтаж", 100, 20, 0, QVariant(), 0, 10, QVariant()});
            child1 = newId("spEmplsEdit", {QVariant(), "Алексей", 1, QVariant(), QVariant(), QVariant(), QVariant(),
                                           QVariant(), QVariant(), QVariant(), 1, QVariant()});
            child2 = newId("spEmplsEdit", {QVariant(), "Мария", 1, QVariant(), QVariant(), QVariant(), QVariant(),
                                           QVariant(), QVariant(), QVariant(), 1, QVariant()});
        }
    }
};

TEST_P(BooksLinkSetTest, PairIsLinkedOnceAndTheLinkKeyReturned)
{
    const LinkSet &s = GetParam();
    const QString base = s.base, table = s.table;
    int parent = 0, c1 = 0, c2 = 0;
    makeRows(parent, c1, c2);

    const int link = newId(base + "Add", {parent, c1});
    // Adding a pair that is already linked returns the existing link's key and adds no row.
    EXPECT_EQ(newId(base + "Add", {parent, c1}), link);
    const int link2 = newId(base + "Add", {parent, c2});
    EXPECT_NE(link2, link);
    EXPECT_EQ(count(table), 2);

    const auto rows = db().select(QStringLiteral("SELECT * FROM %1Open(?) ORDER BY ID").arg(base), {parent});
    ASSERT_EQ(rows.size(), 2);
    // Open lists the link key first and the child's name second, in link order.
    EXPECT_EQ(rows[0].value(0).toInt(), link);
    EXPECT_EQ(rows[0].value(1).toString(), "Алексей");
    EXPECT_EQ(rows[1].value(1).toString(), "Мария");
    EXPECT_TRUE(db().select(QStringLiteral("SELECT * FROM %1Open(?)").arg(base), {9999}).isEmpty());

    // Unknown keys are refused by the foreign keys and leave no link behind.
    EXPECT_DB_ERROR(call(base + "Add", {9999, c1}), "FOREIGN KEY");
    EXPECT_DB_ERROR(call(base + "Add", {parent, 9999}), "FOREIGN KEY");
    EXPECT_EQ(count(table), 2);

    // Del removes one link; the linked rows themselves stay. Empty makes a bare link.
    call(base + "Del", {link});
    EXPECT_EQ(ids(QStringLiteral("SELECT ID FROM %1Open(?)").arg(base), {parent}), QList<int>({link2}));
    const int bare = newId(base + "Empty");
    EXPECT_GT(bare, link2);
    // Empty makes a link with a null parent and a key above every earlier link.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(s.parentColumn, table), {bare}).isNull());
    call(base + "Del", {bare});
    EXPECT_EQ(count(table), 1);
    // After a link is removed, adding the pair again makes a new one.
    EXPECT_GT(newId(base + "Add", {parent, c1}), bare);
}

INSTANTIATE_TEST_SUITE_P(Books, BooksLinkSetTest,
                         ::testing::Values(LinkSet{"spAutoOwner", "AUTOOWNER", "ID_AUTO", "ID_CUSTOMER"},
                                           LinkSet{"spServEmpl", "SERVEMPL", "ID_SERV", "ID_EMPL"}),
                         [](const auto &info) { return std::string(info.param.base); });

// ---------------------------------------------------------------- services

TEST_F(BooksCustProcTest, ServiceStoresPayOutKindAsNumberAndPriceWithVat)
{
    // spSpaksEdit makes the service package the services below belong to.
    const int pack = newId("spSpaksEdit", {QVariant(), "Шиномонтаж", QVariant()});
    struct Case {
        QVariant text;
        QVariant stored;
        QVariant readBack;
    };
    // The pay-out kind is stored as 1 or 2 only for these exact texts. Another case, an empty
    // string or null is stored as null and read back as null.
    const Case cases[] = {
        {"% зарплаты", 1, "% зарплаты"},
        {"Фикс. сумма", 2, "Фикс. сумма"},
        {"фикс. сумма", QVariant(), QVariant()},
        {"", QVariant(), QVariant()},
        {QVariant(), QVariant(), QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toString().toStdString());
        // The sixth value is a price with VAT, passed as 5. It is ignored; the price is recomputed
        // from price and VAT.
        const int id = newId("spServEdit", {QVariant(), pack, "Балансировка", 1000.0, 20.0, 5.0, c.text, 300.0, 15, "к"});
        EXPECT_EQ(show({scalar("SELECT PAYOUT FROM SERV WHERE ID = ?", {id})}), show({c.stored}));
        const auto rows = db().select("SELECT * FROM spServOpen WHERE ID = ?", {id});
        ASSERT_EQ(rows.size(), 1);
        const QVariantList &r = rows[0];
        EXPECT_EQ(r.value(1).toInt(), pack);
        EXPECT_EQ(r.value(2).toString(), "Балансировка");
        EXPECT_NEAR(r.value(3).toDouble(), 1000.0, 1e-3);
        EXPECT_NEAR(r.value(4).toDouble(), 20.0, 1e-3);
        // 1000 with 20% VAT gives 1000 × 1.20 = 1200.
        EXPECT_NEAR(r.value(5).toDouble(), 1200.0, 1e-2);   // never the 5 passed in
        EXPECT_EQ(show({r.value(6)}), show({c.readBack}));
        EXPECT_NEAR(r.value(7).toDouble(), 300.0, 1e-3);
        EXPECT_EQ(r.value(8).toInt(), 15);
    }
    // Editing the VAT recomputes the price with VAT.
    newId("spServEdit", {1, pack, "Балансировка", 100.0, 18.0, 0.0, "Фикс. сумма", 300.0, 15, QVariant()});
    EXPECT_NEAR(scalar("SELECT SYS_SUMM FROM spServOpen WHERE ID = 1").toDouble(), 118.0, 1e-2);
}

TEST_F(BooksCustProcTest, ServiceInUseIsNotDeleted)
{
    auto service = [&](const QString &name) {
        return newId("spServEdit", {QVariant(), QVariant(), name, 100, 0, 0, QVariant(), 0, 0, QVariant()});
    };
    const int withEmployee = service("С мастером");
    const int inOrder = service("В заказе");
    const int free = service("Свободная");
    newId("spServEmplAdd", {withEmployee, newId("spEmplsEmpty")});
    // An order with a null key is inserted, and ORDSERV below refers to it as order 1.
    db().execute("INSERT INTO ORDERS (ID) VALUES (NULL)");
    db().execute("INSERT INTO ORDSERV (ID_ORD, ID_SERV) VALUES (1, ?)", {inOrder});
    // A service linked to an employee, or used in an order line, is kept by a foreign key.
    for (int id : {withEmployee, inOrder}) {
        EXPECT_DB_ERROR(call("spServDel", {id}), "FOREIGN KEY");
        EXPECT_EQ(count("SERV WHERE ID = ?", {id}), 1);
    }
    call("spServDel", {free});
    EXPECT_EQ(count("SERV WHERE ID = ?", {free}), 0);
    // A blank service from Empty has no price and so no price with VAT.
    const int blank = newId("spServEmpty");
    // A blank service has no price, so its price with VAT is null.
    EXPECT_TRUE(scalar("SELECT SYS_SUMM FROM spServOpen WHERE ID = ?", {blank}).isNull());
}
