#include "AppTest.h"

#include "app/uMainFM.h"
#include "books/uAutoDialogFM.h"
#include "books/uCustDialogFM.h"
#include "books/uEmplDialogFM.h"
#include "ui/uBaseForm.h"

#include <QAction>
#include <QDir>
#include <QLayout>
#include <functional>
#include <memory>

namespace {

class ListWindowsTest : public AppTest {
protected:
    void TearDown() override
    {
        main.reset();
        login.reset();
        AppTest::TearDown();
    }
    TMainFM &open()
    {
        CurrentUserID = 1;
        CurrentUserName = QStringLiteral("Администратор");
        login = std::make_unique<TLoginFM>();
        main = std::make_unique<TMainFM>(login.get(), true);
        main->show();
        QApplication::processEvents();
        return *main;
    }
    void checkFrames(QWidget *w, QStringList expected);
    std::unique_ptr<TLoginFM> login;
    std::unique_ptr<TMainFM> main;
};

// Every list window the main window opens, with the frames it shows. A new window
// is one more row here; a window registered without a row fails the test.
struct WindowRow {
    QAction *TMainFM::*action;
    const char *window;
    QStringList frames;
};
const WindowRow kWindows[] = {
    {&TMainFM::actShowUsers, "UsersFM", {"frmUser", "frmRoles", "frmStates"}},
    {&TMainFM::actShowScript, "ScriptFM", {}},
    {&TMainFM::actShowEmpls, "EmplsFM", {"frmEmpls", "frmPositions", "frmEmplStates"}},
    {&TMainFM::actShowServices, "ServicesFM", {"frmServ", "frmSpaks"}},
    {&TMainFM::actShowCust, "CustFM", {"frmCust"}},
    {&TMainFM::actShowAuto, "AutoFM", {"frmAuto"}},
    {&TMainFM::actShowPayments, "PaymentsFM", {"frmPayments"}},
    {&TMainFM::actShowSalary, "SalaryFM", {"frmSalary"}},
    {&TMainFM::actShowSummary, "SummaryFM", {}},
    {&TMainFM::actShowOrders, "OrdersFM", {"frmOrders"}},
    {&TMainFM::actShowStorage, "StorageFM", {"frmStorage", "frmRemind"}},
    {&TMainFM::actShowPlaces, "StPlacesFM", {"frmPlaces"}},
};

} // namespace

// A window's frames are declared, bound to their datasets, show their columns, and
// every procedure their steps call is in the database (looked up here on its own).
void ListWindowsTest::checkFrames(QWidget *w, QStringList expected)
{
    QStringList names;
    for (TGridFrame *f : w->findChildren<TGridFrame *>()) {
        SCOPED_TRACE(f->objectName().toStdString());
        names << f->objectName();
        EXPECT_FALSE(f->frameSetup().dataset.isEmpty());
        ASSERT_NE(f->dataset(), nullptr);
        EXPECT_EQ(f->dataset(), dm().dataset(f->frameSetup().dataset));
        EXPECT_TRUE(f->dataset()->isOpen());
        EXPECT_GT(f->GridView->columnCount(), 0);
        for (const QString &p : f->frameSetup().requiredProcedures()) {
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from RDB$PROCEDURES where RDB$PROCEDURE_NAME = ?"),
                             {p.toUpper()})
                          .toInt(),
                      1)
                << p.toStdString();
        }
    }
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
}

TEST_F(ListWindowsTest, EveryListWindowOpensWithItsListsAndTheirProcedures)
{
    TMainFM &m = open();
    QList<QAction *> inTable;
    for (const WindowRow &row : kWindows)
        inTable << m.*row.action;
    for (QAction *a : m.childActions())
        EXPECT_TRUE(inTable.contains(a)) << "no row for " << a->objectName().toStdString();

    for (const WindowRow &row : kWindows) {
        SCOPED_TRACE(row.window);
        messages.clear();
        TfmBase *w = m.showChild(m.*row.action);
        ASSERT_NE(w, nullptr);
        QApplication::processEvents();
        EXPECT_EQ(w->objectName(), QString::fromLatin1(row.window));
        EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();

        checkFrames(w, row.frames);
        // A picture of each window for a person to look at, when asked for.
        if (const QString out = qEnvironmentVariable("VELMORA_SCREENSHOTS"); !out.isEmpty()) {
            QDir().mkpath(out);
            EXPECT_TRUE(m.grab().save(out + QLatin1Char('/') + QString::fromLatin1(row.window) + QStringLiteral(".png")));
        }
    }
}

TEST_F(ListWindowsTest, AWindowDeclaredWrongDoesNotOpenAndSaysWhy)
{
    TMainFM &m = open();
    struct Case {
        const char *name;
        TFrameSetup setup;
        const char *missing;
    };
    const Case cases[] = {
        {"misspelt dataset",
         TFrameSetup().list(QStringLiteral("spUserOpen"), QStringLiteral("spUsers")).withCard(TFrameSetup::generatedCard()),
         "«spUserOpen»"},
        {"set without Empty and Del",
         TFrameSetup().list(QStringLiteral("spPaytypeOpen"), QStringLiteral("spPaytype")).withCard(TFrameSetup::generatedCard()),
         "«spPaytypeEmpty»"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const TFrameSetup setup = c.setup;
        m.registerChild(m.actShowCust, TfmBase::staticMetaObject, [setup] {
            auto *w = new TfmBase;
            w->setObjectName(QStringLiteral("BrokenFM"));
            TGridFrame::make(w->pnlMain, QStringLiteral("frmBroken"), setup);
            return w;
        });
        EXPECT_EQ(m.showChild(m.actShowCust), nullptr);
        EXPECT_TRUE(m.children().isEmpty() || !m.childOf(TfmBase::staticMetaObject));
        ASSERT_EQ(messages.size(), 1u);
        for (const char *f : {"BrokenFM", "frmBroken", c.missing})
            EXPECT_TRUE(messages[0].text.contains(QString::fromUtf8(f))) << messages[0].text.toStdString();
    }
}

// The pickers other cards open, in each of their uses, pass the same checks.
TEST_F(ListWindowsTest, EveryPickerOpensWithItsListAndItsProcedures)
{
    struct Picker {
        const char *name;
        std::function<QDialog *()> make;
        QStringList frames;
    };
    const Picker pickers[] = {
        {"CustDialogFM", [] { return new TCustDialogFM; }, {"frmCust"}},
        {"AutoDialogFM", [] { return new TAutoDialogFM; }, {"frmAuto"}},
        {"EmplDialogFM", [] { return new TEmplDialogFM; }, {"frmEmpl"}},
        {"EmplDialogFM", [] {
             auto *d = new TEmplDialogFM;
             d->useDataset(QStringLiteral("spGetEmployeeByService"));
             return d;
         }, {"frmEmpl"}},
        {"EmplDialogFM", [] {
             auto *d = new TEmplDialogFM;
             d->useDataset(QStringLiteral("spGetEmployeeDebt"));
             return d;
         }, {"frmEmpl"}},
    };
    for (const Picker &p : pickers) {
        SCOPED_TRACE(p.name);
        messages.clear();
        std::unique_ptr<QDialog> d(p.make());
        d->show();
        QApplication::processEvents();
        EXPECT_EQ(d->objectName(), QString::fromLatin1(p.name));
        EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
        checkFrames(d.get(), p.frames);
        d->reject();
    }
}
