/*
 * A fluent builder in which each setter records one part of a list frame's setup and returns
 * *this, so calls can be chained. requiredProcedures derives the names of the procedures a setup
 * needs from procName, the actions in use, the card and the extra suffixes.
 */
#include "ui/uFrameSetup.h"
#include "ui/uDictForm.h"

EFrameSetupError::EFrameSetupError(const QString &message) : EVelmoraError(message) {}

TFrameSetup &TFrameSetup::list(const QString &datasetName, const QString &procSet)
{
    dataset = datasetName;
    procName = procSet;
    return *this;
}

TFrameSetup &TFrameSetup::group(const QString &caption)
{
    groupCaption = caption;
    return *this;
}

TFrameSetup &TFrameSetup::captions(const QString &add, const QString &edit, const QString &del)
{
    addCaption = add;
    editCaption = edit;
    delCaption = del;
    return *this;
}

TFrameSetup &TFrameSetup::withCard(CardFactory factory, const QString &editProcedure)
{
    card = std::move(factory);
    editProc = editProcedure;
    return *this;
}

// Switching the same action off twice keeps a single entry.
TFrameSetup &TFrameSetup::switchOff(TFrameAction action)
{
    if (!FOff.contains(action))
        FOff.append(action);
    return *this;
}

// replace and extend both store the handler under the action, a later call replacing an earlier
// one. replace takes the action off the extended list and extend puts it on, so the last call
// decides which applies.
TFrameSetup &TFrameSetup::replace(TFrameAction action, std::function<void()> handler)
{
    FHandlers.insert(action, std::move(handler));
    FExtended.removeAll(action);
    return *this;
}

TFrameSetup &TFrameSetup::extend(TFrameAction action, std::function<void()> handler)
{
    FHandlers.insert(action, std::move(handler));
    if (!FExtended.contains(action))
        FExtended.append(action);
    return *this;
}

TFrameSetup &TFrameSetup::needs(const QString &memberSuffix)
{
    if (!FExtra.contains(memberSuffix))
        FExtra.append(memberSuffix);
    return *this;
}

TFrameSetup &TFrameSetup::follows(const QString &masterDatasetName, const QString &keyColumn, const QString &param)
{
    // The master is reset first, so a frame or dataset left from an earlier follows call cannot
    // remain alongside the new one.
    master = {};
    master.masterDataset = masterDatasetName;
    master.keyColumn = keyColumn;
    master.param = param;
    return *this;
}

TFrameSetup &TFrameSetup::follows(TGridFrame *masterFrame, const QString &keyColumn, const QString &param)
{
    master = {};
    master.masterFrame = masterFrame;
    master.keyColumn = keyColumn;
    master.param = param;
    return *this;
}

TFrameSetup::CardFactory TFrameSetup::generatedCard() { return cardOf<TDictFM>(); }

QStringList TFrameSetup::requiredProcedures() const
{
    // Names are kept once each, compared without regard to case, in first-seen order. Example:
    // procName "Car" with Add in use and a card gives CarEmpty, the edit procedure and CarDel, and
    // Edit or Del then add nothing new.
    QStringList out;
    auto need = [&](const QString &name) {
        if (!out.contains(name, Qt::CaseInsensitive))
            out << name;
    };
    // Adding runs Empty, then the card's Edit, and Del when the card is not accepted.
    if (usesFrameStep(TFrameAction::Add)) {
        need(procName + QStringLiteral("Empty"));
        if (card)
            need(editProcedure());
        need(procName + QStringLiteral("Del"));
    }
    if (usesFrameStep(TFrameAction::Edit) && card)
        need(editProcedure());
    if (usesFrameStep(TFrameAction::Del))
        need(procName + QStringLiteral("Del"));
    for (const QString &suffix : FExtra)
        need(procName + suffix);
    return out;
}
