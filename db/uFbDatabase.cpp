/*
 * Wraps the Firebird interface API in a connection object (TFbDatabase) and prepared statements
 * (TFbStatement) that exchange values as QVariant. The connection holds one attachment and up to
 * two transactions: a read-only read-committed one for reads, and a write transaction started on
 * the first write. Once a write is pending, reads also go through the write transaction. Nested
 * units of work sit on top of the write transaction: the outermost owns it, inner ones are
 * savepoints, and each level keeps callbacks that put in-memory state back if the level is undone.
 * Every engine failure becomes an EDatabaseError; a lost connection bumps the metadata generation,
 * and the next call reconnects when no unit is open.
 */
#include "db/uFbDatabase.h"

#include "db/uRowStore.h"
#include "db/uFbEngine.h"

#include <firebird/Interface.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QDir>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace Firebird;

namespace {

// One master interface for the process: a function-local static, set up once on first use.
IMaster *master()
{
    static IMaster *m = fb_get_master_interface();
    return m;
}

// The engine's texts come as UTF-8; invalid sequences become replacement characters.
QString statusText(const IStatus *status)
{
    // The formatted text is limited to this buffer's size.
    char buf[2048];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, const_cast<IStatus *>(status));
    return QString::fromUtf8(buf).trimmed();
}

