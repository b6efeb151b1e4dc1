/*
 * Main window: a multiple-document area with a toolbar and menus whose actions open list windows,
 * dialogs and backup commands. Each list-window action is registered with a class and a factory;
 * showChild keeps at most one window per class and raises the existing one on a repeat request.
 * Administrator rights are read from the database on every call to mayAdministerUsers.
 * applyUserRights runs through setCaption after the first show, each change of user and each
 * restore; it enables the admin-only controls and closes admin windows for other users. The login
 * dialog is borrowed from the caller and reused for each change of user.
 */
#include "app/uMainFM.h"

#include "app/uAboutFM.h"
#include "app/uBackupActions.h"
#include "app/uCheckDatabase.h"
#include "app/uLoginFM.h"
#include "app/uOptionsFM.h"
#include "app/uScriptFM.h"
#include "app/uUsersFM.h"
#include "books/uEmplsFM.h"
#include "books/uServicesFM.h"
#include "books/uAutoFM.h"
#include "books/uCustFM.h"
#include "books/uRequisitsFM.h"
#include "books/uStPlaceFM.h"
#include "db/uDataDM.h"
#include "orders/uOrderFM.h"
#include "orders/uPaymentFM.h"
#include "orders/uSalaryFM.h"
#include "orders/uStorageFM.h"
#include "orders/uSummaryFM.h"
#include "ui/uBaseForm.h"
#include "ui/uThemeIcon.h"
#include "ui/uTileIcon.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QToolBar>

// Global pointer to the main window; the destructor clears it only if it still points here.
TMainFM *MainFM = nullptr;

namespace {
// Name of a dynamic property set on each action: the caption when the action has a hint, empty
// otherwise. The toolbar setup reads it to decide which buttons are filtered.
const char *const kHint = "hint";

}   // namespace

