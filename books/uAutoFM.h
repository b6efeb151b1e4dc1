#pragma once
// The car list with its filter by plate, model and owner; the same filter box
// serves the car picker.

#include "ui/uBaseForm.h"

#include <QObject>

class QComboBox;
class QGroupBox;
class QTimer;
class TFrameFilter;
class TGridFrame;

// Three drop-down lists side by side: plate (by its beginning), model and owner.
// Typed texts are compared as plain text in the list, never handed to the database.
class TAutoFilterBox : public QObject {
    Q_OBJECT
public:
    // Builds the controls in host; modelColumn is the list column the model filters.
    TAutoFilterBox(QGroupBox *host, TGridFrame *frame, QTimer *timer, const QString &modelColumn);

    QGroupBox *gbGOSNUM = nullptr;
    QComboBox *GOSNUM_TCX = nullptr;
    QGroupBox *MODEX_TCX = nullptr;
    QComboBox *MOD_AUTO = nullptr;
    QGroupBox *gbCUST = nullptr;
    QComboBox *CUST_TCX = nullptr;
    TFrameFilter *filter = nullptr;

    // Fills the lists again from the car, model and customer lists; what was
    // chosen or typed stays.
    void fill();

private:
    QGroupBox *makeBox(QGroupBox *host, const QString &name, const QString &caption, QComboBox *&combo,
                       const QString &comboName);
};

class TAutoFM : public TfmBase {
    Q_OBJECT
public:
    explicit TAutoFM(QWidget *parent = nullptr);

    QGroupBox *gbFilter = nullptr;
    TGridFrame *frmAuto = nullptr;
    TAutoFilterBox *Filter = nullptr;

    // The frame's refresh: the lists behind the filter and the lookups first.
    void refreshAll();

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool FShown = false;
};
