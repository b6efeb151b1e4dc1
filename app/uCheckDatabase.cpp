/*
 * Runs the engine's whole-file validation on a worker thread while a modal busy window stays up.
 * It then shows the report, or the exception text if validation threw.
 */
#include "app/uCheckDatabase.h"

#include "db/uDataDM.h"
#include "db/uValidate.h"
#include "ui/uMessages.h"

#include <QApplication>
#include <QProgressDialog>
#include <QThread>
#include <QEventLoop>

void CheckDatabase::run(QWidget *parent)
{
    if (!DataDM)
        return;
    const TConnectionParams target = DataDM->connectionParams();
    Validation::TReport report;
    QString failure;
    {
        // The check reads every page: it runs aside while the window keeps painting.
        QProgressDialog wait(QStringLiteral("Проверка базы данных…"), QString(), 0, 0, parent);
        wait.setWindowTitle(QStringLiteral("Проверить базу"));
        wait.setWindowModality(Qt::ApplicationModal);
        wait.setMinimumDuration(0);
        wait.show();
        QEventLoop loop;
        // The worker writes report or failure by reference. Both are read only after wait(), so
        // the main thread sees the finished values.
        QThread *worker = QThread::create([&] {
            try {
                report = Validation::validate(target);
            } catch (const std::exception &e) {
                failure = exceptionText(e);
            }
        });
        QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        // The loop spins only while the check is still running; wait then joins the thread before
        // it is deleted.
        if (!worker->isFinished())
            loop.exec();
        worker->wait();
        delete worker;
    }
    if (!failure.isEmpty())
        showMessage(parent, QStringLiteral("Проверить базу"), failure, QMessageBox::Critical);
    else
        showMessage(parent, QStringLiteral("Проверить базу"), report.text(),
                    report.ok ? QMessageBox::Information : QMessageBox::Critical);
}