TMainFM::TMainFM(TLoginFM *loginFM, bool developerMode, QWidget *parent)
    : QMainWindow(parent), FLoginFM(loginFM), FDeveloperMode(developerMode)
{
    setObjectName(QStringLiteral("MainFM"));
    QFont f = font();
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(12);
    setFont(f);
    resize(1024, 700);
    // The application icon is a painted letter tile, set for every window of the program.
    QApplication::setWindowIcon(tileIcon(QStringLiteral("Ш"), QColor(200, 110, 30)));

    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea);

    actShowUsers = makeAction(QStringLiteral("actShowUsers"), QStringLiteral("Справочник пользователей"), true,
                              themeIcon(QStringLiteral("system-users"), tileIcon(QStringLiteral("П"), QColor(70, 110, 170))));
    actShowServices = makeAction(QStringLiteral("actShowServices"), QStringLiteral("Справочник услуг"), true,
                                 themeIcon(QStringLiteral("applications-utilities"), tileIcon(QStringLiteral("У"), QColor(60, 140, 90))));
    actShowEmpls = makeAction(QStringLiteral("actShowEmpls"), QStringLiteral("Справочник сотрудников"), true,
                              themeIcon(QStringLiteral("preferences-desktop-personal"), tileIcon(QStringLiteral("С"), QColor(150, 100, 60))));
    actShowCust = makeAction(QStringLiteral("actShowCust"), QStringLiteral("Справочник клиентов"), true,
                             themeIcon(QStringLiteral("x-office-address-book"), tileIcon(QStringLiteral("К"), QColor(120, 80, 160))));
    actShowAuto = makeAction(QStringLiteral("actShowAuto"), QStringLiteral("Справочник автомобилей"), true,
                             themeIcon(QStringLiteral("media-optical"), tileIcon(QStringLiteral("А"), QColor(40, 130, 150))));
    actShowPayments = makeAction(QStringLiteral("actShowPayments"), QStringLiteral("Платежи"), true,
                                 themeIcon(QStringLiteral("accessories-calculator"), tileIcon(QStringLiteral("₽"), QColor(50, 150, 50))));
    actShowOrders = makeAction(QStringLiteral("actShowOrders"), QStringLiteral("Заказы"), true,
                               themeIcon(QStringLiteral("x-office-document"), tileIcon(QStringLiteral("З"), QColor(200, 110, 30))));
    actShowSalary = makeAction(QStringLiteral("actShowSalary"), QStringLiteral("Журнал з/п"), true,
                               themeIcon(QStringLiteral("x-office-spreadsheet"), tileIcon(QStringLiteral("з/п"), QColor(170, 70, 70))));
    actShowSummary = makeAction(QStringLiteral("actShowSummary"), QStringLiteral("Сводка"), true,
                                themeIcon(QStringLiteral("x-office-presentation"), tileIcon(QStringLiteral("Σ"), QColor(40, 100, 160))));
    actShowStorage = makeAction(QStringLiteral("actShowStorage"), QStringLiteral("Хранение шин"), true,
                                themeIcon(QStringLiteral("package-x-generic"), tileIcon(QStringLiteral("Х"), QColor(60, 90, 140))));
    actShowPlaces = makeAction(QStringLiteral("actShowPlaces"), QStringLiteral("Места хранения"), true,
                               themeIcon(QStringLiteral("drive-multidisk"), tileIcon(QStringLiteral("М"), QColor(90, 120, 60))));
    actShowScript = makeAction(QStringLiteral("actShowScript"), QStringLiteral("Скрипты и настройка БД"), false,
                               themeIcon(QStringLiteral("utilities-terminal"), tileIcon(QStringLiteral("SQL"), QColor(90, 90, 90))));
    actRequisits = makeAction(QStringLiteral("actRequisits"), QStringLiteral("Основные сведения"), true,
                              themeIcon(QStringLiteral("document-properties"), tileIcon(QStringLiteral("Р"), QColor(110, 110, 60))));
    actOptions = makeAction(QStringLiteral("actOptions"), QStringLiteral("Параметры программы"), false,
                            themeIcon(QStringLiteral("preferences-system"), tileIcon(QStringLiteral("⚙"), QColor(100, 100, 120))));
    actAbout = makeAction(QStringLiteral("actAbout"), QStringLiteral("О программе"), false,
                          themeIcon(QStringLiteral("help-about"), tileIcon(QStringLiteral("i"), QColor(60, 120, 200))));
    actChangeUser = makeAction(QStringLiteral("actChangeUser"), QStringLiteral("Смена пользователя"), false,
                               themeIcon(QStringLiteral("system-log-out"), tileIcon(QStringLiteral("⇄"), QColor(80, 120, 120))));
    actExit = makeAction(QStringLiteral("actExit"), QStringLiteral("Выход"), false,
                         themeIcon(QStringLiteral("application-exit"), tileIcon(QStringLiteral("×"), QColor(160, 60, 60))));

    actBackup = makeAction(QStringLiteral("actBackup"), QStringLiteral("Резервная копия…"), false,
                           themeIcon(QStringLiteral("drive-harddisk"), tileIcon(QStringLiteral("⇩"), QColor(60, 110, 90))));
    actRestore = makeAction(QStringLiteral("actRestore"), QStringLiteral("Восстановить из копии…"), false,
                            themeIcon(QStringLiteral("document-revert"), tileIcon(QStringLiteral("⇧"), QColor(110, 90, 60))));

    ToolBar = addToolBar(QStringLiteral("ToolBar"));
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setIconSize(QSize(32, 32));
    ToolBar->setMovable(false);
    // Toolbar order. Places, requisites, options, change of user, exit, backup, restore and the
    // database check appear only in the menus.
    for (QAction *a : {actShowUsers, actShowServices, actShowEmpls, actShowCust, actShowAuto, actShowPayments,
                       actShowOrders, actShowSalary, actShowSummary, actShowStorage})
        ToolBar->addAction(a);
    ToolBar->addSeparator();
    ToolBar->addAction(actAbout);
    ToolBar->addAction(actShowScript);
    // A tool button shows its action's caption as a tip when the action has no hint
    // of its own; those without a hint show none.
    for (QAction *a : ToolBar->actions())
        if (!a->isSeparator() && a->property(kHint).toString().isEmpty())
            if (QWidget *b = ToolBar->widgetForAction(a))
                b->installEventFilter(this);

    QMenu *mFile = menuBar()->addMenu(QStringLiteral("Файл"));
    mFile->addAction(actBackup);
    mFile->addAction(actRestore);
    // The engine checks every page of the file; administrators only.
    auto *actCheck = makeAction(QStringLiteral("actCheckDatabase"), QStringLiteral("Проверить базу"), false,
                                tileIcon(QStringLiteral("✓"), QColor(60, 110, 60)));
    mFile->addAction(actCheck);
    // applyUserRights enables this action only for administrators. Rights are checked again on
    // each trigger, since they are read afresh from the database.
    connect(actCheck, &QAction::triggered, this, [this] {
        if (mayAdministerUsers(CurrentUserID))
            CheckDatabase::run(this);
    });
    mFile->addSeparator();
    mFile->addAction(actChangeUser);
    mFile->addSeparator();
    mFile->addAction(actExit);
    QMenu *mBooks = menuBar()->addMenu(QStringLiteral("Справочники"));
    for (QAction *a : {actRequisits, actShowAuto, actShowCust, actShowEmpls, actShowServices, actShowUsers})
        mBooks->addAction(a);
    mBooks->addAction(actShowPlaces);
    QMenu *mJournals = menuBar()->addMenu(QStringLiteral("Журналы"));
    for (QAction *a : {actShowOrders, actShowPayments, actShowSalary, actShowSummary})
        mJournals->addAction(a);
    mJournals->addAction(actShowStorage);
    QMenu *mHelp = menuBar()->addMenu(QStringLiteral("Помощь"));
    mHelp->addAction(actOptions);
    mHelp->addSeparator();
    mHelp->addAction(actAbout);

    // Windows of the shell; the other kinds are switched on as they are registered.
    for (QAction *a : {actShowServices, actShowEmpls, actShowCust, actShowAuto, actShowOrders, actShowPayments,
                       actShowSalary, actRequisits})
        a->setEnabled(false);
    registerChild(actShowUsers, TUsersFM::staticMetaObject, [] { return new TUsersFM; });
    registerChild(actShowScript, TScriptFM::staticMetaObject, [] { return new TScriptFM; });
    registerChild(actShowPayments, TPaymentsFM::staticMetaObject, [] { return new TPaymentsFM; });
    registerChild(actShowSalary, TSalaryFM::staticMetaObject, [] { return new TSalaryFM; });
    registerChild(actShowOrders, TOrdersFM::staticMetaObject, [] { return new TOrdersFM; });
    registerChild(actShowEmpls, TEmplsFM::staticMetaObject, [] { return new TEmplsFM; });
    registerChild(actShowServices, TServicesFM::staticMetaObject, [] { return new TServicesFM; });

    registerChild(actShowCust, TCustFM::staticMetaObject, [] { return new TCustFM; });
    registerChild(actShowAuto, TAutoFM::staticMetaObject, [] { return new TAutoFM; });
    connect(actRequisits, &QAction::triggered, this, [this] { TRequisitsFM::ShowRequisits(this); });
    // Requisites open through a static call, not a registered window. They are therefore enabled
    // here by hand, and showChild knows nothing of them.
    actRequisits->setEnabled(true);
    // Links in the summary open the customers or services list on the requested record, through
    // the grid frame named frmCust or frmServ.
    registerChild(actShowSummary, TSummaryFM::staticMetaObject, [this] {
        auto *w = new TSummaryFM;
        connect(w, &TSummaryFM::customerRequested, this, [this](int id) { showChildOn(actShowCust, QStringLiteral("frmCust"), id); });
        connect(w, &TSummaryFM::serviceRequested, this, [this](int id) { showChildOn(actShowServices, QStringLiteral("frmServ"), id); });
        return w;
    });

    registerChild(actShowPlaces, TStPlacesFM::staticMetaObject, [] { return new TStPlacesFM; });
    registerChild(actShowStorage, TStorageFM::staticMetaObject, [this] {
        auto *w = new TStorageFM;
        // The seasonal order is made in the orders journal's card, as any new order.
        connect(w, &TStorageFM::seasonalOrderRequested, this, [this](int autoId, int custId) {
            // Opens or raises the orders journal. If the journal was refused or failed to build,
            // the cast fails and no order is added.
            if (auto *orders = qobject_cast<TOrdersFM *>(showChild(actShowOrders)))
                orders->addOrderFor(autoId, custId);
        });
        return w;
    });

    connect(actOptions, &QAction::triggered, this, [this] {
        // Options and about are modal dialogs on the stack, gone once Execute returns.
        TOptionsFM dlg(this);
        dlg.Execute();
    });
    connect(actAbout, &QAction::triggered, this, [this] {
        TAboutFM dlg(this);
        dlg.Execute();
    });
    connect(actChangeUser, &QAction::triggered, this, [this] { changeUser(); });
    connect(actExit, &QAction::triggered, this, [this] { exitProgram(); });
    // One handler serves both commands, with a captured to tell them apart. Rights are checked at
    // click time as well as through the enabled state.
    for (QAction *a : {actBackup, actRestore})
        connect(a, &QAction::triggered, this, [this, a] {
            if (!mayAdministerUsers(CurrentUserID)) {
                showMessage(this, QStringLiteral("Доступ запрещён"),
                            QStringLiteral("Резервные копии доступны только администратору."), QMessageBox::Warning);
                return;
            }
            if (a == actBackup)
                BackupActions::backupNow(this);
            else
                BackupActions::restoreNow(this);
        });
    // Hidden until applyUserRights shows it for an administrator in developer mode.
    actShowScript->setVisible(false);
}

