/*
 * Opens the main window as the administrator and walks every list window, picker and card it can
 * reach. Each window's grid frames must be bound to open datasets, show columns and call only
 * procedures the database has. A misdeclared frame must refuse to open with a message naming it,
 * and nothing a person reads may look like a raw database name. kWindows is the one table of
 * window actions, and the first test fails when the main window has an action without a row. The
 * last test seeds one record of each kind and checks every shipped caption against the columns the
 * lists show.
 */
#include "AppTest.h"

#include "app/uMainFM.h"
#include "books/uAutoDialogFM.h"
#include "books/uCustDialogFM.h"
#include "books/uEmplDialogFM.h"
#include "orders/uServiceDialogFM.h"
#include "ui/uBaseForm.h"
#include "ui/uCaptionFile.h"
#include "ui/uShippedCaptions.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <functional>
#include <memory>

namespace {

// Owns the login and main windows for one test; open() must be called before any window is looked
// at.
class ListWindowsTest : public AppTest {
protected:
    void TearDown() override
    {
        // The main window goes before the login window it was built with, then the base class
        // resets the user.
        main.reset();
        login.reset();
        AppTest::TearDown();
    }
    TMainFM &open()
    {
        // The logged-in user is set before the windows are built, since the base SetUp reset it to
        // zero.
        CurrentUserID = 1;
        CurrentUserName = QStringLiteral("Администратор");
        login = std::make_unique<TLoginFM>();
        main = std::make_unique<TMainFM>(login.get(), true);
        main->show();
        // Lets the shown window finish its pending events before the test inspects it.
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
    // A pointer to the TMainFM member holding the action, so one row reaches the same action on
    // whichever main window the test opened.
    QAction *TMainFM::*action;
    // The objectName the opened window must have.
    const char *window;
    // The objectNames of the grid frames the window must contain, in any order; empty for windows
    // without frames.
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
    // The objectNames of the frames actually found, compared with the expected list at the end.
    QStringList names;
    // findChildren is recursive, so frames nested at any depth are checked too.
    for (TGridFrame *f : w->findChildren<TGridFrame *>()) {
        SCOPED_TRACE(f->objectName().toStdString());
        names << f->objectName();
        EXPECT_FALSE(f->frameSetup().dataset.isEmpty());
        ASSERT_NE(f->dataset(), nullptr);
        // The frame's dataset must be the very object the data module holds under that name,
        // compared by pointer.
        EXPECT_EQ(f->dataset(), dm().dataset(f->frameSetup().dataset));
        EXPECT_TRUE(f->dataset()->isOpen());
        EXPECT_GT(f->GridView->columnCount(), 0);
        // Each required procedure is counted in the Firebird system table under its uppercased
        // name, so a count other than 1 means it is absent.
        for (const QString &p : f->frameSetup().requiredProcedures()) {
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from RDB$PROCEDURES where RDB$PROCEDURE_NAME = ?"),
                             {p.toUpper()})
                          .toInt(),
                      1)
                << p.toStdString();
        }
    }
    // Both lists are sorted so creation order doesn't matter; an extra or duplicate frame still
    // fails the comparison.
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
    // Every action the main window registered must appear in kWindows, so a newly added window
    // cannot go unchecked.
    for (QAction *a : m.childActions())
        EXPECT_TRUE(inTable.contains(a)) << "no row for " << a->objectName().toStdString();

