#include "ui/uDictForm.h"
#include "ui/uCaptionFile.h"
#include "ui/uGridFrame.h"
#include "ui/uShippedCaptions.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

TDictFM::TDictFM(TGridView *AGridView, const QString &AProcName, QWidget *parent)
    : TCustomDictFM(AGridView, AProcName, parent)
{
    init();
}

TDictFM::TDictFM(TListDataset *ADS, const QString &AProcName, QWidget *parent) : TCustomDictFM(ADS, AProcName, parent)
{
    init();
}

void TDictFM::init()
{
    setObjectName(QStringLiteral("DictFM"));
    auto *lay = new QVBoxLayout(pnlMain);
    lay->setContentsMargins(4, 4, 4, 4);
    Splitter1 = new QSplitter(Qt::Horizontal, pnlMain);
    gbNames = new QGroupBox(Splitter1);
    gbNames->setObjectName(QStringLiteral("gbNames"));
    gbValues = new QGroupBox(Splitter1);
    gbValues->setObjectName(QStringLiteral("gbValues"));
    for (QGroupBox *gb : {gbNames, gbValues}) {
        auto *l = new QVBoxLayout(gb);
        l->setContentsMargins(4, 6, 4, 4);
        l->setSpacing(4);
        l->addStretch(1);
    }
    Splitter1->addWidget(gbNames);
    Splitter1->addWidget(gbValues);
    Splitter1->setSizes({270, 307});
    Splitter1->setStretchFactor(1, 1);
    lay->addWidget(Splitter1);
    resize(577, 200);
}

void TDictFM::CreateControls()
{
    if (!gbNames->findChildren<QLabel *>().isEmpty())
        return;
    // Tab walks the editors as they are made, top to bottom, then "Принять" and "Отмена".
    for (const TCardField &f : cardFields()) {
        uppers = f.fieldName.toUpper();
        QLabel *label = CreateLabel(gbNames, f.caption, uppers + QStringLiteral("_LBL"));
        TEditorKind kind = TEditorKind::Text;
        if (GridView) {
            if (f.desc.kind == TColumnKind::Lookup)
                kind = TEditorKind::Lookup;
            else if (f.desc.kind == TColumnKind::Money)
                kind = TEditorKind::Money;
            else if (f.desc.kind == TColumnKind::Date)
                kind = TEditorKind::Date;
        }
        QWidget *ed = createEditor(f, kind, gbValues, uppers + QStringLiteral("_TCX"));
        AlignControl(ed, gbValues);
        label->setBuddy(ed);
        nameEditor(ed, labelCaption(label));
    }
    readLabelCaptions();
}

void TDictFM::DoCreateLabel(QLabel *label)
{
    auto *l = static_cast<QVBoxLayout *>(gbNames->layout());
    l->insertWidget(l->count() - 1, label);
    label->show();
    // The card grows to show every field: label bottom + the card outside its panel + 30.
    FLabelBottom = 10 + (l->count() - 1) * (25 + l->spacing());
    const int outside = height() - pnlMain->height();
    resize(width(), std::max(FLabelBottom + std::max(outside, Panel1->height()) + 30, 150));
}

void TDictFM::AlignControl(QWidget *AControl, QWidget *AParent)
{
    AControl->setFixedHeight(25);
    auto *l = static_cast<QVBoxLayout *>(AParent->layout());
    l->insertWidget(l->count() - 1, AControl);
    AControl->setEnabled(IsEnabled());
    AControl->show();   // the card is already up when its editors are made
}

void TDictFM::readLabelCaptions()
{
    // A label reads as its list's column unless the user captioned the label itself;
    // a card without a list finds its captions as a list would.
    const TCaptionFile ini(TGridFrame::captionFile());
    for (QLabel *l : gbNames->findChildren<QLabel *>()) {
        const QString key = l->objectName();
        ShippedCaptions::Source from = ShippedCaptions::Source::None;
        const QString v = ShippedCaptions::resolve(ini, objectName(), key, labelCaption(l), &from);
        if (from == ShippedCaptions::Source::UserSection || ShippedCaptions::isBare(key, labelCaption(l)))
            setLabelCaption(l, v);
    }
}

void TDictFM::writeLabelCaptions()
{
    // Only a label whose field has no caption anywhere gets an entry to rename; the
    // others follow the list's captions, so one renaming serves list and card.
    const QList<QLabel *> labels = gbNames->findChildren<QLabel *>();
    if (labels.isEmpty())
        return;
    TCaptionFile ini(TGridFrame::captionFile());
    for (QLabel *l : labels) {
        const QString key = l->objectName();
        ShippedCaptions::Source from = ShippedCaptions::Source::None;
        ShippedCaptions::resolve(ini, objectName(), key, QString(), &from);
        if (from == ShippedCaptions::Source::None)
            ini.setValue(objectName(), key, labelCaption(l));
    }
    ini.save();
}

void TDictFM::done(int r)
{
    writeLabelCaptions();
    TCustomDictFM::done(r);
}
