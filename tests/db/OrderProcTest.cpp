// Orders and their service lines through the stored procedures, the way the
// journal and the order card call them.

#include "tests/db/OrderFixture.h"

#include <QSet>

namespace {

using Names = QStringList;

// Collects the first column of each row as an int into a set, so the comparisons below ignore row
// order and repeated keys.
QSet<int> idsOf(const QVector<QVariantList> &rows)
{
    QSet<int> ids;
    for (const QVariantList &r : rows)
        ids.insert(r.value(0).toInt());
    return ids;
}

}  // namespace

class OrderProcTest : public OrderFixture {};

// ------------------------------------------------------------ list contracts

// The windows build their columns from these names and pass rows back by
// position, so names, order and the money (floating) type are the contract.
TEST_F(OrderProcTest, ListsReturnTheirColumnsInOrderWithMarkersAndTypes)
{
    db().execute("INSERT INTO ORDERS (ID) VALUES (NULL)");
    struct Case {
        const char *sql;
        Names columns;
        Names money;
    };
    // Each case pairs a query with its exact column names in order and the subset reported as
    // floating. For example, spOrdServOpen has 13 columns, and only PRICE, NDS, SUMM and PAYVALUE
    // are money; CNT and PAYOUT must not be floating.
    const Case cases[] = {
        {"SELECT * FROM spOrdersOpen",
         {"ID", "ORDER_NUM", "SYS_CREATE_DATE", "ID_STAT_LKP_STATUS_F_STAT_NAME", "MODE_LKP_MODE_F_NAME", "PERF_DATE",
          "ACTIV_DATE", "CLOSE_DATE", "SYS_ID_AUTO", "DLG_GOSNUM", "MOD_NAME", "COL_NAME", "VIN", "DRIVE",
          "SYS_ID_CUST", "SYS_ID_MODEL", "DLG_CUST_NAME", "FACT_ADDR", "PHONES", "COMMENT", "SYS_GOSNUM_EDIT",
          "SUMM", "PAID", "DEBT"},
         {"SUMM", "PAID", "DEBT"}},
        {"SELECT * FROM spOrdServOpen(1)",
         {"ID", "SYS_ID_SERV", "SERV_NAME", "PRICE", "CNT", "NDS", "SUMM", "DLG_EMPL_NAME", "SYS_ID_EMPL", "PAYOUT",
          "PAYVALUE", "DURATION", "COMMENT"},
         {"PRICE", "NDS", "SUMM", "PAYVALUE"}},
        {"SELECT * FROM spServDialog", {"ID", "CHECKED_BIT", "SERV_NAME", "PRICE", "NDS", "SUMM"}, {"PRICE", "NDS", "SUMM"}},
        {"SELECT * FROM spGetEmployeeByService(1)", {"ID", "EMPL_NAME"}, {}},
        {"SELECT * FROM spPaymentsOpen",
         {"ID", "PAYNUM", "PAYDATE", "ID_ORD_LKP_ORDERS_F_ORDER_NUM", "ID_TYPE", "DOCUMENT", "DEBT", "PAYMENT",
          "DEBTBALANCE", "COMMENT"},
         {"DEBT", "PAYMENT", "DEBTBALANCE"}},
        {"SELECT * FROM spOrdPayOpen(1)",
         {"ID", "PAYNUM", "PAYDATE", "DOCUMENT", "DEBT", "PAYMENT", "DEBTBALANCE", "COMMENT"},
         {"DEBT", "PAYMENT", "DEBTBALANCE"}},
        {"SELECT * FROM spPaymentsDialog(1)",
         {"ID", "PAYNUM", "PAYDATE", "ID_TYPE", "DOCUMENT", "DEBT", "PAYMENT", "DEBTBALANCE", "COMMENT"},
         {"DEBT", "PAYMENT", "DEBTBALANCE"}},
        {"SELECT * FROM spSalTypeOpen", {"ID", "NAME"}, {}},
        {"SELECT * FROM spSalaryOpen",
         {"ID", "NUM", "TYPE_LKP_SALTYPE_F_NAME", "SYS_ID_EMPL", "DLG_EMPL", "PAY_DATE", "PERCENT", "ON_DATE", "SUMM",
          "SYS_DEBT", "COMMENT"},
         {"PERCENT", "SUMM", "SYS_DEBT"}},
        {"SELECT * FROM spGetEmployeeDebt", {"ID", "EMPL_NAME", "DEBT"}, {"DEBT"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        QVector<TFieldInfo> fields;
        // Only the field descriptions filled into the third argument are checked; the returned
        // rows are ignored.
        db().select(c.sql, {}, &fields);
        Names names, money;
        for (const TFieldInfo &f : fields) {
            names << f.name;
            // Money names are gathered in column order, so the comparison also catches a reordered
            // money column.
            if (f.isFloating())
                money << f.name;
        }
        EXPECT_EQ(names, c.columns);
        EXPECT_EQ(money, c.money);
    }
}

// Edit procedures take one value per list column, by position.
TEST_F(OrderProcTest, EditProceduresTakeOneValuePerListColumn)
{
    struct Case {
        const char *edit;
        const char *list;
    };
    // Each Edit procedure is paired with the list whose row it is given back. Payments pair with
    // spPaymentsDialog (9 columns), not spPaymentsOpen (10), because the journal adds the order
    // lookup column.
    const Case cases[] = {
        {"SPORDERSEDIT", "SPORDERSOPEN"},
        {"SPORDSERVEDIT", "SPORDSERVOPEN"},
        {"SPPAYMENTSEDIT", "SPPAYMENTSDIALOG"},
        {"SPSALARYEDIT", "SPSALARYOPEN"},
        {"SPSALTYPEEDIT", "SPSALTYPEOPEN"},
    };
    // Firebird keeps procedure names uppercase in RDB$PROCEDURE_PARAMETERS, which is why the cases
    // are written in capitals. Parameter type 0 counts inputs and type 1 counts outputs.
    const QString countSql =
        "SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = ? AND RDB$PARAMETER_TYPE = ?";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit);
        const int inputs = scalar(countSql, {c.edit, 0}).toInt();
        // the journal's sum, paid and debt follow the columns its Edit takes
        const int computed = QString(c.list) == "SPORDERSOPEN" ? 3 : 0;
        const int columns = scalar(countSql, {c.list, 1}).toInt();
        EXPECT_GT(inputs, 0);
        EXPECT_EQ(inputs, columns - computed);
    }
}

