#pragma once
// The filled database of the benchmarks: 100 000 orders, each with three service
// lines and one payment. Kept under the build folder and rebuilt only when a
// delivered script changes.

#include "bench/BenchSupport.h"

#include <QProcess>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kOrders = 100000;

// One block fills everything: a round trip per row would time the client, not the data.
QString fillSql()
{
    return QString::fromUtf8(R"(
EXECUTE BLOCK AS
  DECLARE I INTEGER;
  DECLARE K INTEGER;
  DECLARE O INTEGER;
  DECLARE P INTEGER;
BEGIN
  I = 1;
  WHILE (I <= 20) DO BEGIN
    INSERT INTO MODAUTO (MOD_NAME) VALUES ('Модель ' || :I);
    INSERT INTO COLAUTO (COL_NAME) VALUES ('Цвет ' || :I);
    I = I + 1;
  END
  I = 1;
  WHILE (I <= 12) DO BEGIN
    INSERT INTO SERV (SERV_NAME, PRICE, NDS, PAYOUT, PAYVALUE)
    VALUES ('Услуга ' || :I, 150 * :I, 20, 1 + MOD(:I, 2), 10);
    INSERT INTO EMPLS (EMPL_NAME) VALUES ('Мастер ' || :I);
    I = I + 1;
  END
  I = 1;
  WHILE (I <= 5000) DO BEGIN
    INSERT INTO AUTO (GOSNUM, ID_MODEL, ID_COLOR, VIN, DRIVE)
    VALUES ('А' || :I || 'ВС77', 1 + MOD(:I, 20), 1 + MOD(:I, 20), 'XTA' || :I, 'передний');
    INSERT INTO CUST (CUST_NAME, FACT_ADDR, PHONES)
    VALUES ('Клиент ' || :I, 'г. Москва, ул. Садовая, д. ' || :I, '+7 900 ' || :I);
    I = I + 1;
  END
  I = 1;
  WHILE (I <= )") + QString::number(kOrders) + QString::fromUtf8(R"() DO BEGIN
    INSERT INTO ORDERS (ID_STAT, MODE, PERF_DATE, ACTIV_DATE, CLOSE_DATE, ID_AUTO, ID_CUST, COMMENT)
    VALUES (1 + MOD(:I, 4), 2, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP,
            CASE WHEN MOD(:I, 4) = 0 THEN CURRENT_TIMESTAMP END,
            1 + MOD(:I, 5000), 1 + MOD(:I * 7, 5000), 'заказ ' || :I)
    RETURNING ID INTO :O;
    K = 0;
    WHILE (K < 3) DO BEGIN
      INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL, CNT)
      VALUES (:O, 1 + MOD(:I + :K * 4, 12), 1 + MOD(:I + :K, 12), 1 + MOD(:I, 3));
      K = K + 1;
    END
    INSERT INTO PAY (PAYNUM, PAYDATE, ID_TYPE, DEBT, PAYMENT, DEBTBALANCE)
    VALUES ('Платеж ' || :I, CURRENT_TIMESTAMP, 1, 1000, 400, 600)
    RETURNING ID INTO :P;
    INSERT INTO ORDPAY (ID_ORD, ID_PAY) VALUES (:O, :P);
    I = I + 1;
  END
END)");
}

// Builds the filled database once per set of scripts; later runs reuse it.
QString filledDatabase() { return filledBenchDatabase(QStringLiteral("orders100k"), fillSql(), kOrders); }

// One module on the filled database for the whole run.
inline TDataDM &ordersDm()
{
    static std::unique_ptr<TDataDM> module;
    if (!module)
        module = openFilledDatabase(filledDatabase());
    return *module;
}

// A big order in the filled database: `lines` service lines and `payments`
// payments, added on the first call and found again by its comment afterwards.
inline int bigOrder(TDataDM &dm, int lines, int payments)
{
    const QString comment = QStringLiteral("заказ: %1 строк, %2 платежей").arg(lines).arg(payments);
    const QVariant found =
        dm.db().select(QStringLiteral("SELECT MIN(ID) FROM ORDERS WHERE COMMENT = ?"), {comment}).value(0).value(0);
    if (!found.isNull())
        return found.toInt();
    const int id = dm.db()
                       .execute(QStringLiteral("INSERT INTO ORDERS (ID_STAT, MODE, PERF_DATE, ID_AUTO, ID_CUST, COMMENT) "
                                               "VALUES (1, 2, CURRENT_TIMESTAMP, 1, 1, ?) RETURNING ID"),
                                {comment})
                       .value(0)
                       .toInt();
    dm.db().execute(QStringLiteral("EXECUTE BLOCK (O INTEGER = ?, N INTEGER = ?, P INTEGER = ?) AS "
                                   "DECLARE I INTEGER = 0; DECLARE PAY INTEGER; BEGIN "
                                   "WHILE (I < N) DO BEGIN "
                                   "INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL, CNT) "
                                   "VALUES (:O, 1 + MOD(:I, 12), 1 + MOD(:I, 12), 1 + MOD(:I, 3)); I = I + 1; END "
                                   "I = 0; WHILE (I < P) DO BEGIN "
                                   "INSERT INTO PAY (PAYNUM, PAYDATE, ID_TYPE, DEBT, PAYMENT, DEBTBALANCE) "
                                   "VALUES ('Платеж ' || :O || '-' || :I, CURRENT_TIMESTAMP, 1, 1000, 100, 900) "
                                   "RETURNING ID INTO :PAY; "
                                   "INSERT INTO ORDPAY (ID_ORD, ID_PAY) VALUES (:O, :PAY); I = I + 1; END END"),
                    {id, lines, payments});
    dm.db().commit();
    return id;
}

} // namespace
