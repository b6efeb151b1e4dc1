#pragma once
// The storage places: a small reference book of shelf places, each with its
// capacity in sets and how many of them are taken and free; its card; and the
// picker the storage card uses, which offers only places with room.

#include "ui/uBaseForm.h"
#include "ui/uComplexFM.h"
#include "ui/uDialogForm.h"

#include <QVariantMap>

class QGroupBox;
class TGridFrame;

class TStPlacesFM : public TfmBase {
    Q_OBJECT
public:
    explicit TStPlacesFM(QWidget *parent = nullptr);
    TGridFrame *frmPlaces = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool FShown = false;
};

class TStPlaceCardFM : public TComplexFM {
    Q_OBJECT
public:
    TStPlaceCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent = nullptr);

protected:
    void FormShow() override;
    QString rowError() const override;
};

class TStPlaceDialogFM : public TfmDialog {
    Q_OBJECT
public:
    explicit TStPlaceDialogFM(QWidget *parent = nullptr);
    TGridFrame *frmPlaces = nullptr;
    QVariant value(const QString &field) const { return FChosen.value(field.toUpper()); }

protected:
    void FormShow() override;

private:
    QVariantMap FChosen;
};
