/*
 * Builds the car list form and the filter box it shares with the car picker. TAutoFilterBox lays
 * out three editable combos and ties them to a TFrameFilter over a grid: the plate matches by its
 * beginning, and the model and owner must equal the chosen item. The combos are filled from the
 * data module's car, model and customer datasets through listItems and refill. TAutoFM puts the
 * box above the car grid and replaces the grid's refresh with refreshAll. refreshAll rereads the
 * lookup datasets, the grid and the lists, then filters again.
 */
#include "books/uAutoFM.h"

#include "books/uAutoCardFM.h"
#include "db/uDataDM.h"
#include "ui/uFilterCriteria.h"
#include "ui/uGridFrame.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSet>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Grid columns the model and owner combos filter on. The car list passes kModelLookup as
// modelColumn, while every box filters the owner on kOwnerLookup.
const QString kModelLookup = QStringLiteral("ID_MOD_LKP_MODAUTO_F_MOD_NAME");
const QString kOwnerLookup = QStringLiteral("ID_CUST_LKP_CUST_F_CUST_NAME");

// Refills a list of (text, key) items in one go (the owner list may hold every
// customer); an empty first item stands for "any".
void refill(QComboBox *combo, const QList<std::pair<QString, QVariant>> &items)
{
    // What was chosen or typed is saved first, because setModel replaces every item. The key (when
    // an item was chosen) and the text are put back afterwards.
    const QString text = combo->currentText();
    const QVariant key = combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
    // Signals stay blocked for the whole rebuild, so swapping the model and restoring the
    // selection emit no change signals.
    QSignalBlocker block(combo);
    // The model is parented to the combo, and all items go in with one appendColumn call rather
    // than one insert per row.
    auto *model = new QStandardItemModel(combo);
    QList<QStandardItem *> rows;
    rows.reserve(items.size() + 1);
    // Index 0 is the empty "any" item and has no key.
    rows << new QStandardItem(QString());
    for (const auto &[t, k] : items) {
        auto *item = new QStandardItem(t);
        item->setData(k, Qt::UserRole);
        rows << item;
    }
    model->appendColumn(rows);
    combo->setModel(model);
    // The key is tried first, then the exact text. A customer chosen with key 12 stays chosen even
    // after a rename. A typed text that matches no item leaves index 0, and the text is written
    // back into the edit field.
    int keep = key.isValid() ? combo->findData(key) : -1;
    if (keep < 0)
        keep = combo->findText(text, Qt::MatchExactly);
    combo->setCurrentIndex(keep >= 0 ? keep : 0);
    if (keep < 0)
        combo->setEditText(text);
}

// Reads (text, key) pairs from a data module dataset. It returns an empty list when there is no
// data module, no such dataset, or either column is missing. Rows with an empty text are skipped.
// Without keys, each text appears once and the keys are invalid. With keys, every row is kept, so
// two customers with one name become two items.
QList<std::pair<QString, QVariant>> listItems(const QString &dataset, const QString &textField, bool withKeys,
                                              bool reread = false)
{
    QList<std::pair<QString, QVariant>> items;
    TListDataset *ds = DataDM ? DataDM->dataset(dataset) : nullptr;
    if (!ds)
        return items;
    // With reread set, an open dataset with no pending changes is refreshed, so rows added
    // elsewhere appear. Otherwise the dataset is only opened.
    if (reread && ds->isOpen() && !ds->modified())
        ds->refresh();
    else
        ds->open();
    const int idCol = ds->fieldIndex(QStringLiteral("ID"));
    const int textCol = ds->fieldIndex(textField);
    if (idCol < 0 || textCol < 0)
        return items;
    QSet<QString> seen;
    for (int r = 0; r < ds->rowCount(); ++r) {
        const QString t = ds->value(r, textCol).toString();
        // A car with two owners is two rows of the car list, but one plate.
        if (t.isEmpty() || (!withKeys && seen.contains(t)))
            continue;
        seen.insert(t);
        items.append({t, withKeys ? ds->value(r, idCol) : QVariant()});
    }
    return items;
}
} // namespace

// ---------------------------------------------------------------- TAutoFilterBox