TMainFM::~TMainFM()
{
    // Leaves the global alone if another main window has taken it over.
    if (MainFM == this)
        MainFM = nullptr;
}

QAction *TMainFM::makeAction(const QString &name, const QString &caption, bool hint, const QIcon &icon)
{
    auto *a = new QAction(icon, caption, this);
    a->setObjectName(name);
    // With hint false, all three stay empty, so the action sets no tip or status text of its own.
    a->setProperty(kHint, hint ? caption : QString());
    a->setToolTip(hint ? caption : QString());
    a->setStatusTip(hint ? caption : QString());
    return a;
}

bool TMainFM::eventFilter(QObject *watched, QEvent *event)
{
    // Qt's tool buttons fall back to the action text as a tip. Swallowing the ToolTip event of
    // each filtered button suppresses that tip, while every other event passes on.
    if (event->type() == QEvent::ToolTip)
        return true;   // only buttons of actions without a hint are watched
    return QMainWindow::eventFilter(watched, event);
}

void TMainFM::registerChild(QAction *action, const QMetaObject &windowClass, std::function<TfmBase *()> factory)
{
    // Registering an action again replaces its class and factory. It keeps its first place in
    // FKindOrder and its single triggered connection, so one click never opens two windows.
    const bool known = FKinds.contains(action);
    FKinds.insert(action, {&windowClass, std::move(factory)});
    action->setEnabled(true);
    if (!known) {
        FKindOrder << action;
        connect(action, &QAction::triggered, this, [this, action] { showChild(action); });
    }
}

