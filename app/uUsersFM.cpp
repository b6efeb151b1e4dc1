/*
 * Builds a users window with three list frames: users on top, and roles and states side by side in
 * a second splitter below. The users frame carries its own card class. Its Edit and Del steps go
 * through editUser and deleteUser, which call the frame's own Edit and Delete themselves. All
 * three lists are read on the first showing only.
 */
#include "app/uUsersFM.h"

#include "app/uUserCardFM.h"
#include "db/uDataDM.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QLayout>
#include <QShowEvent>
#include <QSplitter>

// deleteUser shows this when the current row has ID 1.
const QString TUsersFM::DeleteAdminText =
    QStringLiteral("Встроенного администратора (пользователь 1) удалить нельзя:\r\n"
                   "без него в программу может стать некому войти.");

TUsersFM::TUsersFM(QWidget *parent) : TfmBase(parent)
{
    setObjectName(QStringLiteral("UsersFM"));
    setWindowTitle(QStringLiteral("Справочник пользователей"));

    Splitter1 = new QSplitter(Qt::Vertical, pnlMain);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    pnlMain->layout()->addWidget(Splitter1);

    // Only the users frame gets TUserCardFM; roles and states use the generated card.
    frmUser = TGridFrame::make(Splitter1, QStringLiteral("frmUser"),
                               TFrameSetup()
                                   .list(QStringLiteral("spUsersOpen"), QStringLiteral("spUsers"))
                                   .group(QStringLiteral("Пользователи"))
                                   .captions(QStringLiteral("Новый пользователь"),
                                             QStringLiteral("Редактировать пользователя"),
                                             QStringLiteral("Вы уверены, что хотите удалить выбранного пользователя?"))
                                   .withCard(TFrameSetup::cardOf<TUserCardFM>())
                                   .extend(TFrameAction::Edit, [this] { editUser(); })
                                   .extend(TFrameAction::Del, [this] { deleteUser(); }));
    Splitter2 = new QSplitter(Qt::Horizontal, Splitter1);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    frmRoles = TGridFrame::make(Splitter2, QStringLiteral("frmRoles"),
                                TFrameSetup()
                                    .list(QStringLiteral("spRolesOpen"), QStringLiteral("spRoles"))
                                    .group(QStringLiteral("Роли"))
                                    .captions(QStringLiteral("Новая роль"), QStringLiteral("Изменить роль"),
                                              QStringLiteral("Вы уверены, что хотите удалить выбранную роль?"))
                                    .withCard(TFrameSetup::generatedCard()));
    frmStates = TGridFrame::make(Splitter2, QStringLiteral("frmStates"),
                                 TFrameSetup()
                                     .list(QStringLiteral("spStatesOpen"), QStringLiteral("spStates"))
                                     .group(QStringLiteral("Статус пользователя"))
                                     .captions(QStringLiteral("Новый статус"), QStringLiteral("Изменить статус"),
                                               QStringLiteral("Вы уверены, что хотите удалить выбранный статус?"))
                                     .withCard(TFrameSetup::generatedCard()));
    Splitter1->addWidget(frmUser);
    Splitter1->addWidget(Splitter2);
    // Free height is shared 3 to 2: of 500 extra pixels, the users list gets 300 and the roles and
    // states row gets 200.
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 2);
}

void TUsersFM::showEvent(QShowEvent *e)
{
    TfmBase::showEvent(e);
    // Lists are read on the first showing only; later showings keep the rows as they stand.
    if (!FShown) {
        FShown = true;
        refreshAll();
    }
}

void TUsersFM::refreshAll()
{
    // Each frame reads its list through its own refresh action, just as its button would.
    for (TGridFrame *f : {frmUser, frmRoles, frmStates})
        f->actRefresh->trigger();
}

void TUsersFM::editUser()
{
    // The two lists are reopened after Edit() returns, so they are read after whatever the card
    // saved. A list the module does not know is skipped.
    frmUser->Edit();
    // The grid and the login list both show the change at once.
    for (const char *name : {"spUsersOpen", "spUsersActiveSelect"}) {
        if (TListDataset *ds = DataDM->dataset(QString::fromLatin1(name))) {
            ds->close();
            ds->open();
        }
    }
}

void TUsersFM::deleteUser()
{
    TListDataset *ds = frmUser->dataset();
    // With no current row, the ID is not read. ID 1 is refused before the frame's Delete runs.
    if (ds && ds->currentRow() >= 0 && ds->fieldValue(QStringLiteral("ID")).toInt() == 1) {
        showMessage(this, QStringLiteral("Ошибка"), DeleteAdminText, QMessageBox::Warning);
        return;
    }
    frmUser->Delete();
}
