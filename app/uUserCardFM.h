#pragma once
// The user card: the generated card with the password rule. A typed password is
// stored only as its digest, masked while typed and never shown.

#include "ui/uDictForm.h"

class TUserCardFM : public TDictFM {
    Q_OBJECT
public:
    TUserCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent = nullptr);

    // Why the row may not be saved as it stands; empty when it may.
    static QString checkValues(int userId, const QVariant &password, const QVariant &state);

    void CreateDataArray() override;

    static const QString NonAsciiPasswordText;
    static const QString BlockAdminText;

protected:
    void FormShow() override;
    QString rowError() const override;
};