QString TMainFM::captionFor(const QString &userName)
{
    // For the user name Иванов this gives "Шиномонтаж [Иванов]"; an empty name, before any login,
    // gives "Шиномонтаж []".
    return QStringLiteral("Шиномонтаж") + QLatin1Char(' ') + QLatin1Char('[') + userName + QLatin1Char(']');
}

void TMainFM::setCaption()
{
    // Every retitling of the window also reapplies rights, so callers need not call
    // applyUserRights separately.
    setWindowTitle(captionFor(CurrentUserName));
    applyUserRights();
}

void TMainFM::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // FormShow runs once, on the first show the program itself asked for. Spontaneous shows from
    // the window system are skipped.
    if (!FShown && !e->spontaneous()) {
        FShown = true;
        FormShow();
    }
}

void TMainFM::FormShow()
{
    // The config table is opened before the caption and rights are set, on the first show only.
    DataDM->tConfig()->open();
    setCaption();
}

bool TMainFM::mayAdministerUsers(int userId)
{
    // User 1 is an administrator without any database read, even when there is no data module.
    if (userId == 1)
        return true;
    if (userId <= 0 || !DataDM)
        return false;
    // Read afresh: a role or state changed since the login counts at once.
    TListDataset *ds = DataDM->dataset(QStringLiteral("spUsersActiveSelect"));
    if (!ds)
        return false;
    // Refreshing re-runs the query. A user no longer listed gets false, and a listed user whose
    // ID_ROLE is 1 gets true.
    ds->refresh();
    for (int r = 0; r < ds->rowCount(); ++r)
        if (ds->value(r, QStringLiteral("ID")).toInt() == userId)
            return ds->value(r, QStringLiteral("ID_ROLE")).toInt() == 1;
    return false;
}

