#pragma once
// Shared by the money window tests: services, employees and orders made through
// the stored procedures the way the order card makes them, and payments taken as
// the payment dialog stores them.

#include "tests/ui/UiTest.h"

#include "books/uEmplDialogFM.h"
#include "orders/uOrderCardFM.h"
#include "orders/uServiceDialogFM.h"

#include <QDateTime>
#include <QDir>
#include <QAction>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

class MoneyTest : public UiTest {
protected:
    QVariant call(const QString &proc, const QVariantList &values = {})
    {
        dm().Query().execProc(proc, values);
        return dm().Query().firstOutput();
    }
    int lastId(const QString &table) { return scalar("SELECT MAX(ID) FROM " + table).toInt(); }
    int count(const QString &tableAndWhere) { return scalar("SELECT COUNT(*) FROM " + tableAndWhere).toInt(); }

    int addService(const QString &name, double price, double nds, const QVariant &payvalue = {})
    {
        db().execute("INSERT INTO SERV (SERV_NAME, PRICE, NDS, PAYOUT, PAYVALUE) VALUES (?, ?, ?, 2, ?)",
                     {name, price, nds, payvalue});
        return lastId("SERV");
    }
    int addEmployee(const QString &name)
    {
        db().execute("INSERT INTO EMPLS (EMPL_NAME) VALUES (?)", {name});
        return lastId("EMPLS");
    }

    // A list row as the windows pass it on: by position, some values replaced.
    QVariantList rowArray(const QString &sql, const QVariantList &params, int id, const QVariantMap &changes)
    {
        QVector<TFieldInfo> fields;
        for (QVariantList row : db().select(sql, params, &fields)) {
            if (row.value(0).toInt() != id)
                continue;
            for (int i = 0; i < fields.size(); ++i)
                if (changes.contains(fields[i].name))
                    row[i] = changes.value(fields[i].name);
            return row;
        }
        ADD_FAILURE() << "row " << id << " not in " << sql.toStdString();
        return {};
    }

    struct Line {
        int service;
        QVariant cnt = 1;
        QVariant employee = {};
    };
    // An order with its service lines, each added and then given its quantity and employee.
    int newOrder(const QList<Line> &lines)
    {
        const int id = call("spOrdersEmpty").toInt();
        for (const Line &l : lines) {
            const int line = call("spOrdServAdd", {id, l.service}).toInt();
            call("spOrdServEdit", rowArray("SELECT * FROM spOrdServOpen(?)", {id}, line,
                                           {{"CNT", l.cnt}, {"SYS_ID_EMPL", l.employee}}));
        }
        return id;
    }
    void closeOrder(int id)
    {
        call("spOrdersEdit", rowArray("SELECT * FROM spOrdersOpen", {}, id,
                                      {{"CLOSE_DATE", QDateTime::currentDateTime()}, {"MODE_LKP_MODE_F_NAME", 3}}));
    }
    // A payment as the accepted payment dialog stores it; returns its ID.
    int pay(int orderId, double amount, const QString &number)
    {
        QVariantList row = db().select("SELECT * FROM spPaymentsDialog(?)", {orderId}).value(0);
        row[1] = number;
        row[2] = QDateTime::currentDateTime();
        row[3] = 1;
        row[6] = amount;
        row[7] = row[5].toDouble() - amount;
        return call("spPaymentsEdit", row).toInt();
    }

    // The order card's own pickers, worked as a person works them.
    void pickServices(TOrderCardFM *card, const QStringList &names)
    {
        onNextModal([names](QDialog *d) {
            auto *dlg = qobject_cast<TServiceDialogFM *>(d);
            ASSERT_NE(dlg, nullptr);
            TListDataset *ds = dlg->frmService->dataset();
            for (int r = 0; r < ds->rowCount(); ++r)
                if (names.contains(ds->value(r, "SERV_NAME").toString()))
                    dlg->setChecked(r, true);
            dlg->AdvGlowButton1->click();
        });
        card->frmServices->actAdd->trigger();
    }
    static void pickRow(QDialog *d, TGridFrame *frame, const QString &field, const QString &value)
    {
        ASSERT_TRUE(frame->dataset()->locate(field, value)) << value.toStdString();
        qobject_cast<TfmDialog *>(d)->AdvGlowButton1->click();
    }
    void chooseEmployee(TOrderCardFM *card, int service, const QString &name)
    {
        ASSERT_TRUE(card->frmServices->dataset()->locate("SYS_ID_SERV", service));
        onNextModal([name](QDialog *d) {
            auto *dlg = qobject_cast<TEmplDialogFM *>(d);
            ASSERT_NE(dlg, nullptr);
            // Only the service's own employee is offered (each has one here).
            EXPECT_EQ(dlg->frmEmpl->dataset()->rowCount(), 1);
            pickRow(d, dlg->frmEmpl, "EMPL_NAME", name);
        });
        card->actEmpl->trigger();
    }
    static TButtonEdit *buttonEdit(TOrderCardFM *card, const char *field)
    {
        return qobject_cast<TButtonEdit *>(card->editorOf(field));
    }
    static QString footer(TGridFrame *f, const char *field) { return f->Footer->text(f->columnOf(field)); }
    // Types into a card's editor (the line of a button editor) with real keys.
    static void typeInto(TCustomDictFM *card, const char *field, const QString &text)
    {
        QWidget *ed = card->editorOf(field);
        auto *edit = qobject_cast<QLineEdit *>(ed);
        if (auto *b = qobject_cast<TButtonEdit *>(ed))
            edit = b->lineEdit();
        ASSERT_NE(edit, nullptr) << field;
        edit->setFocus();
        typeText(edit, text);
    }

    // A picture for a person to look at, written only when VELMORA_SCREENSHOTS names a folder.
    static void picture(QWidget *w, const QString &name)
    {
        const QString out = qEnvironmentVariable("VELMORA_SCREENSHOTS");
        if (out.isEmpty())
            return;
        QDir().mkpath(out);
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // Lets a window's filter timer fire.
    static void settle(QTimer *timer)
    {
        QElapsedTimer t;
        t.start();
        do
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        while (timer->isActive() && t.elapsed() < 3000);
    }
    // Values of one column in the rows the grid shows, sorted.
    static QStringList shown(TGridFrame *frame, const QString &field)
    {
        QStringList out;
        TGridFilterProxy *f = frame->GridView->filterModel();
        for (int r = 0; r < f->rowCount(); ++r)
            out << frame->dataset()->value(f->mapToSource(f->index(r, 0)).row(), field).toString();
        out.sort();
        return out;
    }
};
