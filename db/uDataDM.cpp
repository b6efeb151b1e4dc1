#include "db/uDataDM.h"
#include "db/uBackup.h"
#include "db/uNewRows.h"

#include "db/uFbEngine.h"
#include "db/uPlatform.h"
#include "db/uScriptRunner.h"
#include "db/uValidate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <QTimer>

const char *const E1001Text =
    "E1001: Невозможно подключиться к файлу БД!\r\nРабота не возможна!\r\nОбратитесь к системному администратору.";

TDataDM *DataDM = nullptr;

namespace {

QString withSlash(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, f.errorString()));
    return QString::fromUtf8(f.readAll());
}

// The list datasets the windows bind to: name, select, update statement, data source.
struct DatasetDef {
    const char *name, *select, *update;
    bool dataSource;
};

const DatasetDef kDatasets[] = {
    {"spUsersOpen", "select * from spUsersOpen", "update USERS set USER_NAME = :USER_NAME where ID = :OLD_ID", false},
    {"spRolesOpen", "select * from spRolesOpen", "update ROLES set ROLE_NAME = :ROLE_NAME where ID = :OLD_ID", true},
    {"spStatesOpen", "select * from spStatesOpen", "update STATES set STATE_NAME = :STATE_NAME where ID = :OLD_ID", true},
    {"spUsersActiveSelect", "select * from spUsersActiveSelect", nullptr, false},
    {"spEmplsOpen", "select * from spEmplsOpen", "update EMPLS set EMPL_NAME = :EMPL_NAME where ID = :OLD_ID", true},
    {"spPositsOpen", "select * from spPositionsOpen", "update POSITS set POS_NAME = :POS_NAME where ID = :OLD_ID", true},
    {"spEstatsOpen", "select * from spEmplStatesOpen", "update ESTATS set NAME = :NAME where ID = :OLD_ID", true},
    {"spEmplDialog", "select * from spEmplDialog", nullptr, false},
    {"spCustOpen", "select * from spCustOpen", "update CUST set CUST_NAME = :CUST_NAME where ID = :OLD_ID", true},
    {"spCustDialog", "select * from spCustDialog", nullptr, false},
    {"spCustAutoOpen", "select * from spCustAutoOpen(:ID_CUSTOMER)", nullptr, false},
    {"spCustOrdersOpen", "select * from spCustOrdersOpen(:ID_CUSTOMER)", nullptr, false},
    {"spCustPaymentsOpen", "select * from spCustPaymentsOpen(:ID_CUSTOMER)", nullptr, false},
    {"spRequisitsOpen", "select * from spRequisitsOpen", "update CUST set CUST_NAME = :CUST_NAME where ID = :OLD_ID", true},
    {"spCustOpen2", "select * from spCustOpen2(:ID_CUST)", nullptr, false},
    {"spAutoOpen", "select * from spAutoOpen", "update AUTO set GOSNUM = :GOSNUM where ID = :OLD_ID", true},
    {"spAutoDialog", "select * from spAutoDialog", nullptr, false},
    {"spColAutoOpen", "select * from spColAutoOpen", nullptr, true},
    {"spModAutoOpen", "select * from spModAutoOpen", nullptr, true},
    {"spAutoOwnerOpen", "select * from spAutoOwnerOpen(:ID_AUTO)", nullptr, false},
    {"spSpaksOpen", "select * from spSpaksOpen", "update SPAKS set SPAK_NAME = :SPAK_NAME where ID = :OLD_ID", true},
    {"spServOpen", "select * from spServOpen", "update SERV set SERV_NAME = :SERV_NAME where ID = :OLD_ID", false},
    {"spServEmplOpen", "select * from spServEmplOpen(:ID_SERV)", nullptr, false},
    {"spServDialog", "select * from spServDialog", "update SERV set SERV_NAME = :SERV_NAME where ID = :OLD_ID", false},
    {"spOrdersOpen", "select * from spOrdersOpen", "update ORDERS set ORDER_NUM = :ORDER_NUM where ID = :OLD_ID", true},
    {"spStatusOpen", "select * from spStatusOpen", nullptr, true},
    {"spOrdServOpen", "select * from spOrdServOpen(:ID_ORD)", "update ORDSERV set ID_ORD = :ID_ORD where ID = :OLD_ID", false},
    // No update statement: matching ORDPAY.ID against a payment's key could re-link another payment.
    {"spOrdPayOpen", "select * from spOrdPayOpen(:ID_ORD)", nullptr, false},
    {"spPaymentsOpen", "select * from spPaymentsOpen", nullptr, false},
    {"spPaytypeOpen", "select * from spPaytypeOpen", nullptr, true},
    {"spModeOpen", "select * from spModeOpen", nullptr, true},
    {"spSalaryOpen", "select * from spSalaryOpen", "update SALARY set NUM = :NUM where ID = :OLD_ID", false},
    {"spSalTypeOpen", "select * from spSalTypeOpen", nullptr, true},
    {"spGetEmployeeByService", "select * from spGetEmployeeByService(:ID_SERV)", nullptr, true},
    {"spGetEmployeeDebt", "select * from spGetEmployeeDebt", nullptr, true},
    // The shop summary, one list per panel, each over a period of whole days.
    {"spSummaryRevenueOpen", "select * from spSummaryRevenueOpen(:DATE_FROM, :DATE_TO)", nullptr, false},
    {"spSummaryOrdersOpen", "select * from spSummaryOrdersOpen(:DATE_FROM, :DATE_TO)", nullptr, false},
    {"spSummaryServicesOpen", "select * from spSummaryServicesOpen(:DATE_FROM, :DATE_TO)", nullptr, false},
    {"spSummaryPeopleOpen", "select * from spSummaryPeopleOpen(:DATE_FROM, :DATE_TO)", nullptr, false},
    // Tyre storage: the sets, the places, the reminders and the lists of the cards.
    {"spSeasonOpen", "select * from spSeasonOpen", nullptr, true},
    {"spStPlaceOpen", "select * from spStPlaceOpen", nullptr, false},
    {"spStPlaceDialog", "select * from spStPlaceDialog", nullptr, false},
    {"spStorageOpen", "select * from spStorageOpen", nullptr, false},
    {"spStorageDocOpen", "select * from spStorageDocOpen(:ID_SET)", nullptr, false},
    {"spStorageRemindOpen", "select * from spStorageRemindOpen(:DAYS)", nullptr, false},
    {"spCustStorageOpen", "select * from spCustStorageOpen(:ID_CUSTOMER)", nullptr, false},
    {"spAutoOrdersOpen", "select * from spAutoOrdersOpen(:ID_AUTO)", nullptr, false},
    {"spSummaryStorageOpen", "select * from spSummaryStorageOpen", nullptr, false},
};

} // namespace

