/*
 * Builds and drives the storage card, a TComplexFM over one row of a stored tyre set. The
 * constructor lays out the fields in rows of named group boxes, with a plain check box for each
 * field ending in _BIT, and records the first group box. FormShow disables the number, proposes a
 * plan date for a new set, connects the customer, car and place pickers and sets the tab order.
 * Each picker writes its choice into the row through setFields, which posts at once and reloads
 * the editors. rowError holds the checks a row must pass.
 */
#include "orders/uStorageCardFM.h"

#include "books/uAutoDialogFM.h"
#include "books/uCustDialogFM.h"
#include "books/uStPlaceFM.h"
#include "ui/uMessages.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

TStorageCardFM::TStorageCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent)
    : TComplexFM(AGridView, AProcName, parent)
{
    setObjectName(QStringLiteral("StorageCardFM"));
    resize(820, 470);

    auto *lay = new QVBoxLayout(pnlMain);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(2);
    // Only a group box can become FirstGroupBox; check boxes never count.
    QGroupBox *first = nullptr;
    auto row = [&](std::initializer_list<std::pair<const char *, int>> boxes) {
        auto *h = new QHBoxLayout;
        h->setSpacing(2);
        for (const auto &[name, stretch] : boxes) {
            QWidget *w;
            // A field whose name ends in _BIT gets a check box in place of a group box.
            if (QLatin1String(name).endsWith(QLatin1String("_BIT"))) {
                w = new QCheckBox(pnlMain);   // a check box is its own editor
            } else {
                auto *gb = new QGroupBox(pnlMain);
                gb->setMinimumHeight(48);
                if (!first)
                    first = gb;
                w = gb;
            }
            w->setObjectName(QString::fromLatin1(name));
            // The stretch values share a row's width; in the customer row the name takes 5 parts
            // and the phones 3.
            h->addWidget(w, stretch);
        }
        lay->addLayout(h);
    };
    row({{"STORE_NUM", 2}, {"TAKEN_DATE", 3}, {"PLAN_DATE", 3}, {"ID_SEASON_LKP_SEASON_F_NAME", 3}});
    row({{"DLG_CUST_NAME", 5}, {"PHONES", 3}});
    row({{"DLG_GOSNUM", 3}, {"MOD_NAME", 5}});
    row({{"BRAND", 3}, {"TMODEL", 3}, {"TSIZE", 3}, {"CNT", 1}});
    row({{"RIMS_BIT", 2}, {"TREAD", 2}, {"CONDITION", 6}});
    row({{"DLG_PLACE_CODE", 3}, {"PRICE", 3}, {"ID_ORD_LKP_ORDERS_F_ORDER_NUM", 3}});
    row({{"COMMENT", 1}});
    lay->addStretch(1);
    FirstGroupBox = first;
}

