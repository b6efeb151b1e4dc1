#pragma once
// A detail list that follows its master's cursor: whenever the master's current
// row changes (a scroll, or the master being read again), the detail's parameter
// takes the master row's key and the detail is read again. A closed master is
// left alone, so closing a list never empties another.

#include "db/uFbDatabase.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class TListDataset;

// A master link made or followed wrongly; the message names the lists.
class EMasterLinkError : public EVelmoraError {
public:
    explicit EMasterLinkError(const QString &message);
};

class TMasterLink : public QObject {
    Q_OBJECT
public:
    // Throws EMasterLinkError when a dataset is missing or the detail's
    // select has no parameter of that name: a wrong link is found when it is made.
    TMasterLink(TListDataset *master, const QString &keyColumn, TListDataset *detail, const QString &param,
                QObject *parent = nullptr);

    // How the detail is read again; by default it is closed and opened.
    void setReread(std::function<void()> reread) { FReread = std::move(reread); }

    // Puts the master's current key into the detail and reads it again. Throws
    // EMasterLinkError when the open master has no key column of that name.
    void follow();

    TListDataset *master() const { return FMaster; }
    TListDataset *detail() const { return FDetail; }
    QString keyColumn() const { return FKeyColumn; }
    QString param() const { return FParam; }

signals:
    // Following on the master's own move went wrong (nobody listening: a warning).
    void failed(const QString &message);

private:
    void masterMoved();

    QPointer<TListDataset> FMaster, FDetail;
    QString FKeyColumn, FParam;
    std::function<void()> FReread;
    bool FFollowing = false;
};
