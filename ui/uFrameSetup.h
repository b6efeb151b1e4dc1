#pragma once
// What a window tells one of its grid frames, declared as one value: the list,
// the procedure set, the texts, the card, the actions it switches off or takes
// over, and for a detail list the master whose cursor it follows. The frame
// checks it against the data module and the database when the window is made,
// so a misspelt name stops the window at once instead of leaving an empty grid
// or failing on the first Add.

#include "db/uFbDatabase.h"
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <stdexcept>

class QObject;
class TCustomDictFM;
class TGridFrame;
class TGridView;

enum class TFrameAction { Refresh, Add, Edit, Del, DblClick };

// A frame set up wrongly; the message names the window, the frame and what is missing.
class EFrameSetupError : public EVelmoraError {
public:
    explicit EFrameSetupError(const QString &message);
};

// A detail list follows the current row of its master: the master's key column
// goes into the detail dataset's parameter and the detail is read again.
struct TMasterLinkSetup {
    QString masterDataset;            // a list dataset of the data module, or
    TGridFrame *masterFrame = nullptr; // another frame of the window (already set up)
    QString keyColumn = QStringLiteral("ID");
    QString param;                    // the detail dataset's parameter, e.g. "ID_AUTO"
    bool isSet() const { return !param.isEmpty(); }
};

struct TFrameSetup {
    // Makes the card of one add or edit: the frame's grid view and the Edit procedure.
    using CardFactory = std::function<TCustomDictFM *(TGridView *view, const QString &editProc)>;

    QString dataset;        // list dataset of the data module, e.g. "spCustOpen"
    QString procName;       // base name of the procedure set, e.g. "spCust"; empty for a list only read
    QString groupCaption;   // caption of the frame's group box
    QString addCaption, editCaption, delCaption;
    CardFactory card;       // none: the frame makes no card (the owner adds through an Add procedure)
    QString editProc;       // empty: procName + "Edit"
    std::function<void(QObject *sender)> initValues;
    TMasterLinkSetup master;

    // Builders, so a window reads as its declaration.
    TFrameSetup &list(const QString &datasetName, const QString &procSet = {});
    TFrameSetup &group(const QString &caption);
    TFrameSetup &captions(const QString &add, const QString &edit, const QString &del);
    TFrameSetup &withCard(CardFactory factory, const QString &editProcedure = {});
    // The action is neither offered nor shown.
    TFrameSetup &switchOff(TFrameAction action);
    // The window's own step instead of the frame's; the frame's step (and the
    // procedures it needs) is not used.
    TFrameSetup &replace(TFrameAction action, std::function<void()> handler);
    // The window's own step, which does its part and runs the frame's step itself
    // (TGridFrame::Add() etc.): the frame's procedures stay required.
    TFrameSetup &extend(TFrameAction action, std::function<void()> handler);
    // Further members of the set the window calls itself ("Add", "Dismiss").
    TFrameSetup &needs(const QString &memberSuffix);
    TFrameSetup &follows(const QString &masterDatasetName, const QString &keyColumn, const QString &param);
    TFrameSetup &follows(TGridFrame *masterFrame, const QString &keyColumn, const QString &param);

    // Generated card (TDictFM) and designed cards (a TComplexFM descendant).
    static CardFactory generatedCard();
    template <class Card> static CardFactory cardOf()
    {
        return [](TGridView *view, const QString &editProc) -> TCustomDictFM * { return new Card(view, editProc); };
    }

    bool isOff(TFrameAction a) const { return FOff.contains(a); }
    bool isReplaced(TFrameAction a) const { return FHandlers.contains(a) && !FExtended.contains(a); }
    // The frame's own step runs for this action (directly or from the window's handler).
    bool usesFrameStep(TFrameAction a) const { return !isOff(a) && !isReplaced(a); }
    const QMap<TFrameAction, std::function<void()>> &handlers() const { return FHandlers; }
    QString editProcedure() const { return editProc.isEmpty() ? procName + QStringLiteral("Edit") : editProc; }
    // Every procedure the frame's steps and the window's declared calls need, in a stable order.
    QStringList requiredProcedures() const;

private:
    QList<TFrameAction> FOff, FExtended;
    QMap<TFrameAction, std::function<void()>> FHandlers;
    QStringList FExtra;
};