// Walks the status vector, which is a tag followed by its arguments. A C-string argument holds a
// length and a pointer, so it takes three slots; every other tag takes two. Any gds code in the
// vector counts, not just the first. For example, {isc_arg_gds, X, isc_arg_string, ptr,
// isc_arg_end} is checked only for X.
bool hasCode(const IStatus *st, std::initializer_list<intptr_t> codes)
{
    for (const intptr_t *v = st->getErrors(); v && *v != isc_arg_end;) {
        if (v[0] == isc_arg_gds && std::find(codes.begin(), codes.end(), v[1]) != codes.end())
            return true;
        v += v[0] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

// The server is gone or has dropped this attachment.
bool isConnectionLost(const IStatus *st)
{
    return hasCode(st, {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                        isc_conn_lost, isc_att_shutdown, isc_shutdown, isc_bad_db_handle});
}

// The gds code comes only from the first entry, and only when that entry is a gds code. The SQL
// code is derived from the whole vector. Both are zero when there is no vector.
EDatabaseError toError(const FbException &e)
{
    const IStatus *st = e.getStatus();
    const intptr_t *v = st->getErrors();
    int gds = 0;
    if (v && v[0] == isc_arg_gds)
        gds = int(v[1]);
    int sqlcode = v ? isc_sqlcode(reinterpret_cast<const ISC_STATUS *>(v)) : 0;
    return EDatabaseError(statusText(st), gds, sqlcode, isConnectionLost(st));
}

// Unlike Impl::fail, this leaves the connection's lost flag alone. It is used where no live
// attachment is involved: attaching, creating a file, disconnecting.
[[noreturn]] void raise(const FbException &e) { throw toError(e); }

// A write that met another connection's write of the same row.
bool isWriteConflict(const FbException &e)
{
    return hasCode(e.getStatus(), {isc_update_conflict, isc_lock_conflict, isc_deadlock});
}

// A row another workstation holds is waited for this long; a conflicting write is
// run again for about as long. Both on the window's thread: never seconds.
constexpr int kLockTimeoutSeconds = 1;
constexpr int kConflictRetryMs = 1000;
// Four attach attempts with a pause after each failure except the last: at most three pauses, or
// 1.5 s of waiting.
constexpr int kReconnectAttempts = 4;
constexpr int kReconnectPauseMs = 500;

// A status wrapper per call site keeps things re-entrant and leak-free.
struct Status {
    // Each Status owns its own engine status object and disposes it. Taking its address with &
    // yields the throwing wrapper that the API calls expect, so `&s` can be passed directly.
    IStatus *st = master()->getStatus();
    ThrowStatusWrapper w{st};
    ~Status() { w.dispose(); }
    ThrowStatusWrapper *operator&() { return &w; }
};

TFieldType mapType(unsigned t)
{
    // The low bit marks a nullable column, so clearing it maps SQL_VARYING+1 the same way as
    // SQL_VARYING.
    switch (t & ~1u) {
    case SQL_VARYING:
    case SQL_TEXT: return TFieldType::Text;
    case SQL_SHORT:
    case SQL_LONG: return TFieldType::Integer;
    case SQL_INT64: return TFieldType::BigInt;
    case SQL_FLOAT: return TFieldType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return TFieldType::Double;
    case SQL_TIMESTAMP: return TFieldType::Timestamp;
    case SQL_TYPE_DATE: return TFieldType::Date;
    case SQL_TYPE_TIME: return TFieldType::Time;
    case SQL_BLOB: return TFieldType::Blob;
    case SQL_BOOLEAN: return TFieldType::Boolean;
    default: return TFieldType::Other;
    }
}

// Where one output column lies in the fetched row buffer, read once at prepare time. type already
// has the nullable bit cleared.
struct Column {
    unsigned type, length, offset, nullOffset;
    int scale;
    unsigned subType;
};

// Parameters are bound in a message we describe ourselves: every value the program
// passes travels as text (or as null) and the engine converts it to the parameter's
// type. That keeps one code path for every procedure signature; timestamps and
// numbers use formats the engine reads in any dialect.
struct InputMessage {
    // Owned here and released in the destructor. It stays null when the statement has no
    // parameters, and callers then pass no message.
    IMessageMetadata *meta = nullptr;
    std::vector<unsigned char> buffer;

    ~InputMessage()
    {
        if (meta)
            meta->release();
    }

    // First decides which values count as null while the statement's own input metadata is at
    // hand. Then it checks that the counts match and turns every value into UTF-8 text. Finally it
    // builds a message in which each parameter is a nullable VARCHAR exactly as long as its text,
    // and fills that message.
    void build(IStatement *stmt, const QVariantList &values, ThrowStatusWrapper *st)
    {
        IMessageMetadata *in = stmt->getInputMetadata(st);
        unsigned count = 0;
        std::vector<bool> nulls;
        try {
            count = in->getCount(st);
            // An empty editor gives an empty text; for a number or a date that means
            // "no value", not a conversion error.
            nulls.assign(count, false);
            // Bounded by both counts, so a value list of the wrong length is never indexed past
            // its end before the count check below rejects it.
            for (unsigned i = 0; i < count && i < unsigned(values.size()); ++i) {
                const QVariant &v = values.at(int(i));
                const unsigned t = in->getType(st, i) & ~1u;
                const bool textParam = t == SQL_VARYING || t == SQL_TEXT || t == SQL_BLOB;
                // An empty or blank string is null only for non-text parameters. For example, "  "
                // sent to an integer parameter becomes NULL, while the same string sent to a
                // VARCHAR parameter goes through as two blanks.
                nulls[i] = !v.isValid() || v.isNull() ||
                           (!textParam && v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
            }
        } catch (...) {
            in->release();
            throw;
        }
        in->release();
        // The count is checked only after the metadata has been released, so that this throw leaks
        // nothing.
        if (count != unsigned(values.size()))
            throw EDatabaseError(QStringLiteral("Неверное число параметров: ожидается %1, передано %2")
                                     .arg(count).arg(values.size()));
        if (count == 0)
            return;
        std::vector<QByteArray> texts(count);
        for (unsigned i = 0; i < count; ++i) {
            const QVariant &v = values.at(int(i));
            if (nulls[i])
                continue;
            switch (v.typeId()) {
            case QMetaType::QDateTime:
                // Sent without a time zone, to millisecond precision; dates are sent as ISO
                // year-month-day.
                texts[i] = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
                break;
            case QMetaType::QDate:
                texts[i] = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                // Seventeen significant digits give the double back exactly: 0.1 is sent as
                // "0.10000000000000001".
                texts[i] = QByteArray::number(v.toDouble(), 'g', 17);
                break;
            case QMetaType::Bool:
                texts[i] = v.toBool() ? "1" : "0";
                break;
            default:
                // Integers, strings and other types use QVariant's own text: 42 is sent as "42".
                texts[i] = v.toString().toUtf8();
            }
        }
        IMetadataBuilder *b = master()->getMetadataBuilder(st, count);
        try {
            for (unsigned i = 0; i < count; ++i) {
                // The +1 makes the column nullable, so the engine reads the null indicator filled
                // in below.
                b->setType(st, i, SQL_VARYING + 1);
                // An empty text, including every null, still gets a one-byte column.
                b->setLength(st, i, unsigned(std::max<qsizetype>(1, texts[i].size())));
                b->setCharSet(st, i, 4 /* UTF8 */);
            }
            meta = b->getMetadata(st);
        } catch (...) {
            b->release();
            throw;
        }
        b->release();
        // Zero-filled to the message length the engine computed for this layout.
        buffer.assign(meta->getMessageLength(st), 0);
        for (unsigned i = 0; i < count; ++i) {
            // The indicator is a short at the column's null offset; -1 means NULL and 0 means a
            // value follows.
            auto *nullInd = reinterpret_cast<short *>(&buffer[meta->getNullOffset(st, i)]);
            if (nulls[i]) {
                *nullInd = -1;
                continue;
            }
            *nullInd = 0;
            unsigned char *p = &buffer[meta->getOffset(st, i)];
            // VARCHAR layout in the message: a 2-byte length followed by the bytes themselves.
            auto len = static_cast<unsigned short>(texts[i].size());
            std::memcpy(p, &len, sizeof len);
            std::memcpy(p + sizeof len, texts[i].constData(), len);
        }
    }
};

} // namespace

// Keeps the QString alongside the std::string that what() returns, so Unicode text survives
// without a round trip.
EVelmoraError::EVelmoraError(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message)
{
}

// The program's own exceptions give their stored QString; any other exception's what() is read as
// UTF-8.
QString errorMessage(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const EVelmoraError *>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

EDatabaseError::EDatabaseError(const QString &message, int gdsCode, int sqlCode, bool connectionLost)
    : EVelmoraError(message), FGdsCode(gdsCode), FSqlCode(sqlCode), FLost(connectionLost)
{
}

const char *const kWriteConflictText = "Запись изменена на другом рабочем месте. Повторить?";

EWriteConflict::EWriteConflict() : EDatabaseError(QString::fromUtf8(kWriteConflictText)) {}

// ---------------------------------------------------------------------------

struct TFbDatabase::Impl {
    // Null while disconnected. Every other handle here belongs to this attachment.
    IAttachment *att = nullptr;
    ITransaction *readTra = nullptr;    // read-only, read committed: no snapshot held
    ITransaction *writeTra = nullptr;   // the writes of one unit of work or one statement
    TConnectionParams params;
    bool lost = false;                  // the server dropped us: attach again before the next statement
    // Bumped whenever prepared statements or cached names may no longer hold: on drop, on the
    // first detection of a lost connection, on disconnect and after DDL.
    quint64 metaGen = 0;
    // How many write conflicts execute() has retried, as reported by conflictsResolved().
    int conflicts = 0;
    // Starts at a value metaGen never reaches at first, so the first hasProcedure reads the
    // catalogue.
    quint64 procGen = ~quint64(0);   // generation the procedure names were read at
    QSet<QString> procedures;

    // One open unit of work: restore callbacks keyed by owner, at most one per owner at this
    // level.
    struct WorkLevel {
        std::vector<std::pair<const void *, std::function<void()>>> restores;
        bool ownsTransaction = false;   // the outermost unit started the write transaction
    };
    // The stack of open units; empty means no unit is open.
    std::vector<WorkLevel> work;

    // Builds a transaction parameter block from the tags, adding a lock timeout only when it is
    // positive. The builder is disposed on both paths. A failure goes through fail, so a dead
    // connection is marked lost.
    ITransaction *start(std::initializer_list<unsigned char> tags, int lockTimeout)
    {
        Status s;
        IXpbBuilder *tpb = master()->getUtilInterface()->getXpbBuilder(&s, IXpbBuilder::TPB, nullptr, 0);
        try {
            for (unsigned char tag : tags)
                tpb->insertTag(&s, tag);
            if (lockTimeout > 0)
                tpb->insertInt(&s, isc_tpb_lock_timeout, lockTimeout);
            ITransaction *t = att->startTransaction(&s, tpb->getBufferLength(&s), tpb->getBuffer(&s));
            tpb->dispose();
            return t;
        } catch (const FbException &e) {
            tpb->dispose();
            fail(e);
        }
    }

    // After a loss, an idle connection reconnects here before the next statement. With a unit open
    // it refuses instead, with connectionLost set, because the unit's earlier writes are gone.
    IAttachment *live()
    {
        if (lost) {
            // A unit that began on the old connection cannot go on: its writes are gone.
            if (!work.empty())
                throw EDatabaseError(QStringLiteral("Связь с сервером базы данных потеряна; действие не выполнено"),
                                     0, 0, true);
            reconnect();
        }
        if (!att)
            throw EDatabaseError(QStringLiteral("Нет подключения к базе данных"));
        return att;
    }

    // The read transaction is kept open between reads. Read committed holds no snapshot, so it
    // still sees what others commit, and nowait means it never queues on locks.
    ITransaction *reading()
    {
        live();
        if (writeTra)
            return writeTra;   // a pending write is seen by what reads after it
        if (!readTra)
            readTra = start({isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait}, 0);
        return readTra;
    }

    // A write waits for a row lock only kLockTimeoutSeconds before failing with a lock timeout.
    ITransaction *writing()
    {
        live();
        if (!writeTra)
            writeTra = start({isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait},
                             kLockTimeoutSeconds);
        return writeTra;
    }

    // Handles of a dead attachment are let go without asking the server.
    void drop()
    {
        // Calls release rather than commit, rollback or detach, so nothing goes to a server that
        // is no longer there.
        for (ITransaction **t : {&readTra, &writeTra})
            if (*t) {
                (*t)->release();
                *t = nullptr;
            }
        if (att) {
            att->release();
            att = nullptr;
        }
        ++metaGen;   // statements die with their attachment
    }

    // writeTra is cleared only after the engine has accepted the end. On failure it stays set, and
    // fail throws.
    void endWrite(bool commit)
    {
        if (!writeTra)
            return;
        Status s;
        try {
            if (commit)
                writeTra->commit(&s);
            else
                writeTra->rollback(&s);
            writeTra = nullptr;
        } catch (const FbException &e) {
            fail(e);
        }
    }

    // A commit that failed leaves the transaction open: it is rolled back, so that
    // none of it is committed later by an unrelated write.
    void commitOrRollBack()
    {
        // If the rollback fails too, its error is swallowed and the handle is released anyway. The
        // commit's error is then rethrown.
        try {
            endWrite(true);
        } catch (...) {
            try {
                endWrite(false);
            } catch (...) {
            }
            if (writeTra) {
                writeTra->release();
                writeTra = nullptr;
            }
            throw;
        }
    }

    // lost and metaGen change only on the first loss, so repeated failures on a dead connection do
    // not keep invalidating statements.
    [[noreturn]] void fail(const FbException &e)
    {
        EDatabaseError err = toError(e);
        if (err.connectionLost() && !lost) {
            lost = true;
            ++metaGen;   // prepared statements are prepared again on the new attachment
        }
        throw err;
    }

    // Uses raise, not fail: reconnect counts the attempts itself, and connect reports the failure
    // to the caller.
    void attach()
    {
        Status s;
        IXpbBuilder *dpb = nullptr;
        IProvider *prov = master()->getDispatcher();
        try {
            dpb = makeDpbFor(params, false, &s);
            att = prov->attachDatabase(&s, params.target.toUtf8().constData(), dpb->getBufferLength(&s),
                                       dpb->getBuffer(&s));
            dpb->dispose();
            prov->release();
        } catch (const FbException &e) {
            if (dpb)
                dpb->dispose();
            prov->release();
            raise(e);
        }
    }

    // Old handles are let go without a server call. Open units are discarded without running their
    // restore callbacks. If every attempt fails, lost stays set, so the next statement tries
    // again.
    void reconnect()
    {
        drop();
        work.clear();
        lost = false;
        for (int attempt = 1;; ++attempt) {
            try {
                attach();
                return;
            } catch (const EDatabaseError &e) {
                if (attempt >= kReconnectAttempts) {
                    lost = true;
                    throw EDatabaseError(QStringLiteral("Нет связи с сервером базы данных: %1").arg(e.message()), 0, 0,
                                         true);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kReconnectPauseMs));
        }
    }

    static IXpbBuilder *makeDpbFor(const TConnectionParams &p, bool create, ThrowStatusWrapper *st);
};

namespace {

// A namespace-level helper so createDatabase can reach the Impl's static builder.
IXpbBuilder *makeDpb(const TConnectionParams &p, bool create, ThrowStatusWrapper *st)
{
    return TFbDatabase::Impl::makeDpbFor(p, create, st);
}

} // namespace

IXpbBuilder *TFbDatabase::Impl::makeDpbFor(const TConnectionParams &p, bool create, ThrowStatusWrapper *st)
{
    // Dialect 1 and UTF-8 on every attachment; the prepare call below also uses dialect 1.
    IXpbBuilder *dpb = master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertInt(st, isc_dpb_sql_dialect, 1);
    dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
    // An embedded file is opened as the engine's administrator whoever the OS account
    // is: the objects then belong to the same user on every computer, and a file made
    // under another account (or by an earlier version) stays usable.
    const QString user = p.user.isEmpty() && QDir::isAbsolutePath(p.target) ? QStringLiteral("SYSDBA") : p.user;
    if (!user.isEmpty())
        dpb->insertString(st, isc_dpb_user_name, user.toUtf8().constData());
    if (!p.password.isEmpty())
        dpb->insertString(st, isc_dpb_password, p.password.toUtf8().constData());
    // Only a new file gets its default dialect, character set and an 8 KB page size.
    if (create) {
        dpb->insertInt(st, isc_dpb_set_db_sql_dialect, 1);
        dpb->insertString(st, isc_dpb_set_db_charset, "UTF8");
        dpb->insertInt(st, isc_dpb_page_size, 8192);
    }
    return dpb;
}

TFbDatabase::TFbDatabase() : d(std::make_unique<Impl>()) {}

// A destructor must not throw, so a failed disconnect is ignored here.
TFbDatabase::~TFbDatabase()
{
    try {
        disconnect();
    } catch (...) {
    }
}

// Creates the file and detaches at once, so nothing stays attached. FbEngine is notified with no
// database object, since none keeps this attachment.
void TFbDatabase::createDatabase(const TConnectionParams &params)
{
    Status s;
    IXpbBuilder *dpb = nullptr;
    IProvider *prov = master()->getDispatcher();
    try {
        dpb = makeDpb(params, true, &s);
        IAttachment *att = prov->createDatabase(&s, params.target.toUtf8().constData(), dpb->getBufferLength(&s),
                                                dpb->getBuffer(&s));
        dpb->dispose();
        dpb = nullptr;
        FbEngine::connectionOpened(nullptr);
        att->detach(&s);
        prov->release();
    } catch (const FbException &e) {
        if (dpb)
            dpb->dispose();
        prov->release();
        raise(e);
    }
}

void TFbDatabase::connect(const TConnectionParams &params)
{
    // Already attached: the call is ignored, including any new parameters it carries.
    if (d->att)
        return;
    d->params = params;
    d->lost = false;
    d->attach();
    FbEngine::connectionOpened(this);
}

// Notifies FbEngine, invalidates statements and forgets open units. It then either lets go of a
// lost connection or ends both transactions and detaches.
void TFbDatabase::disconnect()
{
    if (!d->att)
        return;
    FbEngine::connectionClosed(this);
    ++d->metaGen;   // statements die with their attachment
    const bool unitOpen = !d->work.empty();
    d->work.clear();   // savepoints die with the transaction
    if (d->lost) {
        d->drop();
        return;
    }
    Status s;
    try {
        // A unit still open was never finished: nothing of it stays. A lone statement
        // outside any unit is whole in itself (the program commits each at once).
        if (d->writeTra) {
            if (unitOpen)
                d->writeTra->rollback(&s);
            else
                d->writeTra->commit(&s);
            d->writeTra = nullptr;
        }
        if (d->readTra) {
            d->readTra->commit(&s);
            d->readTra = nullptr;
        }
        d->att->detach(&s);
        d->att = nullptr;
    } catch (const FbException &e) {
        // Still drop the handles: a dead connection must not be reused.
        d->drop();
        raise(e);
    }
}

bool TFbDatabase::connected() const { return d->att != nullptr; }
quint64 TFbDatabase::metadataGeneration() const { return d->metaGen; }

// Names are cached until the metadata generation changes. Catalogue names are fixed-width, so they
// are trimmed, and the lookup is by upper case: "spGetCountNumPayments" is found as
// "SPGETCOUNTNUMPAYMENTS". An empty name is false without a query.
bool TFbDatabase::hasProcedure(const QString &name)
{
    if (name.isEmpty())
        return false;
    if (d->procGen != d->metaGen) {
        d->procedures.clear();
        for (const QVariantList &r : select(QStringLiteral("select RDB$PROCEDURE_NAME from RDB$PROCEDURES")))
            d->procedures.insert(r.value(0).toString().trimmed());
        d->procGen = d->metaGen;
    }
    return d->procedures.contains(name.toUpper());
}
bool TFbDatabase::inTransaction() const { return d->writeTra != nullptr; }
int TFbDatabase::conflictsResolved() const { return d->conflicts; }

// Does nothing inside a unit, which commitWork ends, and does nothing when no write is pending.
void TFbDatabase::commit()
{
    if (!d->work.empty() || !d->writeTra)
        return;
    d->commitOrRollBack();
}

// fb_cancel_raise makes the statement now running on this attachment fail. The engine's error when
// nothing runs is ignored.
void TFbDatabase::cancelOperation()
{
    if (!d->att)
        return;
    Status s;
    try {
        d->att->cancelOperation(&s, fb_cancel_raise);
    } catch (const FbException &) {
        // nothing was running
    }
}

// Drops every open unit without running its restore callbacks. On a lost connection the write
// handle is only released.
void TFbDatabase::rollback()
{
    d->work.clear();
    if (d->lost) {
        if (d->writeTra) {
            d->writeTra->release();
            d->writeTra = nullptr;
        }
        return;
    }
    d->endWrite(false);
}

// Does nothing until connect has stored a target.
void TFbDatabase::reconnect()
{
    if (!d->params.target.isEmpty())
        d->reconnect();
}

namespace {
// Named after the depth it opens: the second nested level is VELMORA_WORK_2.
QString savepointName(size_t level) { return QStringLiteral("VELMORA_WORK_%1").arg(level); }
} // namespace

int TFbDatabase::workDepth() const { return int(d->work.size()); }

// The outermost unit owns the write transaction only if no lone write is pending. If one is (work
// empty, writeTra set), even the first level becomes savepoint VELMORA_WORK_1. Closing that level
// then commits the earlier write together with the unit.
void TFbDatabase::beginWork()
{
    if (d->work.empty() && !d->writeTra) {
        d->writing();
        d->work.emplace_back();
        d->work.back().ownsTransaction = true;
        return;
    }
    d->writing();
    // The name uses the size before the push, so it matches savepointName(work.size()) in
    // commitWork and rollbackWork.
    execute(QStringLiteral("SAVEPOINT ") + savepointName(d->work.size() + 1));
    d->work.emplace_back();
}

// An inner level releases its savepoint and hands its restore callbacks to the enclosing level.
// The last level commits the transaction. If that commit fails, the level's callbacks run newest
// first and the error is rethrown.
void TFbDatabase::commitWork()
{
    if (d->work.empty())
        return;
    if (!d->work.back().ownsTransaction)
        execute(QStringLiteral("RELEASE SAVEPOINT ") + savepointName(d->work.size()));
    Impl::WorkLevel done = std::move(d->work.back());
    d->work.pop_back();
    if (d->work.empty()) {
        try {
            d->commitOrRollBack();
        } catch (...) {
            // Nothing of the unit stays, in the database or in memory.
            for (auto it = done.restores.rbegin(); it != done.restores.rend(); ++it)
                it->second();
            throw;
        }
        return;
    }
    // What this level remembered belongs to the enclosing one now, unless that one
    // already holds an older state of the same owner.
    for (auto &r : done.restores)
        if (needsState(r.first))
            d->work.back().restores.push_back(std::move(r));
}

// Pops the level before touching the engine, so the depth seen by the nested execute calls is the
// enclosing one. Restore callbacks run newest first on every path, including when the engine call
// throws.
void TFbDatabase::rollbackWork()
{
    if (d->work.empty())
        return;
    Impl::WorkLevel undone = std::move(d->work.back());
    const QString name = savepointName(d->work.size());
    d->work.pop_back();
    // The engine first, so that a list re-read while the memory is put back (a detail
    // following its master) reads what is left; the memory even when the engine
    // cannot be reached any more.
    auto putBack = [&undone] {
        for (auto it = undone.restores.rbegin(); it != undone.restores.rend(); ++it)
            it->second();
    };
    try {
        // On a lost connection only an owning level has anything to let go: the write handle. A
        // savepoint died with the transaction.
        if (d->lost) {
            if (undone.ownsTransaction && d->writeTra) {
                d->writeTra->release();
                d->writeTra = nullptr;
            }
        } else if (undone.ownsTransaction) {
            d->endWrite(false);
        } else {
            execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
            execute(QStringLiteral("RELEASE SAVEPOINT ") + name);
        }
    } catch (...) {
        // A failed rollback of the owning transaction still lets go of the handle, so it is not
        // reused.
        if (undone.ownsTransaction && d->writeTra) {
            d->writeTra->release();
            d->writeTra = nullptr;
        }
        putBack();
        throw;
    }
    putBack();
}

// Runs step inside a unit that is always rolled back in the engine. On success the restore
// callbacks are cleared first, so the memory the step changed is kept while its writes vanish. On
// failure the callbacks put memory back as well.
void TFbDatabase::runAndUndo(const std::function<void()> &step)
{
    beginWork();
    try {
        step();
    } catch (...) {
        rollbackWork();
        throw;
    }
    d->work.back().restores.clear();   // what was read stays in memory
    rollbackWork();
}

// True only when a unit is open and the innermost level has no entry for this owner yet. If owner
// A was remembered at level 2, a later call for A at level 2 gives false, so the oldest state
// wins.
bool TFbDatabase::needsState(const void *owner) const
{
    if (d->work.empty())
        return false;
    for (const auto &r : d->work.back().restores)
        if (r.first == owner)
            return false;
    return true;
}

void TFbDatabase::rememberState(const void *owner, std::function<void()> restore)
{
    if (needsState(owner))
        d->work.back().restores.emplace_back(owner, std::move(restore));
}

namespace {
// A read that met a lost connection is read once more on a new one; a write is not
// (it is reported, and its unit rolled back, so nothing is half-written).
template <typename F>
auto readingAgain(TFbDatabase &db, const bool &read, F f)
{
    try {
        return f();
    } catch (const EDatabaseError &e) {
        if (!read || !e.connectionLost() || db.workDepth() > 0)
            throw;
    }
    return f();
}
} // namespace

// For a non-select, this runs it as a write and returns its output values. For a select, every row
// is fetched but only the first is returned. An empty list means no row.
QVariantList TFbDatabase::execute(const QString &sql, const QVariantList &params)
{
    bool read = true;
    return readingAgain(*this, read, [&] {
        auto st = prepare(sql);
        if (!st->isSelect()) {
            read = false;
            return st->execute(params);
        }
        QVariantList first;
        bool have = false;
        st->forEachRow(params, [&](QVariantList &&row) {
            if (!have) {
                first = std::move(row);
                have = true;
            }
        });
        return first;
    });
}

// fields is filled after the rows have been read, from the statement's metadata.
QVector<QVariantList> TFbDatabase::select(const QString &sql, const QVariantList &params, QVector<TFieldInfo> *fields)
{
    const bool read = true;
    return readingAgain(*this, read, [&] {
        auto st = prepare(sql);
        QVector<QVariantList> rows;
        st->forEachRow(params, [&](QVariantList &&row) { rows.push_back(std::move(row)); });
        if (fields)
            *fields = st->outputFields();
        return rows;
    });
}

// ---------------------------------------------------------------------------

struct TFbStatement::Impl {
    // Points at the connection's Impl, which must outlive the statement.
    TFbDatabase::Impl *db = nullptr;
    IStatement *stmt = nullptr;
    IMessageMetadata *outMeta = nullptr;
    unsigned outLength = 0;
    std::vector<Column> columns;
    QVector<TFieldInfo> fields;
    int inputs = 0;
    bool select = false;
    bool ddl = false;
    // The engine's statement type, which execute() uses to spot COMMIT, ROLLBACK and SET
    // TRANSACTION.
    unsigned type = 0;

    // Frees the statement handle; errors are swallowed, because this runs in a destructor.
    ~Impl()
    {
        Status s;
        try {
            if (outMeta)
                outMeta->release();
            if (stmt)
                stmt->free(&s);
        } catch (...) {
        }
    }

    // Opens a cursor and hands every fetched row's message buffer to onRow.
    void fetch(const QVariantList &params, const std::function<void(const unsigned char *, ITransaction *)> &onRow)
    {
        try {
            fetchIn(db->reading(), params, onRow);
        } catch (const FbException &e) {
            // A selectable procedure that writes (a list that makes its first blank row)
            // cannot run read-only: it runs as a write of its own, committed at once
            // unless a unit of work is open. Nothing was delivered: the statement failed
            // before it wrote.
            if (!hasCode(e.getStatus(), {isc_read_only_trans}) || db->writeTra)
                db->fail(e);
            // Outside a unit, the write is committed on success and rolled back on failure before
            // the error is raised.
            try {
                fetchIn(db->writing(), params, onRow);
                if (db->work.empty())
                    db->commitOrRollBack();
            } catch (const FbException &e2) {
                if (db->work.empty())
                    db->endWrite(false);
                db->fail(e2);
            }
        }
    }

    void fetchIn(ITransaction *tra, const QVariantList &params,
                 const std::function<void(const unsigned char *, ITransaction *)> &onRow)
    {
        Status s;
        IResultSet *rs = nullptr;
        try {
            InputMessage in;
            in.build(stmt, params, &s);
            rs = stmt->openCursor(&s, tra, in.meta, in.meta ? in.buffer.data() : nullptr, outMeta, 0);
            // One buffer is reused for every row, so onRow must copy what it needs before the next
            // fetch overwrites it.
            std::vector<unsigned char> buf(outLength);
            while (rs->fetchNext(&s, buf.data()) == IStatus::RESULT_OK)
                onRow(buf.data(), tra);
            // close on success; the catch only releases, so a failure does not meet a second
            // server call.
            rs->close(&s);
            rs = nullptr;
        } catch (...) {
            if (rs)
                rs->release();
            throw;
        }
    }

    // The same decoding as readColumn, straight into the store's typed columns.
    void storeColumn(const unsigned char *buf, const Column &c, ITransaction *tra, TRowStore &store) const
    {
        // A non-zero indicator means NULL.
        if (*reinterpret_cast<const short *>(buf + c.nullOffset)) {
            store.appendNull();
            return;
        }
        const unsigned char *p = buf + c.offset;
        switch (c.type) {
        case SQL_VARYING: {
            unsigned short len;
            std::memcpy(&len, p, sizeof len);
            store.appendUtf8(reinterpret_cast<const char *>(p + 2), len);
            return;
        }
        case SQL_TEXT: {
            // Trimming by bytes is safe for UTF-8, because the byte 0x20 never occurs inside a
            // multi-byte character.
            int n = int(c.length);
            while (n > 0 && p[n - 1] == ' ')
                --n;
            store.appendUtf8(reinterpret_cast<const char *>(p), n);
            return;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            qint64 v;
            if (c.type == SQL_SHORT) {
                qint16 x;
                std::memcpy(&x, p, sizeof x);
                v = x;
            } else if (c.type == SQL_LONG) {
                qint32 x;
                std::memcpy(&x, p, sizeof x);
                v = x;
            } else {
                std::memcpy(&v, p, sizeof v);
            }
            // A scaled integer becomes a double: NUMERIC(15,2) stored as 12345 with scale -2
            // yields 123.45.
            if (c.scale)
                store.appendDouble(double(v) * std::pow(10.0, c.scale));
            else
                store.appendInteger(v);
            return;
        }
        case SQL_FLOAT: {
            float v;
            std::memcpy(&v, p, sizeof v);
            store.appendDouble(double(v));
            return;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double v;
            std::memcpy(&v, p, sizeof v);
            store.appendDouble(v);
            return;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, p, sizeof ts);
            // Timestamps go into the store as a Julian day plus milliseconds of that day. A date
            // has zero milliseconds; a time has day 0.
            store.appendDateTime(julianDay(ts.timestamp_date), msecsOfDay(ts.timestamp_time));
            return;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE dt;
            std::memcpy(&dt, p, sizeof dt);
            store.appendDateTime(julianDay(dt), 0);
            return;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME t;
            std::memcpy(&t, p, sizeof t);
            store.appendDateTime(0, msecsOfDay(t));
            return;
        }
        default:
            // Booleans, blobs and unknown types take the QVariant path.
            store.appendVariant(readColumn(buf, c, tra));
        }
    }

    static int julianDay(ISC_DATE d)
    {
        unsigned y, m, dd;
        master()->getUtilInterface()->decodeDate(d, &y, &m, &dd);
        return int(QDate(int(y), int(m), int(dd)).toJulianDay());
    }
    static int msecsOfDay(ISC_TIME t)
    {
        unsigned h, mi, sec, frac;
        master()->getUtilInterface()->decodeTime(t, &h, &mi, &sec, &frac);
        // The engine's fraction is in ten-thousandths of a second. 13:05:07 with fraction 2500
        // gives ((13*60+5)*60+7)*1000 + 250 = 47107250.
        return int(((h * 60 + mi) * 60 + sec) * 1000 + frac / 10);
    }

    QVariant readColumn(const unsigned char *buf, const Column &c, ITransaction *tra) const
    {
        if (*reinterpret_cast<const short *>(buf + c.nullOffset))
            return QVariant();
        const unsigned char *p = buf + c.offset;
        switch (c.type) {
        case SQL_VARYING: {
            unsigned short len;
            std::memcpy(&len, p, sizeof len);
            return QString::fromUtf8(reinterpret_cast<const char *>(p + 2), len);
        }
        case SQL_TEXT: {
            // Fixed-width text comes padded with blanks.
            QString s = QString::fromUtf8(reinterpret_cast<const char *>(p), c.length);
            qsizetype n = s.size();
            while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
                --n;
            s.truncate(n);
            return s;
        }
        case SQL_SHORT: {
            qint16 v;
            std::memcpy(&v, p, sizeof v);
            // Scaled small and regular integers come back as double, unscaled ones as int.
            return c.scale ? QVariant(v * std::pow(10.0, c.scale)) : QVariant(int(v));
        }
        case SQL_LONG: {
            qint32 v;
            std::memcpy(&v, p, sizeof v);
            return c.scale ? QVariant(v * std::pow(10.0, c.scale)) : QVariant(int(v));
        }
        case SQL_INT64: {
            qint64 v;
            std::memcpy(&v, p, sizeof v);
            return c.scale ? QVariant(double(v) * std::pow(10.0, c.scale)) : QVariant(qlonglong(v));
        }
        case SQL_FLOAT: {
            float v;
            std::memcpy(&v, p, sizeof v);
            return double(v);
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, p, sizeof ts);
            unsigned y, m, dd, h, mi, sec, frac;
            IUtil *u = master()->getUtilInterface();
            u->decodeDate(ts.timestamp_date, &y, &m, &dd);
            u->decodeTime(ts.timestamp_time, &h, &mi, &sec, &frac);
            // Built without a time zone, so Qt treats it as local time.
            return QDateTime(QDate(int(y), int(m), int(dd)), QTime(int(h), int(mi), int(sec), int(frac / 10)));
        }
        case SQL_TYPE_DATE: {
            ISC_DATE dt;
            std::memcpy(&dt, p, sizeof dt);
            unsigned y, m, dd;
            master()->getUtilInterface()->decodeDate(dt, &y, &m, &dd);
            return QDate(int(y), int(m), int(dd));
        }
        case SQL_TYPE_TIME: {
            ISC_TIME t;
            std::memcpy(&t, p, sizeof t);
            unsigned h, mi, sec, frac;
            master()->getUtilInterface()->decodeTime(t, &h, &mi, &sec, &frac);
            return QTime(int(h), int(mi), int(sec), int(frac / 10));
        }
        case SQL_BOOLEAN:
            return bool(*p);
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, p, sizeof id);
            Status s;
            // The blob is opened in the transaction the row was fetched in and read in 8 KB
            // segments. RESULT_SEGMENT is a partial segment and is kept. Any other result ends the
            // read.
            IBlob *blob = db->att->openBlob(&s, tra, &id, 0, nullptr);
            QByteArray data;
            try {
                char chunk[8192];
                unsigned got = 0;
                for (;;) {
                    int r = blob->getSegment(&s, sizeof chunk, chunk, &got);
                    if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                        data.append(chunk, int(got));
                    else
                        break;
                }
                blob->close(&s);
            } catch (...) {
                blob->release();
                throw;
            }
            // Sub-type 1 is text and becomes a QString from UTF-8; any other sub-type stays raw
            // bytes.
            return c.subType == 1 ? QVariant(QString::fromUtf8(data)) : QVariant(data);
        }
        // Types the decoder does not know come back as null.
        default:
            return QVariant();
        }
    }
};

