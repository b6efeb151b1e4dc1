#pragma once
// The application object: errors that no window handles end up here and are
// shown in a message box with their text; the program goes on.

#include <QApplication>
#include <exception>

class TVelmoraApp : public QApplication {
    Q_OBJECT
public:
    TVelmoraApp(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // The text the default error report shows for an exception.
    static QString errorText(const std::exception &e);
};
