/*
 * Keeps an INI-like caption file as its raw lines, so lines it never sets are written back
 * unchanged. Reading walks the lines, tracking the last "[section]" header and splitting
 * "key=value" entries. setValue edits a line in place or inserts one, and sets FChanged. save
 * writes only when FChanged is set. Values pass through encodeValue and decodeValue, so that a
 * written caption reads back equal.
 */
#include "ui/uCaptionFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

TCaptionFile::TCaptionFile(const QString &path) : FPath(path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromUtf8(f.readAll());
    // A leading byte-order mark would otherwise become part of the first line and stop a first
    // "[section]" from matching.
    if (text.startsWith(QChar(0xFEFF)))   // a byte-order mark left by a text editor
        text.remove(0, 1);
    FLines = text.split(QLatin1Char('\n'));
    for (QString &line : FLines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // A final newline leaves an empty last element; dropping it keeps save, which appends one
    // newline, from adding a blank line on each write.
    if (!FLines.isEmpty() && FLines.last().isEmpty())
        FLines.removeLast();
}

bool TCaptionFile::isSection(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    // "[]" passes and yields an empty section name.
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool TCaptionFile::splitEntry(const QString &line, QString *key, QString *rawValue)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    // The first "=" on the untrimmed line splits it, so a value may itself contain "="; a line
    // starting with "=" or holding only blanks before it has no key and is rejected.
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = line.left(eq).trimmed();
    *rawValue = line.mid(eq + 1);
    return !key->isEmpty();
}

QString TCaptionFile::decodeValue(const QString &text)
{
    const QString t = text.trimmed();
    // Only one enclosing pair is removed: ' "a b" ' decodes to 'a b', while 'x"' stays as it is.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2);
    return t;
}

QString TCaptionFile::encodeValue(const QString &value)
{
    // One line per entry: a line break inside a caption cannot be kept.
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const bool quoted = v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'));
    // A value with outer blanks or outer quotes is wrapped, e.g. ' x' becomes '" x"' and '"q"'
    // becomes '""q""', so decoding strips just the added pair.
    if (quoted || v != v.trimmed())
        return QLatin1Char('"') + v + QLatin1Char('"');
    return v;
}

int TCaptionFile::lineOf(const QString &section, const QString &key) const
{
    QString current, k, raw;
    for (int i = 0; i < FLines.size(); ++i) {
        // Entries before any header have an empty current name and are found under section "".
        if (isSection(FLines[i], &current))
            continue;
        // With duplicate keys the first matching line is the one read, changed or removed.
        if (current == section && splitEntry(FLines[i], &k, &raw) && k == key)
            return i;
    }
    return -1;
}

QString TCaptionFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int i = lineOf(section, key);
    QString k, raw;
    if (i < 0 || !splitEntry(FLines[i], &k, &raw))
        return defaultValue;
    return decodeValue(raw);
}

void TCaptionFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString entry = key + QLatin1Char('=') + encodeValue(value);
    if (const int i = lineOf(section, key); i >= 0) {
        // A line that already reads as this value stays as the user wrote it.
        QString k, raw;
        splitEntry(FLines[i], &k, &raw);
        // Comparing decoded forms leaves k = "abc" untouched when setting "abc", so the user's
        // spelling survives and FChanged stays false.
        if (decodeValue(raw) != decodeValue(encodeValue(value))) {
            FLines[i] = entry;
            FChanged = true;
        }
        return;
    }
    // After the section's last entry, or a new section at the end.
    int insertAt = -1;
    QString current, k, raw;
    for (int i = 0; i < FLines.size(); ++i) {
        if (isSection(FLines[i], &current)) {
            // The position starts just after the section's first header and moves past each of its
            // entries, even in a repeated header, so a new key lands after the section's last
            // entry in the file.
            if (current == section && insertAt < 0)
                insertAt = i + 1;
            continue;
        }
        if (current == section && splitEntry(FLines[i], &k, &raw))
            insertAt = i + 1;
    }
    if (insertAt >= 0) {
        FLines.insert(insertAt, entry);
    } else {
        // A blank line separates the new section from earlier text unless the file already ends
        // with one.
        if (!FLines.isEmpty() && !FLines.last().trimmed().isEmpty())
            FLines << QString();
        FLines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    }
    FChanged = true;
}

void TCaptionFile::remove(const QString &section, const QString &key)
{
    if (const int i = lineOf(section, key); i >= 0) {
        FLines.removeAt(i);
        FChanged = true;
    }
}

QStringList TCaptionFile::sections() const
{
    QStringList out;
    QString name;
    for (const QString &line : FLines)
        if (isSection(line, &name) && !out.contains(name))
            out << name;
    return out;
}

QStringList TCaptionFile::keys(const QString &section) const
{
    QStringList out;
    QString current, k, raw;
    for (const QString &line : FLines) {
        if (isSection(line, &current))
            continue;
        if (current == section && splitEntry(line, &k, &raw) && !out.contains(k))
            out << k;
    }
    return out;
}

bool TCaptionFile::save()
{
    // Nothing changed means success without touching the disk, even when the file does not exist.
    if (!FChanged)
        return true;
    QDir().mkpath(QFileInfo(FPath).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file whole.
    QSaveFile f(FPath);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write((FLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!f.commit())
        return false;
    // The flag is cleared only after a successful commit, so a failed save can be tried again.
    FChanged = false;
    return true;
}