// The configuration script lives in a resource of this static library.
static void initScriptResources() { Q_INIT_RESOURCE(db_scripts); }

TDataDM::TDataDM(const Options &options, QObject *parent) : QObject(parent), FOptions(options)
{
    initScriptResources();
    FQuery = std::make_unique<TQuery>(&FDb);
    createDatasets();
    DataModuleCreate();
}

TDataDM::~TDataDM()
{
    // DataModuleDestroy: the run's work becomes durable at a normal end.
    if (DataDM == this)
        DataDM = nullptr;
    FQuery.reset();
    qDeleteAll(FDatasets);
    FDatasets.clear();
    try {
        FDb.disconnect();
        endRun();
    } catch (...) {
        // a destructor never throws; the engine keeps what was committed, and the
        // marker stays so that the next start reads the file through
    }
    if (FRunMarker >= 0) {
        FbEngine::setCleanEndAction({});
        Platform::releaseRunMarker(FRunMarker);
    }
}

bool TDataDM::isDeveloperModeArgument(const QStringList &arguments)
{
    // arguments[0] is the program itself; only the first real argument counts.
    return arguments.size() > 1 && arguments.at(1).toUpper() == QLatin1String("DEBUG");
}

TDataDM::Options TDataDM::optionsFromArguments(const QStringList &arguments)
{
    Options o;
    o.developerMode = isDeveloperModeArgument(arguments);
    // A shop that outgrows one machine names a server database as host:path here
    // (or in the environment); the embedded file stays the default.
    QSettings ini(connectionSettingsFile(), QSettings::IniFormat);
    o.connection.target = qEnvironmentVariable("VELMORA_DB_TARGET", ini.value(QStringLiteral("Database/Target")).toString());
    o.connection.user = qEnvironmentVariable("VELMORA_DB_USER", ini.value(QStringLiteral("Database/User")).toString());
    o.connection.password =
        qEnvironmentVariable("VELMORA_DB_PASSWORD", ini.value(QStringLiteral("Database/Password")).toString());
    return o;
}

