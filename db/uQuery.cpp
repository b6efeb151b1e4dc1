/*
 * Builds and runs "EXECUTE PROCEDURE" statements for TQuery, preparing each distinct statement
 * text once and keeping it in FCache until the database's metadata generation changes. Input
 * counts come from the catalogue once per name and trim surplus values.
 */
#include "db/uQuery.h"
#include "db/uProcCatalog.h"

#include <QRegularExpression>

bool isPlainIdentifier(const QString &name)
{
    // A letter, then at most 62 letters, digits, "_" or "$": 63 characters at most.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return re.match(name).hasMatch();
}

TQuery::~TQuery() { clearCache(); }

void TQuery::clearCache()
{
    qDeleteAll(FCache);
    FCache.clear();
    FInputs.clear();
}

QVariantMap TQuery::execProc(const QString &procName, const QVariantList &allValues)
{
    if (!isPlainIdentifier(procName))
        throw EDatabaseError(QStringLiteral("Недопустимое имя процедуры: %1").arg(procName));
    // A new generation means definitions may have changed, so prepared statements and counts are
    // dropped.
    if (FGeneration != FDb->metadataGeneration()) {
        clearCache();
        FGeneration = FDb->metadataGeneration();
    }
    QVariantList values = allValues;
    if (!values.isEmpty()) {
        const QString key = procName.toUpper();
        auto it = FInputs.find(key);
        if (it == FInputs.end())
            it = FInputs.insert(key, procedureInputCount(*FDb, procName));
        // A count of -1 (no such procedure) keeps all values; e.g. five values for a three-input
        // procedure bind only the first three.
        if (it.value() >= 0 && values.size() > it.value())
            values = values.mid(0, it.value());
    }
    QString sql = QStringLiteral("EXECUTE PROCEDURE ") + procName;
    if (!values.isEmpty()) {
        QStringList marks;
        for (int i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        sql += QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // The key is the whole statement text, so one procedure called with different numbers of
    // values gets a statement for each.
    TFbStatement *st = FCache.value(sql);
    if (!st) {
        st = FDb->prepare(sql).release();
        FCache.insert(sql, st);
    }
    FOutputs.clear();
    FFirst = QVariant();
    const QVariantList out = st->execute(values);
    FDb->commit();
    const auto &fields = st->outputFields();
    for (int i = 0; i < out.size() && i < fields.size(); ++i)
        FOutputs.insert(fields.at(i).name, out.at(i));
    if (!out.isEmpty())
        FFirst = out.first();
    return FOutputs;
}
