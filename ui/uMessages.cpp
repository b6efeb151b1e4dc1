#include "ui/uMessages.h"
#include "db/uFbDatabase.h"
#include "db/uUnitOfWork.h"

#include <QAbstractButton>
#include <QApplication>

namespace {
TUiMessageHook &hook()
{
    static TUiMessageHook h;
    return h;
}

QMessageBox::StandardButton run(QWidget *parent, const TUiMessage &m)
{
    if (hook())
        return hook()(m);
    QMessageBox box(m.icon, m.caption, m.text, m.buttons, parent);
    if (QAbstractButton *b = box.button(QMessageBox::Yes))
        b->setText(QStringLiteral("Да"));
    if (QAbstractButton *b = box.button(QMessageBox::No))
        b->setText(QStringLiteral("Нет"));
    return QMessageBox::StandardButton(box.exec());
}
} // namespace

void setUiMessageHook(TUiMessageHook h) { hook() = std::move(h); }

namespace {
// A step that met another workstation's write asks the user at the active window.
const bool kConflictPromptSet = [] {
    TUnitOfWork::setConflictPrompt([] {
        return run(QApplication::activeWindow(),
                   {QMessageBox::Question, QStringLiteral("Шиномонтаж"), QString::fromUtf8(kWriteConflictText),
                    QMessageBox::Yes | QMessageBox::No}) == QMessageBox::Yes;
    });
    return true;
}();
} // namespace

bool askOkCancel(QWidget *parent, const QString &caption, const QString &text)
{
    return run(parent, {QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel}) ==
           QMessageBox::Ok;
}

bool askYesNo(QWidget *parent, const QString &caption, const QString &text)
{
    return run(parent, {QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No}) == QMessageBox::Yes;
}

QMessageBox::StandardButton askChoice(QWidget *parent, const QString &caption, const QString &text,
                                      const QList<QPair<QMessageBox::StandardButton, QString>> &buttons)
{
    QMessageBox::StandardButtons all;
    for (const auto &b : buttons)
        all |= b.first;
    if (hook())
        return hook()({QMessageBox::Question, caption, text, all});
    QMessageBox box(QMessageBox::Question, caption, text, all, parent);
    for (const auto &b : buttons)
        if (QAbstractButton *button = box.button(b.first))
            button->setText(b.second);
    if (all.testFlag(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.standardButton(box.clickedButton());
}

void showMessage(QWidget *parent, const QString &caption, const QString &text, QMessageBox::Icon icon)
{
    run(parent, {icon, caption, text, QMessageBox::Ok});
}

void showErrorText(QWidget *parent, const QString &text)
{
    QString caption = QApplication::applicationDisplayName();
    if (caption.isEmpty())
        caption = QStringLiteral("Ошибка");
    run(parent, {QMessageBox::Critical, caption, text, QMessageBox::Ok});
}

QString exceptionText(const std::exception &e)
{
    return errorMessage(e);
}

QString exceptionClassName(const std::exception &e)
{
    if (dynamic_cast<const EDatabaseError *>(&e))
        return QStringLiteral("EDatabaseError");
    return QStringLiteral("Exception");
}