QString TDataDM::connectionSettingsFile()
{
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
           QStringLiteral("Velmora/connection.ini");
}

void TDataDM::logStartupWarning(const QString &text)
{
    qWarning("%s", qPrintable(text));
    logUpgradeFailure(text);
}

void TDataDM::createDatasets()
{
    for (const DatasetDef &d : kDatasets)
        addDataset(QString::fromLatin1(d.name), QString::fromLatin1(d.select),
                   d.update ? QString::fromLatin1(d.update) : QString(), d.dataSource);
    FConfig = addDataset(QStringLiteral("tConfig"), QStringLiteral("select * from spConfigOpen"),
                         QStringLiteral("update CONFIG set PVALUE = :PVALUE where ID = :OLD_ID"), true);
    // Worked out from orders and payments, never written by a card.
    dataset(QStringLiteral("spEmplsOpen"))->setComputedColumns({QStringLiteral("DEBT")});
    dataset(QStringLiteral("spOrdersOpen"))->setComputedColumns({QStringLiteral("SYS_GOSNUM_EDIT")});
    // The employees offered for an order's service line are those of the line's service.
    FOrdServEmpls = new TMasterLink(dataset(QStringLiteral("spOrdServOpen")), QStringLiteral("SYS_ID_SERV"),
                                    dataset(QStringLiteral("spGetEmployeeByService")), QStringLiteral("ID_SERV"), this);
    connect(FOrdServEmpls, &TMasterLink::failed, this, [this](const QString &text) { report(text); });
}

TListDataset *TDataDM::addDataset(const QString &name, const QString &selectSql, const QString &updateSql,
                                  bool hasDataSource)
{
    const QString key = name.toLower();
    delete FDatasets.take(key);
    auto *ds = new TListDataset(&FDb, name, selectSql, updateSql, this);
    FDatasets.insert(key, ds);
    FDataSources.insert(key, hasDataSource);
    return ds;
}

TConnectionParams TDataDM::connectionParams() const
{
    TConnectionParams p = FOptions.connection;
    if (embedded())
        p.target = FullDBFileName;
    return p;
}

void TDataDM::closeDatasets()
{
    for (TListDataset *ds : std::as_const(FDatasets))
        ds->close();
}

std::unique_ptr<TListDataset> TDataDM::ownCopy(const QString &name)
{
    const TListDataset *shared = dataset(name);
    return std::make_unique<TListDataset>(&FDb, shared ? shared->name() : name,
                                          shared ? shared->selectSql() : QStringLiteral("select * from ") + name);
}

TListDataset *TDataDM::dataset(const QString &name) const { return FDatasets.value(name.toLower()); }

QStringList TDataDM::datasetNames() const
{
    QStringList names;
    for (const TListDataset *ds : FDatasets)
        names << ds->name();
    names.sort();
    return names;
}

TListDataset *TDataDM::lookupSource(const QString &shortName) const
{
    const QString key = (QStringLiteral("sp") + shortName + QStringLiteral("Open")).toLower();
    return FDataSources.value(key) ? FDatasets.value(key) : nullptr;
}

void TDataDM::report(const QString &text)
{
    if (FbEngine::stopRequested())
        return;   // asked to end: the program goes quietly
    if (FOptions.reportError)
        FOptions.reportError(text);
    else
        qWarning("%s", qPrintable(text));
}