TAutoFilterBox::TAutoFilterBox(QGroupBox *host, TGridFrame *frame, QTimer *timer, const QString &modelColumn)
    : QObject(host)
{
    // The three fixed-width boxes sit side by side, and the trailing stretch keeps them packed at
    // the left.
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(6, 2, 6, 4);
    row->addWidget(gbGOSNUM = makeBox(host, QStringLiteral("gbGOSNUM"), QStringLiteral("Гос. номер"), GOSNUM_TCX,
                                      QStringLiteral("GOSNUM_TCX")));
    row->addWidget(MODEX_TCX = makeBox(host, QStringLiteral("MODEX_TCX"), QStringLiteral("Модель"), MOD_AUTO,
                                       QStringLiteral("MOD_AUTO")));
    row->addWidget(gbCUST = makeBox(host, QStringLiteral("gbCUST"), QStringLiteral("Владелец"), CUST_TCX,
                                    QStringLiteral("CUST_TCX")));
    row->addStretch(1);

    // The plate matches by its beginning. Model and owner must equal the chosen item, with the
    // model on the column given by the caller.
    filter = new TFrameFilter(frame, timer, this);
    filter->beginsWith(QStringLiteral("GOSNUM"), GOSNUM_TCX)
        .equals(modelColumn, MOD_AUTO)
        .equals(kOwnerLookup, CUST_TCX);
    // The lists follow the books: a model or customer added elsewhere is offered here.
    refillOnFocus(GOSNUM_TCX, [this] { refill(GOSNUM_TCX, listItems(QStringLiteral("spAutoOpen"), QStringLiteral("GOSNUM"), false)); });
    refillOnFocus(MOD_AUTO, [this] { refill(MOD_AUTO, listItems(QStringLiteral("spModAutoOpen"), QStringLiteral("MOD_NAME"), true, true)); });
    refillOnFocus(CUST_TCX, [this] { refill(CUST_TCX, listItems(QStringLiteral("spCustOpen"), QStringLiteral("CUST_NAME"), true, true)); });
}

// Builds one titled box, 212 wide, holding an editable combo, and hands the combo back through the
// combo reference. NoInsert keeps typed text out of the list, and completion pops up matches
// whatever their case.
QGroupBox *TAutoFilterBox::makeBox(QGroupBox *host, const QString &name, const QString &caption, QComboBox *&combo,
                                   const QString &comboName)
{
    auto *gb = new QGroupBox(caption, host);
    gb->setObjectName(name);
    gb->setFixedWidth(212);
    gb->setMinimumHeight(35);
    auto *lay = new QVBoxLayout(gb);
    lay->setContentsMargins(4, 0, 4, 2);
    combo = new QComboBox(gb);
    combo->setObjectName(comboName);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
    combo->setAccessibleName(caption);
    lay->addWidget(combo);
    return gb;
}

// No reread here. refreshAll closes the model and customer datasets before calling this, so the
// opens below read them anew.
void TAutoFilterBox::fill()
{
    refill(GOSNUM_TCX, listItems(QStringLiteral("spAutoOpen"), QStringLiteral("GOSNUM"), false));
    refill(MOD_AUTO, listItems(QStringLiteral("spModAutoOpen"), QStringLiteral("MOD_NAME"), true));
    refill(CUST_TCX, listItems(QStringLiteral("spCustOpen"), QStringLiteral("CUST_NAME"), true));
}

// ---------------------------------------------------------------- TAutoFM

TAutoFM::TAutoFM(QWidget *parent) : TfmBase(parent)
{
    setObjectName(QStringLiteral("AutoFM"));
    setWindowTitle(QStringLiteral("Справочник автомобилей"));

    gbFilter = new QGroupBox(QStringLiteral("Параметры выбора"), pnlMain);
    gbFilter->setObjectName(QStringLiteral("gbFilter"));
    gbFilter->setMinimumHeight(55);
    pnlMain->layout()->addWidget(gbFilter);

    // The Refresh action runs refreshAll, so refreshing the grid also renews the lookups and the
    // filter lists.
    frmAuto = TGridFrame::make(pnlMain, QStringLiteral("frmAuto"),
                               TFrameSetup()
                                   .list(QStringLiteral("spAutoOpen"), QStringLiteral("spAuto"))
                                   .group(QStringLiteral("Автомобили"))
                                   .captions(QStringLiteral("Новый автомобиль"),
                                             QStringLiteral("Редактировать параметры автомобиля"),
                                             QStringLiteral("Вы уверены, что хотите удалить выбранный автомобиль?"))
                                   .withCard(TFrameSetup::cardOf<TAutoCardFM>(), QStringLiteral("spAutoEdit"))
                                   .replace(TFrameAction::Refresh, [this] { refreshAll(); }));
    pnlMain->layout()->addWidget(frmAuto);

    // The box builds itself inside gbFilter and filters frmAuto on the form's tmrFilter. Its model
    // combo filters the kModelLookup column.
    Filter = new TAutoFilterBox(gbFilter, frmAuto, tmrFilter, kModelLookup);
    // After each filtering every group of the grid is expanded, so the matching cars show.
    connect(Filter->filter, &TFrameFilter::applied, this, [this] { frmAuto->expandAll(); });
}

void TAutoFM::showEvent(QShowEvent *e)
{
    TfmBase::showEvent(e);
    // Only the first show refreshes; later shows keep the list and the filter as they were.
    if (!FShown) {
        FShown = true;
        frmAuto->actRefresh->trigger();
    }
}

void TAutoFM::refreshAll()
{
    // The model and owner columns and the filter lists show what these lists hold now.
    for (const char *name : {"spModAutoOpen", "spCustOpen"})
        if (TListDataset *ds = DataDM->dataset(QString::fromLatin1(name)))
            ds->close();
    // This runs after the two closes, so the grid's lookups read those lists anew. fill() then
    // reopens them for the combos.
    frmAuto->Refresh();
    Filter->fill();
    // Filtered anew: the car just added (NewID) is in sight whatever the filter says.
    Filter->filter->apply();
}
