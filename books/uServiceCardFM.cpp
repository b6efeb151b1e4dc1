#include "books/uServiceCardFM.h"

#include "books/uEmplDialogFM.h"
#include "db/uDataDM.h"
#include "db/uMasterLink.h"
#include "db/uUnitOfWork.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
const QString kMoneyFields[] = {QStringLiteral("PRICE"), QStringLiteral("NDS"), QStringLiteral("PAYVALUE")};
} // namespace

const QString TServiceCardFM::NegativeText =
    QStringLiteral("Значение поля «%1» не может быть отрицательным.\r\nУслуга не сохранена: исправьте значение.");

TServiceCardFM::TServiceCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent)
    : TComplexFM(AGridView, AProcName, parent)
{
    setObjectName(QStringLiteral("ServiceCardFM"));
    resize(535, 600);
    setMinimumWidth(535);

    auto *lay = new QVBoxLayout(pnlMain);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(2);
    addBoxRow(lay, {"ID"});
    gbID = FirstBox();
    addBoxRow(lay, {{"ID_SPAKS_LKP_SPAKS_F_SPAK_NAME", 206}, {"SERV_NAME", 320}});
    addBoxRow(lay, {{"PRICE", 206}, {"NDS", 103}, {"SYS_SUMM", 211}});
    PAYOUT = new TRadioGroup(pnlMain);
    PAYOUT->setObjectName(QStringLiteral("PAYOUT"));
    PAYOUT->setItems({QStringLiteral("% зарплаты"), QStringLiteral("Фикс. сумма")}, {}, 2);
    // Both choices are read whole in the larger font the card gives the group;
    // the duration makes room for them.
    PAYOUT->setMinimumWidth(204);
    addBoxRow(lay, {{PAYOUT, 204}, {"PAYVALUE", 103}, {"DURATION", 120}});
    addBoxRow(lay, {"COMMENT"});

    frmServEmpl = TGridFrame::make(pnlMain, QStringLiteral("frmServEmpl"),
                                   TFrameSetup()
                                       .list(QStringLiteral("spServEmplOpen"), QStringLiteral("spServEmpl"))
                                       .group(QStringLiteral("Сотрудники оказывающую данную услугу"))
                                       .captions({}, {}, QStringLiteral("Вы уверены, что хотите удалить выбранного сотрудника?"))
                                       .replace(TFrameAction::Add, [this] { addEmployee(); })
                                       .switchOff(TFrameAction::Edit)
                                       .needs(QStringLiteral("Add"))
                                       .follows(QStringLiteral("spServOpen"), QStringLiteral("ID"), QStringLiteral("ID_SERV")));
    frmServEmpl->setMinimumHeight(218);
    lay->addWidget(frmServEmpl, 1);

    // Enter moves on from the package field first; the key is never typed.
    FirstGroupBox = gbID;
    for (QAbstractButton *b : PAYOUT->findChildren<QRadioButton *>())
        b->installEventFilter(this);
}

void TServiceCardFM::FormShow()
{
    TComplexFM::FormShow();
    // Money is typed as a number: letters never reach the field.
    static const QRegularExpression money(QStringLiteral("^-?[0-9 \\x{00A0}]*([.,][0-9]{0,2})?$"));
    for (const QString &f : kMoneyFields)
        if (auto *ed = qobject_cast<QLineEdit *>(editorOf(f)))
            ed->setValidator(new QRegularExpressionValidator(money, ed));
    // Tab goes through the fields as they stand on the card, then the list and the buttons.
    QList<QWidget *> order;
    for (const QString &f : {QStringLiteral("ID_SPAKS_LKP_SPAKS_F_SPAK_NAME"), QStringLiteral("SERV_NAME"),
                             QStringLiteral("PRICE"), QStringLiteral("NDS")})
        if (QWidget *w = editorOf(f))
            order << w;
    for (QRadioButton *b : PAYOUT->findChildren<QRadioButton *>())
        order << b;
    for (const QString &f : {QStringLiteral("PAYVALUE"), QStringLiteral("DURATION"), QStringLiteral("COMMENT")})
        if (QWidget *w = editorOf(f))
            order << w;
    order << frmServEmpl->GridView << AdvGlowButton1 << AdvGlowButton2;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Each field's editor is named by its box's caption.
    for (QGroupBox *gb : pnlMain->findChildren<QGroupBox *>())
        if (QWidget *ed = editorOf(gb->objectName()))
            ed->setAccessibleName(gb->title());
    if (TMasterLink *link = frmServEmpl->masterLink()) {
        try {
            link->follow();
        } catch (const std::exception &e) {
            showErrorText(this, exceptionText(e));
        }
    }
}

QString TServiceCardFM::rowError() const
{
    // A price list holds no negative prices, VAT or pay-outs.
    for (const TCardField &f : cardFields()) {
        bool isMoney = false;
        for (const QString &m : kMoneyFields)
            isMoney = isMoney || f.fieldName.compare(m, Qt::CaseInsensitive) == 0;
        if (!isMoney || !Dataset)
            continue;
        const QVariant v = Dataset->fieldValue(f.fieldName);
        if (!v.isNull() && v.toDouble() < 0)
            return NegativeText.arg(f.caption);
    }
    return {};
}

void TServiceCardFM::addEmployee()
{
    const int service = GetIntValue(QStringLiteral("ID"));
    if (service <= 0)
        return;
    TEmplDialogFM dlg(this);
    if (!dlg.Execute())
        return;
    int link = 0;
    try {
        DataDM->Query().execProc(QStringLiteral("spServEmplAdd"), {service, dlg.ID});
        link = DataDM->Query().firstOutput().toInt();
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
        return;
    }
    frmServEmpl->actRefresh->trigger();
    if (TListDataset *ds = frmServEmpl->dataset())
        ds->locate(QStringLiteral("ID"), link);
}

void TServiceCardFM::done(int r)
{
    if (r != QDialog::Accepted && !FEditMode)
        discardNewService();
    TComplexFM::done(r);
}

// An abandoned new service goes with the employees assigned to it in
// this card; the links and the service are removed together or not at all. The
// frame's own removal of the new row then finds nothing left to delete.
void TServiceCardFM::discardNewService()
{
    TListDataset *links = frmServEmpl->dataset();
    const int service = GetIntValue(QStringLiteral("ID"));
    if (!links || service <= 0 || links->param(QStringLiteral("ID_SERV")).toInt() != service || links->rowCount() == 0)
        return;
    try {
        TUnitOfWork work(DataDM->db());
        for (int r = 0; r < links->rowCount(); ++r)
            DataDM->Query().execProc(QStringLiteral("spServEmplDel"), {links->value(r, QStringLiteral("ID"))});
        DataDM->Query().execProc(QStringLiteral("spServDel"), {service});
        work.commit();
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
    }
    links->close();
}
