#pragma once
// The application object: errors that no window handles end up here and are
// shown in a message box with their text; the program goes on. Qt's own texts
// (standard buttons and dialogs) are Russian as the rest of the program. A stop
// signal (logout, shutdown, Ctrl+C) closes the program as closing the main window does.

#include <QApplication>
#include <exception>

class TVelmoraApp : public QApplication {
    Q_OBJECT
public:
    TVelmoraApp(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Loads Qt's own Russian texts into the running application; false when they are missing.
    static bool installQtTranslation();

    // The text the default error report shows for an exception.
    static QString errorText(const std::exception &e);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stopRun();
    bool FStopping = false;
};
