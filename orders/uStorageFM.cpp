/*
 * Builds the tyre storage window with two tabs. The first lists stored sets, grouped by state and
 * narrowed by customer, car number, season, place and an overdue box. The second lists reminders
 * of sets due within a chosen number of days. The constructor only creates widgets and a
 * TFrameFilter over the sets grid; the first show does the reading, then hides and sizes columns,
 * fills the lookup combos and starts the filter timer. Giving a set back checks the current row,
 * asks for confirmation and a date, runs the give-back procedure, reloads and re-finds the row,
 * and then offers a seasonal order through a signal.
 */
#include "orders/uStorageFM.h"

#include "db/uDataDM.h"
#include "documents/uStorageDocuments.h"
#include "orders/uOrderControls.h"
#include "orders/uStorageCardFM.h"
#include "ui/uCustomDictFM.h"
#include "ui/uFilterCriteria.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"
#include "ui/uTileIcon.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The field the sets grid is grouped by in refreshStorage. showEvent hides the same field by its
// literal name.
const QString kState = QStringLiteral("STATE_NAME");
// Serves both as the season filter field and as a column key in showEvent.
const QString kSeason = QStringLiteral("ID_SEASON_LKP_SEASON_F_NAME");

// Being a function-local static, the asker is built on first call. It starts empty, which makes
// askReturnDate fall back to its own dialog.
TStorageFM::TDateAsker &dateAsker()
{
    static TStorageFM::TDateAsker asker;
    return asker;
}

// when is in and out: it comes in as the preset shown in the editor and is overwritten only when
// the user accepts. A false result means the user cancelled.
bool askReturnDate(QWidget *parent, QDateTime &when)
{
    // An installed asker, as tests set, answers instead of the modal dialog.
    if (dateAsker())
        return dateAsker()(parent, when);
    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("Выдача комплекта"));
    // The layout and all widgets are children of dlg, so edit can still be read after exec returns
    // and everything goes when dlg leaves scope.
    auto *form = new QFormLayout(&dlg);
    auto *edit = new QDateTimeEdit(when, &dlg);
    edit->setObjectName(QStringLiteral("deReturn"));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm"));
    auto *label = new QLabel(QStringLiteral("Дата выдачи:"), &dlg);
    label->setBuddy(edit);
    edit->setAccessibleName(QStringLiteral("Дата выдачи"));
    form->addRow(label, edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Выдать"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    // Cancel or closing the window returns false and leaves when untouched.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    when = edit->dateTime();
    return true;
}
} // namespace

const QString TStorageFM::GivenBackText = QStringLiteral("Комплект %1 уже выдан клиенту.");
const QString TStorageFM::SeasonalOrderText = QStringLiteral("Создать заказ на сезонную замену?");

// Passing an empty function brings back the dialog.
void TStorageFM::setReturnDateAsker(TDateAsker asker) { dateAsker() = std::move(asker); }

