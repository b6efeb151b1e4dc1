#pragma once
// The login window: one instance for the run, shown at start and at every change
// of user. Only the users the database lets in (active ones and user 1) are listed.

#include "ui/uDialogForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TListDataset;

// The logged-in user: 0 and empty until the first successful login.
extern int CurrentUserID;
extern QString CurrentUserName;

// A user without a stored digest logs in without a password; otherwise the digest
// of the typed text must equal the stored one exactly.
bool passwordAccepted(const QString &storedDigest, const QString &typed);

class TLoginFM : public TfmDialog {
    Q_OBJECT
public:
    explicit TLoginFM(QWidget *parent = nullptr);

    QComboBox *cxUserName = nullptr;
    QLineEdit *cxPassword = nullptr;
    QLabel *cxMessage = nullptr;

    // Steps of the window, public so that tests drive the window as a user would.
    void reloadUsers();                 // re-reads the list and preselects the current user
    bool selectUser(int id);            // false when the user is not in the list
    int selectedUserID() const;         // 0 when nothing is selected
    bool login();                       // "Вход": true when the selected user is now current
    bool wrongPasswordShown() const;

    static const QString NoPasswordText;
    static const QString WrongPasswordText;

protected:
    void FormShow() override;
    // Only a checked login closes the window with OK, whatever asked it to close.
    bool closeQuery() override;

private:
    void userChanged();
    int rowOfSelected() const;
    TListDataset *users() const;
    bool FLoggedIn = false;
};
