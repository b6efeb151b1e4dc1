#pragma once
// Users, their roles and their states: three lists, each with its card.

#include "ui/uBaseForm.h"

class TGridFrame;
class QSplitter;

class TUsersFM : public TfmBase {
    Q_OBJECT
public:
    explicit TUsersFM(QWidget *parent = nullptr);

    TGridFrame *frmUser = nullptr;
    TGridFrame *frmRoles = nullptr;
    TGridFrame *frmStates = nullptr;
    QSplitter *Splitter1 = nullptr;
    QSplitter *Splitter2 = nullptr;

    // Reads all three lists again, users first.
    void refreshAll();
    // The users frame's steps: the frame's own, plus what the login list needs.
    void editUser();
    void deleteUser();

    static const QString DeleteAdminText;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool FShown = false;
};
