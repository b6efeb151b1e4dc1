// One workstation of several on a server database: "orders DIR N MARK" connects
// (target, user and password from VELMORA_DB_TARGET, _USER, _PASSWORD), prints
// "ready", waits for a line on its input, then makes N orders the way the order
// journal does (spOrdersEmpty, then the card's spOrdersEdit, each call committed at
// once). Every error a user would have seen is printed as "error: text"; the last
// line is "made M conflicts C".
//
// "neworder DIR PAY" begins a new order the way the journal's "Добавить" does, with
// one service line and, when PAY is 1, a payment taken on it, prints "ready ID" and
// waits (the card left open) until it is killed or given a line.
#include "db/uDataDM.h"
#include "db/uNewRows.h"
#include "db/uUnitOfWork.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

int newOrder(const QString &dir, bool pay)
{
    TDataDM::Options o = TDataDM::optionsFromArguments({});
    o.appDataFolder = dir;
    o.programFolder = dir + QStringLiteral("prog/");
    o.reportError = [](const QString &t) { std::printf("error: %s\n", qPrintable(t)); };
    TDataDM dm(o);
    if (dm.initFailed())
        return 3;
    try {
        const int order = NewRows::begin(dm.db(), dm.Query(), QStringLiteral("spOrders"));
        dm.Query().execProc(QStringLiteral("spServEdit"), {QVariant(), QVariant(), QStringLiteral("Шиномонтаж R15"), 1000, 0, 0,
                                                           QStringLiteral("% зарплаты"), 10, 30, QVariant()});
        dm.Query().execProc(QStringLiteral("spOrdServAdd"), {order, dm.Query().firstOutput()});
        if (pay) {
            // As the payment dialog does: made and stored in one unit.
            TUnitOfWork::run(dm.db(), [&] {
                auto row = dm.db().select(QStringLiteral("select * from spPaymentsDialog(?)"), {order}).value(0);
                row[1] = QStringLiteral("П-1");
                row[2] = QDateTime::currentDateTime();
                row[3] = 1;
                row[6] = 500;
                dm.Query().execProc(QStringLiteral("spPaymentsEdit"), row);
            });
        }
        std::printf("ready %d\n", order);
    } catch (const EDatabaseError &e) {
        std::printf("error: %s\n", qPrintable(e.message()));
        return 4;
    }
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "neworder") == 0)
        return newOrder(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt() == 1);
    if (argc < 5 || qstrcmp(argv[1], "orders") != 0)
        return 2;
    TDataDM::Options o = TDataDM::optionsFromArguments({});
    o.appDataFolder = QString::fromLocal8Bit(argv[2]);
    o.programFolder = o.appDataFolder + QStringLiteral("prog/");
    o.reportError = [](const QString &t) { std::printf("error: %s\n", qPrintable(t)); };
    TDataDM dm(o);
    if (dm.initFailed())
        return 3;
    const int count = QByteArray(argv[3]).toInt();
    const QString mark = QString::fromLocal8Bit(argv[4]);

    std::puts("ready");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);

    int made = 0;
    for (int i = 0; i < count; ++i) {
        try {
            dm.Query().execProc(QStringLiteral("spOrdersEmpty"));
            const QVariant id = dm.Query().firstOutput();
            const auto row = dm.db().select(QStringLiteral("select ORDER_NUM, SYS_CREATE_DATE from ORDERS where ID = ?"), {id});
            if (row.isEmpty())
                throw EDatabaseError(QStringLiteral("новый заказ не найден"));
            // Both workstations book the same model and colour: their rows are written by both.
            dm.Query().execProc(QStringLiteral("spOrdersEdit"),
                                {id, row[0][0], row[0][1], 2, 1, QDateTime::currentDateTime(), QVariant(), QVariant(),
                                 QVariant(), QStringLiteral("%1%2").arg(mark).arg(i), QStringLiteral("Лада"),
                                 QStringLiteral("белый"), QString(), QString(), QVariant(), QVariant(),
                                 QStringLiteral("Клиент %1-%2").arg(mark).arg(i), QString(), QString(), QString(), 0});
            ++made;
        } catch (const EDatabaseError &e) {
            std::printf("error: %s\n", qPrintable(e.message()));
        }
    }
    std::printf("made %d conflicts %d\n", made, dm.db().conflictsResolved());
    std::fflush(stdout);
    return 0;
}