void TDataDM::setGlobalInitError(bool value)
{
    if (!value)
        return;
    FInitFailed = true;
    if (FRunMarker >= 0) {
        // The marker stays: the next start reads the file through again.
        FbEngine::setCleanEndAction({});
        Platform::releaseRunMarker(FRunMarker);
        FRunMarker = -1;
    }
    // Asked to end during start-up: the program goes quietly.
    if (FInitReported || FbEngine::stopRequested())
        return;
    FInitReported = true;
    const QString text = QString::fromUtf8(E1001Text);
    if (FOptions.reportStartupFailure)
        FOptions.reportStartupFailure(text, FInitErrorDetails);
    else
        report(text);
}

namespace {

QString startupDetails(const QString &cause, const QString &file)
{
    return QStringLiteral("Причина: %1\nФайл: %2").arg(cause, QDir::toNativeSeparators(file));
}

} // namespace

void TDataDM::DataModuleCreate()
{
    QString base = FOptions.appDataFolder;
    if (base.isEmpty()) {
        const QString loc = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        base = withSlash(loc) + QStringLiteral("Velmora/");
    }
    UserIniFolder = withSlash(base);
    UserDataFolder = UserIniFolder + QStringLiteral("db/");
    FullDBFileName = UserDataFolder + QStringLiteral("database.fdb");
    // The executable's real folder: /usr/bin/velmora is a link into the installed one.
    FProgramFolder = withSlash(FOptions.programFolder.isEmpty()
                                   ? QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath()
                                   : FOptions.programFolder);

    TConnectionParams params = FOptions.connection;
    const bool embedded = params.target.isEmpty();
    if (embedded)
        params.target = FullDBFileName;

    // A new database is built aside and put in place only once it is complete, so
    // a start that dies half-way (power cut, killed process) leaves nothing that
    // passes for a database, and the upgrade files it needs are still there.
    bool building = false;
    if (embedded) {
        const QString recovered = Backup::recoverInterruptedRestore(params);
        if (!recovered.isEmpty())
            report(recovered);
        if (FOptions.developerMode && !hasUpgradeFiles()) {
            // Rebuilt from nothing, the shop's database would become an empty shell.
            report(QStringLiteral("Режим разработчика пересоздаёт базу данных из файлов обновления, а их нет в "
                                  "папке\r\n%1\r\nПрограмма закрывается; база данных не изменена.")
                       .arg(QDir::toNativeSeparators(upgradeFolder())));
            FInitFailed = FInitReported = true;
            return;
        }
        if (FOptions.developerMode && !removeForDeveloperMode())
            report(QStringLiteral("База данных открыта другой программой, поэтому в режиме разработчика "
                                  "она не пересоздана:\r\n%1")
                       .arg(QDir::toNativeSeparators(FullDBFileName)));
        if (!QFileInfo::exists(FullDBFileName)) {
            building = true;
            params.target = buildingFileName();
            QFile::remove(params.target);
            createDatabaseFile();
            if (FInitFailed)
                return;
        }
    }

    iRetry = 0;
    QString lastError;
    do {
        try {
            FDb.connect(params);
        } catch (const EDatabaseError &e) {
            lastError = e.message();
        }
        ++iRetry;
        if (!FDb.connected() && iRetry > 4) {
            qWarning("%s", qPrintable(lastError));
            FInitErrorDetails = startupDetails(lastError, params.target);
            setGlobalInitError(true);
        }
    } while (!FDb.connected() && iRetry < 5);
    if (!FDb.connected())
        return;

    FDeferDeletes = building;
    const bool upgraded = UpdateDatabase();
    FDeferDeletes = false;
    if (building && (!upgraded || FUpgradeStopped || FbEngine::stopRequested())) {
        // A half-built database is never put in place: the next start builds afresh.
        discardBuiltDatabase();
        FInitErrorDetails = startupDetails(FUpgradeError.isEmpty() ? QStringLiteral("обновление не выполнено")
                                                                   : FUpgradeError,
                                           FullDBFileName);
        setGlobalInitError(true);
        return;
    }
    if (!upgraded)
        FInitErrorDetails = startupDetails(FUpgradeError, FullDBFileName);
    setGlobalInitError(!upgraded);
    if (FInitFailed)
        return;
    if (building)
        putBuiltDatabaseInPlace();
    // Reading the whole file costs as much as the data grows: done only where damage
    // is to be feared. The daily backup reads everything too, and an administrator
    // can have the engine validate the file at any time.
    if (!FInitFailed && previousRunEndedUncleanly())
        checkReadable();
    if (!FInitFailed)
        clearLeftBehindRows();
}

