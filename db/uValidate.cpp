/*
 * Runs the engine's own validation through the services manager and collects its text output
 * lines. Those lines are turned into a TReport, and then every table is read on an attachment of
 * its own as a second check. The parameter builder, the service attachment, the provider and the
 * status wrapper are released on both the success path and the exception path, so a check that
 * cannot run leaves as EDatabaseError. Tables are counted from "Relation N (NAME)" lines, and any
 * line that speaks of errors, corruption or damage is kept. ok needs the engine's "Validation
 * finished" line and nothing found by either pass.
 */
#include "db/uValidate.h"
#include "db/uQuery.h"

#include <firebird/Interface.h>

#include <QRegularExpression>
#include <vector>

using namespace Firebird;

namespace {

// One master interface per process, fetched on first use; every engine call in this file goes
// through it.
IMaster *master()
{
    static IMaster *m = fb_get_master_interface();
    return m;
}

QString statusText(const IStatus *status)
{
    char buf[2048];
    // formatStatus writes at most the buffer's size, so a longer status text is cut there.
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, const_cast<IStatus *>(status));
    return QString::fromUtf8(buf).trimmed();
}

// host:path or host/port:path names a server; anything else is a local file.
void split(const QString &target, QString &server, QString &path)
{
    const int colon = int(target.indexOf(QLatin1Char(':')));
    // The colon must stand after at least two characters, so "C:\shop.fdb" (colon at index 1)
    // stays a local path, as does anything starting with "/". For example, "srv/3050:c:\shop.fdb"
    // gives server "srv/3050" and path "c:\shop.fdb".
    if (colon > 1 && !target.startsWith(QLatin1Char('/'))) {
        server = target.left(colon);
        path = target.mid(colon + 1);
    } else {
        path = target;
    }
}

} // namespace

QString Validation::TReport::text() const
{
    if (ok)
        return QStringLiteral("База данных проверена: повреждений не найдено (проверено таблиц: %1).").arg(tables);
    QString out = QStringLiteral("База данных повреждена. Проверено таблиц: %1.\n\nНайдено:\n").arg(tables);
    out += damaged.join(QLatin1Char('\n'));
    out += QStringLiteral("\n\nРаботать с базой опасно: восстановите её из резервной копии "
                          "или обратитесь к системному администратору.");
    return out;
}

