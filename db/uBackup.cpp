#include "db/uBackup.h"
#include "db/uPlatform.h"
#include "db/uDataDM.h"

#include <firebird/Interface.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <vector>


using namespace Firebird;

namespace Backup {

namespace {

IMaster *master() { return fb_get_master_interface(); }

QString statusText(const IStatus *status)
{
    char buf[2048];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, const_cast<IStatus *>(status));
    return QString::fromUtf8(buf).trimmed();
}

// host:path or host/port:path is a server; anything else a local file.
struct Target {
    QString server;   // empty: embedded
    QString path;
};

Target split(const QString &target)
{
    const int colon = target.indexOf(QLatin1Char(':'));
    if (colon > 1 && !target.startsWith(QLatin1Char('/')))
        return {target.left(colon), target.mid(colon + 1)};
    return {{}, target};
}

// One service run: attach to the service manager, start an action, read its output.
class TService {
public:
    explicit TService(const TConnectionParams &p) : FTarget(split(p.target))
    {
        IXpbBuilder *spb = nullptr;
        IProvider *prov = master()->getDispatcher();
        try {
            spb = master()->getUtilInterface()->getXpbBuilder(&FStatus, IXpbBuilder::SPB_ATTACH, nullptr, 0);
            if (!p.user.isEmpty())
                spb->insertString(&FStatus, isc_spb_user_name, p.user.toUtf8().constData());
            if (!p.password.isEmpty())
                spb->insertString(&FStatus, isc_spb_password, p.password.toUtf8().constData());
            const QByteArray name =
                (FTarget.server.isEmpty() ? QString() : FTarget.server + QLatin1Char(':')).toUtf8() + "service_mgr";
            FService = prov->attachServiceManager(&FStatus, name.constData(), spb->getBufferLength(&FStatus),
                                                  spb->getBuffer(&FStatus));
            prov->release();
            spb->dispose();
        } catch (const FbException &e) {
            // the block and the provider go with a failed attach too
            if (spb)
                spb->dispose();
            prov->release();
            const EDatabaseError err(statusText(e.getStatus()));
            FStatus.dispose();
            throw err;
        }
    }
    ~TService()
    {
        if (FService) {
            try {
                FService->detach(&FStatus);
            } catch (...) {
                FService->release();
            }
        }
        FStatus.dispose();
    }
    TService(const TService &) = delete;
    TService &operator=(const TService &) = delete;

    bool embedded() const { return FTarget.server.isEmpty(); }
    QString databasePath() const { return FTarget.path; }

    // Starts an action; build adds its parameters.
    void start(unsigned char action, const std::function<void(IXpbBuilder *, ThrowStatusWrapper *)> &build)
    {
        IXpbBuilder *spb = nullptr;
        try {
            spb = master()->getUtilInterface()->getXpbBuilder(&FStatus, IXpbBuilder::SPB_START, nullptr, 0);
            spb->insertTag(&FStatus, action);
            build(spb, &FStatus);
            FService->start(&FStatus, spb->getBufferLength(&FStatus), spb->getBuffer(&FStatus));
            spb->dispose();
        } catch (const FbException &e) {
            if (spb)
                spb->dispose();
            fail(e);
        }
    }

    // Reads the service's output until it ends: text lines (verbose) or, with
    // toEof, raw data (a backup sent to "stdout"). A failure of the action itself
    // arrives as the status of a query.
    void read(bool toEof, const std::function<void(const char *, unsigned)> &onData)
    {
        std::vector<unsigned char> buf(16 * 1024);
        int idle = 0;   // answers with nothing in them, in a row
        const unsigned char item = toEof ? isc_info_svc_to_eof : isc_info_svc_line;
        try {
            for (bool more = true; more;) {
                FService->query(&FStatus, 0, nullptr, 1, &item, unsigned(buf.size()), buf.data());
                more = false;
                bool got = false;
                for (const unsigned char *p = buf.data(); p < buf.data() + buf.size() && *p != isc_info_end;) {
                    const unsigned char tag = *p++;
                    if (tag == isc_info_truncated || tag == isc_info_data_not_ready || tag == isc_info_svc_timeout) {
                        more = true;
                        continue;
                    }
                    if (tag != item)
                        break;
                    const unsigned len = unsigned(isc_portable_integer(p, 2));
                    p += 2;
                    if (len > 0) {
                        onData(reinterpret_cast<const char *>(p), len);
                        more = got = true;
                    }
                    p += len;
                }
                idle = got ? 0 : idle + 1;
                if (more && idle > 100000)
                    throw EDatabaseError(QStringLiteral("Служба резервного копирования не отвечает."));
            }
        } catch (const FbException &e) {
            fail(e);
        }
    }

private:
    [[noreturn]] void fail(const FbException &e) { throw EDatabaseError(statusText(e.getStatus())); }

