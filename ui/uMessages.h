#pragma once
// Every question and message box of the generic UI goes through these functions,
// so that a test (or a script) can answer them without a person at the screen.

#include <QMessageBox>
#include <functional>

struct TUiMessage {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    QString details;   // shown under "Подробнее" (the engine's own text of a refusal)
};

// Returns the button pressed. When no hook is set a real message box runs.
using TUiMessageHook = std::function<QMessageBox::StandardButton(const TUiMessage &)>;
void setUiMessageHook(TUiMessageHook hook);

// OK/Cancel question; true when OK was pressed.
bool askOkCancel(QWidget *parent, const QString &caption, const QString &text);
// Yes/No question with the buttons "Да" and "Нет"; true when "Да" was pressed.
bool askYesNo(QWidget *parent, const QString &caption, const QString &text);
// A question whose buttons say what they do; each stands for a standard button
// (the hook sees those) and the one pressed is returned. Escape gives Cancel.
QMessageBox::StandardButton askChoice(QWidget *parent, const QString &caption, const QString &text,
                                      const QList<QPair<QMessageBox::StandardButton, QString>> &buttons);
// A message with one OK button.
void showMessage(QWidget *parent, const QString &caption, const QString &text,
                 QMessageBox::Icon icon = QMessageBox::Information);
// The application-wide error display: a box with the error's text.
void showErrorText(QWidget *parent, const QString &text);
// Text of a caught exception as the user sees it (the database's own text for database errors).
QString exceptionText(const std::exception &e);
// Class name of a caught exception, for the messages that name it.
QString exceptionClassName(const std::exception &e);

// A refusal by the database as a Russian sentence: what the user tried (the set of
// procedures, e.g. "spAuto", and the record's name as shown) and what holds the
// record. Empty when the error is none the program knows how to word.
QString refusalText(const std::exception &e, const QString &procSet = {}, const QString &record = {},
                    bool deleting = false);
// Shows an error: a known refusal in words, the engine's text under "Подробнее";
// anything else as its own text.
void showError(QWidget *parent, const std::exception &e, const QString &procSet = {}, const QString &record = {},
               bool deleting = false);