Validation::TReport Validation::validate(const TConnectionParams &database)
{
    QString server, path;
    split(database.target, server, path);
    // The wrapper turns any failing engine call into an FbException, which the catch below
    // handles.
    ThrowStatusWrapper st(master()->getStatus());
    IProvider *prov = master()->getDispatcher();
    IXpbBuilder *spb = nullptr;
    IService *svc = nullptr;
    std::vector<QString> lines;
    try {
        spb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        // an embedded file is checked as the engine's administrator, as it is opened
        const QString user = database.user.isEmpty() && server.isEmpty() ? QStringLiteral("SYSDBA") : database.user;
        if (!user.isEmpty())
            spb->insertString(&st, isc_spb_user_name, user.toUtf8().constData());
        if (!database.password.isEmpty())
            spb->insertString(&st, isc_spb_password, database.password.toUtf8().constData());
        // Gives "host:service_mgr" for a server, or the bare "service_mgr" for a local file.
        const QByteArray name = (server.isEmpty() ? QByteArray() : server.toUtf8() + ':') + "service_mgr";
        svc = prov->attachServiceManager(&st, name.constData(), spb->getBufferLength(&st), spb->getBuffer(&st));
        // The attach builder is of no further use; a new builder holds the start request that
        // names the database to validate.
        spb->dispose();
        spb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
        spb->insertTag(&st, isc_action_svc_validate);
        spb->insertString(&st, isc_spb_dbname, path.toUtf8().constData());
        svc->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
        spb->dispose();
        spb = nullptr;
        std::vector<unsigned char> buf(16 * 1024);
        const unsigned char item = isc_info_svc_line;
        // Each reply may carry several isc_info_svc_line items, each made of a tag, a two-byte
        // length and the text. Reading stops at isc_info_end, at an unexpected tag or at the end
        // of the buffer, and polling goes on while a reply still brings a non-empty line.
        for (bool more = true; more;) {
            svc->query(&st, 0, nullptr, 1, &item, unsigned(buf.size()), buf.data());
            more = false;
            for (const unsigned char *p = buf.data(); p < buf.data() + buf.size() && *p != isc_info_end;) {
                const unsigned char tag = *p++;
                if (tag != item)
                    break;
                const unsigned len = unsigned(isc_portable_integer(p, 2));
                p += 2;
                // An empty line is the service's sign that it has no more output, so more stays
                // false and polling ends.
                if (len > 0) {
                    lines.push_back(QString::fromUtf8(reinterpret_cast<const char *>(p), int(len)).trimmed());
                    more = true;
                }
                p += len;
            }
        }
        // On success the service is detached; in the catch it is only released, since detaching is
        // what may have failed.
        svc->detach(&st);
        svc = nullptr;
        prov->release();
        st.dispose();
    } catch (const FbException &e) {
        // The cause is read before st.dispose() ends the status it comes from.
        const QString cause = statusText(e.getStatus());
        if (spb)
            spb->dispose();
        if (svc)
            svc->release();
        prov->release();
        st.dispose();
        throw EDatabaseError(QStringLiteral("Проверка базы данных не выполнена: %1").arg(cause));
    }

    TReport report;
    bool finished = false;
    // "hh:mm:ss.cc Relation 128 (CONFIG) is ok", "... : 2 ERRORS found"
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\s+"));
    static const QRegularExpression relation(QStringLiteral("^Relation \\d+ \\((.+)\\)"));
    for (QString line : lines) {
        // The timestamp goes first so that the startsWith and endsWith tests below see the message
        // text itself.
        line.remove(stamp);
        finished = finished || line.startsWith(QLatin1String("Validation finished"));
        const auto m = relation.match(line);
        // A table is counted once its line ends in "is ok" or carries an error count; other
        // Relation lines do not count.
        if (m.hasMatch() && (line.endsWith(QLatin1String("is ok")) || line.contains(QLatin1String("ERROR"))))
            ++report.tables;
        if (line.contains(QLatin1String("ERROR"), Qt::CaseInsensitive) ||
            line.contains(QLatin1String("corrupt"), Qt::CaseInsensitive) ||
            line.contains(QLatin1String("damaged"), Qt::CaseInsensitive)) {
            QString shown = line;
            // "Relation 128 (CONFIG) : 2 ERRORS found" is shown as "таблица CONFIG: 2 ERRORS
            // found", with the colon removed.
            if (m.hasMatch())
                shown = QStringLiteral("таблица %1: %2").arg(m.captured(1), line.mid(m.capturedEnd()).remove(QLatin1Char(':')).trimmed());
            report.damaged << shown;
        }
    }
    // ok already needs finished; this line gives the administrator a reason to read in the report.
    if (!finished && report.damaged.isEmpty())
        report.damaged << QStringLiteral("проверка не дошла до конца");
    // A failure of the second pass becomes one more damage line instead of ending validate, so the
    // engine's findings are still reported.
    try {
        TFbDatabase db;
        db.connect(database);
        readEverything(db);
    } catch (const EDatabaseError &e) {
        report.damaged << QStringLiteral("чтение всех данных: %1").arg(e.message());
    }
    report.ok = finished && report.damaged.isEmpty();
    return report;
}

void Validation::readEverything(TFbDatabase &db)
{
    // One row per base table, with views and any non-zero relation type left out. Its columns of
    // field type 261 are joined by "|" in the second column.
    const auto tables = db.select(QStringLiteral(
        "select trim(r.RDB$RELATION_NAME), list(trim(b.FN), '|') from RDB$RELATIONS r "
        "left join (select rf.RDB$RELATION_NAME RN, rf.RDB$FIELD_NAME FN from RDB$RELATION_FIELDS rf "
        "  join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where f.RDB$FIELD_TYPE = 261) b "
        "  on b.RN = r.RDB$RELATION_NAME "
        "where r.RDB$VIEW_BLR is null and coalesce(r.RDB$RELATION_TYPE, 0) = 0 "
        "group by r.RDB$RELATION_NAME"));
    for (const QVariantList &t : tables) {
        // dialect 1 has no quoted names; the engine's own and ours are plain
        const QString table = t.at(0).toString();
        // The names are put into the query text unquoted, so a name that needs quoting is skipped
        // rather than sent malformed.
        if (!isPlainIdentifier(table))
            continue;
        QStringList reads{QStringLiteral("count(*)")};
        // hash() reads a blob to its end; the procedures' code lives in blobs
        for (const QString &blob : t.at(1).toString().split(QLatin1Char('|'), Qt::SkipEmptyParts))
            if (isPlainIdentifier(blob))
                reads << QStringLiteral("max(hash(%1))").arg(blob);
        // count(*) walks every row and each max(hash(...)) reads every value of its column. The
        // result is thrown away: only an error raised while reading matters.
        db.select(QStringLiteral("select %1 from %2").arg(reads.join(QLatin1Char(',')), table));
    }
}
