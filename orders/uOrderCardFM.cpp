#include "orders/uOrderCardFM.h"

TOrderCardFM::TOrderCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent)
    : TComplexFM(AGridView, AProcName, parent)
{
    setObjectName(QStringLiteral("OrderCardFM"));
}