TStorageFM::TStorageFM(QWidget *parent) : TfmBase(parent)
{
    setObjectName(QStringLiteral("StorageFM"));
    setWindowTitle(QStringLiteral("Хранение шин"));

    PageControl = new QTabWidget(pnlMain);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    pnlMain->layout()->addWidget(PageControl);

    // ---- the sets
    auto *sets = new QWidget(PageControl);
    sets->setObjectName(QStringLiteral("tsSets"));
    auto *setsLay = new QVBoxLayout(sets);
    setsLay->setContentsMargins(0, 0, 0, 0);
    auto *gbFilter = new QGroupBox(QStringLiteral("Фильтр комплектов"), sets);
    gbFilter->setObjectName(QStringLiteral("gbFilter"));
    lcbCustomer = lookupFilterCombo(QStringLiteral("lcbCustomer"));
    lcbAuto = lookupFilterCombo(QStringLiteral("lcbAuto"));
    lcbSeason = lookupFilterCombo(QStringLiteral("lcbSeason"));
    lcbPlace = lookupFilterCombo(QStringLiteral("lcbPlace"));
    chkOverdue = new QCheckBox(QStringLiteral("только просроченные"));
    chkOverdue->setObjectName(QStringLiteral("chkOverdue"));
    auto *row = new QHBoxLayout(gbFilter);
    row->setContentsMargins(6, 2, 6, 4);
    row->addWidget(captionedBox(gbFilter, QStringLiteral("Клиент:"), lcbCustomer, 220));
    row->addWidget(captionedBox(gbFilter, QStringLiteral("Гос. номер:"), lcbAuto, 130));
    row->addWidget(captionedBox(gbFilter, QStringLiteral("Сезон:"), lcbSeason, 130));
    row->addWidget(captionedBox(gbFilter, QStringLiteral("Место:"), lcbPlace, 110));
    row->addWidget(chkOverdue, 0, Qt::AlignBottom);
    row->addStretch(1);
    setsLay->addWidget(gbFilter);

    TFrameSetup setup;
    setup.list(QStringLiteral("spStorageOpen"), QStringLiteral("spStorage"))
        .captions(QStringLiteral("Принять на хранение"), QStringLiteral("Комплект на хранении"),
                  QStringLiteral("Вы уверены, что хотите удалить выбранный комплект?"))
        .withCard(TFrameSetup::cardOf<TStorageCardFM>(), QStringLiteral("spStorageEdit"))
        .extend(TFrameAction::Refresh, [this] { refreshStorage(); })
        .needs(QStringLiteral("GiveBack"));
    // Whenever the frame calls initValues, the current filter criteria are applied again.
    setup.initValues = [this](QObject *) { FFilter->apply(); };
    frmStorage = TGridFrame::make(sets, QStringLiteral("frmStorage"), setup);
    frmStorage->actAdd->setText(QStringLiteral("Принять на хранение"));
    frmStorage->actAdd->setToolTip(QStringLiteral("Принять на хранение"));
    setsLay->addWidget(frmStorage, 1);
    PageControl->addTab(sets, QStringLiteral("Комплекты"));

    // Each entry binds an action member by reference, so the loop below fills actGiveBack,
    // actContract and actLabel in place. It also connects each action to its member-function
    // handler.
    const struct {
        QAction *&action;
        const char *name;
        QString caption;
        QIcon icon;
        void (TStorageFM::*handler)();
    } actions[] = {
        {actGiveBack, "actGiveBack", QStringLiteral("Выдать"), tileIcon(QStringLiteral("⇥"), QColor(60, 140, 90)),
         &TStorageFM::actGiveBackExecute},
        {actContract, "actContract", QStringLiteral("Договор хранения"), tileIcon(QStringLiteral("Д"), QColor(90, 90, 120)),
         &TStorageFM::actContractExecute},
        {actLabel, "actLabel", QStringLiteral("Этикетка"), tileIcon(QStringLiteral("Э"), QColor(150, 100, 60)),
         &TStorageFM::actLabelExecute},
    };
    for (const auto &a : actions) {
        a.action = newAction(a.caption, QString::fromLatin1(a.name));
        a.action->setIcon(a.icon);
        a.action->setToolTip(a.caption);
        frmStorage->sToolBar1->addAction(a.action);
        // The cast guard skips the sizing if the toolbar made no tool button for the action.
        if (auto *b = qobject_cast<QToolButton *>(frmStorage->sToolBar1->widgetForAction(a.action))) {
            b->setFixedSize(40, 40);
            b->setAccessibleName(a.caption);
        }
        connect(a.action, &QAction::triggered, this, a.handler);
    }

    // Built only after frmStorage exists, since the filter works on that frame and runs on the
    // base form's tmrFilter.
    FFilter = new TFrameFilter(frmStorage, tmrFilter, this);
    FFilter->equals(QStringLiteral("SYS_ID_CUST"), lcbCustomer)
        .equals(QStringLiteral("SYS_ID_AUTO"), lcbAuto)
        .equals(kSeason, lcbSeason)
        .equals(QStringLiteral("SYS_ID_PLACE"), lcbPlace)
        .custom(
            [this]() -> std::optional<TFilterCriteria> {
                // Unchecked gives no condition at all rather than SYS_OVERDUE = 0, so sets that
                // are not overdue stay listed.
                if (!chkOverdue->isChecked())
                    return std::nullopt;
                return TFilterCriteria::condition(QStringLiteral("SYS_OVERDUE"), TFilterOp::Equal, 1);
            },
            {chkOverdue});
    // Applying a filter reloads the grouped rows, so the groups are expanded again each time.
    connect(FFilter, &TFrameFilter::applied, this, [this] { frmStorage->expandAll(); });

    // ---- the reminders
    auto *remind = new QWidget(PageControl);
    remind->setObjectName(QStringLiteral("tsRemind"));
    auto *remindLay = new QVBoxLayout(remind);
    remindLay->setContentsMargins(0, 0, 0, 0);
    auto *gbDays = new QGroupBox(QStringLiteral("Напоминания о выдаче"), remind);
    gbDays->setObjectName(QStringLiteral("gbDays"));
    seDays = new QSpinBox(gbDays);
    seDays->setObjectName(QStringLiteral("seDays"));
    // Days from 0 to 365, starting at 14. refreshReminders passes the value to the reminders list
    // as DAYS.
    seDays->setRange(0, 365);
    seDays->setValue(14);
    seDays->setSuffix(QStringLiteral(" дн."));
    auto *daysLabel = new QLabel(QStringLiteral("Плановая выдача в ближайшие:"), gbDays);
    daysLabel->setBuddy(seDays);
    seDays->setAccessibleName(QStringLiteral("Плановая выдача в ближайшие, дней"));
    auto *note = new QLabel(QStringLiteral("и все просроченные, по дате выдачи"), gbDays);
    auto *daysRow = new QHBoxLayout(gbDays);
    daysRow->setContentsMargins(6, 2, 6, 4);
    daysRow->addWidget(daysLabel);
    daysRow->addWidget(seDays);
    daysRow->addWidget(note);
    daysRow->addStretch(1);
    remindLay->addWidget(gbDays);
    // A read-only list. Its Refresh is replaced by refreshReminders so that DAYS is set before
    // every read.
    frmRemind = TGridFrame::make(remind, QStringLiteral("frmRemind"),
                                 TFrameSetup()
                                     .list(QStringLiteral("spStorageRemindOpen"))
                                     .switchOff(TFrameAction::Add)
                                     .switchOff(TFrameAction::Edit)
                                     .switchOff(TFrameAction::Del)
                                     .replace(TFrameAction::Refresh, [this] { refreshReminders(); }));
    remindLay->addWidget(frmRemind, 1);
    PageControl->addTab(remind, QStringLiteral("Напоминания"));
    // Every change of the day count re-reads the reminders at once.
    connect(seDays, &QSpinBox::valueChanged, this, [this] { refreshReminders(); });

    setTabOrder(lcbCustomer, lcbAuto);
    setTabOrder(lcbAuto, lcbSeason);
    setTabOrder(lcbSeason, lcbPlace);
    setTabOrder(lcbPlace, chkOverdue);
    setTabOrder(chkOverdue, frmStorage->GridView);
}

