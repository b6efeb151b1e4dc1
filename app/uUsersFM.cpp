#include "app/uUsersFM.h"

#include "app/uUserCardFM.h"
#include "db/uDataDM.h"
#include "ui/uDictForm.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QLayout>
#include <QShowEvent>
#include <QSplitter>

const QString TUsersFM::DeleteAdminText =
    QStringLiteral("Встроенного администратора (пользователь 1) удалить нельзя:\r\n"
                   "без него в программу может стать некому войти.");

namespace {
TGridFrame *makeFrame(QWidget *parent, const QString &name, const QString &group, const QString &dataset,
                      const QString &procName, const QString &addCaption, const QString &editCaption,
                      const QString &delCaption)
{
    auto *f = new TGridFrame(parent);
    f->setObjectName(name);
    f->gbGrid->setTitle(group);
    f->setDataset(DataDM->dataset(dataset));
    f->ProcName = procName;
    f->AddCaption = addCaption;
    f->EditCaption = editCaption;
    f->DelCaption = delCaption;
    return f;
}
}   // namespace

TUsersFM::TUsersFM(QWidget *parent) : TfmBase(parent)
{
    setObjectName(QStringLiteral("UsersFM"));
    setWindowTitle(QStringLiteral("Справочник пользователей"));

    Splitter1 = new QSplitter(Qt::Vertical, pnlMain);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    pnlMain->layout()->addWidget(Splitter1);

    frmUser = makeFrame(Splitter1, QStringLiteral("frmUser"), QStringLiteral("Пользователи"),
                        QStringLiteral("spUsersOpen"), QStringLiteral("spUsers"), QStringLiteral("Новый пользователь"),
                        QStringLiteral("Редактировать пользователя"),
                        QStringLiteral("Вы уверены, что хотите удалить выбранного пользователя?"));
    Splitter2 = new QSplitter(Qt::Horizontal, Splitter1);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    frmRoles = makeFrame(Splitter2, QStringLiteral("frmRoles"), QStringLiteral("Роли"), QStringLiteral("spRolesOpen"),
                         QStringLiteral("spRoles"), QStringLiteral("Новая роль"), QStringLiteral("Изменить роль"),
                         QStringLiteral("Вы уверены, что хотите удалить выбранную роль?"));
    frmStates = makeFrame(Splitter2, QStringLiteral("frmStates"), QStringLiteral("Статус пользователя"),
                          QStringLiteral("spStatesOpen"), QStringLiteral("spStates"), QStringLiteral("Новый статус"),
                          QStringLiteral("Изменить статус"),
                          QStringLiteral("Вы уверены, что хотите удалить выбранный статус?"));
    Splitter1->addWidget(frmUser);
    Splitter1->addWidget(Splitter2);
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 2);

    frmUser->CreateDictFM = [this] {
        frmUser->DictFM = new TUserCardFM(frmUser->GridView, QStringLiteral("spUsersEdit"));
    };
    frmRoles->CreateDictFM = [this] {
        frmRoles->DictFM = new TDictFM(frmRoles->GridView, QStringLiteral("spRolesEdit"));
    };
    frmStates->CreateDictFM = [this] {
        frmStates->DictFM = new TDictFM(frmStates->GridView, QStringLiteral("spStatesEdit"));
    };
    frmUser->setActionHandler(frmUser->actEdit, [this] { editUser(); });
    frmUser->setActionHandler(frmUser->actDel, [this] { deleteUser(); });
}

void TUsersFM::showEvent(QShowEvent *e)
{
    TfmBase::showEvent(e);
    if (!FShown) {
        FShown = true;
        refreshAll();
    }
}

void TUsersFM::refreshAll()
{
    for (TGridFrame *f : {frmUser, frmRoles, frmStates})
        f->actRefresh->trigger();
}

void TUsersFM::editUser()
{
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
    if (ds && ds->currentRow() >= 0 && ds->fieldValue(QStringLiteral("ID")).toInt() == 1) {
        showMessage(this, QStringLiteral("Ошибка"), DeleteAdminText, QMessageBox::Warning);
        return;
    }
    frmUser->Delete();
}
