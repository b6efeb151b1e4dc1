#pragma once
// Reference-book window tests: a real database, records made through the
// program's own procedures, and small steps a person would take in a card.

#include "tests/ui/UiTest.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

class BooksUiTest : public UiTest {
protected:
    int newId(const char *proc, const QVariantList &values)
    {
        dm().Query().execProc(QString::fromLatin1(proc), values);
        return dm().Query().firstOutput().toInt();
    }
    // An employee as the employee card stores it; state 1 is "Активен".
    int addEmployee(const QString &name, const QVariant &state = 1)
    {
        return newId("spEmplsEdit", {QVariant(), name, 1, name + QStringLiteral(" полностью"), QVariant(), QVariant(),
                                     QVariant(), QVariant(), QVariant(), QVariant(), state, QVariant()});
    }
    int addPackage(const QString &name) { return newId("spSpaksEdit", {QVariant(), name, QVariant()}); }
    int addService(const QString &name, const QVariant &package, double price = 100, double nds = 20)
    {
        return newId("spServEdit", {QVariant(), package, name, price, nds, 0, QStringLiteral("% зарплаты"), 10, 30, QVariant()});
    }
    int assign(int service, int employee) { return newId("spServEmplAdd", {service, employee}); }
    int count(const QString &sql, const QVariantList &params = {}) { return scalar(sql, params).toInt(); }

    static void choose(QWidget *combo, const QString &text)
    {
        auto *c = qobject_cast<QComboBox *>(combo);
        ASSERT_NE(c, nullptr);
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
    }
    // The names a frame shows, in the dataset's order.
    static QStringList names(TGridFrame *f, const QString &field)
    {
        QStringList out;
        if (TListDataset *ds = f->dataset())
            for (int r = 0; r < ds->rowCount(); ++r)
                out << ds->value(r, field).toString();
        return out;
    }
};
