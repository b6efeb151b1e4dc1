#pragma once
// The price list: services grouped by their package above, the packages below.

#include "ui/uBaseForm.h"

class QSplitter;
class TGridFrame;

class TServicesFM : public TfmBase {
    Q_OBJECT
public:
    explicit TServicesFM(QWidget *parent = nullptr);

    TGridFrame *frmServ = nullptr;
    TGridFrame *frmSpaks = nullptr;
    QSplitter *Splitter1 = nullptr;

    // Packages first: the services' package names come from that list.
    void refreshAll();

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool FShown = false;
    bool FGrouped = false;
};
