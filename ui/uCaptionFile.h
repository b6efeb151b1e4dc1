#pragma once
// The caption file: "[section]" lines followed by "key=value" lines, UTF-8.
// Captions are the user's own text and come back exactly as written: everything
// after the first "=" is the value, commas, semicolons, quotes and backslashes
// included. As in profile files, blanks around a value are dropped and one pair
// of quotes enclosing the whole value is removed; a value that needs either kept
// is written inside quotes. Lines this class does not set stay as they were.

#include <QString>
#include <QStringList>

class TCaptionFile {
public:
    // Reads the file; a missing or unreadable file reads as empty.
    explicit TCaptionFile(const QString &path);

    QString value(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    bool contains(const QString &section, const QString &key) const { return lineOf(section, key) >= 0; }
    void remove(const QString &section, const QString &key);
    // Sections and a section's keys in the order the file has them.
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    bool isEmpty() const { return sections().isEmpty(); }

    // Writes the file when something changed, all or nothing; false when it could not be written.
    bool save();

private:
    // How a value reads back from the text after "=", and the text that reads back as a value.
    static QString decodeValue(const QString &text);
    static QString encodeValue(const QString &value);
    // Line number of a key within a section, or -1.
    int lineOf(const QString &section, const QString &key) const;
    static bool isSection(const QString &line, QString *name = nullptr);
    static bool splitEntry(const QString &line, QString *key, QString *rawValue);

    QString FPath;
    QStringList FLines;
    bool FChanged = false;
};
