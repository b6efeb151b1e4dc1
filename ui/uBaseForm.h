#pragma once
// A list window: lives inside the main window's MDI area, maximised, and frees
// itself when closed, so reopening it from the menu reads its lists afresh.

#include <QColor>
#include <QWidget>

class QAction;
class QActionGroup;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class QFrame;

// Colour of the panels every window of the program is painted in.
extern const QColor clVelmoraPanel;   // RGB(253, 255, 202)

// Paints a panel (or any plain widget) in the program's panel colour.
void paintPanel(QWidget *w, const QColor &colour = QColor(253, 255, 202));
// The windows' font: Tahoma where installed, the system face otherwise.
void applyFormFont(QWidget *w);

class TfmBase : public QWidget {
    Q_OBJECT
public:
    explicit TfmBase(QWidget *parent = nullptr);
    ~TfmBase() override;

    // Puts the window into the MDI area as a maximised child and shows it.
    QMdiSubWindow *showInMdi(QMdiArea *area);

    QFrame *pnlMain = nullptr;       // descendants fill it (filter box, grid frames)
    QList<QAction *> ActionList;     // descendants' actions, kept for menus and shortcuts
    QTimer *tmrFilter = nullptr;     // 100 ms, off at start

    // Called from the change handler of every filter control: the first change of a
    // burst starts the timer; later ones within the interval do not restart it.
    void filterChanged();

protected:
    // Descendants do their own set-up after calling the base one.
    virtual void FormCreate() {}
    // The base version only switches the timer off; descendants rebuild their filter
    // and then call it.
    virtual void tmrFilterTimer();

    QAction *newAction(const QString &caption, const QString &objectName);
};
