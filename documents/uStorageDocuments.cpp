/*
 * Produces a storage paper for one tyre set. It reads the set and the shop's requisites into
 * private list copies and builds a marker-to-value table from them. It then opens the kind's
 * template, replaces every marker, saves the result under the document folder and opens it. Each
 * failure is reported to the user, and the function returns an empty string instead of a path.
 */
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

#include <memory>

namespace {

// Shows a message titled with the application name and without an icon, for the user-facing
// failures below.
void say(QWidget *parent, const QString &text)
{
    showMessage(parent, QCoreApplication::applicationName(), text, QMessageBox::NoIcon);
}

// Reads the named column of the dataset's first row and turns it into document text through
// documentText().
QString field(TListDataset *ds, const char *name) { return documentText(ds->value(0, QString::fromLatin1(name))); }

} // namespace

QString storageDocKind(TStorageDoc doc)
{
    // Only Contract gives "storage-contract"; every other value, Label included, gives
    // "storage-label".
    return doc == TStorageDoc::Contract ? QStringLiteral("storage-contract") : QStringLiteral("storage-label");
}

// Used for the #Rims# marker.
QString rimsText(bool withRims) { return withRims ? QStringLiteral("с дисками") : QStringLiteral("без дисков"); }

QString MakeStorageDocument(TStorageDoc doc, int setId, QWidget *parent)
{
    // Lists of its own: the storage window and the requisites card show the shared
    // ones, which must not move or be re-read under them.
    auto own = [](const char *name) { return DataDM->ownCopy(QString::fromLatin1(name)); };
    // Held by unique_ptr so both copies are released on every return path below, including the
    // early error returns.
    std::unique_ptr<TListDataset> ownSet, ownRequisites;
    try {
        ownSet = own("spStorageDocOpen");
        ownSet->setParam(QStringLiteral("ID_SET"), setId);
        ownSet->open();
        ownRequisites = own("spRequisitsOpen");
        ownRequisites->open();
    } catch (const std::exception &e) {
        // An error while opening either list is shown here and ends the call with an empty result;
        // nothing is thrown to the caller.
        say(parent, QStringLiteral("Ошибка создания документа \r\n") + exceptionText(e));
        return {};
    }
    TListDataset *set = ownSet.get();
    TListDataset *requisites = ownRequisites.get();
    // Checked only after the open, so an unknown or non-positive set id reaches the user as
    // "choose a set" rather than as a database error.
    if (setId <= 0 || set->rowCount() == 0) {
        say(parent, QStringLiteral("Необходимо выбрать комплект"));
        return {};
    }
    const QString kind = storageDocKind(doc);
    // The template is the kind plus ".dot", for example "storage-label.dot". The output name is
    // built from the kind and the set's STORE_NUM.
    const QString source = DataDM->templateFile(kind + QStringLiteral(".dot"));
    const QString target =
        DataDM->documentFolder() + documentFileName(kind, set->value(0, QStringLiteral("STORE_NUM")).toString());

    const TMoney price = TMoney::fromVariant(set->value(0, QStringLiteral("PRICE")));
    const QString tread = field(set, "TREAD");
    // #data# and #DateIn# both take TAKEN_DATE. An empty TREAD gives "не измерялась" and "8" gives
    // "8 мм". A RIMS value of 1 means with rims; any other value, a null one included (toInt gives
    // 0), means without.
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
        {QStringLiteral("#PriceP#"), AmountInWords(price, QStringLiteral("руб."), QStringLiteral("коп."))},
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

    TRtfDocument document;
    try {
        document.open(source);   // the template is only read; the document goes to target
    } catch (const std::exception &e) {
        // The fault is the template's: it is named, and nothing is opened.
        say(parent, QStringLiteral("Ошибка в шаблоне документа %1:\r\n%2").arg(QDir::toNativeSeparators(source), exceptionText(e)));
        return {};
    }
    try {
        // Creates the output folder and any missing parents before saving, so a fresh document
        // folder does not make saveAs fail.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // Values written by findReplaceAll are never searched again, so the order of the markers
        // does not matter. A customer name containing "#MainName#" is kept as it is.
        for (const auto &[marker, value] : markers)
            document.findReplaceAll(marker, value, Qt::CaseInsensitive);
        document.saveAs(target);
    } catch (const std::exception &e) {
        say(parent, QStringLiteral("Ошибка создания документа \r\n") + exceptionText(e));
        return {};
    }
    // Opened only after a complete save, and the path written is returned.
    openFinishedDocument(target);
    return target;
}