void TStorageCardFM::FormShow()
{
    TComplexFM::FormShow();
    // The number is the counter's; a new set is kept for a season by default.
    if (auto *gb = pnlMain->findChild<QGroupBox *>(QStringLiteral("STORE_NUM")))
        gb->setEnabled(false);
    // The plan date is proposed only for a new row that has none; stored rows keep theirs.
    if (Dataset && !FEditMode && Dataset->fieldValue(QStringLiteral("PLAN_DATE")).isNull()) {
        QDateTime taken = Dataset->fieldValue(QStringLiteral("TAKEN_DATE")).toDateTime();
        // A missing or invalid taken date falls back to today at midnight.
        if (!taken.isValid())
            taken = QDateTime(QDate::currentDate(), QTime(0, 0));
        // The date is moved DefaultMonths months ahead, at midnight. QDate::addMonths keeps the
        // day of the month and clamps it to the last day of a shorter month, so the 31st can
        // become the 30th.
        Dataset->setFieldValue(QStringLiteral("PLAN_DATE"), QDateTime(taken.date().addMonths(DefaultMonths), QTime(0, 0)));
        // The editors are reloaded so the proposed date shows.
        loadEditors();
    }
    const std::pair<const char *, void (TStorageCardFM::*)()> pickers[] = {
        {"DLG_CUST_NAME", &TStorageCardFM::pickCustomer},
        {"DLG_GOSNUM", &TStorageCardFM::pickCar},
        {"DLG_PLACE_CODE", &TStorageCardFM::pickPlace},
    };
    // Only fields whose editor is a TButtonEdit get a picker, and UniqueConnection keeps repeated
    // shows from connecting twice.
    for (const auto &[field, step] : pickers)
        if (auto *be = qobject_cast<TButtonEdit *>(editorOf(QString::fromLatin1(field))))
            connect(be, &TButtonEdit::buttonClicked, this, step, Qt::UniqueConnection);
    // A place is only ever picked: the picker knows which have room.
    if (auto *place = qobject_cast<TButtonEdit *>(editorOf(QStringLiteral("DLG_PLACE_CODE")))) {
        place->lineEdit()->setReadOnly(true);
        place->button()->setToolTip(QStringLiteral("Выбрать место со свободным местом"));
    }
    // Tab walks the fields as they stand on the card, then the buttons.
    QList<QWidget *> order;
    // The direct children of pnlMain are the boxes and check boxes in creation order. Each is
    // mapped to its editor by its name, and those without one are skipped.
    for (QWidget *w : pnlMain->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (QWidget *ed = editorOf(w->objectName()))
            order << ed;
    order << AdvGlowButton1 << AdvGlowButton2;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// All values are set before a single post. On failure the error is shown, and the editors are
// still reloaded from the row.
void TStorageCardFM::setFields(const QList<std::pair<QString, QVariant>> &values)
{
    if (!Dataset)
        return;
    try {
        for (const auto &[field, value] : values)
            Dataset->setFieldValue(field, value);
        Dataset->post();
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
    }
    loadEditors();
}

void TStorageCardFM::pickCustomer()
{
    // The dialog is destroyed when the method returns, so its values are read before that.
    auto dlg = std::make_unique<TCustDialogFM>(this);
    dlg->setWindowTitle(QStringLiteral("Выбор клиента"));
    if (!dlg->Execute())
        return;
    // The key goes into the SYS_ID field, and the shown values go into the displayed fields.
    setFields({{QStringLiteral("SYS_ID_CUST"), dlg->ID},
               {QStringLiteral("DLG_CUST_NAME"), dlg->value(QStringLiteral("CUST_NAME"))},
               {QStringLiteral("PHONES"), dlg->value(QStringLiteral("PHONES"))}});
}

void TStorageCardFM::pickCar()
{
    auto dlg = std::make_unique<TAutoDialogFM>(this);
    dlg->setWindowTitle(QStringLiteral("Выбор автомобиля"));
    if (!dlg->Execute())
        return;
    setFields({{QStringLiteral("SYS_ID_AUTO"), dlg->ID},
               {QStringLiteral("DLG_GOSNUM"), dlg->value(QStringLiteral("GOSNUM"))},
               {QStringLiteral("MOD_NAME"), dlg->value(QStringLiteral("MOD_NAME"))}});
}

void TStorageCardFM::pickPlace()
{
    auto dlg = std::make_unique<TStPlaceDialogFM>(this);
    if (!dlg->Execute())
        return;
    setFields({{QStringLiteral("SYS_ID_PLACE"), dlg->ID},
               {QStringLiteral("DLG_PLACE_CODE"), dlg->value(QStringLiteral("PLACE_CODE"))}});
}

QString TStorageCardFM::rowError() const
{
    // Without a dataset there is nothing to check, and the row passes.
    if (!Dataset)
        return {};
    // Text checks ignore surrounding spaces, so a name of blanks counts as empty.
    auto text = [this](const char *f) { return Dataset->fieldValue(QString::fromLatin1(f)).toString().trimmed(); };
    if (text("DLG_CUST_NAME").isEmpty())
        return QStringLiteral("Не указан клиент");
    // The season is checked for null, not for empty text.
    if (Dataset->fieldValue(QStringLiteral("ID_SEASON_LKP_SEASON_F_NAME")).isNull())
        return QStringLiteral("Не указан сезон шин");
    if (text("TSIZE").isEmpty())
        return QStringLiteral("Не указан размер шин, например 205/55 R16");
    bool ok = false;
    // CNT must parse as an integer from 1 to 8; 4 passes, while 0, 4.5 and empty text fail.
    const int cnt = text("CNT").toInt(&ok);
    if (!ok || cnt < 1 || cnt > 8)
        return QStringLiteral("Количество шин в комплекте — целое число от 1 до 8");
    // Tread depth is optional. A comma is read as a decimal point, so 6,5 is 6.5, and the value
    // must lie from 0 to 30.
    if (!text("TREAD").isEmpty()) {
        QString t = text("TREAD");
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        const double depth = t.toDouble(&ok);
        if (!ok || depth < 0 || depth > 30)
            return QStringLiteral("Глубина протектора — число миллиметров от 0 до 30, например 6,5");
    }
    // A place counts only once its key is set, which only the place picker does.
    if (Dataset->fieldValue(QStringLiteral("SYS_ID_PLACE")).isNull())
        return QStringLiteral("Не указано место хранения: выберите его кнопкой «…»");
    const QDateTime taken = Dataset->fieldValue(QStringLiteral("TAKEN_DATE")).toDateTime();
    const QDateTime plan = Dataset->fieldValue(QStringLiteral("PLAN_DATE")).toDateTime();
    // The check runs only when both dates are valid; equal dates pass.
    if (taken.isValid() && plan.isValid() && plan < taken)
        return QStringLiteral("Плановая дата выдачи раньше даты приёма");
    return {};
}
