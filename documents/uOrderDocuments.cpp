/*
 * Builds an order's printed documents as RTF files. For each kind asked for, it copies the kind's
 * .dot template into the document folder under a name made from the kind and the order number. It
 * then fills the template's services table, replaces the markers with the totals, the shop's
 * requisites, the order's columns and the customer's columns, saves the file and opens it. During
 * one document, TOrderDocuments keeps the open document, the requisites list and the running
 * totals as members. The services table must be filled before the markers, because the markers
 * print its totals. The lists read are copies of their own, so the shared lists shown in windows
 * do not move.
 */
#include "documents/uOrderDocuments.h"

#include "db/uDataDM.h"
#include "documents/uAmountInWords.h"
#include "documents/uRtfDocument.h"
#include "documents/uSelectPrintDoc.h"
#include "ui/uMessages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cmath>
#include <memory>

namespace {

TDocumentOpener &opener()
{
    static TDocumentOpener o;
    return o;
}

void openDocument(const QString &path)
{
    // An opener set through setDocumentOpener takes over; without one, the desktop's handler for
    // the file is used.
    if (opener())
        opener()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));   // its result is of no further use here
}

// The template copied over whatever stands at the output path; false when it could not be.
bool copyTemplate(const QString &from, const QString &to)
{
    // The whole template is read first; only then is the output truncated and written, and it is
    // removed again after a short write or a failed flush.
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (out.write(data) == data.size() && out.flush())
        return true;
    out.remove();   // half a template is no document to open
    return false;
}

double number(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

// A number as it was typed: 2 for a count of 2, 0.1 for a single-precision 0.1.
QString plainNumber(double v)
{
    // Whole values below 1e15 are printed as integers. Any other value gets seven significant
    // digits, so a float 0.1 read as the double 0.100000001… prints as 0.1.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 7);
}

} // namespace

const QVector<TDocKind> &docKinds()
{
    // The layout decides which columns of the services table receive which figure; a kind is
    // looked up by the string the print dialog returns.
    static const QVector<TDocKind> kinds = {
        {QStringLiteral("Заявка"), QStringLiteral("zakaz"), 3, TDocLayout::Short},
        {QStringLiteral("Заказ-наряд"), QStringLiteral("zakaz-nar"), 3, TDocLayout::Short},
        {QStringLiteral("Счет"), QStringLiteral("schet"), 2, TDocLayout::Invoice},
        {QStringLiteral("Счет-фактура"), QStringLiteral("schet-fact"), 2, TDocLayout::TaxInvoice},
        {QStringLiteral("Акт"), QStringLiteral("act"), 3, TDocLayout::Short},
    };
    return kinds;
}

void setDocumentOpener(TDocumentOpener o) { opener() = std::move(o); }

void openFinishedDocument(const QString &path) { openDocument(path); }

QString documentFileName(const QString &kind, const QString &orderNum)
{
    // The number is the user's to edit; it must not lead the file out of doc/.
    QString safe;
    // Control characters and the characters Windows forbids in file names become "_", and ".." is
    // replaced until none is left. For example, "../1" becomes ".._1" and then "__1".
    for (const QChar c : orderNum)
        safe += (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c)) ? QLatin1Char('_') : c;
    while (safe.contains(QStringLiteral("..")))
        safe.replace(QStringLiteral(".."), QStringLiteral("_"));
    return kind + safe + QStringLiteral(".rtf");
}

QString documentText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        QString s = dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        // A time of exactly midnight is taken as a date alone and printed without a time.
        if (dt.time() != QTime(0, 0))
            s += QLatin1Char(' ') + dt.time().toString(QStringLiteral("hh:mm:ss"));
        return s;
    }
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Double:
    // Floats and doubles go through plainNumber, so a count of 2 prints as "2", not "2.0".
    case QMetaType::Float: return plainNumber(value.toDouble());
    default: return value.toString();
    }
}

TOrderDocuments::TOrderDocuments(QWidget *parent) : FParent(parent) {}
TOrderDocuments::~TOrderDocuments() = default;

QString TOrderDocuments::templatePath(const QString &kind) const
{
    return DataDM->templateFile(kind + QStringLiteral(".dot"));
}

QString TOrderDocuments::outputPath(const QString &kind, const QString &orderNum) const
{
    return DataDM->documentFolder() + documentFileName(kind, orderNum);
}