    Target FTarget;
    ThrowStatusWrapper FStatus{master()->getStatus()};
    IService *FService = nullptr;
};

// Verbose lines of gbak become steps; the tables named tell how far it is.
class TSteps {
public:
    TSteps(const Progress &p, int tables) : FProgress(p), FTables(tables) {}
    void line(const QString &text)
    {
        if (!FProgress)
            return;
        static const QRegularExpression table(QStringLiteral("(?:writing|restoring) data for table"));
        if (text.contains(table))
            ++FDone;
        FProgress(text, FTables > 0 ? std::min(1.0, double(FDone) / FTables) : -1);
    }

private:
    Progress FProgress;
    int FTables;
    int FDone = 0;
};

int userTables(TFbDatabase &db)
{
    try {
        const auto rows = db.select(QStringLiteral(
            "select count(*) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null"));
        return rows.isEmpty() ? 0 : rows.first().first().toInt();
    } catch (const EDatabaseError &) {
        return 0;
    }
}

// Runs the started action to its end. gbak does not always fail as a service: a
// backup that ends early makes it ask for the next volume and stop half-way, so
// only its closing line counts as success.
void lines(TService &svc, TSteps &steps)
{
    QStringList seen;   // the last lines, for the message when it failed
    bool finished = false, failed = false;
    auto take = [&](const QByteArray &raw) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            return;
        finished = finished || line.contains(QStringLiteral("finishing, closing, and going home")) ||   // restore
                   line.contains(QStringLiteral("closing file, committing, and finishing"));        // backup
        failed = failed || line.contains(QStringLiteral("ERROR")) || line.contains(QStringLiteral("Done with volume"));
        seen << line;
        if (seen.size() > 5)
            seen.removeFirst();
        steps.line(line);
    };
    QByteArray pending;
    // Whatever output is there at each ask, not a line per ask: the engine's run
    // then never waits for us to fetch its next line.
    svc.read(true, [&](const char *data, unsigned len) {
        pending.append(data, int(len));
        const int last = pending.lastIndexOf('\n');
        if (last < 0)
            return;
        for (const QByteArray &raw : pending.left(last).split('\n'))
            take(raw);
        pending.remove(0, last + 1);
    });
    take(pending);
    if (failed || !finished)
        throw EDatabaseError(seen.join(QLatin1Char('\n')));
}

// The engine's gbak asks on the console for the next volume of a backup that ends
// early and waits for an answer there; a window program's user never sees it, so
// for the run it reads an empty input and fails at once.
class TNoConsoleInput {
public:
    TNoConsoleInput() : FSaved(Platform::detachConsoleInput()) {}
    ~TNoConsoleInput() { Platform::restoreConsoleInput(FSaved); }
    TNoConsoleInput(const TNoConsoleInput &) = delete;
    TNoConsoleInput &operator=(const TNoConsoleInput &) = delete;

private:
    int FSaved = -1;
};

QStringList backupsIn(const QString &folder)
{
    static const QRegularExpression name(QStringLiteral("^velmora-\\d{8}-\\d{6}\\.fbk$"));
    QStringList files;
    for (const QString &f : QDir(folder).entryList({QStringLiteral("velmora-*.fbk")}, QDir::Files, QDir::Name))
        if (name.match(f).hasMatch())
            files << f;
    return files;   // oldest first: the names carry the time
}

