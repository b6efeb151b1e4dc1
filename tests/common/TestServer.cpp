/*
 * Gives tests that need a server a database file in the server's shared folder, copied from a
 * per-user template that the program's own start-up builds once. The environment supplies the
 * host, user, password and folder. serverTemplate builds the template under a file lock, and
 * newDatabase copies it to a name no other process uses.
 */
#include "tests/common/TestServer.h"
#include "tests/common/TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

namespace {

QString env(const char *name) { return qEnvironmentVariable(name); }
QString folder() { return env("VELMORA_TEST_SERVER_FOLDER") + QLatin1Char('/'); }
QString user() { return env("VELMORA_TEST_SERVER_USER"); }

// Built embedded under the test user's name, which makes that user the owner: the
// server then lets the user do everything in it, as a shop's program user would.
QString serverTemplate()
{
    // Per-process cache: after the first call, the lock and the existence check are skipped.
    static QString cached;
    if (!cached.isEmpty())
        return cached;
    // There is one template per user, because whoever builds it becomes its owner. For example,
    // base name "tmpl" and user "Tester" give "tmpl-tester.fdb".
    const QString file = folder() + QFileInfo(TestDb::templateFile()).completeBaseName() + QLatin1Char('-') +
                         user().toLower() + QStringLiteral(".fdb");
    QLockFile lock(file + QStringLiteral(".lock"));
    // A stale time of 0 means the lock file is never treated as stale, so another process's slow
    // build is waited out, not broken into. lock() blocks until the lock is free.
    lock.setStaleLockTime(0);
    lock.lock();
    if (!QFileInfo::exists(file)) {
        QTemporaryDir work;
        const QString scripts = work.path() + QStringLiteral("/prog/scripts/");
        QDir().mkpath(scripts);
        QDir dir(TestDb::scriptsFolder());
        for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files))
            QFile::copy(dir.filePath(name), scripts + name);
        TDataDM::Options o;
        o.appDataFolder = work.path() + QStringLiteral("/app/");
        o.programFolder = work.path() + QStringLiteral("/prog/");
        o.connection.user = user();
        QStringList problems;
        // Any reported message fails the build, not only initFailed.
        o.reportError = [&](const QString &t) { problems << t; };
        {
            // The module is scoped so it is destroyed before its database file is copied.
            TDataDM dm(o);
            if (dm.initFailed() || !problems.isEmpty())
                throw std::runtime_error(("server template failed: " + problems.join('\n')).toStdString());
        }
        const QString tmp = file + QStringLiteral(".part");
        QFile::remove(tmp);
        // Writing under a .part name and then renaming means the final name only ever holds a
        // whole file.
        if (!QFile::copy(o.appDataFolder + QStringLiteral("db/database.fdb"), tmp) || !QFile::rename(tmp, file))
            throw std::runtime_error("cannot store the server template database");
    }
    cached = file;
    return cached;
}

} // namespace

namespace TestServer {

bool available() { return !host().isEmpty(); }
QString host() { return env("VELMORA_TEST_SERVER"); }

TConnectionParams params(const QString &file)
{
    return {host() + QLatin1Char(':') + file, user(), env("VELMORA_TEST_SERVER_PASSWORD")};
}

QString newDatabase(const QString &name)
{
    // The process id keeps parallel runs apart. A same-named leftover is removed first because
    // QFile::copy does not overwrite.
    const QString file =
        folder() + name + QLatin1Char('-') + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".fdb");
    QFile::remove(file);
    if (!QFile::copy(serverTemplate(), file))
        throw std::runtime_error("cannot copy the server template database");
    // The server's own user reaches it through the folder's group.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::WriteGroup);
    return file;
}

} // namespace TestServer
