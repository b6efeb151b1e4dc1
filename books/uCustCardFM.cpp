/*
 * Builds the customer card. Rows of titled field boxes hold the customer's own columns. Below
 * them, a tab page of four read-only lists follows the card's row through the card dataset's ID
 * and each list's ID_CUSTOMER. FormShow links those lists to the shown customer after the base
 * class's FormShow has run.
 */
#include "books/uCustCardFM.h"

#include "db/uMasterLink.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

TCustCardFM::TCustCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent)
    : TComplexFM(AGridView, AProcName, parent)
{
    setObjectName(QStringLiteral("CustCardFM"));

    auto *lay = new QVBoxLayout(pnlMain);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(2);
    // Rows of fields, each field as wide as designed relative to its neighbours; a
    // box holds its title and a whole line of text.
    for (const char *wide : {"ID", "CUST_NAME", "FULL_NAME", "JUR_ADDR", "FACT_ADDR"})
        addBoxRow(lay, {wide}, 48);
    // The three-field rows share the widths 175, 190 and 167, so their columns line up. Every
    // split row, the two-field one included, totals 532.
    addBoxRow(lay, {{"PHONES", 175}, {"INNKPP", 190}, {"OKONH", 167}}, 48);
    addBoxRow(lay, {{"OKPO", 175}, {"FAX", 190}, {"EMAILS", 167}}, 48);
    addBoxRow(lay, {"BANK"}, 48);
    addBoxRow(lay, {{"BIK", 175}, {"PAY_ACC", 190}, {"CORR_ACC", 167}}, 48);
    addBoxRow(lay, {{"GEN_DIR", 275}, {"GLAV_BUH", 257}}, 48);
    addBoxRow(lay, {"CONTACT"}, 48);
    addBoxRow(lay, {"COMMENT"}, 48);

    // The tab page has a fixed height of 193, so it does not grow or shrink with the card window.
    PageControl = new QTabWidget(pnlMain);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setFixedHeight(193);
    // Name of the card's dataset. Every tab links the card's ID to the ID_CUSTOMER column of its
    // own list.
    const QString card = Dataset ? Dataset->name() : QString();
    // Each tab is a list with add, edit and delete switched off, so the card only shows the
    // customer's records.
    auto tab = [&](const QString &caption, const QString &name, const QString &list) {
        TGridFrame *f = TGridFrame::make(PageControl, name,
                                         TFrameSetup()
                                             .list(list)
                                             .switchOff(TFrameAction::Add)
                                             .switchOff(TFrameAction::Edit)
                                             .switchOff(TFrameAction::Del)
                                             .follows(card, QStringLiteral("ID"), QStringLiteral("ID_CUSTOMER")));
        PageControl->addTab(f, caption);
        return f;
    };
    frmOrders = tab(QStringLiteral("Заказы"), QStringLiteral("frmOrders"), QStringLiteral("spCustOrdersOpen"));
    frmPayments = tab(QStringLiteral("Платежи"), QStringLiteral("frmPayments"), QStringLiteral("spCustPaymentsOpen"));
    frmAuto = tab(QStringLiteral("Автомобили"), QStringLiteral("frmAuto"), QStringLiteral("spCustAutoOpen"));
    frmStorage = tab(QStringLiteral("Хранение"), QStringLiteral("frmStorage"), QStringLiteral("spCustStorageOpen"));
    PageControl->setCurrentIndex(0);
    lay->addWidget(PageControl);
    resize(522, 860);
}

void TCustCardFM::FormShow()
{
    TComplexFM::FormShow();
    // If one list fails to follow, the lists after it in this order stay unlinked. The error text
    // is shown instead of the exception leaving FormShow.
    try {
        for (TGridFrame *f : {frmAuto, frmOrders, frmPayments, frmStorage})
            f->masterLink()->follow();
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
    }
}