void TDataDM::clearLeftBehindRows()
{
    // New rows of workstations that ended without "Принять" or "Отмена". Not being
    // able to is no reason to refuse the start: they are tried again next time.
    QStringList kept;
    try {
        kept = NewRows::clearLeftBehind(FDb);
    } catch (const std::exception &e) {
        qWarning("%s", qPrintable(errorMessage(e)));
        return;
    }
    for (const QString &text : std::as_const(kept)) {
        if (FOptions.reportNotice)
            FOptions.reportNotice(text);
        else
            qInfo("%s", qPrintable(text));
    }
}

bool TDataDM::previousRunEndedUncleanly()
{
    QDir().mkpath(UserIniFolder);
    const bool existed = QFileInfo::exists(runMarkerFile());
    // Held by another run of this account: that run keeps the marker.
    const int fd = Platform::holdRunMarker(runMarkerFile());
    if (fd < 0)
        return false;
    FRunMarker = fd;
    // The end of a clean run also by exit(): the engine's ordered end removes the marker.
    const QString marker = runMarkerFile();
    FbEngine::setCleanEndAction([marker, fd] {
        QFile::remove(marker);
        Platform::releaseRunMarker(fd);
    });
    return existed;
}

void TDataDM::endRun()
{
    if (FRunMarker < 0)
        return;
    FbEngine::setCleanEndAction({});
    if (!FInitFailed)
        QFile::remove(runMarkerFile());
    Platform::releaseRunMarker(FRunMarker);
    FRunMarker = -1;
}

bool TDataDM::removeForDeveloperMode()
{
    // Kept aside, never deleted: DEBUG given to the shop's own database loses nothing.
    // Not while the engine of another program has the file open.
    return Platform::moveAsideUnlessOpen(FullDBFileName, developerModeCopyName(QDateTime::currentDateTime()));
}

QString TDataDM::developerModeCopyName(const QDateTime &when) const
{
    QDateTime at = when;
    QString name;
    do {
        name = FullDBFileName + QLatin1Char('.') + at.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
               QStringLiteral(".debug");
        at = at.addSecs(1);
    } while (QFileInfo::exists(name));
    return name;
}

bool TDataDM::hasUpgradeFiles() const
{
    return !QDir(upgradeFolder())
                .entryList({QStringLiteral("script_tab*.sql"), QStringLiteral("script_proc*.sql")}, QDir::Files)
                .isEmpty();
}

void TDataDM::discardBuiltDatabase()
{
    FConfig->close();
    try {
        FDb.disconnect();
    } catch (...) {
    }
    QFile::remove(buildingFileName());
    FDeferredDeletes.clear();
}

void TDataDM::checkReadable()
{
    // A file with damaged pages still attaches and reads its first pages; reading
    // every table and every stored definition finds the damage now, not as an
    // empty list or a raw engine text in the first window.
    try {
        Validation::readEverything(FDb);
    } catch (const EDatabaseError &e) {
        FInitErrorDetails = startupDetails(e.message(), FullDBFileName);
        qWarning("%s", qPrintable(e.message()));
        setGlobalInitError(true);
    }
}

QString TDataDM::buildingFileName() const { return FullDBFileName + QStringLiteral(".new"); }

void TDataDM::putBuiltDatabaseInPlace()
{
    try {
        FConfig->close();
        FDb.disconnect();
        if (!QFile::rename(buildingFileName(), FullDBFileName))
            throw EDatabaseError(QStringLiteral("Не удалось переименовать %1 в %2").arg(buildingFileName(), FullDBFileName));
        TConnectionParams p = FOptions.connection;
        p.target = FullDBFileName;
        FDb.connect(p);
    } catch (const EDatabaseError &e) {
        report(e.message());
        FInitErrorDetails = startupDetails(e.message(), FullDBFileName);
        setGlobalInitError(true);
        return;
    }
    for (const QString &path : std::as_const(FDeferredDeletes))
        QFile::remove(path);
    FDeferredDeletes.clear();
}

