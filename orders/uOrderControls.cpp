/*
 * Builds the small editors that the order and payment windows share: a captioned box around an
 * editor, a date filter whose minimum date means "no date", a lookup list the user may type into,
 * and a money line edit whose text converts to and from a TMoney value. dateFilterEdit and
 * hasFilterDate work as a pair: the editor starts at its minimum, and any other date counts as
 * set. setColumnShares needs the frame's columns to exist, so it runs after the frame's first
 * refresh.
 */
#include "orders/uOrderControls.h"

#include "db/uMoney.h"
#include "ui/uDateKeys.h"
#include "ui/uGridFrame.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>

#include <stdexcept>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

QGroupBox *captionedBox(QWidget *parent, const QString &caption, QWidget *editor, int width)
{
    auto *gb = new QGroupBox(caption, parent);
    auto *l = new QVBoxLayout(gb);
    l->setContentsMargins(4, 0, 4, 2);
    editor->setParent(gb);
    editor->setAccessibleName(caption);
    l->addWidget(editor);
    if (width > 0)
        gb->setFixedWidth(width);
    return gb;
}

QDateEdit *dateFilterEdit(const QString &name)
{
    auto *d = new QDateEdit;
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setMinimumDate(QDate(1900, 1, 1));
    d->setSpecialValueText(QStringLiteral(" "));
    // The editor starts at its minimum, so the special value text makes it look blank.
    d->setDate(d->minimumDate());
    makeDateClearable(d);
    return d;
}

bool hasFilterDate(const QDateEdit *edit) { return edit->date() != edit->minimumDate(); }

QComboBox *lookupFilterCombo(const QString &name)
{
    auto *c = new QComboBox;
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

void makeMoneyEdit(QLineEdit *edit)
{
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Up to twelve digits or spaces, then one point or comma with at most two digits: "-1 500,5"
    // is accepted, "1,555" is refused at the third decimal.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^-?[0-9 ]{0,12}([.,][0-9]{0,2})?$")), edit));
}

QVariant moneyValue(const QString &text)
{
    TMoney amount;
    // When TMoney::parse refuses the text, the result is a null QVariant rather than zero.
    return TMoney::parse(text, amount) ? amount.toVariant() : QVariant();
}

QString moneyEditText(const QVariant &value)
{
    if (value.isNull())
        return {};
    try {
        return TMoney::fromVariant(value).toEditText();
    } catch (const std::overflow_error &) {
        // On overflow it falls back to the double with two decimals and a comma, so 1e20 shows as
        // "100000000000000000000,00".
        return QString::number(value.toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    }
}

void setColumnShares(TGridFrame *frame, const QList<QPair<QString, int>> &widths)
{
    for (const auto &[field, width] : widths)
        if (const int c = frame->columnOf(field); c >= 0)
            frame->GridView->setBaseWidth(c, width);
    frame->GridView->fitColumns();
}