TFbStatement::TFbStatement(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
TFbStatement::~TFbStatement() = default;

const QVector<TFieldInfo> &TFbStatement::outputFields() const { return d->fields; }
int TFbStatement::inputCount() const { return d->inputs; }
bool TFbStatement::isSelect() const { return d->select; }

// Prepares in whatever transaction reading() returns, which is the pending write when there is
// one. The statement type, the input count, the column layout and the field descriptions are all
// read once here, and every failure goes through fail.
std::unique_ptr<TFbStatement> TFbDatabase::prepare(const QString &sql)
{
    auto impl = std::make_unique<TFbStatement::Impl>();
    impl->db = d.get();
    Status s;
    try {
        ITransaction *tra = d->reading();
        QByteArray text = sql.toUtf8();
        impl->stmt = d->att->prepare(&s, tra, unsigned(text.size()), text.constData(), 1,
                                     IStatement::PREPARE_PREFETCH_METADATA);
        unsigned type = impl->stmt->getType(&s);
        impl->type = type;
        impl->select = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
        impl->ddl = type == isc_info_sql_stmt_ddl;
        IMessageMetadata *in = impl->stmt->getInputMetadata(&s);
        try {
            impl->inputs = int(in->getCount(&s));
        } catch (...) {
            in->release();
            throw;
        }
        in->release();
        impl->outMeta = impl->stmt->getOutputMetadata(&s);
        unsigned n = impl->outMeta->getCount(&s);
        impl->outLength = impl->outMeta->getMessageLength(&s);
        impl->columns.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            Column c;
            c.type = impl->outMeta->getType(&s, i) & ~1u;
            c.length = impl->outMeta->getLength(&s, i);
            c.offset = impl->outMeta->getOffset(&s, i);
            c.nullOffset = impl->outMeta->getNullOffset(&s, i);
            c.scale = impl->outMeta->getScale(&s, i);
            c.subType = unsigned(impl->outMeta->getSubType(&s, i));
            impl->columns.push_back(c);
            TFieldInfo f;
            f.name = QString::fromUtf8(impl->outMeta->getAlias(&s, i));
            // A scaled integer is described as Double, matching how its values are decoded.
            f.type = c.scale && (c.type == SQL_SHORT || c.type == SQL_LONG || c.type == SQL_INT64)
                         ? TFieldType::Double
                         : mapType(c.type);
            if (c.type == SQL_VARYING || c.type == SQL_TEXT) {
                // Lengths come in bytes; a UTF-8 character takes up to four.
                const unsigned charset = impl->outMeta->getCharSet(&s, i);
                // UTF-8 (character set 4) lengths are in bytes, four per character: VARCHAR(50)
                // reports 200 bytes and 50 characters. Other character sets keep the byte length.
                f.maxChars = int(charset == 4 ? c.length / 4 : c.length);
            }
            impl->fields.push_back(f);
        }
    } catch (const FbException &e) {
        d->fail(e);
    }
    return std::make_unique<TFbStatement>(std::move(impl));
}