    for (const WindowRow &row : kWindows) {
        SCOPED_TRACE(row.window);
        // Messages from the previous window are dropped, so each window is judged on its own.
        messages.clear();
        // showChild returns null when the window can't be built; the assert ends the test there
        // instead of dereferencing null.
        TfmBase *w = m.showChild(m.*row.action);
        ASSERT_NE(w, nullptr);
        QApplication::processEvents();
        EXPECT_EQ(w->objectName(), QString::fromLatin1(row.window));
        // Any message shown while opening fails the row, with its texts printed.
        EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();

        checkFrames(w, row.frames);
        // A picture of each window for a person to look at, when asked for.
        if (const QString out = qEnvironmentVariable("VELMORA_SCREENSHOTS"); !out.isEmpty()) {
            // The directory is made on demand; the whole main window is grabbed into one PNG per
            // row, named after the window.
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
    // The first case names a dataset the data module doesn't have; the second, a procedure set
    // without its Empty procedure. missing is the guillemet-quoted name the message must contain.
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
        // Captured by value, so the factory keeps its own copy of the setup.
        const TFrameSetup setup = c.setup;
        // Puts a factory that builds a bare window with one frame from the broken setup behind the
        // customers action.
        m.registerChild(m.actShowCust, TfmBase::staticMetaObject, [setup] {
            auto *w = new TfmBase;
            w->setObjectName(QStringLiteral("BrokenFM"));
            TGridFrame::make(w->pnlMain, QStringLiteral("frmBroken"), setup);
            return w;
        });
        // The broken window must not open: showChild returns null, and no child window of that
        // type is left.
        EXPECT_EQ(m.showChild(m.actShowCust), nullptr);
        EXPECT_TRUE(m.children().isEmpty() || !m.childOf(TfmBase::staticMetaObject));
        // Exactly one message, naming the window, the frame and the missing dataset or procedure.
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
        // Builds a fresh dialog each time; the employee picker appears three times, once for each
        // dataset it can use.
        std::function<QDialog *()> make;
        QStringList frames;
    };
    const Picker pickers[] = {
        {"CustDialogFM", [] { return new TCustDialogFM; }, {"frmCust"}},
        {"AutoDialogFM", [] { return new TAutoDialogFM; }, {"frmAuto"}},
        {"EmplDialogFM", [] { return new TEmplDialogFM; }, {"frmEmpl"}},
        {"EmplDialogFM", [] {
             auto *d = new TEmplDialogFM;
             // Switches the picker to another dataset; each such use must still pass checkFrames.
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
        // Owned here, so each dialog is deleted at the end of its iteration.
        std::unique_ptr<QDialog> d(p.make());
        d->show();
        QApplication::processEvents();
        EXPECT_EQ(d->objectName(), QString::fromLatin1(p.name));
        EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
        checkFrames(d.get(), p.frames);
        d->reject();
    }
}

namespace {

// What a person reads on a window: grid headers, group rows, labels, box, tab and
// choice titles. Each that reads as a database name is returned with where it is.
QStringList databaseNamesShown(QWidget *w)
{
    // A capital Latin letter followed only by capitals, digits and underscores: CUST_NAME matches,
    // while "Имя" or "Cust" do not.
    static const QRegularExpression dbName(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    QStringList out;
    auto check = [&](const QObject *where, const QString &text) {
        // '&' markers are stripped first, so "&ID" is still caught.
        const QString t = text.trimmed().remove(QLatin1Char('&'));
        if (!t.isEmpty() && dbName.match(t).hasMatch())
            out << where->objectName() + QStringLiteral(": ") + t;
    };
    for (const TGridView *v : w->findChildren<TGridView *>()) {
        const QAbstractItemModel *m = v->model();
        // Only visible columns count; a hidden column may keep its database name.
        for (int c = 0; c < m->columnCount(); ++c)
            if (!v->isColumnHidden(c))
                check(v->parentWidget()->parentWidget(), m->headerData(c, Qt::Horizontal).toString());
        // A group row is recognised by IsGroupRole on column 0, and its text is read from there.
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data(IsGroupRole).toBool())
                check(v, m->index(r, 0).data().toString());
    }
    // isVisibleTo(w) accepts a widget that would show together with w, even before w itself is
    // shown; hidden widgets are skipped.
    for (const QLabel *l : w->findChildren<QLabel *>())
        if (l->isVisibleTo(w))
            check(l, l->text());
    for (const QGroupBox *g : w->findChildren<QGroupBox *>())
        if (g->isVisibleTo(w))
            check(g, g->title());
    for (const QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(w))
            check(b, b->text());
    // Every tab title is read, whether the tab is visible or not.
    for (const QTabWidget *t : w->findChildren<QTabWidget *>())
        for (int i = 0; i < t->count(); ++i)
            check(t, t->tabText(i));
    // Only a top-level window has its title read.
    if (w->isWindow())
        check(w, w->windowTitle());
    return out;
}

} // namespace

// Every list window, every card (a new record and an existing one) and every picker
// reads in Russian, and every caption the program ships is used by some list.
TEST_F(ListWindowsTest, NoWindowShowsADatabaseNameAndEveryShippedCaptionIsUsed)
{
    // The captions shipped in the resource are loaded, so the lists show them and the final check
    // runs against that same file.
    ShippedCaptions::useFile(ShippedCaptions::kResource);
    // One of each record, so that every list has a row and every card an existing record.
    db().execute(QStringLiteral("INSERT INTO CUST (CUST_NAME, PHONES) VALUES ('Иванов', '123')"));
    // MAX(ID) picks the row just inserted; the later inserts link their rows the same way.
    const int cust = scalar(QStringLiteral("SELECT MAX(ID) FROM CUST")).toInt();
    db().execute(QStringLiteral("INSERT INTO MODAUTO (MOD_NAME) VALUES ('Лада')"));
    db().execute(QStringLiteral("INSERT INTO COLAUTO (COL_NAME) VALUES ('Белый')"));
    // MAX over both tables yields a single row, so exactly one car is inserted, with the newest
    // model and colour.
    db().execute(QStringLiteral("INSERT INTO AUTO (GOSNUM, ID_MODEL, ID_COLOR) SELECT 'А123ВС77', MAX(M.ID), MAX(C.ID) "
                                "FROM MODAUTO M, COLAUTO C"));
    const int car = scalar(QStringLiteral("SELECT MAX(ID) FROM AUTO")).toInt();
    db().execute(QStringLiteral("INSERT INTO AUTOOWNER (ID_AUTO, ID_CUSTOMER) VALUES (?, ?)"), {car, cust});
    db().execute(QStringLiteral("INSERT INTO SERV (SERV_NAME, PRICE, NDS) VALUES ('Балансировка', 500, 20)"));
    db().execute(QStringLiteral("INSERT INTO EMPLS (EMPL_NAME) VALUES ('Петров')"));
    db().execute(QStringLiteral("INSERT INTO SERVEMPL (ID_SERV, ID_EMPL) SELECT MAX(S.ID), MAX(E.ID) FROM SERV S, EMPLS E"));
    // One order with one service line, so the order lists and their cards have data.
    db().execute(QStringLiteral("INSERT INTO ORDERS (ORDER_NUM, ID_STAT, MODE, ID_AUTO, ID_CUST) VALUES ('A-1', 1, 2, ?, ?)"),
                 {car, cust});
    db().execute(QStringLiteral("INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL, CNT) SELECT MAX(O.ID), MAX(S.ID), "
                                "MAX(E.ID), 1 FROM ORDERS O, SERV S, EMPLS E"));
    db().execute(QStringLiteral("INSERT INTO SALARY (NUM, ID_EMPL, SUMM) SELECT '1', MAX(ID), 100 FROM EMPLS"));

    QSet<QString> usedKeys;                 // result columns some list shows
    QHash<QString, QSet<QString>> bySection;   // a list's section and its columns
    // Records each column key every frame shows, and, under the window's own name, each label
    // whose objectName ends in _LBL.
    auto note = [&](QWidget *w) {
        for (TGridFrame *f : w->findChildren<TGridFrame *>())
            for (const TGridColumn &c : f->GridView->columns()) {
                usedKeys << c.fieldName;
                bySection[f->captionSection()] << c.fieldName;
            }
        for (QLabel *l : w->findChildren<QLabel *>())
            if (l->objectName().endsWith(QLatin1String("_LBL")))
                bySection[w->objectName()] << l->objectName();
    };
    // Notes what w shows, then fails with the list of any texts that read as database names.
    auto expectRussian = [&](QWidget *w, const QString &what) {
        note(w);
        const QStringList shown = databaseNamesShown(w);
        EXPECT_TRUE(shown.isEmpty()) << what.toStdString() << ": " << shown.join(QStringLiteral(", ")).toStdString();
    };
    // A card opened from a frame, looked at and cancelled.
    auto lookAtCard = [&](TGridFrame *f, QAction *open, const QString &what) {
        // A disabled or hidden action is skipped instead of being counted as a card that didn't
        // open.
        if (!open->isEnabled() || !open->isVisible())
            return;
        // Shared: a card that never opens leaves the step to the next dialog of the test.
        auto seen = std::make_shared<bool>(false);
        // expectRussian is copied into a shared function, so the handler holds its own copy and
        // not this lambda's.
        auto look = std::make_shared<std::function<void(QWidget *, const QString &)>>(expectRussian);
        // The handler runs when the card's modal dialog appears during trigger(); it inspects the
        // card and cancels it so that trigger returns.
        onNextModal([seen, look, what](QDialog *d) {
            *seen = true;
            QApplication::processEvents();
            (*look)(d, what);
            d->reject();
        });
        open->trigger();
        // Fails when the action opened no dialog at all.
        EXPECT_TRUE(*seen) << what.toStdString();
        Q_UNUSED(f);
    };

    TMainFM &m = open();
    for (const WindowRow &row : kWindows) {
        SCOPED_TRACE(row.window);
        TfmBase *w = m.showChild(m.*row.action);
        ASSERT_NE(w, nullptr);
        QApplication::processEvents();
        expectRussian(w, QString::fromLatin1(row.window));
        // Only frames with a card factory have cards; Edit is tried only when the list has a row,
        // Add every time.
        for (TGridFrame *f : w->findChildren<TGridFrame *>()) {
            if (!f->CreateDictFM)
                continue;
            const QString where = QString::fromLatin1(row.window) + QLatin1Char('.') + f->objectName();
            if (f->dataset() && f->dataset()->rowCount() > 0)
                lookAtCard(f, f->actEdit, where + QStringLiteral(" existing"));
            lookAtCard(f, f->actAdd, where + QStringLiteral(" new"));
        }
    }
    // The pickers of the picker test, plus the service picker.
    const std::function<QDialog *()> pickers[] = {
        [] { return new TCustDialogFM; },
        [] { return new TAutoDialogFM; },
        [] { return new TEmplDialogFM; },
        [] {
            auto *d = new TEmplDialogFM;
            d->useDataset(QStringLiteral("spGetEmployeeByService"));
            return d;
        },
        [] {
            auto *d = new TEmplDialogFM;
            d->useDataset(QStringLiteral("spGetEmployeeDebt"));
            return d;
        },
        [] { return new TServiceDialogFM; },
    };
    // Each picker is shown, checked and cancelled, and it is deleted at the end of its iteration.
    for (const auto &make : pickers) {
        std::unique_ptr<QDialog> d(make());
        d->show();
        QApplication::processEvents();
        expectRussian(d.get(), d->objectName());
        d->reject();
    }

    // Every shipped caption is some list's: a caption for every list names a column
    // some list shows; a list's own caption names a column of that list.
    const TCaptionFile &shipped = ShippedCaptions::file();
    // A key under the all-lists section must be shown by some list; a key under any other section
    // must be a column or a _LBL label noted under that section.
    for (const QString &section : shipped.sections())
        for (const QString &key : shipped.keys(section)) {
            if (section == ShippedCaptions::kAllLists)
                EXPECT_TRUE(usedKeys.contains(key)) << "no list shows " << key.toStdString();
            else
                EXPECT_TRUE(bySection.value(section).contains(key))
                    << "no list " << section.toStdString() << " with " << key.toStdString();
        }
}
