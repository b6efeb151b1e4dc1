/*
 * Builds the price-list window as a vertical splitter with the services frame, which takes the
 * spare height, above the packages frame. Both lists load once, on first show, packages before
 * services. After every services refresh the rows are grouped by package, and the first such
 * refresh also hides the package column and sets base widths. A later packages refresh reloads an
 * open services list.
 */
#include "books/uServicesFM.h"

#include "books/uServiceCardFM.h"
#include "ui/uGridFrame.h"

#include <QAction>
#include <QFrame>
#include <QLayout>
#include <QShowEvent>
#include <QSplitter>

namespace {
// The column key the services list is grouped by and whose column is hidden.
const QString kPackage = QStringLiteral("ID_SPAKS_LKP_SPAKS_F_SPAK_NAME");
}

TServicesFM::TServicesFM(QWidget *parent) : TfmBase(parent)
{
    setObjectName(QStringLiteral("ServicesFM"));
    setWindowTitle(QStringLiteral("Справочник услуг"));

    Splitter1 = new QSplitter(Qt::Vertical, pnlMain);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    pnlMain->layout()->addWidget(Splitter1);

    frmSpaks = TGridFrame::make(Splitter1, QStringLiteral("frmSpaks"),
                                TFrameSetup()
                                    .list(QStringLiteral("spSpaksOpen"), QStringLiteral("spSpaks"))
                                    .group(QStringLiteral("Пакеты услуг"))
                                    .captions(QStringLiteral("Новый пакет услуг"), QStringLiteral("Редактировать пакет услуг"),
                                              QStringLiteral("Вы уверены, что хотите удалить пакет услуг?"))
                                    .withCard(TFrameSetup::generatedCard()));
    frmServ = TGridFrame::make(Splitter1, QStringLiteral("frmServ"),
                               TFrameSetup()
                                   .list(QStringLiteral("spServOpen"), QStringLiteral("spServ"))
                                   .group(QStringLiteral("Услуги"))
                                   .captions(QStringLiteral("Новая услуга"), QStringLiteral("Редактировать услугу"),
                                             QStringLiteral("Вы уверены, что хотите удалить услугу?"))
                                   .withCard(TFrameSetup::cardOf<TServiceCardFM>()));
    // Adding children again reorders them, services first and packages last, so index 0 below is
    // the services frame: it stretches, and the packages keep their height.
    Splitter1->addWidget(frmServ);
    Splitter1->addWidget(frmSpaks);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({286, 237});

    // Grouped by package; a renamed or new package regroups the services.
    connect(frmServ, &TGridFrame::refreshed, this, [this] {
        const int package = frmServ->columnOf(kPackage);
        // A list without that column is left ungrouped.
        if (package < 0)
            return;
        // Hiding and widths are set once, while the grouping itself is applied again after every
        // refresh.
        if (!FGrouped) {
            FGrouped = true;
            // The group rows name the package, so its column gives its room to the
            // service's name; amounts need less than a whole money column.
            frmServ->GridView->setColumnHidden(package, true);
            const std::pair<const char *, int> widths[] = {{"SERV_NAME", 350}, {"NDS", 100}, {"PAYVALUE", 150}};
            for (const auto &[field, width] : widths)
                if (const int c = frmServ->columnOf(QString::fromLatin1(field)); c >= 0)
                    frmServ->GridView->setBaseWidth(c, width);
            frmServ->GridView->fitColumns();
        }
        frmServ->setGroupColumns({kPackage});
        frmServ->expandAll();
    });
    connect(frmSpaks, &TGridFrame::refreshed, this, [this] {
        // Before the first show, or while the services list is closed, there is nothing to reload,
        // and refreshAll covers the first load.
        if (FShown && frmServ->dataset() && frmServ->dataset()->isOpen())
            frmServ->actRefresh->trigger();
    });
}

void TServicesFM::showEvent(QShowEvent *e)
{
    TfmBase::showEvent(e);
    // FShown is set after refreshAll, so the packages refresh inside it does not also trigger a
    // services reload, which refreshAll does next anyway.
    if (!FShown) {
        refreshAll();
        FShown = true;
    }
}

void TServicesFM::refreshAll()
{
    frmSpaks->actRefresh->trigger();
    frmServ->actRefresh->trigger();
}