// ------------------------------------------------------------ the road of one order

TEST_F(OrderProcTest, RoadOfOneOrderFromEmptyToClosed)
{
    // SUMM is the price plus NDS percent: 100 + 18 % = 118 and 50 + 20 % = 60. The last two values
    // are what the closing step below reads as a 10 percent payout and a fixed 30 per line.
    const int tyres = addService("Шиномонтаж", 100, 18, 1, 10);   // SUMM 118
    const int balance = addService("Балансировка", 50, 20, 2, 30);  // SUMM 60
    const int ivan = addEmployee("Иванов");
    const int petr = addEmployee("Петров");
    // The first service gets two employees and the second gets one, so the employee choice below
    // can be checked against both.
    assign(tyres, ivan);
    assign(tyres, petr);
    assign(balance, petr);

    // Empty: number and creation time from the triggers, counter advanced.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    const int id = call("spOrdersEmpty").toInt();
    ASSERT_GT(id, 0);
    QVariantMap o = order(id);
    EXPECT_EQ(o["ORDER_NUM"].toString(), "A-001");
    EXPECT_GE(o["SYS_CREATE_DATE"].toDateTime(), before);
    // ORDERSPOSTFIX holds the next number to hand out, so after A-001 it reads 002.
    EXPECT_EQ(scalar("SELECT PVALUE FROM CONFIG WHERE PNAME = 'ORDERSPOSTFIX'").toString(), "002");
    EXPECT_TRUE(o["SYS_GOSNUM_EDIT"].isNull());

    // Lines: the picker adds each service once; the grid sets quantity and employee.
    const int l1 = addLine(id, tyres, 4, ivan);
    // Adding a service that is already on the order returns the existing line instead of a second
    // one, which is why the count below is 2.
    EXPECT_EQ(call("spOrdServAdd", {id, tyres}).toInt(), l1);
    const int l2 = addLine(id, balance, 2, petr);
    EXPECT_EQ(count(QString("ORDSERV WHERE ID_ORD = %1").arg(id)), 2);

    const QVariantMap line1 = line(id, l1);
    EXPECT_EQ(line1["SERV_NAME"].toString(), "Шиномонтаж");
    EXPECT_FLOAT_EQ(line1["PRICE"].toFloat(), 100.0f);
    EXPECT_EQ(line1["CNT"].toInt(), 4);
    EXPECT_FLOAT_EQ(line1["NDS"].toFloat(), 18.0f);
    // The line sum is the service's SUMM times the quantity.
    EXPECT_FLOAT_EQ(line1["SUMM"].toFloat(), 472.0f);   // 118 x 4
    EXPECT_EQ(line1["DLG_EMPL_NAME"].toString(), "Иванов");
    EXPECT_EQ(line1["SYS_ID_EMPL"].toInt(), ivan);
    EXPECT_EQ(line1["PAYOUT"].toInt(), 1);
    EXPECT_EQ(line(id, l2)["SUMM"].toFloat(), 120.0f);   // 60 x 2

    // The employee choice offers only the service's own employees.
    EXPECT_EQ(idsOf(db().select("SELECT * FROM spGetEmployeeByService(?)", {tyres})), (QSet<int>{ivan, petr}));
    EXPECT_EQ(idsOf(db().select("SELECT * FROM spGetEmployeeByService(?)", {balance})), (QSet<int>{petr}));
    // A dismissed employee is no longer offered work.
    db().execute("UPDATE EMPLS SET ID_ESTAT = 2 WHERE ID = ?", {ivan});
    EXPECT_EQ(idsOf(db().select("SELECT * FROM spGetEmployeeByService(?)", {tyres})), (QSet<int>{petr}));
    db().execute("UPDATE EMPLS SET ID_ESTAT = 1 WHERE ID = ?", {ivan});

    // The card stores the order with a new car and a new customer.
    const QDateTime perf = QDateTime::currentDateTime();
    // Saving returns the order key. Names given for the car, model, colour and customer make the
    // rows that the lookups below find.
    EXPECT_EQ(saveOrder(id, {{"ID_STAT_LKP_STATUS_F_STAT_NAME", 1},
                             {"MODE_LKP_MODE_F_NAME", 2},
                             {"PERF_DATE", perf},
                             {"DLG_GOSNUM", "А123ВС77"},
                             {"MOD_NAME", "Лада Веста"},
                             {"COL_NAME", "Белый"},
                             {"VIN", "XTA000111"},
                             {"DRIVE", "передний"},
                             {"DLG_CUST_NAME", "Сидоров С.С."},
                             {"FACT_ADDR", "Москва, ул. Лесная, 5"},
                             {"PHONES", "+7 900 000-00-00"},
                             {"COMMENT", "стучит подвеска"}}),
              id);
    o = order(id);
    EXPECT_EQ(o["ORDER_NUM"].toString(), "A-001");
    EXPECT_EQ(o["ID_STAT_LKP_STATUS_F_STAT_NAME"].toInt(), 1);
    EXPECT_EQ(o["MODE_LKP_MODE_F_NAME"].toInt(), 2);
    EXPECT_EQ(o["DLG_GOSNUM"].toString(), "А123ВС77");
    EXPECT_EQ(o["MOD_NAME"].toString(), "Лада Веста");
    EXPECT_EQ(o["COL_NAME"].toString(), "Белый");
    EXPECT_EQ(o["VIN"].toString(), "XTA000111");
    EXPECT_EQ(o["DRIVE"].toString(), "передний");
    EXPECT_EQ(o["DLG_CUST_NAME"].toString(), "Сидоров С.С.");
    EXPECT_EQ(o["FACT_ADDR"].toString(), "Москва, ул. Лесная, 5");
    EXPECT_EQ(o["PHONES"].toString(), "+7 900 000-00-00");
    EXPECT_EQ(o["COMMENT"].toString(), "стучит подвеска");
    const int car = o["SYS_ID_AUTO"].toInt();
    const int customer = o["SYS_ID_CUST"].toInt();
    EXPECT_EQ(scalar("SELECT GOSNUM FROM AUTO WHERE ID = ?", {car}).toString(), "А123ВС77");
    EXPECT_EQ(o["SYS_ID_MODEL"].toInt(), scalar("SELECT ID FROM MODAUTO WHERE MOD_NAME = 'Лада Веста'").toInt());
    EXPECT_EQ(scalar("SELECT FACT_ADDR FROM CUST WHERE ID = ?", {customer}).toString(), "Москва, ул. Лесная, 5");
    // the first customer of a fresh database must not take the shop's own row
    EXPECT_GT(customer, 1);
    const auto shop = db().select("SELECT ID, CUST_NAME FROM spRequisitsOpen");
    ASSERT_EQ(shop.size(), 1);
    EXPECT_EQ(shop[0][0].toInt(), 1);
    EXPECT_TRUE(shop[0][1].isNull());
    EXPECT_EQ(count("AUTOOWNER"), 0);   // the order links no owner

    // Saving again with the same names creates nothing new.
    saveOrder(id, {{"PHONES", "8 800"}});
    // One car, one model and one colour: a second save with the same names reuses all three and
    // only updates the customer's phones.
    EXPECT_EQ(count("AUTO") + count("MODAUTO") + count("COLAUTO"), 3);
    EXPECT_EQ(order(id)["SYS_ID_CUST"].toInt(), customer);
    EXPECT_EQ(scalar("SELECT PHONES FROM CUST WHERE ID = ?", {customer}).toString(), "8 800");

    // Payments: 472 + 120 = 592 owed.
    EXPECT_FLOAT_EQ(currentDebt(id), 592.0f);
    // Taken.debt is the debt offered before this payment. The first payment sees the full 592, and
    // the second sees 592 - 200.5 = 391.5, which it pays off to 0.
    const Taken p1 = takePayment(id, 200.5);
    EXPECT_FLOAT_EQ(p1.debt, 592.0f);
    // Once a payment exists, SYS_GOSNUM_EDIT carries the order's own key. The order list treats
    // that as the lock on its car and customer.
    EXPECT_EQ(order(id)["SYS_GOSNUM_EDIT"].toInt(), id);   // car and customer now locked
    const Taken p2 = takePayment(id, 391.5);
    EXPECT_FLOAT_EQ(p2.debt, 391.5f);
    EXPECT_FLOAT_EQ(currentDebt(id), 0.0f);
    const auto pay = db().select("SELECT DEBT, PAYMENT, DEBTBALANCE, ID_TYPE FROM PAY WHERE ID = ?", {p2.id});
    ASSERT_EQ(pay.size(), 1);
    EXPECT_FLOAT_EQ(pay[0][0].toFloat(), 391.5f);
    EXPECT_FLOAT_EQ(pay[0][1].toFloat(), 391.5f);
    EXPECT_FLOAT_EQ(pay[0][2].toFloat(), 0.0f);
    EXPECT_EQ(pay[0][3].toInt(), 1);

    // Close: the earnings of the lines reach the employees.
    const QDateTime closed = QDateTime::currentDateTime();
    saveOrder(id, {{"CLOSE_DATE", closed}, {"MODE_LKP_MODE_F_NAME", 3}, {"ID_STAT_LKP_STATUS_F_STAT_NAME", 4}});
    o = order(id);
    EXPECT_EQ(o["MODE_LKP_MODE_F_NAME"].toInt(), 3);
    EXPECT_FALSE(o["CLOSE_DATE"].isNull());
    EXPECT_EQ(o["SYS_ID_AUTO"].toInt(), car);
    QMap<int, float> debt;
    for (const QVariantList &r : db().select("SELECT ID, DEBT FROM spGetEmployeeDebt"))
        debt[r[0].toInt()] = r[1].toFloat();
    // The first employee's line is service 1 at 100 x 4 = 400, and 10 % of that is 40. The other
    // employee has only the balancing line, which pays a fixed 30.
    EXPECT_FLOAT_EQ(debt.value(ivan), 40.0f);   // 10 % of 100 x 4
    EXPECT_FLOAT_EQ(debt.value(petr), 30.0f);   // fixed 30 per line

    // Paid orders stay.
    EXPECT_DB_ERROR(call("spOrdersDel", {id}), "По заказу имеются платежи. Удаление запрещено");
    EXPECT_EQ(count(QString("ORDERS WHERE ID = %1").arg(id)), 1);
    EXPECT_EQ(count(QString("ORDSERV WHERE ID_ORD = %1").arg(id)), 2);
}