QString beforeRestoreName(const QString &liveFile, const QDateTime &when)
{
    return liveFile + QLatin1Char('.') + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QStringLiteral(".before-restore");
}

} // namespace

QString folder(const TDataDM &dm) { return dm.UserIniFolder + QStringLiteral("backup/"); }

QString fileName(const QDateTime &when)
{
    return QStringLiteral("velmora-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".fbk");
}

void backup(const TConnectionParams &database, const QString &file, const Progress &progress)
{
    // A backup holds the password digests: for the owner's eyes only.
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    TService svc(database);
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    if (svc.embedded()) {
        // The engine writes the file itself, and says table by table how far it is.
        int tables = 0;
        if (progress) {
            TFbDatabase db;
            db.connect(database);
            tables = userTables(db);
        }
        TSteps steps(progress, tables);
        svc.start(isc_action_svc_backup, [&](IXpbBuilder *spb, ThrowStatusWrapper *st) {
            spb->insertString(st, isc_spb_dbname, svc.databasePath().toUtf8().constData());
            spb->insertString(st, isc_spb_bkp_file, part.toUtf8().constData());
            spb->insertTag(st, isc_spb_verbose);
        });
        try {
            lines(svc, steps);
        } catch (...) {
            QFile::remove(part);
            throw;
        }
        QFile::setPermissions(part, ownerOnly);
    } else {
        // A server writes where it stands; "stdout" sends the backup here instead.
        QFile out(part);
        if (!out.open(QIODevice::WriteOnly))
            throw EDatabaseError(QStringLiteral("Не удалось создать файл %1: %2").arg(part, out.errorString()));
        out.setPermissions(ownerOnly);
        svc.start(isc_action_svc_backup, [&](IXpbBuilder *spb, ThrowStatusWrapper *st) {
            spb->insertString(st, isc_spb_dbname, svc.databasePath().toUtf8().constData());
            spb->insertString(st, isc_spb_bkp_file, "stdout");
        });
        qint64 got = 0;
        try {
            svc.read(true, [&](const char *data, unsigned len) {
                if (out.write(data, len) != qint64(len))
                    throw EDatabaseError(QStringLiteral("Не удалось записать файл %1: %2").arg(part, out.errorString()));
                got += len;
                if (progress)
                    progress(QStringLiteral("получено %1 МБ").arg(double(got) / (1 << 20), 0, 'f', 1), -1);
            });
        } catch (...) {
            out.close();
            QFile::remove(part);
            throw;
        }
        out.close();
        if (got == 0) {
            QFile::remove(part);
            throw EDatabaseError(QStringLiteral("Сервер не прислал резервную копию."));
        }
    }
    QFile::remove(file);
    if (!QFile::rename(part, file)) {
        QFile::remove(part);
        throw EDatabaseError(QStringLiteral("Не удалось сохранить резервную копию %1").arg(file));
    }
}

QString makeBackup(TDataDM &dm, const Progress &progress)
{
    const QString dir = folder(dm);
    prepareFolder(dir);
    QDateTime now = QDateTime::currentDateTime();
    QString file = dir + fileName(now);
    while (QFileInfo::exists(file)) {   // two within one second
        now = now.addSecs(1);
        file = dir + fileName(now);
    }
    // What the program wrote is in the backup: every call commits, nothing waits here.
    backup(dm.connectionParams(), file, progress);
    setSkippedBackup(dm, false);   // a whole backup now stands
    return file;
}

QString autoBackup(TDataDM &dm, const QDate &today, const Progress &progress)
{
    if (!dailyBackupDue(dm, today)) {
        setSkippedBackup(dm, false);
        return {};
    }
    prepareFolder(folder(dm));
    setSkippedBackup(dm, true);   // stays when the run is cut off: offered at the next start
    const QString file = makeBackup(dm, progress);
    keepNewest(folder(dm), kKeep);
    return file;
}

bool dailyBackupDue(const TDataDM &dm, const QDate &today)
{
    const QString stamp = QStringLiteral("velmora-") + today.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-');
    for (const QString &f : backupsIn(folder(dm)))
        if (f.startsWith(stamp))
            return false;
    return true;
}

void prepareFolder(const QString &dir)
{
    if (!QDir().mkpath(dir))
        throw EDatabaseError(QStringLiteral("Не удалось создать папку %1").arg(dir));
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const QString &f : QDir(dir).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden))
        QFile::remove(QDir(dir).filePath(f));
}

