#pragma once
// Checks made once at start-up, after the database is open and before the login.

class QWidget;

namespace StartChecks {

// connection.ini holds a password: readable by others it is logged, shown once,
// and its mode put right when the user agrees. True when it is (now) private.
bool connectionSettings(QWidget *parent);

} // namespace StartChecks
