#pragma once
// Thin RAII layer over the Firebird OO API. Nothing above db/ sees Firebird types.

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>

// The program's own failures (database, scripts): one base, one text as the user reads it.
class EVelmoraError : public std::runtime_error {
public:
    explicit EVelmoraError(const QString &message);
    const QString &message() const { return FMessage; }

private:
    QString FMessage;
};

// The text of any caught exception: the program's own message, else what() as UTF-8.
QString errorMessage(const std::exception &e);

// Every failure the engine reports becomes this one type, with the engine's
// text already decoded from UTF-8 (so Cyrillic exception texts read right).
class EDatabaseError : public EVelmoraError {
public:
    EDatabaseError(const QString &message, int gdsCode = 0, int sqlCode = 0, bool connectionLost = false);
    int gdsCode() const { return FGdsCode; }
    int sqlCode() const { return FSqlCode; }
    // The server went away (restarted, network cut): the next statement connects again.
    bool connectionLost() const { return FLost; }

private:
    int FGdsCode;
    int FSqlCode;
    bool FLost;
};

// What the user is asked when a write met another workstation's write of the same
// row and a short retry did not get through.
extern const char *const kWriteConflictText;

// Another workstation holds or has just changed the row; nothing of the statement was written.
class EWriteConflict : public EDatabaseError {
public:
    EWriteConflict();
    // The user was asked and gave up: nothing more to show.
    bool answered() const { return FAnswered; }
    void setAnswered() { FAnswered = true; }

private:
    bool FAnswered = false;
};

// What a result column or parameter is, as far as the program cares.
enum class TFieldType { Text, Integer, BigInt, Float, Double, Timestamp, Date, Time, Blob, Boolean, Other };

struct TFieldInfo {
    QString name;        // alias as the statement returns it (upper case for unquoted names)
    TFieldType type = TFieldType::Other;
    int maxChars = 0;    // characters a text column holds; 0 when not a text or unknown
    bool isFloating() const { return type == TFieldType::Float || type == TFieldType::Double; }
};

struct TConnectionParams {
    QString target;      // file path (embedded) or host:path / host/port:path (server)
    QString user;        // only for a server target; embedded needs none
    QString password;
};

class TFbStatement;
class TFbResultSet;
class TRowStore;

class TFbDatabase {
public:
    TFbDatabase();
    ~TFbDatabase();
    TFbDatabase(const TFbDatabase &) = delete;
    TFbDatabase &operator=(const TFbDatabase &) = delete;

    static void createDatabase(const TConnectionParams &params);   // dialect 1, UTF8, detached afterwards
    void connect(const TConnectionParams &params);
    // Rolls back whatever is unfinished: a step that completed is committed already.
    void disconnect();
    bool connected() const;

    // Reads outside a unit of work run in one read-only read-committed transaction,
    // which holds no snapshot and so keeps no old record version alive. A write
    // starts a read-write transaction that ends with a hard commit: at the end of
    // its unit of work, or, for a lone statement, at commit().
    void commit();          // makes the writes made outside any unit durable; inside one, its end does
    void rollback();        // drops every unfinished write, units included
    bool inTransaction() const;   // a write is pending
    // Runs step in a write transaction and undoes its writes afterwards, keeping
    // what step read into memory (a dialog shown with what storing would give).
    void runAndUndo(const std::function<void()> &step);
    // After a lost connection: attaches again (a few tries, a short pause between).
    void reconnect();
    // Asks the statement running on another thread to stop with an error.
    void cancelOperation();

    // Units of work (db/uUnitOfWork.h drives these): each level is a savepoint; the
    // outermost end commits, a rollback undoes its level's writes and puts back the
    // in-memory state its owners remembered.
    int workDepth() const;
    void beginWork();
    void commitWork();
    void rollbackWork();
    // True when owner has not yet remembered its state in the innermost open unit.
    bool needsState(const void *owner) const;
    // How owner's state is put back should the innermost unit roll back.
    void rememberState(const void *owner, std::function<void()> restore);

    // Runs one statement of any kind; returns the output row of an EXECUTE PROCEDURE
    // or singleton select, if any.
    QVariantList execute(const QString &sql, const QVariantList &params = {});
    // Reads every row of a select (tests, tools; windows use list datasets).
    QVector<QVariantList> select(const QString &sql, const QVariantList &params = {},
                                 QVector<TFieldInfo> *fields = nullptr);

    std::unique_ptr<TFbStatement> prepare(const QString &sql);
    // Bumped by every data-definition statement (prepared statements keep the
    // procedure versions they were prepared against) and by every disconnect:
    // holders of prepared statements prepare again when it changed.
    quint64 metadataGeneration() const;
    // Whether a stored procedure of that (unquoted) name exists; the catalogue is
    // read once per metadata generation, not once per window that asks.
    bool hasProcedure(const QString &name);
    // Statements run again after meeting another connection's write of the same row.
    int conflictsResolved() const;

    struct Impl;
    Impl *impl() const { return d.get(); }

private:
    std::unique_ptr<Impl> d;
};

// A prepared statement; parameters are bound by position (named parameters are
// resolved to positions by the list dataset).
class TFbStatement {
public:
    ~TFbStatement();
    const QVector<TFieldInfo> &outputFields() const;
    int inputCount() const;
    bool isSelect() const;
    // Executes a non-cursor statement; returns its output row (may be empty).
    QVariantList execute(const QVariantList &params = {});
    // Opens a cursor and calls onRow for every fetched row.
    void forEachRow(const QVariantList &params, const std::function<void(QVariantList &&)> &onRow);
    // Opens a cursor and reads every row into store (reset to the output columns first).
    void fetchInto(const QVariantList &params, TRowStore &store);

    struct Impl;
    explicit TFbStatement(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> d;
};