// ------------------------------------------------------------ find or create

TEST_F(OrderProcTest, PlateOfAnotherCarLinksToItAndOverwritesItsData)
{
    // Saving a plate that an existing car already has links the order to that car and overwrites
    // the car's model, VIN and drive. The car's own comment is left alone.
    const int first = call("spOrdersEmpty").toInt();
    saveOrder(first, {{"DLG_GOSNUM", "Х001ХХ"}, {"MOD_NAME", "Нива"}, {"COL_NAME", "Синий"}, {"VIN", "V1"},
                      {"DLG_CUST_NAME", "Первый"}});
    const int car = order(first)["SYS_ID_AUTO"].toInt();
    db().execute("UPDATE AUTO SET COMMENT = 'гаражный' WHERE ID = ?", {car});

    const int second = call("spOrdersEmpty").toInt();
    saveOrder(second, {{"DLG_GOSNUM", "Х001ХХ"}, {"MOD_NAME", "Гранта"}, {"COL_NAME", "Синий"}, {"VIN", "V2"},
                       {"DRIVE", "полный"}, {"DLG_CUST_NAME", "Второй"}});
    EXPECT_EQ(order(second)["SYS_ID_AUTO"].toInt(), car);
    EXPECT_EQ(count("AUTO"), 1);
    const auto a = db().select("SELECT M.MOD_NAME, A.VIN, A.DRIVE, A.COMMENT FROM AUTO A "
                               "JOIN MODAUTO M ON M.ID = A.ID_MODEL WHERE A.ID = ?",
                               {car});
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0][0].toString(), "Гранта");
    EXPECT_EQ(a[0][1].toString(), "V2");
    EXPECT_EQ(a[0][2].toString(), "полный");
    EXPECT_EQ(a[0][3].toString(), "гаражный");   // the order never writes the car's comment
    // The first order now shows the new model because the list reads the model through the shared
    // car, not from the order.
    EXPECT_EQ(order(first)["MOD_NAME"].toString(), "Гранта");
    EXPECT_EQ(count("COLAUTO"), 1);
    // The old model row stays, so there are two models but only one colour, since both saves used
    // the same colour.
    EXPECT_EQ(count("MODAUTO"), 2);

    // A new plate on the first order makes a new car and leaves the old one alone.
    saveOrder(first, {{"DLG_GOSNUM", "Х002ХХ"}});
    EXPECT_NE(order(first)["SYS_ID_AUTO"].toInt(), car);
    EXPECT_EQ(count("AUTO"), 2);
    EXPECT_EQ(scalar("SELECT GOSNUM FROM AUTO WHERE ID = ?", {car}).toString(), "Х001ХХ");

    // Renaming the customer in an order renames that customer.
    const int cust = order(second)["SYS_ID_CUST"].toInt();
    saveOrder(second, {{"DLG_CUST_NAME", "Второй-переименован"}});
    EXPECT_EQ(order(second)["SYS_ID_CUST"].toInt(), cust);
    EXPECT_EQ(scalar("SELECT CUST_NAME FROM CUST WHERE ID = ?", {cust}).toString(), "Второй-переименован");
}

