#pragma once
// Small pieces the money windows share: an editor in a captioned box, and money
// typed and shown the way a cashier writes it.

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QComboBox;
class QDateEdit;
class QGroupBox;
class TGridFrame;
class QLineEdit;
class QWidget;

// A box captioned caption holding editor; the caption also names the editor for
// screen readers. width 0: as the layout gives.
QGroupBox *captionedBox(QWidget *parent, const QString &caption, QWidget *editor, int width = 0);

// A date filter editor: its minimum, shown blank, is "no date".
QDateEdit *dateFilterEdit(const QString &name);
bool hasFilterDate(const QDateEdit *edit);
// A filter list the user may also type into; an empty text chooses nothing.
QComboBox *lookupFilterCombo(const QString &name);

// A line edit for an amount: right-aligned, digits with at most two after the
// comma (or point), an optional minus.
void makeMoneyEdit(QLineEdit *edit);
// The amount in a text as typed ("1 500,5"); null when there is none.
QVariant moneyValue(const QString &text);
// An amount as it is typed ("1500,50"); empty for null.
QString moneyEditText(const QVariant &value);

// Gives some of a frame's columns their own share of the width (after its first
// refresh made them): the money columns of a journal need far less than a
// generic list gives them, and the dates beside them then show whole.
void setColumnShares(TGridFrame *frame, const QList<QPair<QString, int>> &widths);