void TOrderDocuments::say(const QString &text) const
{
    // The message is shown without an icon and titled with the application's name.
    showMessage(FParent, QCoreApplication::applicationName(), text, QMessageBox::NoIcon);
}

void TOrderDocuments::MakеZakaz(int OrderID, const QString &FileName)
{
    const TDocKind *kind = nullptr;
    // A kind the list does not know ends the call silently; if two entries share a kind, the last
    // one is used.
    for (const TDocKind &k : docKinds())
        if (k.kind == FileName)
            kind = &k;
    if (!kind)
        return;

    // The journal's cursor, or the journal's row of the order asked for.
    TListDataset *orders = DataDM->dataset(QStringLiteral("spOrdersOpen"));
    if (!orders) {
        say(QStringLiteral("Необходимо выбрать заказ"));
        return;
    }
    // The journal's current row is used when it is the order asked for; otherwise the rows are
    // searched by ID. A closed journal or a missing order leaves -1.
    int row = orders->isOpen() ? orders->currentRow() : -1;
    if (row >= 0 && orders->value(row, QStringLiteral("ID")).toInt() != OrderID) {
        row = -1;
        for (int r = 0; r < orders->rowCount() && row < 0; ++r)
            if (orders->value(r, QStringLiteral("ID")).toInt() == OrderID)
                row = r;
    }
    // An ID of 0 counts as no order chosen, both as the argument and in the row found.
    if (row < 0 || OrderID == 0 || orders->value(row, QStringLiteral("ID")).toInt() == 0) {
        say(QStringLiteral("Необходимо выбрать заказ"));
        return;
    }
    const int customerId = orders->value(row, QStringLiteral("SYS_ID_CUST")).toInt();
    if (customerId == 0) {
        say(QStringLiteral("В данном заказе отсутствует заказчик(клиент)"));
        return;
    }
    // Lists of its own: the journal, the customers window and the order card show
    // the shared ones, which must not move or be re-read under them.
    auto own = [](const char *name) { return DataDM->ownCopy(QString::fromLatin1(name)); };
    std::unique_ptr<TListDataset> ownCustomer, ownServices, ownRequisites;
    try {
        // The customer and the services are opened with their parameters here, so a failure ends
        // the call before any file is touched; the requisites are opened later, once the template
        // has been copied.
        ownCustomer = own("spCustOpen2");
        ownCustomer->setParam(QStringLiteral("ID_CUST"), customerId);
        ownCustomer->open();
        ownServices = own("spOrdServOpen");
        ownServices->setParam(QStringLiteral("ID_ORD"), OrderID);
        ownServices->open();
        ownRequisites = own("spRequisitsOpen");
    } catch (const std::exception &e) {
        say(QStringLiteral("Ошибка создания документа Word \r\n") + exceptionText(e));
        return;
    }
    TListDataset *customer = ownCustomer.get();
    TListDataset *services = ownServices.get();
    // An order without service lines makes no document at all.
    if (services->rowCount() == 0) {
        say(QStringLiteral("В данном заказе отсутствуют предоставленные услуги"));
        return;
    }

    const QString source = templatePath(kind->kind);
    const QString target = outputPath(kind->kind, orders->value(row, QStringLiteral("ORDER_NUM")).toString());
    TListDataset *requisites = ownRequisites.get();
    // fillMarkers reads the requisites through this member; the list itself lives in ownRequisites
    // until the method returns.
    FRequisites = requisites;
    try {
        QDir().mkpath(QFileInfo(target).absolutePath());
        // The old file goes first, so that after a failed copy the isFile check below does not
        // open a stale document.
        QFile::remove(target);
        if (!copyTemplate(source, target)) {
            say(QStringLiteral("Не удалось скопировать шаблон ") + target);
        } else {
            // Closing and opening again reads the requisites afresh for each document.
            requisites->close();
            requisites->open();
            auto document = std::make_unique<TRtfDocument>();
            FDocument = document.get();
            // Reset for each document, because one generator makes several kinds in a row.
            FRows = 0;
            FNet = FVat = FTotal = TMoney();
            // Whatever happens while filling, what was filled is saved and the
            // document is let go; a failure of saving does not keep it from being let go.
            struct Finish {
                TOrderDocuments *self;
                TListDataset *requisites;
                ~Finish()
                {
                    self->FDocument = nullptr;
                    requisites->close();
                }
            } finish{this, requisites};
            std::exception_ptr failure;
            try {
                FDocument->open(target);
                fillServices(*kind, services);
                fillMarkers(orders, row, customer);
            } catch (...) {
                failure = std::current_exception();
            }
            // A document that failed while being filled is still saved if it is open; only then
            // does the failure go on to the handlers below.
            if (FDocument->isOpen()) {
                FDocument->saveAs(target);
                FDocument->close();
            }
            if (failure)
                std::rethrow_exception(failure);
        }
    } catch (const ERtfError &e) {
        // The fault is the template's: it is named, and half a document is not left to print.
        QString text = e.message();
        // The engine names the output file, which is a copy; the text is made to name the template
        // the user has to correct.
        text.replace(target, QDir::toNativeSeparators(source));
        say(QStringLiteral("Ошибка в шаблоне документа %1:\r\n%2").arg(QDir::toNativeSeparators(source), text));
        QFile::remove(target);
        return;
    } catch (const std::exception &e) {
        say(QStringLiteral("Ошибка создания документа Word \r\n") + exceptionClassName(e) + QLatin1Char(' ') +
            exceptionText(e));
    }
    // This is also reached after a failure that is not a template error, so a document saved
    // partway through filling is opened as well; only a template error removes the file
    // beforehand.
    if (QFileInfo(target).isFile())
        openDocument(target);
}

