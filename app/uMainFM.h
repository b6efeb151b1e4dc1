#pragma once
// The main window: a frame for the list windows (one of each kind) with the menu
// and tool bar that open every other window of the program.

#include <QMainWindow>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QToolBar;
class TfmBase;
class TLoginFM;

class TMainFM : public QMainWindow {
    Q_OBJECT
public:
    TMainFM(TLoginFM *loginFM, bool developerMode, QWidget *parent = nullptr);
    ~TMainFM() override;

    QMdiArea *mdiArea = nullptr;
    QToolBar *ToolBar = nullptr;

    QAction *actShowUsers = nullptr;
    QAction *actShowServices = nullptr;
    QAction *actShowEmpls = nullptr;
    QAction *actShowCust = nullptr;
    QAction *actShowAuto = nullptr;
    QAction *actShowOrders = nullptr;
    QAction *actShowPayments = nullptr;
    QAction *actShowSalary = nullptr;
    QAction *actShowSummary = nullptr;
    QAction *actShowStorage = nullptr;   // "Хранение шин"
    QAction *actShowPlaces = nullptr;    // "Места хранения"
    QAction *actShowScript = nullptr;
    QAction *actRequisits = nullptr;
    QAction *actOptions = nullptr;
    QAction *actAbout = nullptr;
    QAction *actChangeUser = nullptr;
    QAction *actExit = nullptr;
    QAction *actBackup = nullptr;    // "Резервная копия…", administrators only
    QAction *actRestore = nullptr;   // "Восстановить из копии…", administrators only

    // "Шиномонтаж [user]".
    static QString captionFor(const QString &userName);
    void setCaption();

    // Opens the list window an action stands for, or brings the existing one to the
    // front. Null when the action has no window (yet) or the user may not open it.
    TfmBase *showChild(QAction *action);
    // The same, with the window's list frameName on the record with that ID.
    TfmBase *showChildOn(QAction *action, const QString &frameName, int id);
    // The open list window of a class, if any.
    TfmBase *childOf(const QMetaObject &windowClass) const;
    QList<TfmBase *> children() const;

    // A list window kind: the action that opens it and how to make one.
    void registerChild(QAction *action, const QMetaObject &windowClass, std::function<TfmBase *()> factory);
    // The actions that open a list window, in the order they were registered.
    QList<QAction *> childActions() const { return FKindOrder; }

    // "Смена пользователя": true when another login went through.
    bool changeUser();
    // "Выход": asks, then closes.
    void exitProgram();
    // The users window is for administrators (role 1) and user 1 only.
    static bool mayAdministerUsers(int userId);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void applyUserRights();
    QAction *makeAction(const QString &name, const QString &caption, bool hint, const QIcon &icon);

    struct TChildKind {
        const QMetaObject *windowClass;
        std::function<TfmBase *()> factory;
    };
    QHash<QAction *, TChildKind> FKinds;
    QList<QAction *> FKindOrder;
    TLoginFM *FLoginFM;
    bool FDeveloperMode;
    bool FShown = false;
};

extern TMainFM *MainFM;
