/*
 * Builds the customer list form. It is a single grid over spCustOpen whose cards open as
 * TCustCardFM, with a hidden filter box above it.
 */
#include "books/uCustFM.h"

#include "books/uCustCardFM.h"
#include "ui/uGridFrame.h"

#include <QAction>
#include <QGroupBox>
#include <QLayout>
#include <QShowEvent>

TCustFM::TCustFM(QWidget *parent) : TfmBase(parent)
{
    setObjectName(QStringLiteral("CustFM"));
    setWindowTitle(QStringLiteral("Справочник клиентов"));

    gbFilter = new QGroupBox(QStringLiteral("Параметры выбора"), pnlMain);
    gbFilter->setObjectName(QStringLiteral("gbFilter"));
    gbFilter->setFixedHeight(105);
    gbFilter->hide();
    pnlMain->layout()->addWidget(gbFilter);

    frmCust = TGridFrame::make(pnlMain, QStringLiteral("frmCust"),
                               TFrameSetup()
                                   .list(QStringLiteral("spCustOpen"), QStringLiteral("spCust"))
                                   .captions(QStringLiteral("Новый клиент"), QStringLiteral("Редактировать клиента"),
                                             QStringLiteral("Вы уверены, что хотите удалить выбранного клиента?"))
                                   .withCard(TFrameSetup::cardOf<TCustCardFM>(), QStringLiteral("spCustEdit")));
    pnlMain->layout()->addWidget(frmCust);
}

void TCustFM::showEvent(QShowEvent *e)
{
    TfmBase::showEvent(e);
    // Only the first show loads the list; showing the form again keeps the rows and position as
    // they were.
    if (!FShown) {
        FShown = true;
        frmCust->actRefresh->trigger();
    }
}