void TOrderDocuments::fillServices(const TDocKind &kind, TListDataset *services)
{
    // kind.table selects which of the template's tables receives the service lines.
    TRtfTable table = FDocument->table(kind.table);
    for (int r = 0; r < services->rowCount(); ++r) {
        // Every figure of a line comes from the line's own rounded amounts, so the
        // printed columns and the totals below them add up to the kopeck.
        const double cnt = number(services->value(r, QStringLiteral("CNT")));
        const TMoney price = TMoney::fromVariant(services->value(r, QStringLiteral("PRICE")));
        const TMoney summ = TMoney::fromVariant(services->value(r, QStringLiteral("SUMM")));
        // net is price times count rounded to the kopeck, and VAT is what is left of the line's
        // sum, so net plus VAT is exactly the sum. For example, price 100.00, count 3 and sum
        // 354.00 give net 300.00 and VAT 54.00.
        const TMoney net = TMoney::fromDouble(price.toDouble() * cnt);
        const TMoney vat = summ - net;
        const QVariant nds = services->value(r, QStringLiteral("NDS"));
        const QString ndsText = (nds.isNull() ? QString() : plainNumber(nds.toDouble())) + QLatin1Char('%');
        const QString cntText = plainNumber(cnt);

        // A row that cannot be written fails the document: dropping it silently
        // would print a table and totals that do not match the order.
        table.addRow();
        // The new row is addressed by the count after adding it. Its number column shows count
        // minus one, so with one row already in the template table the first service is numbered
        // 1.
        const int last = table.rowCount();
        table.setCellText(last, 1, QString::number(last - 1));
        table.setCellText(last, 2, services->value(r, QStringLiteral("SERV_NAME")).toString());
        FRows += 1;
        switch (kind.layout) {
        case TDocLayout::Short:
            table.setCellText(last, 3, cntText);
            table.setCellText(last, 4, MoneyToText(price));
            table.setCellText(last, 5, MoneyToText(summ));
            break;
        case TDocLayout::Invoice:
            table.setCellText(last, 3, cntText);
            table.setCellText(last, 4, MoneyToText(price));
            table.setCellText(last, 5, MoneyToText(net));
            table.setCellText(last, 6, ndsText);
            table.setCellText(last, 7, MoneyToText(vat));
            table.setCellText(last, 8, MoneyToText(summ));
            break;
        case TDocLayout::TaxInvoice:
            // The tax invoice leaves columns 3 and 7 as the template has them.
            table.setCellText(last, 4, cntText);
            table.setCellText(last, 5, MoneyToText(price));
            table.setCellText(last, 6, MoneyToText(net));
            table.setCellText(last, 8, ndsText);
            table.setCellText(last, 9, MoneyToText(vat));
            table.setCellText(last, 10, MoneyToText(summ));
            break;
        }
        FVat += vat;
        FNet += net;
        FTotal += summ;
    }
}