void TDataDM::createDatabaseFile()
{
    try {
        if (!QDir().mkpath(UserDataFolder))
            throw EDatabaseError(QStringLiteral("Не удалось создать папку %1").arg(UserDataFolder));
        TConnectionParams p = FOptions.connection;
        p.target = buildingFileName();
        TFbDatabase::createDatabase(p);
        FDb.connect(p);
        const QString script =
            FOptions.configScriptFile.isEmpty() ? QStringLiteral(":/db/config.sql") : FOptions.configScriptFile;
        TScriptRunner runner(&FDb);
        runner.setInterruptible(true);
        runner.run(readText(script), QFileInfo(script).fileName());
    } catch (const std::exception &e) {
        try {
            FDb.disconnect();
        } catch (const EDatabaseError &) {
        }
        QFile::remove(buildingFileName());
        report(errorMessage(e));
        setGlobalInitError(true);
    }
}

namespace {
// What an upgrade file left for the shop to read (UPGRADE_NOTES) goes to the upgrade log.
void moveUpgradeNotes(TFbDatabase &db, const std::function<void(const QString &)> &log)
{
    if (db.select(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'UPGRADE_NOTES'")).isEmpty())
        return;
    const auto notes = db.select(QStringLiteral("select NOTE from UPGRADE_NOTES order by NOTE_DATE"));
    for (const QVariantList &n : notes)
        log(n.value(0).toString());
    if (!notes.isEmpty()) {
        db.execute(QStringLiteral("delete from UPGRADE_NOTES"));
        db.commit();
    }
}
} // namespace

void TDataDM::logUpgradeFailure(const QString &text)
{
    QDir().mkpath(UserIniFolder);
    QFile f(upgradeLogFile());
    if (f.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream ts(&f);
        ts << QDateTime::currentDateTime().toString(Qt::ISODate) << ' ' << text << '\n';
    }
}

bool TDataDM::UpdateDatabase()
{
    FUpgradeStopped = false;
    FUpgradeError.clear();
    try {
        QString current = GetConfigString(QStringLiteral("VERSION_INFO"));
        runUpgradePhase(QStringLiteral("script_tab"), false, current);
        if (!FUpgradeStopped)
            runUpgradePhase(QStringLiteral("script_proc"), true, current);
        moveUpgradeNotes(FDb, [this](const QString &note) { logUpgradeFailure(note); });
        return true;
    } catch (const std::exception &e) {
        FUpgradeError = errorMessage(e);
        qWarning("%s", qPrintable(FUpgradeError));
        return false;
    }
}

void TDataDM::runUpgradePhase(const QString &prefix, bool procedures, QString &currentVersion)
{
    const QString folder = upgradeFolder();
    QDir dir(folder);
    const bool keepFiles = FOptions.developerMode || programFolderReadOnly();
    QStringList files;
    for (const QFileInfo &fi :
         dir.entryInfoList({prefix + QStringLiteral("*.sql")}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        files << fi.absoluteFilePath();
    // Paths as the folder spells them, so the prefix removal below matches.
    for (QString &f : files)
        f = folder + QFileInfo(f).fileName();

    while (!files.isEmpty()) {
        const QString path = files.takeFirst();
        QString version = path;
        version.remove(folder + prefix);
        version.remove(QStringLiteral(".sql"));
        if (version > currentVersion && QFileInfo::exists(path)) {
            try {
                TScriptRunner runner(&FDb);
                runner.setInterruptible(FDeferDeletes);   // a new database: thrown away when stopped
                runner.run(readText(path), QFileInfo(path).fileName());
            } catch (const std::exception &e) {
                // A broken file must not pass for an upgraded schema: say so, keep the
                // file for the next start and leave the rest for then.
                FUpgradeError = QStringLiteral("Ошибка обновления базы данных (%1):\n%2")
                                    .arg(QFileInfo(path).fileName(), errorMessage(e));
                logUpgradeFailure(FUpgradeError);
                report(FUpgradeError);
                FUpgradeStopped = true;
                return;
            }
            if (procedures) {
                SetConfigString(QStringLiteral("VERSION_INFO"), version);
                currentVersion = GetConfigString(QStringLiteral("VERSION_INFO"));
            }
        }
        if (keepFiles)
            continue;   // VERSION_INFO tells the next start to skip it
        if (FDeferDeletes)
            FDeferredDeletes << path;
        else
            QFile::remove(path);
    }
}

void TDataDM::openConfig()
{
    if (FConfig->isOpen())
        return;
    try {
        FConfig->open();
    } catch (const EDatabaseError &) {
        if (FOptions.developerMode)
            throw;
        FConfig->open();
    }
}

QString TDataDM::GetConfigString(const QString &keyName)
{
    openConfig();
    const int nameCol = FConfig->fieldIndex(QStringLiteral("PNAME"));
    for (int r = 0; r < FConfig->rowCount(); ++r)
        if (FConfig->value(r, nameCol).toString() == keyName)
            return FConfig->value(r, QStringLiteral("PVALUE")).toString();
    return QString();
}

void TDataDM::SetConfigString(const QString &keyName, const QString &value)
{
    if (!FConfig->isOpen())
        FConfig->open();
    auto find = [&]() -> QVariant {
        const int nameCol = FConfig->fieldIndex(QStringLiteral("PNAME"));
        for (int r = 0; r < FConfig->rowCount(); ++r)
            if (FConfig->value(r, nameCol).toString() == keyName)
                return FConfig->value(r, QStringLiteral("ID"));
        return QVariant();
    };
    FQuery->execProc(QStringLiteral("spConfigEdit"), {find(), keyName, value});
    FConfig->close();
    FConfig->open();
    if (find().isNull())
        throw EDatabaseError(QStringLiteral("Не удалось записать значение в таблицу Config"));
}

QString TDataDM::MD5(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(c.unicode() < 128 ? char(c.unicode()) : '?');
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

void TDataDM::spOrdServOpenAfterScroll(TListDataset *)
{
    FOrdServEmpls->follow();
}

namespace {
// The engine descends once per nesting level of a statement; a long OR chain typed
// in the console goes tens of thousands deep.
constexpr uint kConsoleStackBytes = 512u * 1024 * 1024;
}

TDataDM::TConsoleResult TDataDM::runConsoleStatement(const QString &text)
{
    QString sql = text.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    TConsoleResult result;
    if (sql.isEmpty())
        return result;
    if (FConsoleRunning)
        throw EDatabaseError(QStringLiteral("Предыдущий запрос ещё выполняется"));

    std::exception_ptr failure;
    QThread *worker = QThread::create([&] {
        try {
            auto st = FDb.prepare(sql);
            result.fields = st->outputFields();
            if (st->isSelect()) {
                st->forEachRow({}, [&result](QVariantList &&r) { result.rows.append(std::move(r)); });
            } else {
                QVariantList out = st->execute();
                // a statement typed here is a write like any other: durable at once
                FDb.commit();
                if (!out.isEmpty())
                    result.rows.append(out);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker->setStackSize(kConsoleStackBytes);
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    // A stop of the program must not wait for a long statement.
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, this, [this] {
        if (FbEngine::stopRequested())
            cancelConsoleStatement();
    });
    FConsoleRunning = true;
    worker->start();
    stopWatch.start(100);
    if (!worker->isFinished())
        loop.exec();
    // The loop also ends when the program is told to quit (a stop signal quits every
    // loop): the statement is cancelled then, not waited for on a window's thread.
    if (!worker->isFinished())
        cancelConsoleStatement();
    while (!worker->wait(200))
        cancelConsoleStatement();
    stopWatch.stop();
    delete worker;
    FConsoleRunning = false;
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

void TDataDM::cancelConsoleStatement()
{
    if (FConsoleRunning)
        FDb.cancelOperation();
}
