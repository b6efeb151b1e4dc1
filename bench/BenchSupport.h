#pragma once
// What the benchmarks share: the delivered upgrade files and one data folder per
// filled database, keyed by those files so that a changed script never times a
// database built by an older one.

#include "db/uDataDM.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <memory>
#include <stdexcept>

inline QString benchScripts() { return QStringLiteral(VELMORA_BENCH_SCRIPTS "/"); }

inline QString benchScriptsHash()
{
    QCryptographicHash h(QCryptographicHash::Md5);
    QFile cfg(QStringLiteral(VELMORA_SOURCE_DIR "/db/scripts/config.sql"));
    if (cfg.open(QIODevice::ReadOnly))
        h.addData(cfg.readAll());
    QDir dir(benchScripts());
    for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) {
            h.addData(name.toUtf8());
            h.addData(f.readAll());
        }
    }
    return QString::fromLatin1(h.result().toHex().left(12));
}

// <build>/bench/data/<name>-<scripts hash>/, the application data folder of one database.
inline QString benchDataFolder(const QString &name)
{
    return QStringLiteral(VELMORA_BENCH_DIR "/data/") + name + QLatin1Char('-') + benchScriptsHash() + QLatin1Char('/');
}

// Developer mode builds the database afresh from the delivered files (and keeps
// them); otherwise the module opens the folder's database with no upgrade files.
inline TDataDM::Options benchOptions(const QString &folder, bool developer)
{
    TDataDM::Options o;
    o.appDataFolder = folder;
    o.programFolder = developer ? QDir(benchScripts() + QStringLiteral("..")).absolutePath() + QLatin1Char('/')
                                : QStringLiteral(VELMORA_BENCH_DIR "/data/noscripts/");
    o.developerMode = developer;
    o.reportError = [](const QString &t) { qFatal("%s", qPrintable(t)); };
    return o;
}

// The module on an already filled database, for the whole run.
inline std::unique_ptr<TDataDM> openFilledDatabase(const QString &folder)
{
    auto module = std::make_unique<TDataDM>(benchOptions(folder, false));
    if (module->initFailed())
        throw std::runtime_error("the bench database did not open");
    std::fprintf(stderr, "database: %sdb/database.fdb\n", qPrintable(folder));
    return module;
}

// Resident memory of this process in MB, now ("VmRSS") or at its peak ("VmHWM").
inline double residentMB(const char *key = "VmRSS")
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}
inline double peakResidentMB() { return residentMB("VmHWM"); }

// Builds a database filled by one statement once per set of scripts (the folder
// carries their hash); later runs reuse it.
inline QString filledBenchDatabase(const QString &name, const QString &fillSql, int orders)
{
    const QString folder = benchDataFolder(name);
    if (QFile::exists(folder + QStringLiteral("filled")))
        return folder;
    QDir(folder).removeRecursively();
    {
        TDataDM dm(benchOptions(folder, true));
        if (dm.initFailed())
            throw std::runtime_error("the bench database did not start");
    }
    // Synchronous page writes would make the fill wait on the disk for minutes;
    // the reads measured do not care. Without gfix the fill is just slower.
    QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"),
                                               folder + QStringLiteral("db/database.fdb")});
    {
        TDataDM dm(benchOptions(folder, false));
        if (dm.initFailed())
            throw std::runtime_error("the bench database did not open");
        std::fprintf(stderr, "filling %d orders ...\n", orders);
        dm.db().execute(fillSql);
        // index statistics stay as a database that grew from empty has them
        dm.db().commit();
    }
    QFile marker(folder + QStringLiteral("filled"));
    marker.open(QIODevice::WriteOnly);
    return folder;
}