namespace {
QString skippedMark(const TDataDM &dm) { return folder(dm) + QStringLiteral("daily-backup.skipped"); }
} // namespace

bool skippedBackup(const TDataDM &dm) { return QFileInfo::exists(skippedMark(dm)); }

void setSkippedBackup(const TDataDM &dm, bool skipped)
{
    if (!skipped) {
        QFile::remove(skippedMark(dm));
        return;
    }
    if (QFileInfo::exists(skippedMark(dm)))
        return;
    QDir().mkpath(folder(dm));
    QFile f(skippedMark(dm));
    if (f.open(QIODevice::WriteOnly))
        f.write(QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + '\n');
}

void keepNewest(const QString &dir, int count)
{
    const QStringList files = backupsIn(dir);
    for (int i = 0; i < files.size() - count; ++i)
        QFile::remove(QDir(dir).filePath(files.at(i)));
}

bool canRestore(const TDataDM &dm) { return dm.embedded(); }

void restore(TDataDM &dm, const QString &file, const Progress &progress)
{
    if (!canRestore(dm))
        throw EDatabaseError(QStringLiteral("База данных на сервере восстанавливается на самом сервере (gbak)."));
    const QFileInfo fi(file);
    if (!fi.isFile() || fi.size() == 0)
        throw EDatabaseError(QStringLiteral("Файл копии %1 не найден или пуст.").arg(file));

    const TConnectionParams live = dm.connectionParams();
    TConnectionParams fresh = live;
    fresh.target = live.target + QStringLiteral(".restoring");
    QFile::remove(fresh.target);

    // 1. Into a new file beside the live one; the live one is not touched.
    try {
        const TNoConsoleInput noConsole;
        TService svc(fresh);
        TSteps steps(progress, userTables(dm.db()));
        svc.start(isc_action_svc_restore, [&](IXpbBuilder *spb, ThrowStatusWrapper *st) {
            spb->insertString(st, isc_spb_bkp_file, file.toUtf8().constData());
            spb->insertString(st, isc_spb_dbname, fresh.target.toUtf8().constData());
            spb->insertInt(st, isc_spb_options, isc_spb_res_create);
            spb->insertTag(st, isc_spb_verbose);
        });
        lines(svc, steps);
    } catch (const EDatabaseError &e) {
        QFile::remove(fresh.target);
        throw EDatabaseError(QStringLiteral("Не удалось восстановить базу из копии: файл копии повреждён, неполон "
                                            "или не является резервной копией базы данных.\n\nБаза данных не изменена.\n\n") +
                             e.message());
    }

    // 2. It must be this program's database, whole enough to open and read.
    try {
        TFbDatabase db;
        db.connect(fresh);
        const auto rows = db.select(QStringLiteral(
            "select (select count(*) from CONFIG where PNAME = 'VERSION_INFO'), (select count(*) from ORDERS), "
            "(select count(*) from USERS) from RDB$DATABASE"));
        if (rows.isEmpty() || rows.first().first().toInt() == 0)
            throw EDatabaseError(QString());
        db.disconnect();
    } catch (const EDatabaseError &) {
        QFile::remove(fresh.target);
        throw EDatabaseError(QStringLiteral("Файл %1 не является резервной копией базы данных этой программы.\n\n"
                                            "База данных не изменена.").arg(file));
    }

    // 3. The swap, with the connection closed; any failure puts the live file back.
    // A crash between the two renames is mended at the next start.
    QDateTime when = QDateTime::currentDateTime();
    QString before = beforeRestoreName(live.target, when);
    while (QFileInfo::exists(before)) {   // two within one second
        when = when.addSecs(1);
        before = beforeRestoreName(live.target, when);
    }
    dm.closeDatasets();
    dm.db().disconnect();
    QString error;
    if (!QFile::rename(live.target, before)) {
        error = QStringLiteral("Не удалось переименовать %1").arg(live.target);
    } else if (!QFile::rename(fresh.target, live.target)) {
        error = QStringLiteral("Не удалось переименовать %1").arg(fresh.target);
        QFile::rename(before, live.target);
    }
    if (!error.isEmpty())
        QFile::remove(fresh.target);
    dm.db().connect(live);
    if (!error.isEmpty())
        throw EDatabaseError(error + QStringLiteral("\n\nБаза данных не изменена."));
    const QStringList kept = beforeRestoreFiles(live.target);
    for (int i = 0; i < kept.size() - kKeep; ++i)
        QFile::remove(kept.at(i));
}

