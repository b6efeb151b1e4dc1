#pragma once
// Shell tests: a real database, message boxes answered by the test, the logged-in
// user reset before each test, and users made through the program's procedures.

#include "app/uLoginFM.h"
#include "tests/ui/UiTest.h"

#include <QPushButton>

class AppTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        CurrentUserID = 0;
        CurrentUserName.clear();
    }
    void TearDown() override
    {
        CurrentUserID = 0;
        CurrentUserName.clear();
        UiTest::TearDown();
    }

    // A new user as the user card would store it (digest, role); returns its ID.
    int addUser(const QString &name, int role, const QString &password = {})
    {
        dm().Query().execProc(QStringLiteral("spUsersEdit"),
                              {QVariant(), name, password.isNull() ? QVariant() : QVariant(TDataDM::MD5(password)),
                               role, QVariant(), QVariant(), QVariant()});
        return dm().Query().firstOutput().toInt();
    }
    void setState(int userId, int state)
    {
        db().execute(QStringLiteral("UPDATE USERS SET STATE = ? WHERE ID = ?"), {state, userId});
    }
    void setPassword(int userId, const QString &password)
    {
        db().execute(QStringLiteral("UPDATE USERS SET PASSWORD = ? WHERE ID = ?"), {TDataDM::MD5(password), userId});
    }
    QVariant storedPassword(int userId)
    {
        return scalar(QStringLiteral("SELECT PASSWORD FROM USERS WHERE ID = ?"), {userId});
    }
};
