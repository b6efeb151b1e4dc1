/*
 * Helpers that build customers, cars, owners, orders and payments in the test database, and act on
 * list frames and cards the way a person would. Customers, colours, models, cars and owners go
 * through the program's stored procedures, each call taking the new key from the query's first
 * output right after it runs. Orders and payments are plain inserts that return their keys. addCar
 * calls model and colour before spAutoEdit, so each car call also runs the colour and model
 * procedures with an empty key. The static helpers work only on widgets: they clear and type into
 * a card's field, move a frame's current row, wait on events and read the rows a grid shows.
 */
#pragma once
// Customers and cars made through the program's own procedures, for the window tests.

#include "tests/ui/UiTest.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>

class CustAutoTest : public UiTest {
protected:
    // A customer as the customer card stores it; returns its key.
    int addCust(const QString &name, const QString &addr = {}, const QString &phones = {})
    {
        // Null address or phone strings go in as null parameters, so the default {} stores NULL
        // while an explicit "" would store an empty string.
        QVariantList v{QVariant(), name, QVariant(), QVariant(), addr.isNull() ? QVariant() : QVariant(addr),
                       phones.isNull() ? QVariant() : QVariant(phones)};
        // The six values above are padded with nulls to 19 parameters; e.g. 6 set values get 13
        // nulls appended.
        while (v.size() < 19)
            v << QVariant();
        dm().Query().execProc(QStringLiteral("spCustEdit"), v);
        // The key is read from the same Query object straight after execProc, before any other
        // procedure runs on it.
        return dm().Query().firstOutput().toInt();
    }
    int colour(const QString &name)
    {
        dm().Query().execProc(QStringLiteral("spColAutoEdit"), {QVariant(), name});
        return dm().Query().firstOutput().toInt();
    }
    int model(const QString &name)
    {
        dm().Query().execProc(QStringLiteral("spModAutoEdit"), {QVariant(), name});
        return dm().Query().firstOutput().toInt();
    }
    // Unlike addCust, vin and drive are passed as strings even when empty, so they are never
    // turned into NULL here.
    int addCar(const QString &plate, const QString &modelName, const QString &colourName, const QString &vin = {},
               const QString &drive = {})
    {
        dm().Query().execProc(QStringLiteral("spAutoEdit"),
                              {QVariant(), plate, QVariant(), model(modelName), colour(colourName), vin, drive, QVariant()});
        return dm().Query().firstOutput().toInt();
    }
    int own(int car, int cust)
    {
        dm().Query().execProc(QStringLiteral("spAutoOwnerAdd"), {car, cust});
        return dm().Query().firstOutput().toInt();
    }
    int addOrder(int car, int cust)
    {
        // Status and mode are fixed at 1; value(0) of the RETURNING row is the new order's key.
        return db().execute(QStringLiteral("INSERT INTO ORDERS (ID_AUTO, ID_CUST, ID_STAT, MODE) VALUES (?, ?, 1, 1) "
                                           "RETURNING ID"),
                            {car, cust})
            .value(0)
            .toInt();
    }
    void addPayment(int order, const QString &num)
    {
        // The payment row is inserted first because its returned key is needed for the ORDPAY link
        // below.
        const QVariant pay = db().execute(QStringLiteral("INSERT INTO PAY (PAYNUM, PAYDATE, DOCUMENT) VALUES "
                                                         "(?, CURRENT_TIMESTAMP, 'Чек') RETURNING ID"),
                                          {num})
                                 .value(0);
        db().execute(QStringLiteral("INSERT INTO ORDPAY (ID_ORD, ID_PAY) VALUES (?, ?)"), {order, pay});
    }
    int count(const QString &table, const QString &where = {}, const QVariantList &params = {})
    {
        // The table and condition are spliced into the SQL text and only params are bound; e.g.
        // count("CUST", "ID = ?", {5}) runs SELECT COUNT(*) FROM CUST WHERE ID = ? with 5.
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                      params)
            .toInt();
    }

    // Types into a card's field as a person would (the text replaces what was there).
    static void typeInto(TCustomDictFM *card, const QString &field, const QString &text)
    {
        QWidget *ed = card->editorOf(field);
        ASSERT_NE(ed, nullptr) << field.toStdString();
        QLineEdit *le = qobject_cast<QLineEdit *>(ed);
        // For a combo box the typing goes into its own line edit; a combo without one leaves le
        // null and the assertion below fails.
        if (auto *c = qobject_cast<QComboBox *>(ed))
            le = c->lineEdit();
        ASSERT_NE(le, nullptr) << field.toStdString();
        le->selectAll();
        le->del();
        // The empty edit is signalled explicitly so anything listening for edits sees the field
        // cleared before the new text is typed.
        emit le->textEdited(QString());
        typeText(le, text);
    }
    // Picks a row of a frame's list by its key and makes it the grid's current row.
    static bool pick(TGridFrame *f, const QVariant &id)
    {
        TListDataset *ds = f->dataset();
        // False when the frame has no dataset or no row has that ID.
        return ds && ds->locate(QStringLiteral("ID"), id);
    }
    // Lets events run until cond holds (a filter timer firing, say); false after 2 s.
    static bool waitUntil(const std::function<bool()> &cond)
    {
        QElapsedTimer t;
        t.start();
        // Events run in slices of up to 10 ms until cond holds or 2000 ms pass.
        while (!cond() && t.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        // cond is checked once more so a condition met on the last pass still counts.
        return cond();
    }
    static QStringList column(TGridFrame *f, const QString &field)
    {
        QStringList out;
        // Rows are read through the grid's filter proxy, so only rows the filter lets through
        // appear, in the grid's order; each proxy row is mapped back to its dataset row.
        TGridFilterProxy *p = f->GridView->filterModel();
        for (int r = 0; r < p->rowCount(); ++r)
            out << f->dataset()->value(p->mapToSource(p->index(r, 0)).row(), field).toString();
        return out;
    }
};