// The first-show setup runs once; FShown makes later show events only call the base class.
void TStorageFM::showEvent(QShowEvent *e)
{
    TfmBase::showEvent(e);
    if (FShown)
        return;
    FShown = true;
    // Columns are looked up only after this read. A field not found (index below zero) is skipped,
    // so a list without one of these fields still opens.
    frmStorage->actRefresh->trigger();
    refreshReminders();
    // What the clerk reads at a glance fits 1366 pixels; the rest is a right click
    // on the header away (the state is the group row already).
    for (const char *field : {"STATE_NAME", "TMODEL", "TREAD", "CONDITION", "ID_ORD_LKP_ORDERS_F_ORDER_NUM", "COMMENT"})
        if (const int c = frmStorage->columnOf(QString::fromLatin1(field)); c >= 0)
            frmStorage->GridView->setColumnHidden(c, true);
    setColumnShares(frmStorage, {{QStringLiteral("STORE_NUM"), 125},
                                 {QStringLiteral("DLG_CUST_NAME"), 170},
                                 {QStringLiteral("PHONES"), 125},
                                 {QStringLiteral("DLG_GOSNUM"), 90},
                                 {QStringLiteral("MOD_NAME"), 110},
                                 {kSeason, 95},
                                 {QStringLiteral("BRAND"), 90},
                                 {QStringLiteral("TSIZE"), 95},
                                 {QStringLiteral("CNT"), 50},
                                 {QStringLiteral("RIMS_BIT"), 60},
                                 {QStringLiteral("DLG_PLACE_CODE"), 70},
                                 {QStringLiteral("TAKEN_DATE"), 110},
                                 {QStringLiteral("PLAN_DATE"), 110},
                                 {QStringLiteral("RETURN_DATE"), 110},
                                 {QStringLiteral("PRICE"), 90}});
    // The reminders list uses plain field names such as CUST_NAME, GOSNUM and PLACE_CODE rather
    // than the DLG_ names of the sets grid.
    setColumnShares(frmRemind, {{QStringLiteral("STORE_NUM"), 80},
                                {QStringLiteral("PLAN_DATE"), 110},
                                {QStringLiteral("DAYS_LEFT"), 90},
                                {QStringLiteral("CUST_NAME"), 200},
                                {QStringLiteral("PHONES"), 160},
                                {QStringLiteral("GOSNUM"), 100},
                                {QStringLiteral("SEASON_NAME"), 100},
                                {QStringLiteral("TSIZE"), 100},
                                {QStringLiteral("PLACE_CODE"), 80}});
    // The lookups are filled and left with no choice before the filter timer starts, so the first
    // filter pass narrows nothing.
    fillLookups();
    tmrFilter->start();
}