TEST_F(OrderProcTest, EmptyPlateModelOrColourLeavesTheReferenceEmpty)
{
    struct Case {
        QVariant plate, model, colour;
        bool car, hasModel, hasColour;
    };
    // Null, empty and blank text all count as no value after trimming. Model and colour are only
    // kept when there is a car: the last case has both names but no plate, so it leaves all three
    // references null.
    const Case cases[] = {
        {{}, {}, {}, false, false, false},
        {"", "", "", false, false, false},
        {"   ", "  ", " ", false, false, false},
        {"Р100РР", {}, {}, true, false, false},
        {"Р101РР", "Октавия", "", true, true, false},
        {"Р102РР", "", "Красный", true, false, true},
        {{}, "Октавия", "Красный", false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("plate '%1' model '%2' colour '%3'")
                         .arg(c.plate.toString(), c.model.toString(), c.colour.toString())
                         .toStdString());
        const int id = call("spOrdersEmpty").toInt();
        saveOrder(id, {{"DLG_GOSNUM", c.plate}, {"MOD_NAME", c.model}, {"COL_NAME", c.colour}});
        const QVariantMap o = order(id);
        EXPECT_EQ(!o["SYS_ID_AUTO"].isNull(), c.car);
        EXPECT_EQ(!o["SYS_ID_MODEL"].isNull(), c.car && c.hasModel);
        // Colour is checked through COL_NAME because the list shows the colour by name only.
        EXPECT_EQ(!o["COL_NAME"].isNull(), c.car && c.hasColour);
        // no row without a name is ever made
        EXPECT_EQ(count("AUTO WHERE COALESCE(TRIM(GOSNUM), '') = ''"), 0);
        EXPECT_EQ(count("MODAUTO WHERE COALESCE(TRIM(MOD_NAME), '') = ''"), 0);
        EXPECT_EQ(count("COLAUTO WHERE COALESCE(TRIM(COL_NAME), '') = ''"), 0);
    }
    // Only one model and one colour in total: the plateless last case creates none, and Октавия
    // and Красный are each made once.
    EXPECT_EQ(count("MODAUTO"), 1);
    EXPECT_EQ(count("COLAUTO"), 1);
}

