#pragma once
// Numbering settings of the configuration store.

#include "ui/uDialogForm.h"

class QLineEdit;

class TOptionsFM : public TfmDialog {
    Q_OBJECT
public:
    explicit TOptionsFM(QWidget *parent = nullptr);

    QLineEdit *edReportNum = nullptr;
    QLineEdit *edOrderNum = nullptr;
    QLineEdit *edOrderPostfix = nullptr;
    QLineEdit *edbVersion = nullptr;

    // Re-reads the store and fills the fields.
    void loadValues();
    // Writes the three editable fields as typed, as one unit of work: a failure is
    // shown and none of them is written. False on failure.
    bool saveValues();

    // The longest value a configuration row holds, in characters.
    static constexpr int MaxValueLength = 1024;

protected:
    void FormShow() override;
};