// After the read, grouping by state is set again and all groups are expanded. A season list with
// unsaved changes is left open and keeps what it holds.
void TStorageFM::refreshStorage()
{
    // The season column shows what its list holds now. The orders list behind the
    // billing-order column is the orders journal's own and is left as it stands.
    if (TListDataset *ds = DataDM->dataset(QStringLiteral("spSeasonOpen")); ds && !ds->modified())
        ds->close();
    frmStorage->Refresh();
    frmStorage->setGroupColumns({kState});
    frmStorage->expandAll();
}

void TStorageFM::refreshReminders()
{
    // Without a dataset the frame is refreshed without setting DAYS.
    if (TListDataset *ds = frmRemind->dataset())
        ds->setParam(QStringLiteral("DAYS"), seDays->value());
    frmRemind->Refresh();
}

// Each entry pairs a filter combo with the list that feeds it and the field shown.
void TStorageFM::fillLookups()
{
    const struct {
        QComboBox *combo;
        const char *dataset, *field;
    } lookups[] = {{lcbCustomer, "spCustOpen", "CUST_NAME"},
                   {lcbAuto, "spAutoOpen", "GOSNUM"},
                   {lcbSeason, "spSeasonOpen", "NAME"},
                   {lcbPlace, "spStPlaceOpen", "PLACE_CODE"}};
    // An exception stops the loop, so combos after the failing one keep their old contents. The
    // error is shown as text.
    try {
        for (const auto &l : lookups) {
            TListDataset *ds = DataDM->dataset(QString::fromLatin1(l.dataset));
            // Blocks the combo's signals while it is refilled and cleared, so the filter does not
            // react to each step. The blocker is released at the end of each pass.
            const QSignalBlocker quiet(l.combo);
            // A list with pending changes is not re-read; the combo is filled from what it already
            // holds.
            if (ds && !ds->modified())
                ds->refresh();
            fillLookupCombo(l.combo, ds, QString::fromLatin1(l.field));
            // Index -1 with empty edit text leaves the combo with no value, so its filter
            // condition is empty.
            l.combo->setCurrentIndex(-1);
            l.combo->setEditText(QString());
        }
    } catch (const std::exception &ex) {
        showErrorText(this, exceptionText(ex));
    }
}