// The address is as wide as the customer's own column.
TEST_F(OrderProcTest, LongCustomerAddressIsSavedAndListed)
{
    // The repeated piece is 13 characters, so 80 copies make 1040, cut to exactly 1024.
    const QString address = QString("ул. Длинная, ").repeated(80).left(1024);
    ASSERT_EQ(address.size(), 1024);
    const int id = call("spOrdersEmpty").toInt();
    saveOrder(id, {{"DLG_CUST_NAME", "Адресат"}, {"FACT_ADDR", address}});
    EXPECT_EQ(order(id)["FACT_ADDR"].toString(), address);

    // One character more is refused as a truncation, and the stored address stays the
    // 1024-character one.
    EXPECT_DB_ERROR(saveOrder(id, {{"FACT_ADDR", address + "x"}}), "truncat");
    EXPECT_EQ(order(id)["FACT_ADDR"].toString(), address);
}

// ------------------------------------------------------------ failures write nothing

TEST_F(OrderProcTest, FailedSaveLeavesNoCarModelColourOrCustomerBehind)
{
    // Each case pairs one bad field with new car, model, colour and customer names. The whole save
    // must be undone, so none of those rows may remain and the order must read exactly as before.
    const int id = call("spOrdersEmpty").toInt();
    const QVariantMap before = order(id);
    struct Case {
        const char *what;
        QVariantMap changes;
        const char *fragment;
    };
    const Case cases[] = {
        {"unknown status", {{"ID_STAT_LKP_STATUS_F_STAT_NAME", 99}}, "FOREIGN KEY"},
        {"unknown stage", {{"MODE_LKP_MODE_F_NAME", 7}}, "FOREIGN KEY"},
        {"number too long", {{"ORDER_NUM", "A-0000000001"}}, "truncat"},
        {"comment too long", {{"COMMENT", QString(1025, QChar(u'ж'))}}, "truncat"},
        {"phones too long", {{"PHONES", QString(101, QChar(u'7'))}}, "truncat"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QVariantMap changes = c.changes;
        changes.insert("DLG_GOSNUM", "Н999НН");
        changes.insert("MOD_NAME", "Новая");
        changes.insert("COL_NAME", "Новый");
        changes.insert("DLG_CUST_NAME", "Новый клиент");
        EXPECT_DB_ERROR(saveOrder(id, changes), c.fragment);
        // Rows above key 1 are counted because row 1 is the shop's own customer row.
        EXPECT_EQ(count("AUTO") + count("MODAUTO") + count("COLAUTO") + count("CUST WHERE ID > 1"), 0);
        EXPECT_EQ(order(id), before);
    }
}

TEST_F(OrderProcTest, FailedInsertLeavesTheOrderCounterAlone)
{
    // Reads the counter that the next order number will take.
    auto postfix = [&] { return scalar("SELECT PVALUE FROM CONFIG WHERE PNAME = 'ORDERSPOSTFIX'").toString(); };
    call("spOrdersEmpty");
    ASSERT_EQ(postfix(), "002");

    // An Edit without a key inserts; a bad status refuses it before the counter moves.
    QVariantList values(21);
    values[3] = 99;
    values[9] = "Е111ЕЕ";
    EXPECT_DB_ERROR(call("spOrdersEdit", values), "FOREIGN KEY");
    EXPECT_EQ(postfix(), "002");
    EXPECT_EQ(count("ORDERS"), 1);
    EXPECT_EQ(count("AUTO"), 0);

    // A number that no longer fits refuses the empty order.
    db().execute("UPDATE CONFIG SET PVALUE = 'ПРЕФИКС-' WHERE PNAME = 'ORDERSNUM'");
    EXPECT_DB_ERROR(call("spOrdersEmpty"), "truncat");
    EXPECT_EQ(postfix(), "002");
    EXPECT_EQ(count("ORDERS"), 1);

    db().execute("UPDATE CONFIG SET PVALUE = 'B-' WHERE PNAME = 'ORDERSNUM'");
    const int id = call("spOrdersEmpty").toInt();
    // The new prefix is joined to the unchanged counter, giving B-002, and only this successful
    // insert moves the counter to 003.
    EXPECT_EQ(order(id)["ORDER_NUM"].toString(), "B-002");
    EXPECT_EQ(postfix(), "003");

    // An insert through Edit takes its number from the counter, not from the caller.
    values[3] = 1;
    // Index 1 is ORDER_NUM. The caller's Z-777 is ignored and the counter's B-003 is used.
    values[1] = "Z-777";
    const int inserted = call("spOrdersEdit", values).toInt();
    EXPECT_EQ(order(inserted)["ORDER_NUM"].toString(), "B-003");
    EXPECT_EQ(postfix(), "004");
}

// ------------------------------------------------------------ the orders list

TEST_F(OrderProcTest, OrderWithoutCarOrCustomerIsListedWithEmptyColumns)
{
    const int id = call("spOrdersEmpty").toInt();
    const QVariantMap o = order(id);
    ASSERT_FALSE(o.isEmpty());
    // An order straight from spOrdersEmpty has none of these, so each must come back null and not
    // as an empty string or zero.
    for (const char *col : {"SYS_ID_AUTO", "DLG_GOSNUM", "MOD_NAME", "COL_NAME", "VIN", "DRIVE", "SYS_ID_CUST",
                            "SYS_ID_MODEL", "DLG_CUST_NAME", "FACT_ADDR", "PHONES", "SYS_GOSNUM_EDIT",
                            "ID_STAT_LKP_STATUS_F_STAT_NAME", "MODE_LKP_MODE_F_NAME"})
        EXPECT_TRUE(o[col].isNull()) << col;
}

TEST_F(OrderProcTest, PaidOrClosedOrdersCarryTheirOwnIdToLockCarAndCustomer)
{
    struct Case {
        const char *what;
        int payments;
        bool closed;
        bool locked;
    };
    const Case cases[] = {
        {"plain", 0, false, false},
        {"one payment", 1, false, true},
        {"two payments", 2, false, true},
        {"closed, unpaid", 0, true, true},
        {"closed and paid", 1, true, true},
    };
    // Maps each created order key to its case, because the list comes back in its own order.
    QMap<int, const Case *> made;
    for (const Case &c : cases) {
        const int id = call("spOrdersEmpty").toInt();
        for (int i = 0; i < c.payments; ++i)
            takePayment(id, 10);
        if (c.closed)
            saveOrder(id, {{"CLOSE_DATE", QDateTime::currentDateTime()}});
        made[id] = &c;
    }
    const auto rows = db().select("SELECT ID, SYS_GOSNUM_EDIT FROM spOrdersOpen");
    // Five rows for five orders: the order with two payments must not appear twice through its
    // payment links.
    EXPECT_EQ(rows.size(), int(std::size(cases)));   // two payments still list the order once
    for (const QVariantList &r : rows) {
        const Case *c = made.value(r[0].toInt());
        ASSERT_NE(c, nullptr);
        SCOPED_TRACE(c->what);
        EXPECT_EQ(r[1].isNull(), !c->locked);
        if (c->locked) {
            EXPECT_EQ(r[1].toInt(), r[0].toInt());
        }
    }
}

// The journal filters the list on its own; these are the columns it filters on.
TEST_F(OrderProcTest, JournalFilterCriteriaFindTheRightOrders)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime today(now.date(), QTime(0, 0));
    struct Order {
        QVariant status;
        const char *plate;
        const char *model;
        const char *customer;
        int ageDays;
        // Orders with a number keep it instead of the counter's; noNumber clears it to null.
        const char *number;   // null: keep the counter's number
        bool noNumber = false;
    };
    // Order 3 has no number and no status. LIKE '%' never matches a null, so every filter below
    // leaves it out, even the one called all.
    const Order orders[] = {
        {1, "А001АА", "Лада", "Клиент 1", 0, nullptr},        // 1
        {4, "В002ВВ", "Ока", "Клиент 2", 0, nullptr},         // 2
        {{}, nullptr, nullptr, nullptr, 0, nullptr, true},    // 3: no number, no status
        {3, "А001АА", "Лада", "Клиент 2", 0, "B-100"},        // 4
        {2, "С003СС", "Лада", "Клиент 1", 10, nullptr},       // 5
    };
    QVector<int> ids;
    QMap<QString, int> customers;
    for (const Order &o : orders) {
        const int id = call("spOrdersEmpty").toInt();
        QVariantMap changes{{"ID_STAT_LKP_STATUS_F_STAT_NAME", o.status}};
        if (o.plate) {
            changes["DLG_GOSNUM"] = o.plate;
            changes["MOD_NAME"] = o.model;
        }
        if (o.customer) {
            changes["DLG_CUST_NAME"] = o.customer;
            // A customer name seen before is saved with its known key so both orders share one
            // customer. The assertion below expects exactly two named customers.
            if (customers.contains(o.customer))
                changes["SYS_ID_CUST"] = customers[o.customer];
        }
        // Only order 5 is moved back, 10 days, so the date filters split it from the others
        // created today.
        if (o.ageDays)
            changes["SYS_CREATE_DATE"] = now.addDays(-o.ageDays);
        if (o.number)
            changes["ORDER_NUM"] = o.number;
        if (o.noNumber)
            changes["ORDER_NUM"] = QVariant();
        saveOrder(id, changes);
        if (o.customer)
            customers[o.customer] = order(id)["SYS_ID_CUST"].toInt();
        ids << id;
    }
    ASSERT_EQ(count("CUST WHERE CUST_NAME IS NOT NULL"), 2);
    const int carA = order(ids[0])["SYS_ID_AUTO"].toInt();
    const int lada = order(ids[0])["SYS_ID_MODEL"].toInt();

    struct Filter {
        const char *what;
        QString where;
        QVariantList params;
        QSet<int> expected;   // positions in orders[], 1-based
    };
    const QString num = "ORDER_NUM LIKE ?";
    // For example, active means status up to 3, which gives orders 1 (status 1), 4 (status 3) and
    // 5 (status 2). The end bound at today 00:00 keeps only order 5, since all others were created
    // after midnight.
    const Filter filters[] = {
        {"active (default)", num + " AND ID_STAT_LKP_STATUS_F_STAT_NAME <= 3", {"%"}, {1, 4, 5}},
        {"all", num, {"%"}, {1, 2, 4, 5}},
        {"closed", num + " AND ID_STAT_LKP_STATUS_F_STAT_NAME = 4", {"%"}, {2}},
        {"number prefix", num, {"B%"}, {4}},
        {"car", num + " AND SYS_ID_AUTO = ?", {"%", carA}, {1, 4}},
        {"model", num + " AND SYS_ID_MODEL = ?", {"%", lada}, {1, 4, 5}},
        {"customer", num + " AND SYS_ID_CUST = ?", {"%", customers["Клиент 2"]}, {2, 4}},
        {"from a day back", num + " AND SYS_CREATE_DATE >= ?", {"%", today.addDays(-1)}, {1, 2, 4}},
        {"up to today 00:00", num + " AND SYS_CREATE_DATE <= ?", {"%", today}, {5}},
    };
    for (const Filter &f : filters) {
        SCOPED_TRACE(f.what);
        QSet<int> got;
        for (const QVariantList &r : db().select("SELECT ID FROM spOrdersOpen WHERE " + f.where, f.params))
            got.insert(ids.indexOf(r[0].toInt()) + 1);
        EXPECT_EQ(got, f.expected);
    }
}

