/*
 * Login dialog: it fills a combo with the allowed users from a dataset and sets up the password
 * field according to whether the chosen user has a stored digest. On Вход it checks the typed text
 * against that digest. A successful login sets the global current-user id and name, and the
 * logged-in flag that closeQuery requires before OK may close the window. Each time the window
 * shows, the list is refilled, the flag is reset and the current user is preselected.
 */
#include "app/uLoginFM.h"

#include "db/uDataDM.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Set only by login(), so a cancelled change of user leaves the previous user in place.
int CurrentUserID = 0;
QString CurrentUserName;

const QString TLoginFM::NoPasswordText = QStringLiteral("Пароль не задан");
const QString TLoginFM::WrongPasswordText = QStringLiteral("Неверный пароль");

bool passwordAccepted(const QString &storedDigest, const QString &typed)
{
    return storedDigest.isEmpty() || storedDigest == TDataDM::MD5(typed);
}

TLoginFM::TLoginFM(QWidget *parent) : TfmDialog(parent)
{
    setObjectName(QStringLiteral("LoginFM"));
    setWindowTitle(QStringLiteral("Вход в программу"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *lay = new QVBoxLayout(pnlMain);
    lay->setContentsMargins(20, 16, 20, 8);
    lay->setSpacing(6);
    QFont big = font();
    big.setPointSize(10);

    auto *lblUser = new QLabel(QStringLiteral("Имя пользователя"), pnlMain);
    cxUserName = new QComboBox(pnlMain);
    cxUserName->setObjectName(QStringLiteral("cxUserName"));
    cxUserName->setFont(big);
    lblUser->setBuddy(cxUserName);

    auto *lblPassword = new QLabel(QStringLiteral("Пароль"), pnlMain);
    cxPassword = new QLineEdit(pnlMain);
    cxPassword->setObjectName(QStringLiteral("cxPassword"));
    cxPassword->setFont(big);
    maskAsPassword(cxPassword);
    lblPassword->setBuddy(cxPassword);

    // Starts with the wrong-password text. reloadUsers and login set the text again because the
    // no-users notice reuses the same label.
    cxMessage = new QLabel(WrongPasswordText, pnlMain);
    cxMessage->setObjectName(QStringLiteral("cxMessage"));
    cxMessage->setAlignment(Qt::AlignCenter);
    QFont bold = big;
    bold.setBold(true);
    cxMessage->setFont(bold);
    cxMessage->setStyleSheet(QStringLiteral("color: red;"));
    // Keeps its place while hidden, so the window does not jump.
    QSizePolicy sp = cxMessage->sizePolicy();
    sp.setRetainSizeWhenHidden(true);
    cxMessage->setSizePolicy(sp);
    cxMessage->hide();

    lay->addWidget(lblUser);
    lay->addWidget(cxUserName);
    lay->addSpacing(6);
    lay->addWidget(lblPassword);
    lay->addWidget(cxPassword);
    lay->addStretch(1);
    lay->addWidget(cxMessage);

    actOK->setText(QStringLiteral("Вход"));
    setFixedSize(360, 250);

    connect(cxUserName, &QComboBox::currentIndexChanged, this, [this] { userChanged(); });
    // Typed or set (another user chosen), a new password text is not the wrong one.
    connect(cxPassword, &QLineEdit::textChanged, this, [this] { cxMessage->hide(); });
    connect(actOK, &QAction::triggered, this, [this] {
        // A failed check resets the modal result to none, so the dialog stays open for another
        // try.
        if (!login())
            setModalResult(mrNone);
    });
}

TListDataset *TLoginFM::users() const { return DataDM ? DataDM->dataset(QStringLiteral("spUsersActiveSelect")) : nullptr; }

bool TLoginFM::closeQuery() { return ModalResult() != mrOk || FLoggedIn; }

void TLoginFM::FormShow()
{
    // Reset on each show, so an earlier successful login cannot let OK close the dialog again
    // without a new check.
    FLoggedIn = false;
    reloadUsers();
    cxPassword->setFocus();
    // The field is disabled when the user has no password or no user is listed, so focus then goes
    // to AdvGlowButton1.
    if (!cxPassword->isEnabled())
        AdvGlowButton1->setFocus();
}

void TLoginFM::reloadUsers()
{
    cxMessage->hide();
    cxMessage->setText(WrongPasswordText);
    cxPassword->clear();

    // Signals are blocked while the combo is rebuilt. This way userChanged runs once, explicitly,
    // after the final selection, not once for each added item.
    QSignalBlocker block(cxUserName);
    cxUserName->clear();
    if (TListDataset *ds = users()) {
        // Closing and reopening reads the list afresh, picking up users added or blocked since the
        // last show.
        ds->close();
        ds->open();
        for (int r = 0; r < ds->rowCount(); ++r)
            cxUserName->addItem(ds->value(r, QStringLiteral("USER_NAME")).toString(),
                                ds->value(r, QStringLiteral("ID")));
    }
    // The first user is preselected, or the current user if still listed. For example,
    // CurrentUserID 5 found at index 2 selects index 2; a current user who has been blocked falls
    // back to index 0.
    int index = cxUserName->count() > 0 ? 0 : -1;
    if (CurrentUserID > 0) {
        const int i = cxUserName->findData(CurrentUserID);
        if (i >= 0)
            index = i;
    }
    cxUserName->setCurrentIndex(index);
    block.unblock();
    userChanged();

    // Every user blocked and user 1 gone: nobody can come in, say so instead of failing.
    const bool anyone = cxUserName->count() > 0;
    actOK->setEnabled(anyone);
    if (!anyone) {
        cxMessage->setText(QStringLiteral("Нет пользователей, которым разрешён вход"));
        cxMessage->show();
    }
}

bool TLoginFM::selectUser(int id)
{
    const int i = cxUserName->findData(id);
    if (i < 0)
        return false;
    cxUserName->setCurrentIndex(i);
    return true;
}

int TLoginFM::selectedUserID() const
{
    // The item data holds the ID column. With no selection the result is 0, which rowOfSelected
    // treats as no row.
    return cxUserName->currentIndex() >= 0 ? cxUserName->currentData().toInt() : 0;
}

int TLoginFM::rowOfSelected() const
{
    TListDataset *ds = users();
    const int id = selectedUserID();
    if (!ds || id == 0)
        return -1;
    for (int r = 0; r < ds->rowCount(); ++r)
        if (ds->value(r, QStringLiteral("ID")).toInt() == id)
            return r;
    return -1;
}

void TLoginFM::userChanged()
{
    // The field is cleared or filled for the new user even when its text stays the same.
    cxMessage->hide();
    const int r = rowOfSelected();
    const QString stored = r >= 0 ? users()->value(r, QStringLiteral("PASSWORD")).toString() : QString();
    // With no row (empty list) or with a stored digest, the field is empty, masked, and enabled
    // only when a user is selected. Otherwise it shows the no-password notice in clear text and is
    // locked.
    if (r < 0 || !stored.isEmpty()) {
        // Focus moves to the password only if the combo had it, so a choice made from the keyboard
        // carries on to the password.
        const bool hadFocus = cxUserName->hasFocus();
        cxPassword->clear();
        cxPassword->setEchoMode(QLineEdit::Password);
        cxPassword->setEnabled(r >= 0);
        if (hadFocus)
            cxPassword->setFocus();
    } else {
        cxPassword->setEchoMode(QLineEdit::Normal);
        cxPassword->setText(NoPasswordText);
        cxPassword->setEnabled(false);
    }
}

bool TLoginFM::login()
{
    const int r = rowOfSelected();
    if (r < 0) {
        cxMessage->setText(WrongPasswordText);
        cxMessage->show();
        return false;
    }
    TListDataset *ds = users();
    const QString stored = ds->value(r, QStringLiteral("PASSWORD")).toString();
    // The field holds the "no password" notice, not a password, when none is stored.
    const QString typed = stored.isEmpty() ? QString() : cxPassword->text();
    if (!passwordAccepted(stored, typed)) {
        cxMessage->setText(WrongPasswordText);
        cxMessage->show();
        return false;
    }
    cxMessage->hide();
    FLoggedIn = true;
    CurrentUserID = ds->value(r, QStringLiteral("ID")).toInt();
    CurrentUserName = ds->value(r, QStringLiteral("USER_NAME")).toString();
    return true;
}

// True only while the label is visible and shows the wrong-password text, not the no-users notice.
bool TLoginFM::wrongPasswordShown() const { return !cxMessage->isHidden() && cxMessage->text() == WrongPasswordText; }