// Returns a null QVariant when there is no dataset or no current row (currentRow below zero).
// actGiveBackExecute reads that as no set chosen.
QVariant TStorageFM::currentValue(const QString &field) const
{
    TListDataset *ds = frmStorage->dataset();
    return ds && ds->currentRow() >= 0 ? ds->fieldValue(field) : QVariant();
}

// Giving a set back is refused when no set is chosen or when the set already has a RETURN_DATE.
// Otherwise the user must confirm and then pick a date before anything is written.
void TStorageFM::actGiveBackExecute()
{
    const QVariant id = currentValue(QStringLiteral("ID"));
    if (id.isNull()) {
        showMessage(this, QApplication::applicationDisplayName(), QStringLiteral("Необходимо выбрать комплект"));
        return;
    }
    const QString num = currentValue(QStringLiteral("STORE_NUM")).toString();
    if (!currentValue(QStringLiteral("RETURN_DATE")).isNull()) {
        showMessage(this, QApplication::applicationDisplayName(), GivenBackText.arg(num), QMessageBox::Warning);
        return;
    }
    const QString question = QStringLiteral("Выдать комплект %1 (%2, %3) клиенту %4?")
                                 .arg(num, currentValue(QStringLiteral("TSIZE")).toString(),
                                      currentValue(QStringLiteral("DLG_PLACE_CODE")).toString(),
                                      currentValue(QStringLiteral("DLG_CUST_NAME")).toString());
    if (!askOkCancel(this, QStringLiteral("Подтверждение"), question))
        return;
    // The date defaults to now; the dialog or a test asker may change it.
    QDateTime when = QDateTime::currentDateTime();
    if (!askReturnDate(this, when))
        return;
    // Car and customer are read before the refresh moves the cursor. toInt turns a null into 0,
    // which the signal allows.
    const int autoId = currentValue(QStringLiteral("SYS_ID_AUTO")).toInt();
    const int custId = currentValue(QStringLiteral("SYS_ID_CUST")).toInt();
    // On failure the grid is still re-read so it shows the database's state, and no seasonal order
    // is offered.
    try {
        DataDM->Query().execProc(QStringLiteral("spStorageGiveBack"), {id, when});
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
        frmStorage->actRefresh->trigger();
        return;
    }
    frmStorage->actRefresh->trigger();
    // Puts the cursor back on the set just given back by its ID, then re-reads the reminders tab
    // as well.
    frmStorage->dataset()->locate(QStringLiteral("ID"), id);
    refreshReminders();
    // Offered only after the procedure succeeded. The signal carries the IDs taken from the row
    // before the refresh.
    if (askOkCancel(this, QStringLiteral("Сезонная замена"), SeasonalOrderText))
        emit seasonalOrderRequested(autoId, custId);
}

void TStorageFM::actContractExecute()
{
    try {
        // With no current row the ID is null and toInt passes 0. Any exception from building the
        // document is shown as text.
        MakeStorageDocument(TStorageDoc::Contract, currentValue(QStringLiteral("ID")).toInt(), this);
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
    }
}

void TStorageFM::actLabelExecute()
{
    try {
        // Same as the contract, but for the shelf label document of the current set.
        MakeStorageDocument(TStorageDoc::Label, currentValue(QStringLiteral("ID")).toInt(), this);
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
    }
}
