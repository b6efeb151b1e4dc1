#pragma once
// The car card: plate, model, colour, VIN, drive and comment, with the car's owners
// below. A colour or model typed that is not yet known is created at once; owners
// are linked through the customer picker and unlinked in their list.

#include "ui/uComplexFM.h"

class QComboBox;
class QTabWidget;
class TGridFrame;

class TAutoCardFM : public TComplexFM {
    Q_OBJECT
public:
    TAutoCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent = nullptr);

    QGroupBox *gbOwner = nullptr;
    TGridFrame *frmAutoOwner = nullptr;
    QTabWidget *PageControl = nullptr;   // the owners, and the car's history
    TGridFrame *frmHistory = nullptr;    // every order of the car, newest first

    void SetEditMode(bool AEditMode) override;
    // The owners list's add: a customer chosen in the picker becomes an owner.
    void AddOwner();
    // A text typed into the colour or model list that the list lacks: the colour
    // (model) is found or made by name and chosen.
    void NewLookupText(QComboBox *combo, const QString &editProc, const QString &listName);

    static const QString PlateTakenText;

protected:
    void FormShow() override;
    QString rowError() const override;
    void ExecuteEdit() override;

private:
    QComboBox *lookupEditor(const QString &field) const;
    bool FHooked = false;
};
