#pragma once
// A stand-alone window of its own (owned by the application, not the MDI area).

#include <QDialog>

class QAction;
class QFrame;
class QScrollArea;

class TfmBaseSingleForm : public QDialog {
    Q_OBJECT
public:
    explicit TfmBaseSingleForm(QWidget *parent = nullptr);
    ~TfmBaseSingleForm() override;

    QFrame *pnlMain = nullptr;      // descendants fill it
    QList<QAction *> ActionList;

    // Shrinks the window to the screen it is on (its panel scrolls then) and keeps it there.
    void fitToScreen();

protected:
    void showEvent(QShowEvent *e) override;
    QAction *newAction(const QString &caption, const QString &objectName);
    QLayout *FRootLayout = nullptr;
    QScrollArea *FScroll = nullptr;
};
