// Default number of a new payment.

#include "db/uDataDM.h"

QString TDataDM::GetCountNumPayments()
{
    const QString prefix = QStringLiteral("Платеж ");
    // The procedure answers with the highest payment key; the dialog has
    // already created its own payment, so that one is counted too.
    const QVariantMap out = Query().execProc(QStringLiteral("spGetCountNumPayments"),
                                             {prefix + QLatin1Char('%')});
    const QVariant cnt = out.value(QStringLiteral("CNT"));
    const int last = cnt.isNull() ? 0 : cnt.toInt();
    return prefix + QString::number(last + 1);
}

TListDataset *TDataDM::newPaymentsDialog(QObject *owner)
{
    return new TListDataset(&FDb, QStringLiteral("spPaymentsDialog"),
                            QStringLiteral("select * from spPaymentsDialog(:ORD_ID)"),
                            QStringLiteral("update PAY set PAYNUM = :PAYNUM where ID = :OLD_ID"), owner);
}
