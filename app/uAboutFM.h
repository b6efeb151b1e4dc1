#pragma once
// The about box: product line, the program's four-part version, the vendor's site.

#include "ui/uDialogForm.h"

class QLabel;

class TAboutFM : public TfmDialog {
    Q_OBJECT
public:
    explicit TAboutFM(QWidget *parent = nullptr);

    QLabel *LabelVersion = nullptr;
    QLabel *cxLabel2 = nullptr;

    // "Версия " + major.minor.release.build of the program file.
    static QString versionText();
    static const QString VendorUrl;

protected:
    void FormShow() override;
};
