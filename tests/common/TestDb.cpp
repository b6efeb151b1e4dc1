/*
 * Gives each test a database copied from a cached template. The template is built once by letting
 * TDataDM initialise a fresh app folder from the delivered SQL scripts, is stored under a name
 * carrying a hash of those scripts, and is guarded by a lock file so that concurrent test
 * processes build it once. Each TestDb copies the template into its own folder and opens a TDataDM
 * on it, which becomes the global DataDM until it is replaced or destroyed.
 */
#include "tests/common/TestDb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>

namespace {

QString cacheFolder() { return QStringLiteral(VELMORA_TEST_CACHE) + QLatin1Char('/'); }

// The template is keyed by every script it is built from, so a changed script
// builds a new one and a stale database never hides a broken upgrade file.
QString scriptsHash()
{
    QCryptographicHash h(QCryptographicHash::Md5);
    QFile cfg(QStringLiteral(":/db/config.sql"));
    if (cfg.open(QIODevice::ReadOnly))
        h.addData(cfg.readAll());
    QDir dir(TestDb::scriptsFolder());
    // Sorted by name so the same scripts always hash the same; each file's name is hashed with its
    // content, so renaming a script also changes the hash.
    for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) {
            h.addData(name.toUtf8());
            h.addData(f.readAll());
        }
    }
    // The first 12 hex digits of the MD5 go into the template's file name.
    return QString::fromLatin1(h.result().toHex().left(12));
}

bool copyScripts(const QString &to)
{
    QDir().mkpath(to);
    QDir dir(TestDb::scriptsFolder());
    for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files))
        if (!QFile::copy(dir.filePath(name), to + name))
            return false;
    return true;
}

} // namespace

QString TestDb::scriptsFolder() { return QStringLiteral(VELMORA_TEST_SCRIPTS) + QLatin1Char('/'); }

QString TestDb::templateFile()
{
    // Built once per process; later calls return the stored path.
    static QString cached;
    if (!cached.isEmpty())
        return cached;
    QDir().mkpath(cacheFolder());
    const QString file = cacheFolder() + QStringLiteral("template-") + scriptsHash() + QStringLiteral(".fdb");
    QLockFile lock(file + QStringLiteral(".lock"));
    // With a stale time of 0 the lock is never treated as stale, so lock() waits while another
    // process builds the same template.
    lock.setStaleLockTime(0);
    lock.lock();
    if (!QFileInfo::exists(file)) {
        // Built in a temporary folder that is removed on leaving this block.
        QTemporaryDir work;
        const QString prog = work.path() + QStringLiteral("/prog/");
        if (!copyScripts(prog + QStringLiteral("scripts/")))
            throw std::runtime_error("cannot copy the delivered scripts");
        TDataDM::Options o;
        o.appDataFolder = work.path() + QStringLiteral("/app/");
        o.programFolder = prog;
        QStringList problems;
        o.reportError = [&](const QString &t) { problems << t; };
        {
            // Destroyed at the closing brace, before its database file is copied.
            TDataDM dm(o);
            if (dm.initFailed() || !problems.isEmpty())
                throw std::runtime_error(("template database failed: " + problems.join('\n')).toStdString());
        }
        const QString tmp = file + QStringLiteral(".part");
        QFile::remove(tmp);
        // Copied to a .part name and then renamed, so the template name is given only to a
        // complete file.
        if (!QFile::copy(o.appDataFolder + QStringLiteral("db/database.fdb"), tmp) || !QFile::rename(tmp, file))
            throw std::runtime_error("cannot store the template database");
    }
    cached = file;
    return cached;
}

TDataDM::Options TestDb::options() const
{
    TDataDM::Options o;
    o.appDataFolder = folder();
    o.programFolder = folder() + QStringLiteral("prog/");
    o.reportError = [](const QString &t) { ADD_FAILURE() << "reported: " << t.toStdString(); };
    return o;
}

TestDb::TestDb()
{
    const QString tpl = templateFile();
    QDir().mkpath(folder() + QStringLiteral("db"));
    QDir().mkpath(folder() + QStringLiteral("prog"));
    const QString target = folder() + QStringLiteral("db/database.fdb");
    if (!QFile::copy(tpl, target))
        throw std::runtime_error("cannot copy the template database");
    // The copy is given owner read and write so the database can be opened for writing.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    reopen();
}

TestDb::~TestDb()
{
    // The global pointer is cleared only if it still points to this object's TDataDM, so one set
    // elsewhere is left alone.
    if (DataDM == FDm.get())
        DataDM = nullptr;
    FDm.reset();
}

void TestDb::reopen()
{
    if (DataDM == FDm.get())
        DataDM = nullptr;
    // The old TDataDM is released before the new one is made, so the file is not opened by two at
    // once.
    FDm.reset();
    FDm = std::make_unique<TDataDM>(options());
    if (FDm->initFailed())
        throw std::runtime_error("test database did not open");
    DataDM = FDm.get();
}

QVariant DbTest::scalar(const QString &sql, const QVariantList &params)
{
    const auto rows = db().select(sql, params);
    // An empty result gives a null QVariant instead of failing.
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}