// ------------------------------------------------------------ service lines

TEST_F(OrderProcTest, LineSumIsTheLinesOwnSumTimesTheQuantity)
{
    const int serv = addService("Ремонт", 100, 18);   // 118
    const int id = call("spOrdersEmpty").toInt();
    struct Case {
        QVariant cnt;
        QVariant summ;   // invalid: expect null
    };
    // The line sum is 118 times the quantity, so 3 gives 354 and -2 gives -236. Zero and negative
    // quantities are stored as given, and a null quantity gives a null sum.
    const Case cases[] = {{3, 354.0}, {1, 118.0}, {0, 0.0}, {-2, -236.0}, {QVariant(), QVariant()}};
    const int lineId = call("spOrdServAdd", {id, serv}).toInt();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cnt.toString().toStdString());
        call("spOrdServEdit", dataArray("SELECT * FROM spOrdServOpen(?)", {id}, lineId, {{"CNT", c.cnt}}));
        const QVariantMap l = line(id, lineId);
        EXPECT_EQ(l["CNT"].isNull(), c.cnt.isNull());
        if (c.summ.isValid()) {
            EXPECT_FLOAT_EQ(l["SUMM"].toFloat(), c.summ.toFloat());
        } else {
            EXPECT_TRUE(l["SUMM"].isNull());
        }
    }

    // The line keeps the money its service had when the line got it; a later
    // price reaches new lines only.
    call("spOrdServEdit", dataArray("SELECT * FROM spOrdServOpen(?)", {id}, lineId, {{"CNT", 2}}));
    // The price and NDS are changed only after the line exists. The line keeps 100, 18 and 2 x 118
    // = 236, while a new line gets 200 + 20 % = 240 at quantity 1.
    db().execute("UPDATE SERV SET PRICE = 200, NDS = 20 WHERE ID = ?", {serv});
    const QVariantMap l = line(id, lineId);
    EXPECT_EQ(l["PRICE"].toDouble(), 100.0);
    EXPECT_EQ(l["NDS"].toDouble(), 18.0);
    EXPECT_EQ(l["SUMM"].toDouble(), 236.0);
    const int later = call("spOrdServAdd", {call("spOrdersEmpty").toInt(), serv}).toInt();
    EXPECT_EQ(scalar("SELECT SUMM FROM ORDSERV WHERE ID = ?", {later}).toDouble(), 240.0);
}

