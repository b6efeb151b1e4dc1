/*
 * Tests how a detail list follows the current row of its master through a link. The registered
 * link from order lines to employees keeps the employee list's ID_SERV parameter on the current
 * line's service. A link that cannot fit is refused with an EMasterLinkError that names the
 * problem. A key column the master lacks passes construction and is reported through the failed
 * signal once the master is read.
 */
#include "tests/common/TestDb.h"

#include "db/uMasterLink.h"

#include <QSet>

namespace {
// Collects the ID of every row as a set, so comparisons ignore row order.
QSet<int> idsIn(TListDataset *ds)
{
    QSet<int> ids;
    for (int r = 0; r < ds->rowCount(); ++r)
        ids.insert(ds->value(r, QStringLiteral("ID")).toInt());
    return ids;
}
} // namespace

// The employees the order card offers for a service line are those of the line's service,
// whichever line is current.
TEST_F(DbTest, TheEmployeesOfferedFollowTheCurrentServiceLine)
{
    // Inserts one row and returns its key as the table's largest ID.
    auto insert = [this](const QString &sql, const QVariantList &values, const QString &table) {
        db().execute(sql, values);
        return scalar(QStringLiteral("select max(ID) from ") + table).toInt();
    };
    const int tyres = insert(QStringLiteral("insert into SERV (SERV_NAME, PRICE, NDS) values (?, 100, 18)"),
                             {QStringLiteral("Шиномонтаж")}, QStringLiteral("SERV"));
    const int balance = insert(QStringLiteral("insert into SERV (SERV_NAME, PRICE, NDS) values (?, 50, 20)"),
                               {QStringLiteral("Балансировка")}, QStringLiteral("SERV"));
    const int ivan = insert(QStringLiteral("insert into EMPLS (EMPL_NAME) values (?)"), {QStringLiteral("Иванов")},
                            QStringLiteral("EMPLS"));
    const int petr = insert(QStringLiteral("insert into EMPLS (EMPL_NAME) values (?)"), {QStringLiteral("Петров")},
                            QStringLiteral("EMPLS"));
    // Tyre fitting is done by Ivanov and Petrov, balancing only by Petrov.
    for (const auto &[serv, empl] : {std::pair{tyres, ivan}, {tyres, petr}, {balance, petr}})
        db().execute(QStringLiteral("insert into SERVEMPL (ID_SERV, ID_EMPL) values (?, ?)"), {serv, empl});
    dm().Query().execProc(QStringLiteral("spOrdersEmpty"));
    // The empty order's key comes back as the procedure's first output.
    const int order = dm().Query().firstOutput().toInt();
    for (int serv : {tyres, balance})
        dm().Query().execProc(QStringLiteral("spOrdServAdd"), {order, serv});

    TListDataset *lines = dm().dataset(QStringLiteral("spOrdServOpen"));
    TListDataset *empls = dm().dataset(QStringLiteral("spGetEmployeeByService"));
    lines->setParam(QStringLiteral("ID_ORD"), order);
    lines->open();
    ASSERT_EQ(lines->rowCount(), 2);
    // Rows 0, 1, 0, so switching back to the first line is checked as well as the first move.
    for (int row : {0, 1, 0}) {
        lines->setCurrentRow(row);
        const int serv = lines->fieldValue(QStringLiteral("SYS_ID_SERV")).toInt();
        // The employee list's parameter follows the current line's service.
        EXPECT_EQ(empls->param(QStringLiteral("ID_SERV")).toInt(), serv);
        const QSet<int> expected = serv == tyres ? QSet<int>{ivan, petr} : QSet<int>{petr};
        EXPECT_EQ(idsIn(empls), expected) << row;
    }
    // Closing the lines leaves the offer as it was.
    lines->close();
    // Closing the master neither closes nor refreshes the employee list.
    EXPECT_TRUE(empls->isOpen());
}

TEST_F(DbTest, AMasterLinkThatDoesNotFitIsNamed)
{
    TListDataset *autos = dm().dataset(QStringLiteral("spAutoOpen"));
    TListDataset *owners = dm().dataset(QStringLiteral("spAutoOwnerOpen"));
    // Each case must throw at construction with a message holding its fragment: no master, a
    // parameter ID_CAR the detail lacks, or an empty key.
    struct Case {
        TListDataset *master;
        const char *key, *param, *fragment;
    } cases[] = {
        {nullptr, "ID", "ID_AUTO", "«spAutoOwnerOpen»"},
        {autos, "ID", "ID_CAR", "«ID_CAR»"},
        {autos, "", "ID_AUTO", "spAutoOpen"},
    };
    for (const Case &c : cases) {
        try {
            TMasterLink link(c.master, QString::fromLatin1(c.key), owners, QString::fromLatin1(c.param));
            // Reached only when the constructor did not throw.
            ADD_FAILURE() << c.param;
        } catch (const EMasterLinkError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fragment))) << e.what();
        }
    }
    // A key column the master lacks is named when the master is read.
    TMasterLink link(autos, QStringLiteral("ID_AUT"), owners, QStringLiteral("ID_AUTO"));
    QStringList failures;
    QObject::connect(&link, &TMasterLink::failed, [&](const QString &m) { failures << m; });
    autos->open();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("«ID_AUT»"))) << failures[0].toStdString();
    // Once the link has failed, following it throws.
    EXPECT_THROW(link.follow(), EMasterLinkError);
}