QVariantList TFbStatement::execute(const QVariantList &params)
{
    // Typed by a user (console, script): the program's own transactions are ended by
    // the program, never behind its back, or their handles would go stale.
    switch (d->type) {
    case isc_info_sql_stmt_commit:
    case isc_info_sql_stmt_rollback:
        // Inside a unit a typed COMMIT or ROLLBACK is refused. Outside one, it acts on the
        // program's own write transaction through the usual paths.
        if (!d->db->work.empty())
            throw EDatabaseError(QStringLiteral("COMMIT и ROLLBACK здесь не выполняются: действие завершается целиком"));
        if (d->type == isc_info_sql_stmt_commit)
            d->db->commitOrRollBack();
        else
            d->db->endWrite(false);
        return {};
    case isc_info_sql_stmt_start_trans:
        throw EDatabaseError(QStringLiteral("SET TRANSACTION не выполняется: программа сама начинает и "
                                            "завершает транзакции, каждая запись сохраняется сразу"));
    default:
        break;
    }
    Status s;
    QVariantList result;
    QElapsedTimer since;
    since.start();
    for (int attempt = 1;; ++attempt) {
        try {
            ITransaction *tra = d->db->writing();
            InputMessage in;
            in.build(d->stmt, params, &s);
            // At least one byte, so data() points at something even for a statement without
            // outputs.
            std::vector<unsigned char> out(d->outLength ? d->outLength : 1);
            d->stmt->execute(&s, tra, in.meta, in.meta ? in.buffer.data() : nullptr,
                             d->columns.empty() ? nullptr : d->outMeta, d->columns.empty() ? nullptr : out.data());
            // DDL invalidates every prepared statement and the procedure-name cache.
            if (d->ddl)
                ++d->db->metaGen;
            for (const Column &c : d->columns)
                result.push_back(d->readColumn(out.data(), c, tra));
            return result;
        } catch (const FbException &e) {
            // A row another workstation holds past the wait: asking the user beats waiting on.
            if (hasCode(e.getStatus(), {isc_lock_timeout}))
                throw EWriteConflict();
            // Anything other than an update conflict, lock conflict or deadlock fails the usual
            // way.
            if (!isWriteConflict(e))
                d->db->fail(e);
            // Another workstation wrote the same row (the order counter above all) and
            // committed while we waited: the engine undid this statement as a whole,
            // so it runs again on the newer data, for a short while.
            if (since.elapsed() >= kConflictRetryMs)
                throw EWriteConflict();
            ++d->db->conflicts;
            // The back-off grows with each attempt and is capped, plus a random part of up to the
            // same length. Attempt 3 waits 15 ms plus 0 to 14 ms; from attempt 10 on, 50 to 99 ms.
            // Retries stop once kConflictRetryMs has passed.
            const int pause = std::min(5 * attempt, 50);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause + QRandomGenerator::global()->bounded(pause)));
        }
    }
}

void TFbStatement::forEachRow(const QVariantList &params, const std::function<void(QVariantList &&)> &onRow)
{
    const int n = int(d->columns.size());
    // Each row is decoded into its own QVariantList; blobs are read in the row's transaction.
    d->fetch(params, [&](const unsigned char *buf, ITransaction *tra) {
        QVariantList row;
        row.reserve(n);
        for (const Column &c : d->columns)
            row.push_back(d->readColumn(buf, c, tra));
        onRow(std::move(row));
    });
}

void TFbStatement::fetchInto(const QVariantList &params, TRowStore &store)
{
    // The store is reset to this statement's fields before any row comes in. Each row ends with
    // endRow, and the store is squeezed once all rows are in.
    store.reset(d->fields);
    d->fetch(params, [&](const unsigned char *buf, ITransaction *tra) {
        for (const Column &c : d->columns)
            d->storeColumn(buf, c, tra, store);
        store.endRow();
    });
    store.squeeze();
}
