#pragma once
// The one data module: connection, the program's transaction, the list datasets
// the windows bind to by name, the configuration store and the procedure-call
// statement. UI-free: failures are handed to a reporter the program supplies.

#include "db/uFbDatabase.h"
#include "db/uListDataset.h"
#include "db/uMasterLink.h"
#include "db/uQuery.h"

#include <QHash>
#include <QObject>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

extern const char *const E1001Text;

class TDataDM : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString appDataFolder;   // empty: the user's data location + "Velmora/"
        QString programFolder;   // empty: the executable's folder
        bool developerMode = false;
        TConnectionParams connection;   // empty target: the embedded file in the data folder
        // Shows a start-up or upgrade message to the user (the program puts up a box).
        std::function<void(const QString &)> reportError;
        // Shows E1001 with its cause and the file as details; without it reportError
        // gets the text alone.
        std::function<void(const QString &text, const QString &details)> reportStartupFailure;
        QString configScriptFile;   // empty: the built-in configuration script
        // Tells the user something worth knowing at start-up that is not a failure
        // (an unfinished order kept); without it the text goes to the log.
        std::function<void(const QString &)> reportNotice;
    };

    explicit TDataDM(const Options &options, QObject *parent = nullptr);   // runs DataModuleCreate
    ~TDataDM() override;                                                     // DataModuleDestroy

    // Reads the developer-mode switch and the connection settings the way the program does.
    static Options optionsFromArguments(const QStringList &arguments);
    static bool isDeveloperModeArgument(const QStringList &arguments);
    // <user's data location>/Velmora/connection.ini: the server and its password.
    static QString connectionSettingsFile();
    // A line in the start-up log (upgrade.log of the data folder) and on the console.
    void logStartupWarning(const QString &text);

    bool initFailed() const { return FInitFailed; }
    bool developerMode() const { return FOptions.developerMode; }

    QString UserIniFolder, UserDataFolder, FullDBFileName;
    QString programFolder() const { return FProgramFolder; }
    QString upgradeFolder() const { return FProgramFolder + QStringLiteral("scripts/"); }
    QString upgradeLogFile() const { return UserIniFolder + QStringLiteral("upgrade.log"); }
    // An installed program folder (the package leaves programFolderMarker() in it) or
    // one this account cannot write is only read: the upgrade files stay, and
    // documents and the user's own templates live in the data folder instead.
    bool programFolderReadOnly() const;
    static QString programFolderMarker() { return QStringLiteral("read-only"); }
    QString documentFolder() const;
    // A template by file name: the user's own copy when the program folder is read-only
    // and the user put one in the data folder's templates/, else the program folder's.
    QString templateFile(const QString &fileName) const;
    int iRetry = 0;
    // Text of the upgrade failure of this run, empty when none.
    QString upgradeError() const { return FUpgradeError; }
    // Cause and file of a failed start-up, as shown under E1001.
    QString initErrorDetails() const { return FInitErrorDetails; }

    void setGlobalInitError(bool value);   // SetGlobalInitError
    bool UpdateDatabase();

    TFbDatabase &db() { return FDb; }
    // The connection as made (the embedded file's path filled in), and whether it is
    // the embedded file.
    TConnectionParams connectionParams() const;
    bool embedded() const { return FOptions.connection.target.isEmpty(); }
    // Closes every dataset, before the connection goes away.
    void closeDatasets();
    TQuery &Query() { return *FQuery; }

    // Datasets by component name, case-insensitive. Null when absent.
    TListDataset *dataset(const QString &name) const;
    // A list of the caller's own over the same statement as the shared one: windows
    // read with it what other windows show, so no list moves under its window.
    std::unique_ptr<TListDataset> ownCopy(const QString &name);
    // Names of every registered dataset, as registered, sorted.
    QStringList datasetNames() const;
    // A lookup source NAME: dataset "sp"+NAME+"Open" that also has a data source.
    TListDataset *lookupSource(const QString &shortName) const;
    // Registers a dataset owned by the module (used by the module itself and by tests).
    TListDataset *addDataset(const QString &name, const QString &selectSql, const QString &updateSql = {},
                             bool hasDataSource = false);

    TListDataset *tConfig() const { return FConfig; }
    QString GetConfigString(const QString &keyName);
    void SetConfigString(const QString &keyName, const QString &value);

    // Password digest: lower-case hex MD5 over one byte per UTF-16 code unit,
    // every code unit above 127 taken as '?'.
    static QString MD5(const QString &text);

    // Default number of a new payment of an order.
    QString GetCountNumPayments();
    // The payment dialog's own row: reading it creates a payment of the order in
    // ORD_ID; posting stores only its number. Owned by owner.
    TListDataset *newPaymentsDialog(QObject *owner);

    // A statement typed in the console: a terminator typed out of habit is dropped,
    // a write is committed at once. It runs on a thread with a deep stack (a statement
    // nested thousands deep overflows an ordinary one) while the caller's event loop
    // goes on; the caller keeps the user off the database meanwhile. Throws what the
    // statement threw; an empty text gives an empty result.
    struct TConsoleResult {
        QVector<TFieldInfo> fields;
        QVector<QVariantList> rows;
    };
    TConsoleResult runConsoleStatement(const QString &text);
    void cancelConsoleStatement();

    // Keeps the employees of the current order service in step with the service.
    void spOrdServOpenAfterScroll(TListDataset *dataset);

private:
    void DataModuleCreate();
    void createDatabaseFile();
    bool removeForDeveloperMode();   // puts the file aside; false when another program has it
    QString developerModeCopyName(const QDateTime &when) const;
    bool hasUpgradeFiles() const;
    void discardBuiltDatabase();
    void checkReadable();
    // A marker the program keeps (and holds locked) while it runs: found unlocked at
    // the next start, the previous run ended uncleanly and the whole file is read.
    QString runMarkerFile() const { return UserIniFolder + QStringLiteral("velmora.running"); }
    bool previousRunEndedUncleanly();
    void endRun();
    QString buildingFileName() const;
    void putBuiltDatabaseInPlace();
    bool connectWithRetries();
    void runUpgradePhase(const QString &prefix, bool procedures, QString &currentVersion);
    void clearLeftBehindRows();
    void report(const QString &text);
    void logUpgradeFailure(const QString &text);
    void createDatasets();
    void openConfig();

    Options FOptions;
    QString FProgramFolder;
    TFbDatabase FDb;
    std::unique_ptr<TQuery> FQuery;
    QHash<QString, TListDataset *> FDatasets;   // key: lower-case name
    QHash<QString, bool> FDataSources;          // key: lower-case dataset name
    TListDataset *FConfig = nullptr;
    TMasterLink *FOrdServEmpls = nullptr;
    bool FInitFailed = false;
    bool FInitReported = false;
    bool FUpgradeStopped = false;
    bool FDeferDeletes = false;
    QStringList FDeferredDeletes;   // upgrade files handled while a new database was built
    QString FUpgradeError;
    QString FInitErrorDetails;
    bool FConsoleRunning = false;
    int FRunMarker = -1;   // descriptor holding the marker's lock
};

extern TDataDM *DataDM;
