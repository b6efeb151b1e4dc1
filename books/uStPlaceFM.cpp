/*
 * Holds three windows for storage places. The first is a list frame, loaded on first show, whose
 * new and edited rows go through the place card and are saved via spStPlaceEdit. The second is
 * that card, laid out as group boxes named after fields, which checks code and capacity before
 * saving. The third is a picker dialog over its own procedure, which accepts the current row on OK
 * or on a pick in the grid and keeps that row's values for the caller.
 */
#include "books/uStPlaceFM.h"

#include "books/uCustDialogFM.h"
#include "ui/uGridFrame.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

// ---------------------------------------------------------------- TStPlacesFM

TStPlacesFM::TStPlacesFM(QWidget *parent) : TfmBase(parent)
{
    setObjectName(QStringLiteral("StPlacesFM"));
    setWindowTitle(QStringLiteral("Места хранения"));
    frmPlaces = TGridFrame::make(pnlMain, QStringLiteral("frmPlaces"),
                                 TFrameSetup()
                                     .list(QStringLiteral("spStPlaceOpen"), QStringLiteral("spStPlace"))
                                     .group(QStringLiteral("Места хранения шин"))
                                     .captions(QStringLiteral("Новое место хранения"),
                                               QStringLiteral("Редактировать место хранения"),
                                               QStringLiteral("Вы уверены, что хотите удалить выбранное место хранения?"))
                                     .withCard(TFrameSetup::cardOf<TStPlaceCardFM>(), QStringLiteral("spStPlaceEdit")));
    pnlMain->layout()->addWidget(frmPlaces);
}

void TStPlacesFM::showEvent(QShowEvent *e)
{
    TfmBase::showEvent(e);
    if (!FShown) {
        FShown = true;
        frmPlaces->actRefresh->trigger();
    }
}

// ---------------------------------------------------------------- TStPlaceCardFM

TStPlaceCardFM::TStPlaceCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent)
    : TComplexFM(AGridView, AProcName, parent)
{
    setObjectName(QStringLiteral("StPlaceCardFM"));
    resize(420, 230);
    auto *lay = new QVBoxLayout(pnlMain);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(2);
    auto *h = new QHBoxLayout;
    // Code and capacity share one row, split three to two in width.
    for (const auto &[name, stretch] : {std::pair{"PLACE_CODE", 3}, std::pair{"CAPACITY", 2}}) {
        auto *gb = new QGroupBox(pnlMain);
        gb->setObjectName(QString::fromLatin1(name));
        gb->setMinimumHeight(48);
        h->addWidget(gb, stretch);
    }
    lay->addLayout(h);
    auto *comment = new QGroupBox(pnlMain);
    comment->setObjectName(QStringLiteral("COMMENT"));
    comment->setMinimumHeight(48);
    lay->addWidget(comment);
    // The stretch keeps the boxes at the top when the card is taller.
    lay->addStretch(1);
}

void TStPlaceCardFM::FormShow()
{
    TComplexFM::FormShow();
    // A new place holds one set until told otherwise.
    if (Dataset && Dataset->fieldValue(QStringLiteral("CAPACITY")).isNull()) {
        Dataset->setFieldValue(QStringLiteral("CAPACITY"), 1);
        loadEditors();
    }
}

QString TStPlaceCardFM::rowError() const
{
    if (!Dataset)
        return {};
    // A code made only of spaces counts as missing.
    if (Dataset->fieldValue(QStringLiteral("PLACE_CODE")).toString().trimmed().isEmpty())
        return QStringLiteral("Не указан код места хранения");
    bool ok = false;
    // The value is read as trimmed text, so a number held as a string or padded with spaces still
    // parses: " 3 " gives 3, while "2.5" and "abc" fail and "0" is below the minimum.
    const int capacity = Dataset->fieldValue(QStringLiteral("CAPACITY")).toString().trimmed().toInt(&ok);
    if (!ok || capacity < 1)
        return QStringLiteral("Вместимость места хранения — целое число комплектов больше нуля");
    return {};
}

// ---------------------------------------------------------------- TStPlaceDialogFM

TStPlaceDialogFM::TStPlaceDialogFM(QWidget *parent) : TfmDialog(parent)
{
    setObjectName(QStringLiteral("StPlaceDialogFM"));
    setWindowTitle(QStringLiteral("Выбор места хранения"));
    resize(560, 420);
    auto *lay = new QVBoxLayout(pnlMain);
    lay->setContentsMargins(4, 4, 4, 4);
    auto *hint = new QLabel(QStringLiteral("Места со свободным местом; сначала пустые."), pnlMain);
    lay->addWidget(hint);
    frmPlaces = TGridFrame::make(pnlMain, QStringLiteral("frmPlaces"),
                                 pickerList(QStringLiteral("spStPlaceDialog"), [this] { clickOK(); }));
    lay->addWidget(frmPlaces, 1);
    // OK passes the current row and FChosen to acceptCurrentRow, and value() later reads FChosen
    // by upper-cased field name.
    connect(actOK, &QAction::triggered, this, [this] { acceptCurrentRow(this, frmPlaces, FChosen); });
}

void TStPlaceDialogFM::FormShow()
{
    // The previous choice is dropped, so value() returns an invalid QVariant until a row is
    // accepted again.
    FChosen.clear();
    frmPlaces->actRefresh->trigger();
    // With an empty list there is nothing to choose, so OK stays disabled.
    actOK->setEnabled(frmPlaces->dataset() && frmPlaces->dataset()->rowCount() > 0);
    frmPlaces->GridView->setFocus();
}
