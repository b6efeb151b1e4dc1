#include "orders/uOrderControls.h"
#include "ui/uDateKeys.h"
#include "ui/uGridFrame.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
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
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^-?[0-9 ]{0,12}([.,][0-9]{0,2})?$")), edit));
}

QVariant moneyValue(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? QVariant(v) : QVariant();
}

QString moneyEditText(const QVariant &value)
{
    if (value.isNull())
        return {};
    QLocale ru(QLocale::Russian, QLocale::Russia);
    ru.setNumberOptions(QLocale::OmitGroupSeparator);
    return ru.toString(value.toDouble(), 'f', 2);
}

void setColumnShares(TGridFrame *frame, const QList<QPair<QString, int>> &widths)
{
    for (const auto &[field, width] : widths)
        if (const int c = frame->columnOf(field); c >= 0)
            frame->GridView->setBaseWidth(c, width);
    frame->GridView->fitColumns();
}