void TOrderDocuments::fillMarkers(TListDataset *orders, int orderRow, TListDataset *customer)
{
    // These totals are the sums made by fillServices, which must therefore have run first for this
    // document.
    ReplaceMarker(QStringLiteral("#itog#"), MoneyToText(FTotal));
    ReplaceMarker(QStringLiteral("#itogP#"),
                  AmountInWords(FTotal, QStringLiteral("руб."), QStringLiteral("коп.")));
    ReplaceMarker(QStringLiteral("#NDSP#"), AmountInWords(FVat, QStringLiteral("руб."), QStringLiteral("коп.")));
    // The number of service lines written to the table.
    ReplaceMarker(QStringLiteral("#colZ#"), QString::number(qint64(FRows)));
    ReplaceMarker(QStringLiteral("#summaZ#"), MoneyToText(FNet));
    ReplaceMarker(QStringLiteral("#NDS#"), MoneyToText(FVat));

    // The markers that show one column: the shop's requisites, the order row, the customer.
    enum Source { Main, Order, Client };
    static const struct {
        const char *marker;
        Source source;
        const char *field;
    } columns[] = {
        {"#MainName#", Main, "CUST_NAME"},       {"#MainINN#", Main, "INNKPP"},
        {"#MainSchet#", Main, "PAY_ACC"},        {"#MainAddress#", Main, "FACT_ADDR"},
        {"#MainTel#", Main, "PHONES"},           {"#MainFax#", Main, "FAX"},
        {"#MainBank#", Main, "BANK"},            {"#MainKorChet#", Main, "CORR_ACC"},
        {"#MainBIK#", Main, "BIK"},              {"#MainChief#", Main, "GEN_DIR"},
        {"#MainBuh#", Main, "GLAV_BUH"},         {"#ZakazData#", Order, "ACTIV_DATE"},
        {"#data#", Order, "ACTIV_DATE"},         {"#ClientName#", Client, "CUST_NAME"},
        {"#ClientAddress#", Client, "FACT_ADDR"}, {"#ClientINN#", Client, "INNKPP"},
        {"#ClientTel#", Client, "PHONES"},       {"#AvtoMarka#", Order, "MOD_NAME"},
        {"#AvtoNomer#", Order, "DLG_GOSNUM"},    {"#AvtoVIN#", Order, "VIN"},
        {"#AvtoDvig#", Order, "DRIVE"},          {"#AvtoColor#", Order, "COL_NAME"},
        {"#AvtoPrim#", Order, "COMMENT"},        {"#ZakazNomer#", Order, "ORDER_NUM"},
        {"#nomer#", Order, "ORDER_NUM"},         {"#nomerZ", Order, "ORDER_NUM"},   // no closing "#"
    };
    TListDataset *requisites = FRequisites;
    for (const auto &c : columns) {
        const QString field = QString::fromLatin1(c.field);
        // The requisites and the customer are read from their first row only, and the order from
        // the row found in the journal.
        QVariant value = c.source == Main    ? requisites->value(0, field)
                         : c.source == Order ? orders->value(orderRow, field)
                                             : customer->value(0, field);
        // An order closed without its start marked is dated by its own date.
        if (c.source == Order && field == QLatin1String("ACTIV_DATE") && value.isNull())
            value = orders->value(orderRow, QStringLiteral("PERF_DATE"));
        // Every marker is replaced even when its value is null, which leaves it empty in the
        // document rather than showing the marker.
        ReplaceMarker(QString::fromLatin1(c.marker), value);
    }
}

void TOrderDocuments::ReplaceMarker(const QString &marker, const QVariant &value)
{
    // Every occurrence is replaced, whatever its letter case in the template; the value is
    // formatted by documentText.
    FDocument->findReplaceAll(marker, documentText(value), Qt::CaseInsensitive);
}

void PrintOrderDocuments(int orderId, QWidget *parent)
{
    // Only when the dialog is confirmed; each checked kind is then made in turn by one generator,
    // each with its own messages and its own opened file.
    TSelectPrintDocFM dialog(parent);
    if (!dialog.Execute())
        return;
    TOrderDocuments generator(parent);
    for (const QString &kind : dialog.checkedKinds())
        generator.MakеZakaz(orderId, kind);
}
