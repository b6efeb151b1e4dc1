#include "ui/uBaseSingleForm.h"
#include "ui/uBaseForm.h"

#include <QAction>
#include <QFrame>
#include <QVBoxLayout>

TfmBaseSingleForm::TfmBaseSingleForm(QWidget *parent) : QDialog(parent)
{
    resize(553, 349);
    paintPanel(this);
    applyFormFont(this);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    pnlMain = new QFrame(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    paintPanel(pnlMain);
    lay->addWidget(pnlMain, 1);
    FRootLayout = lay;
}

TfmBaseSingleForm::~TfmBaseSingleForm() = default;

QAction *TfmBaseSingleForm::newAction(const QString &caption, const QString &objectName)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(objectName);
    a->setToolTip(caption);
    ActionList.append(a);
    return a;
}