TEST_F(OrderProcTest, LineEditStoresOnlyServiceEmployeeAndQuantity)
{
    const int a = addService("А", 10, 0);
    const int b = addService("Б", 20, 0);
    const int empl = addEmployee("Мастер");
    const int first = call("spOrdersEmpty").toInt();
    const int second = call("spOrdersEmpty").toInt();
    const int lineId = call("spOrdServAdd", {first, a}).toInt();

    // Everything but the key, service, quantity and employee is ignored,
    // and the line never moves to another order.
    call("spOrdServEdit", {lineId, b, "чужое имя", 999.0, 5, 50.0, 1.0, "чужой", empl, 2, 77.0, 9, "текст"});
    const auto rows = db().select("SELECT ID_ORD, ID_SERV, ID_EMPL, CNT FROM ORDSERV WHERE ID = ?", {lineId});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toInt(), first);
    EXPECT_EQ(rows[0][1].toInt(), b);
    EXPECT_EQ(rows[0][2].toInt(), empl);
    EXPECT_EQ(rows[0][3].toInt(), 5);
    EXPECT_FLOAT_EQ(line(first, lineId)["PRICE"].toFloat(), 20.0f);
    // The line stays on the first order, so the second order's list is still empty.
    EXPECT_TRUE(db().select("SELECT * FROM spOrdServOpen(?)", {second}).isEmpty());

    // Unknown employee or service: the database refuses and the line stays as it was.
    EXPECT_DB_ERROR(call("spOrdServEdit", {lineId, b, {}, {}, 6, {}, {}, {}, 4242, {}, {}, {}, {}}), "FOREIGN KEY");
    EXPECT_DB_ERROR(call("spOrdServAdd", {first, 4242}), "FOREIGN KEY");
    EXPECT_DB_ERROR(call("spOrdServAdd", {4242, a}), "FOREIGN KEY");
    EXPECT_EQ(scalar("SELECT CNT FROM ORDSERV WHERE ID = ?", {lineId}).toInt(), 5);
    EXPECT_EQ(count("ORDSERV"), 1);

    // Empty makes a line of no order with quantity 1; Del removes exactly one line.
    const int empty = call("spOrdServEmpty").toInt();
    EXPECT_GT(empty, lineId);
    EXPECT_EQ(scalar("SELECT CNT FROM ORDSERV WHERE ID = ? AND ID_ORD IS NULL", {empty}).toInt(), 1);
    call("spOrdServDel", {empty});
    EXPECT_EQ(count("ORDSERV"), 1);
}

