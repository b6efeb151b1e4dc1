#include "ui/uDictForm.h"
#include "ui/uGridFrame.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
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
        label->setBuddy(ed);   // the label names the editor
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
    QSettings ini(TGridFrame::captionFile(), QSettings::IniFormat);
    ini.beginGroup(objectName());
    for (QLabel *l : gbNames->findChildren<QLabel *>())
        l->setText(ini.value(l->objectName(), l->text()).toString());
}

void TDictFM::writeLabelCaptions()
{
    const QList<QLabel *> labels = gbNames->findChildren<QLabel *>();
    if (labels.isEmpty())
        return;
    QSettings ini(TGridFrame::captionFile(), QSettings::IniFormat);
    ini.beginGroup(objectName());
    for (QLabel *l : labels)
        ini.setValue(l->objectName(), l->text());
    ini.endGroup();
    ini.sync();
}

void TDictFM::done(int r)
{
    writeLabelCaptions();
    TCustomDictFM::done(r);
}