QStringList beforeRestoreFiles(const QString &liveFile)
{
    const QFileInfo fi(liveFile);
    const QRegularExpression name(QStringLiteral("^") + QRegularExpression::escape(fi.fileName()) +
                                  QStringLiteral("\\.(\\d{8}-\\d{6}\\.)?before-restore$"));
    QStringList stamped, plain;
    for (const QString &f : fi.dir().entryList({fi.fileName() + QStringLiteral(".*before-restore")}, QDir::Files, QDir::Name)) {
        const auto m = name.match(f);
        if (!m.hasMatch())
            continue;
        (m.capturedLength(1) ? stamped : plain) << fi.dir().filePath(f);
    }
    return plain + stamped;   // the one of the old unstamped name is older than any stamped
}

namespace {

// A file that attaches and reads as this program's database.
bool wholeDatabase(const TConnectionParams &p)
{
    try {
        TFbDatabase db;
        db.connect(p);
        const auto rows = db.select(QStringLiteral(
            "select (select count(*) from CONFIG where PNAME = 'VERSION_INFO'), (select count(*) from USERS) "
            "from RDB$DATABASE"));
        const bool ok = !rows.isEmpty() && rows.first().first().toInt() > 0;
        db.disconnect();
        return ok;
    } catch (const EDatabaseError &) {
        return false;
    }
}

} // namespace

QString recoverInterruptedRestore(const TConnectionParams &live)
{
    const QString file = live.target;
    const QString restoring = file + QStringLiteral(".restoring");
    const QString shown = QDir::toNativeSeparators(file);
    if (QFileInfo::exists(file)) {
        if (!QFileInfo::exists(restoring))
            return {};
        // Cut off before the swap: the database was never touched.
        QFile::remove(restoring);
        return QStringLiteral("Восстановление из копии было прервано до замены базы данных. "
                              "База данных не изменена:\n%1").arg(shown);
    }
    const QStringList before = beforeRestoreFiles(file);
    if (QFileInfo::exists(restoring)) {
        TConnectionParams p = live;
        p.target = restoring;
        if (wholeDatabase(p) && QFile::rename(restoring, file))
            return QStringLiteral("Восстановление из копии было прервано при замене базы данных и теперь завершено: "
                                  "база данных восстановлена из копии.%1")
                .arg(before.isEmpty() ? QString()
                                      : QStringLiteral("\nПрежняя база сохранена в файле\n") +
                                            QDir::toNativeSeparators(before.last()));
        if (before.isEmpty())
            return {};   // nothing to go back to; the unusable file is left for a specialist
        QFile::remove(restoring);
    }
    if (before.isEmpty())
        return {};
    if (!QFile::rename(before.last(), file))
        return QStringLiteral("Восстановление из копии было прервано. Не удалось вернуть прежнюю базу данных из "
                              "файла\n%1").arg(QDir::toNativeSeparators(before.last()));
    return QStringLiteral("Восстановление из копии было прервано при замене базы данных и отменено: "
                          "возвращена прежняя база данных\n%1").arg(shown);
}

} // namespace Backup
