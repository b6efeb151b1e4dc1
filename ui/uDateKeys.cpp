/*
 * Makes a date field whose minimum stands for "no date" clearable by key. One filter object per
 * field watches both the field and its calendar popup: Delete or Backspace resets the field to its
 * minimum, and a calendar opened on an empty field turns to the current month.
 */
#include "ui/uDateKeys.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

namespace {
class TDateClearer : public QObject {
public:
    // The filter is a child of the edit, so it is deleted with it.
    explicit TDateClearer(QDateTimeEdit *edit) : QObject(edit), FEdit(edit) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == FEdit && event->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(event);
            // Only a bare key clears (a keypad flag is allowed), and a read-only field keeps its
            // date.
            if ((k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace) &&
                (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !FEdit->isReadOnly()) {
                // The whole date goes: a half-erased one would come back when the field is left.
                FEdit->setDateTime(FEdit->minimumDateTime());
                // Consuming the key stops the edit from erasing just one section.
                return true;
            }
        }
        if (event->type() == QEvent::Show && FEdit && watched == FEdit->calendarWidget() &&
            FEdit->dateTime() == FEdit->minimumDateTime()) {
            // Only the page: selecting a day would set the field.
            const QDate today = QDate::currentDate();
            FEdit->calendarWidget()->setCurrentPage(today.year(), today.month());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QDateTimeEdit> FEdit;
};
} // namespace

void makeDateClearable(QDateTimeEdit *edit)
{
    // Without special value text the minimum would show as a real date, so there is no blank to
    // clear to.
    if (!edit || edit->specialValueText().isEmpty())
        return;
    auto *c = new TDateClearer(edit);
    edit->installEventFilter(c);
    // Only a calendar that exists at this call is watched.
    if (edit->calendarPopup() && edit->calendarWidget())
        edit->calendarWidget()->installEventFilter(c);
}