TEST_F(OrderProcTest, ServicePickerListsEveryServiceUnticked)
{
    addService("Мойка", 500, 20);
    addService("Сход-развал", 1000, 0);
    // Each service appears once, unticked, with SUMM as price plus NDS: 500 + 20 % = 600, and 1000
    // + 0 = 1000.
    const auto rows = db().select("SELECT SERV_NAME, CHECKED_BIT, PRICE, NDS, SUMM FROM spServDialog ORDER BY ID");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toString(), "Мойка");
    EXPECT_EQ(rows[0][1].toInt(), 0);
    EXPECT_FLOAT_EQ(rows[0][4].toFloat(), 600.0f);
    EXPECT_EQ(rows[1][1].toInt(), 0);
    EXPECT_FLOAT_EQ(rows[1][4].toFloat(), 1000.0f);
}

// ------------------------------------------------------------ delete guards

TEST_F(OrderProcTest, DeleteRemovesLinesAndOrderUnlessPaid)
{
    const int serv = addService("С", 10, 0);
    const int unpaid = call("spOrdersEmpty").toInt();
    addLine(unpaid, serv, 2);
    const int paid = call("spOrdersEmpty").toInt();
    addLine(paid, serv, 1);
    const Taken p = takePayment(paid, 5);

    // Deleting an unpaid order also removes its lines.
    call("spOrdersDel", {unpaid});
    EXPECT_EQ(count(QString("ORDERS WHERE ID = %1").arg(unpaid)), 0);
    EXPECT_EQ(count(QString("ORDSERV WHERE ID_ORD = %1").arg(unpaid)), 0);

    EXPECT_DB_ERROR(call("spOrdersDel", {paid}), "По заказу имеются платежи. Удаление запрещено");
    EXPECT_EQ(count(QString("ORDERS WHERE ID = %1").arg(paid)), 1);
    EXPECT_EQ(count(QString("ORDSERV WHERE ID_ORD = %1").arg(paid)), 1);
    EXPECT_EQ(count("PAY"), 1);

    // Once its payment is gone the order may go too.
    call("spOrdPayDel", {p.id});
    call("spOrdersDel", {paid});
    EXPECT_EQ(count("ORDERS"), 0);
    EXPECT_EQ(count("ORDSERV"), 0);

    // Unknown and empty keys delete nothing and raise nothing.
    call("spOrdersDel", {4242});
    call("spOrdersDel", {QVariant()});
}

TEST_F(OrderProcTest, CountOfOrdersByNumberPattern)
{
    for (int i = 0; i < 3; ++i)
        call("spOrdersEmpty");
    // The counter carries on under the new prefix, so the fourth order is B-004. The patterns then
    // give 3 for A-%, 1 for B-% and 1 for the exact A-002.
    db().execute("UPDATE CONFIG SET PVALUE = 'B-' WHERE PNAME = 'ORDERSNUM'");
    call("spOrdersEmpty");
    const struct {
        const char *pattern;
        int cnt;
    } cases[] = {{"A-%", 3}, {"B-%", 1}, {"%", 4}, {"A-002", 1}, {"C%", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(call("spGetCountNumOrders", {c.pattern}).toInt(), c.cnt) << c.pattern;
}
