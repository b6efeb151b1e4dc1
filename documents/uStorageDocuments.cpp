#include "documents/uStorageDocuments.h"

#include "db/uDataDM.h"
#include "documents/uAmountInWords.h"
#include "documents/uOrderDocuments.h"
#include "documents/uRtfDocument.h"
#include "ui/uMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void say(QWidget *parent, const QString &text)
{
    showMessage(parent, QCoreApplication::applicationName(), text, QMessageBox::NoIcon);
}

QString field(TListDataset *ds, const char *name) { return documentText(ds->value(0, QString::fromLatin1(name))); }

} // namespace

QString storageDocKind(TStorageDoc doc)
{
    return doc == TStorageDoc::Contract ? QStringLiteral("storage-contract") : QStringLiteral("storage-label");
}

QString rimsText(bool withRims) { return withRims ? QStringLiteral("с дисками") : QStringLiteral("без дисков"); }

QString MakeStorageDocument(TStorageDoc doc, int setId, QWidget *parent)
{
    TListDataset *set = DataDM->dataset(QStringLiteral("spStorageDocOpen"));
    set->close();
    set->setParam(QStringLiteral("ID_SET"), setId);
    set->open();
    if (setId <= 0 || set->rowCount() == 0) {
        say(parent, QStringLiteral("Необходимо выбрать комплект"));
        return {};
    }
    const QString kind = storageDocKind(doc);
    const QString source = DataDM->programFolder() + QStringLiteral("templates/") + kind + QStringLiteral(".dot");
    const QString target = DataDM->programFolder() + QStringLiteral("doc/") +
                           documentFileName(kind, set->value(0, QStringLiteral("STORE_NUM")).toString());
    TListDataset *requisites = DataDM->dataset(QStringLiteral("spRequisitsOpen"));
    requisites->close();
    requisites->open();

    const double price = set->value(0, QStringLiteral("PRICE")).toDouble();
    const QString tread = field(set, "TREAD");
    const QList<std::pair<QString, QString>> markers = {
        {QStringLiteral("#nomer#"), field(set, "STORE_NUM")},
        {QStringLiteral("#data#"), field(set, "TAKEN_DATE")},
        {QStringLiteral("#ClientName#"), field(set, "CUST_NAME")},
        {QStringLiteral("#ClientTel#"), field(set, "PHONES")},
        {QStringLiteral("#ClientAddress#"), field(set, "FACT_ADDR")},
        {QStringLiteral("#AvtoMarka#"), field(set, "MOD_NAME")},
        {QStringLiteral("#AvtoNomer#"), field(set, "GOSNUM")},
        {QStringLiteral("#Season#"), field(set, "SEASON_NAME")},
        {QStringLiteral("#Brand#"), field(set, "BRAND")},
        {QStringLiteral("#TModel#"), field(set, "TMODEL")},
        {QStringLiteral("#TSize#"), field(set, "TSIZE")},
        {QStringLiteral("#Count#"), field(set, "CNT")},
        {QStringLiteral("#Rims#"), rimsText(set->value(0, QStringLiteral("RIMS")).toInt() == 1)},
        {QStringLiteral("#Tread#"), tread.isEmpty() ? QStringLiteral("не измерялась") : tread + QStringLiteral(" мм")},
        {QStringLiteral("#Condition#"), field(set, "CONDITION")},
        {QStringLiteral("#Place#"), field(set, "PLACE_CODE")},
        {QStringLiteral("#DateIn#"), field(set, "TAKEN_DATE")},
        {QStringLiteral("#DatePlan#"), field(set, "PLAN_DATE")},
        {QStringLiteral("#Price#"), MoneyToText(price)},
        {QStringLiteral("#PriceP#"), AmountInWords(toMoney(price), QStringLiteral("руб."), QStringLiteral("коп."))},
        {QStringLiteral("#MainName#"), field(requisites, "CUST_NAME")},
        {QStringLiteral("#MainINN#"), field(requisites, "INNKPP")},
        {QStringLiteral("#MainSchet#"), field(requisites, "PAY_ACC")},
        {QStringLiteral("#MainAddress#"), field(requisites, "FACT_ADDR")},
        {QStringLiteral("#MainTel#"), field(requisites, "PHONES")},
        {QStringLiteral("#MainBank#"), field(requisites, "BANK")},
        {QStringLiteral("#MainKorChet#"), field(requisites, "CORR_ACC")},
        {QStringLiteral("#MainBIK#"), field(requisites, "BIK")},
        {QStringLiteral("#MainChief#"), field(requisites, "GEN_DIR")},
    };
    requisites->close();

    try {
        QDir().mkpath(QFileInfo(target).absolutePath());
        TRtfDocument document;
        document.open(source);   // the template is only read; the document goes to target
        for (const auto &[marker, value] : markers)
            document.findReplaceAll(marker, value, Qt::CaseInsensitive);
        document.saveAs(target);
    } catch (const ERtfError &e) {
        say(parent, QStringLiteral("Ошибка создания документа \r\n") + e.message());
        return {};
    } catch (const std::exception &e) {
        say(parent, QStringLiteral("Ошибка создания документа \r\n") + exceptionText(e));
        return {};
    }
    openFinishedDocument(target);
    return target;
}
