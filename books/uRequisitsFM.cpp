/*
 * Opens the requisites list from the data module and edits it on a dictionary card that saves
 * through spCustEdit, shown modally.
 */
#include "books/uRequisitsFM.h"

#include "db/uDataDM.h"
#include "ui/uMessages.h"

#include <QScopeGuard>

TRequisitsFM::TRequisitsFM(TListDataset *ADS, const QString &AProcName, QWidget *parent)
    : TDictFM(ADS, AProcName, parent)
{
    setObjectName(QStringLiteral("RequisitsFM"));
    setWindowTitle(QStringLiteral("Основные сведения"));
}

bool TRequisitsFM::ShowRequisits(QWidget *parent)
{
    TListDataset *ds = DataDM ? DataDM->dataset(QStringLiteral("spRequisitsOpen")) : nullptr;
    if (!ds)
        return false;
    // Closes the list on every return, after a failed open as well as after the card.
    const auto closeList = qScopeGuard([ds] { ds->close(); });
    try {
        ds->close();
        ds->open();
    } catch (const std::exception &e) {
        showErrorText(parent, exceptionText(e));
        return false;
    }
    TRequisitsFM card(ds, QStringLiteral("spCustEdit"), parent);
    return card.Execute();
}
