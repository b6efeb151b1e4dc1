#pragma once
// The shop's own requisites: row 1 of the customer table on a generated card.

#include "ui/uDictForm.h"

class TRequisitsFM : public TDictFM {
    Q_OBJECT
public:
    TRequisitsFM(TListDataset *ADS, const QString &AProcName, QWidget *parent = nullptr);

    // "Основные сведения": reads row 1 (made blank on first use), shows the card
    // modally and closes the list again. True when the requisites were saved.
    static bool ShowRequisits(QWidget *parent = nullptr);
};
