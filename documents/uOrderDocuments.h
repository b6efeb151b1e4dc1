#pragma once
// The documents of an order: each kind is its template copied to the doc folder,
// filled with the order's services, totals, customer, car and the shop's
// requisites, saved and handed to the desktop to open.

#include "db/uMoney.h"
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

class QWidget;
class TListDataset;
class TRtfDocument;

enum class TDocLayout { Short, Invoice, TaxInvoice };

struct TDocKind {
    QString caption;   // the check box in the choice dialog
    QString kind;      // template base name and first part of the output name
    int table;         // the services table, counted from 1
    TDocLayout layout;
};

// The five kinds in the order the choice dialog lists them.
const QVector<TDocKind> &docKinds();

// Opens a finished document in the desktop's application for it.
using TDocumentOpener = std::function<void(const QString &path)>;
// Tests put a recorder here; an empty opener restores the desktop's.
void setDocumentOpener(TDocumentOpener opener);
// Hands a finished document to the opener (the desktop's, or the one a test set).
void openFinishedDocument(const QString &path);

// The output file name: kind + order number + ".rtf", with every character that
// could leave the doc folder or is not allowed in a file name made "_".
QString documentFileName(const QString &kind, const QString &orderNum);

// A value as a document shows it: strings as they are, numbers in plain form,
// date-times as "05.03.2012 14:07:00" (the time left out at midnight), null empty.
QString documentText(const QVariant &value);

class TOrderDocuments {
public:
    explicit TOrderDocuments(QWidget *parent = nullptr);
    ~TOrderDocuments();

    // Makes, saves and opens the document of the given kind for the order under the
    // journal's cursor (the current row of spOrdersOpen, or its row with that ID).
    // Everything it has to say goes to the user in a message box; a database error
    // while reading the customer or the services is thrown on.
    void MakеZakaz(int OrderID, const QString &FileName);

    QString templatePath(const QString &kind) const;
    QString outputPath(const QString &kind, const QString &orderNum) const;

private:
    void ReplaceMarker(const QString &marker, const QVariant &value);
    void fillServices(const TDocKind &kind, TListDataset *services);
    void fillMarkers(TListDataset *orders, int orderRow, TListDataset *customer);
    void say(const QString &text) const;

    QWidget *FParent;
    TRtfDocument *FDocument = nullptr;   // the document being made, only while it is made
    TListDataset *FRequisites = nullptr;   // the shop's own details, read for this document
    // Totals are sums of the amounts printed on the lines.
    double FRows = 0;
    TMoney FNet, FVat, FTotal;
};

// The print action of the orders journal: the choice dialog, then each ticked kind
// in turn. A database error ends the whole action and is thrown on.
void PrintOrderDocuments(int orderId, QWidget *parent);
