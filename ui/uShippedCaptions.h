#pragma once
// The Russian captions the program ships (a caption file among its resources) and
// how they meet the user's own caption file. The section "*" holds a caption per
// result column for every list; a section named like a frame's holds the few
// captions one list needs of its own. The user's file always wins, except for
// entries that read as the column's own name: older versions wrote those unasked.

#include <QString>

class TCaptionFile;

namespace ShippedCaptions {

// The section whose captions hold for every list.
inline const QString kAllLists = QStringLiteral("*");

inline const QString kResource = QStringLiteral(":/ui/captions_ru.ini");

const TCaptionFile &file();
// Reads the shipped captions from another file (an empty path: none); for checking
// the caption mechanism on its own.
void useFile(const QString &path);

// Whether a caption is only the column's name (or a label's column's name).
bool isBare(const QString &key, const QString &caption);

// Brings the user's caption file up to the shipped one: adds what it lacks, replaces
// entries that are bare names, drops a list's bare entry where every list has a
// caption for it, and keeps every caption the user gave. False when it cannot be written.
bool merge(const QString &userFile);

enum class Source { UserSection, UserAllLists, ShippedSection, ShippedAllLists, None };

// A field's caption in a section: the user's caption for that section, then the user's
// caption for every list, then the shipped ones, then fallback.
QString resolve(const TCaptionFile &user, const QString &section, const QString &key, const QString &fallback,
                Source *source = nullptr);

} // namespace ShippedCaptions