void TMainFM::applyUserRights()
{
    // One database read decides all the admin-only controls at once.
    const bool admin = mayAdministerUsers(CurrentUserID);
    actShowUsers->setEnabled(admin);
    actBackup->setEnabled(admin);
    actRestore->setEnabled(admin);
    if (auto *check = findChild<QAction *>(QStringLiteral("actCheckDatabase")))
        check->setEnabled(admin);
    // The console reads and writes everything, password digests included.
    actShowScript->setVisible(FDeveloperMode && admin);
    // Non-administrators lose any open users or script window. The subwindow frame is closed when
    // there is one, so no empty frame is left in the area.
    if (!admin)
        for (const QMetaObject *kind : {&TUsersFM::staticMetaObject, &TScriptFM::staticMetaObject})
            if (TfmBase *w = childOf(*kind)) {
                if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
                    sub->close();
                else
                    w->close();
            }
}

QList<TfmBase *> TMainFM::children() const
{
    QList<TfmBase *> list;
    // Only subwindows whose widget is a TfmBase count, in the area's creation order.
    for (QMdiSubWindow *sub : mdiArea->subWindowList())
        if (auto *w = qobject_cast<TfmBase *>(sub->widget()))
            list << w;
    return list;
}

TfmBase *TMainFM::childOf(const QMetaObject &windowClass) const
{
    // The match is on the exact class through the meta-object, so a subclass of windowClass is not
    // found.
    for (TfmBase *w : children())
        if (w->metaObject() == &windowClass)
            return w;
    return nullptr;
}

TfmBase *TMainFM::showChildOn(QAction *action, const QString &frameName, int id)
{
    TfmBase *w = showChild(action);
    if (!w)
        return nullptr;
    // Without the named frame the window simply opens. With it, the dataset is opened and
    // positioned on the ID, and the grid takes focus.
    if (auto *frame = w->findChild<TGridFrame *>(frameName)) {
        if (TListDataset *ds = frame->dataset()) {
            ds->open();
            ds->locate(QStringLiteral("ID"), id);
        }
        frame->GridView->setFocus();
    }
    return w;
}

TfmBase *TMainFM::showChild(QAction *action)
{
    // An action that was never registered gives nullptr.
    auto it = FKinds.constFind(action);
    if (it == FKinds.constEnd())
        return nullptr;
    // The users list is refused to a non-administrator even while the action is still enabled, and
    // the action is disabled on the spot.
    if (action == actShowUsers && !mayAdministerUsers(CurrentUserID)) {
        showMessage(this, QStringLiteral("Доступ запрещён"),
                    QStringLiteral("Справочник пользователей доступен только администратору."),
                    QMessageBox::Warning);
        actShowUsers->setEnabled(false);
        return nullptr;
    }
    // The console runs any SQL typed into it: developers who administer, only.
    if (action == actShowScript && (!FDeveloperMode || !mayAdministerUsers(CurrentUserID)))
        return nullptr;
    // One window per class: a second request activates and raises the existing subwindow instead
    // of building another.
    if (TfmBase *existing = childOf(*it->windowClass)) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(existing->parentWidget())) {
            mdiArea->setActiveSubWindow(sub);
            sub->raise();
        }
        existing->show();
        return existing;
    }
    TfmBase *w = nullptr;
    try {
        w = it->factory();
    } catch (const std::exception &e) {
        // A window that cannot be made as declared says why, and no half-made window opens.
        showErrorText(this, exceptionText(e));
        return nullptr;
    }
    // The window title is the action caption, for example "Заказы" for the orders journal.
    w->setWindowTitle(action->text());
    // Once placed in the area, the window is found by childOf through its class.
    w->showInMdi(mdiArea);
    return w;
}

bool TMainFM::changeUser()
{
    // Cancelling keeps the current user and caption; the login dialog preselects that user when it
    // shows.
    if (!FLoginFM->Execute())
        return false;
    setCaption();
    return true;
}

void TMainFM::exitProgram()
{
    // Closing the last window lets the lastWindowClosed handler in main run the exit backup before
    // quitting.
    if (askOkCancel(this, QStringLiteral("Подтверждение"), QStringLiteral("Закрыть приложение?")))
        close();
}
