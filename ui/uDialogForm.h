#pragma once
// A modal dialog with "Принять" and "Отмена". The buttons set the modal result and
// then run their action; the dialog closes when a result is set and closeQuery()
// agrees, otherwise the result is reset and the dialog stays open.

#include "ui/uBaseSingleForm.h"

class QLineEdit;
class QPushButton;
class QTimer;

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TfmDialog : public TfmBaseSingleForm {
    Q_OBJECT
public:
    explicit TfmDialog(QWidget *parent = nullptr);
    ~TfmDialog() override;

    QFrame *Panel1 = nullptr;              // button bar
    QPushButton *AdvGlowButton1 = nullptr; // runs actOK
    QPushButton *AdvGlowButton2 = nullptr; // runs actCancel
    QAction *actOK = nullptr;
    QAction *actCancel = nullptr;
    QTimer *tmrFilter = nullptr;           // 100 ms, off, no handler: pickers attach theirs
    int ID = 0;                            // the key a picker returns

    // Shows the dialog modally; true exactly when it closed with the OK result.
    virtual bool Execute();

    int ModalResult() const { return FModalResult; }
    // Setting a result while the dialog runs asks it to close (as the buttons do).
    void setModalResult(int result);

    // Enter presses "Принять" only while this is on (designed cards switch it off).
    void setOkDefault(bool on);
    bool okDefault() const { return FOkDefault; }

    // Starts the filter timer unless a burst is already being collected.
    void filterChanged();

    void accept() override;   // same as OK without running actOK
    void reject() override;   // the close box: Cancel result without running actCancel

protected:
    // The close question: false keeps the dialog open (its result is reset then).
    virtual bool closeQuery() { return true; }
    // Runs once when the dialog is shown (cards build their controls here).
    virtual void FormShow() {}
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

    void clickOK();
    void clickCancel();
    // What is typed into the field that still has the focus counts when OK comes by key
    // (Enter, Ctrl+Enter, Alt+letter): that field finishes its editing first.
    void commitFocusedEditor();
    // Closes with the current result if closeQuery() agrees.
    void tryClose();

private:
    int FModalResult = mrNone;
    bool FOkDefault = true;
    bool FClosing = false;
};

// A password field: "*" for each character while its echo mode is Password, and no
// input help that would learn or show the text.
void maskAsPassword(QLineEdit *edit);
