// A second program on the same database: "write DIR" makes a change and dies
// without a normal end; "unit DIR" does the same with a committed unit of work of
// two writes and dies inside a second, uncommitted one; "hold DIR" keeps the
// database open until killed; "start DIR BYTES" is a start-up on a disk that takes
// no file past BYTES, its messages printed one a line.
#include "db/uDataDM.h"
#include "db/uUnitOfWork.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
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
    if (qstrcmp(argv[1], "start") == 0 && argc > 3) {
        // a write past the limit fails as on a full disk instead of killing the process
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{rlim_t(std::atoll(argv[3])), rlim_t(std::atoll(argv[3]))};
        setrlimit(RLIMIT_FSIZE, &lim);
        o.reportError = [](const QString &t) { std::printf("%s\n", t.toUtf8().constData()); };
        TDataDM dm(o);
        std::printf("failed=%d\n", int(dm.initFailed()));
        return 0;
    }
    auto *dm = new TDataDM(o);   // never destroyed: no normal end
    if (dm->initFailed())
        return 3;
    if (qstrcmp(argv[1], "write") == 0) {
        dm->SetConfigString(QStringLiteral("CRASH_TEST"), QStringLiteral("пережил"));
        dm->Query().execProc(QStringLiteral("spConfigEdit"), {QVariant(), QStringLiteral("CRASH_TEST2"), QStringLiteral("да")});
        std::raise(SIGKILL);
    }
    if (qstrcmp(argv[1], "unit") == 0) {
        {
            TUnitOfWork work(dm->db());
            dm->SetConfigString(QStringLiteral("UNIT_A"), QStringLiteral("первая"));
            dm->SetConfigString(QStringLiteral("UNIT_B"), QStringLiteral("вторая"));
            work.commit();
        }
        TUnitOfWork open(dm->db());
        dm->SetConfigString(QStringLiteral("UNIT_OPEN"), QStringLiteral("не закончена"));
        std::raise(SIGKILL);
    }
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
