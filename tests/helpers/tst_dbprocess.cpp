// A second program on the same database: "write DIR" makes a change and dies
// without a normal end; "hold DIR" keeps the database open until killed.
#include "db/uDataDM.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <thread>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    TDataDM::Options o;
    o.appDataFolder = QString::fromLocal8Bit(argv[2]);
    o.programFolder = o.appDataFolder + QStringLiteral("prog/");
    auto *dm = new TDataDM(o);   // never destroyed: no normal end
    if (dm->initFailed())
        return 3;
    if (qstrcmp(argv[1], "write") == 0) {
        dm->SetConfigString(QStringLiteral("CRASH_TEST"), QStringLiteral("пережил"));
        dm->Query().execProc(QStringLiteral("spConfigEdit"), {QVariant(), QStringLiteral("CRASH_TEST2"), QStringLiteral("да")});
        std::raise(SIGKILL);
    }
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
