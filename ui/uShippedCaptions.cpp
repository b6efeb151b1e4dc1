/*
 * Keeps one lazily made copy of the shipped captions and compares the user's caption file against
 * it. A caption is bare when it equals its key, or the caption describeColumn gives for that key,
 * ignoring case. A label key ending in _LBL is also tested under its column's key. merge() and
 * resolve() both read the shipped side through file().
 */
#include "ui/uShippedCaptions.h"
#include "ui/uCaptionFile.h"

#include "db/uColumnKind.h"

#include <memory>

// Registers the ui_captions resource so that reading kResource finds it; it runs before the first
// load from the resource.
static void initCaptionResources() { Q_INIT_RESOURCE(ui_captions); }

namespace ShippedCaptions {

namespace {
const QString kLabelSuffix = QStringLiteral("_LBL");

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool bareFor(const QString &key, const QString &caption)
{
    return sameName(caption, key) || sameName(caption, describeColumn(key, false).caption);
}

// The key of a card label's column, or the key itself.
QString columnKey(const QString &key)
{
    // For example "CUST_LBL" gives "CUST", and "CUST" stays "CUST".
    return key.endsWith(kLabelSuffix) ? key.left(key.size() - kLabelSuffix.size()) : key;
}
} // namespace

namespace {
std::unique_ptr<TCaptionFile> &current()
{
    // Null until file() or useFile() sets it; useFile() replaces whatever was loaded before.
    static std::unique_ptr<TCaptionFile> shipped;
    return shipped;
}
} // namespace

const TCaptionFile &file()
{
    if (!current()) {
        initCaptionResources();
        current() = std::make_unique<TCaptionFile>(kResource);
    }
    return *current();
}

void useFile(const QString &path) { current() = std::make_unique<TCaptionFile>(path); }

bool isBare(const QString &key, const QString &caption)
{
    return bareFor(key, caption) || bareFor(columnKey(key), caption);
}

bool merge(const QString &userFile)
{
    TCaptionFile user(userFile);
    const TCaptionFile &shipped = file();
    // Pass one: a shipped entry fills a missing user entry or overwrites a bare one, and any other
    // user caption stays.
    for (const QString &section : shipped.sections())
        for (const QString &key : shipped.keys(section))
            if (!user.contains(section, key) || isBare(key, user.value(section, key)))
                user.setValue(section, key, shipped.value(section, key));
    for (const QString &section : user.sections()) {
        // The all-lists section is never pruned, so its bare entries stay.
        if (section == kAllLists)
            continue;
        // Pass two drops a list's bare entry when the shipped file has none for that list but has
        // a caption for its column under "*", so resolve() falls through to that shared caption.
        for (const QString &key : user.keys(section))
            if (isBare(key, user.value(section, key)) && !shipped.contains(section, key) &&
                shipped.contains(kAllLists, columnKey(key)))
                user.remove(section, key);
    }
    return user.save();
}

QString resolve(const TCaptionFile &user, const QString &section, const QString &key, const QString &fallback,
                Source *source)
{
    auto found = [&](Source s, const QString &v) {
        if (source)
            *source = s;
        return v;
    };
    const QString column = columnKey(key);
    if (user.contains(section, key))
        if (const QString v = user.value(section, key); !isBare(key, v))
            return found(Source::UserSection, v);
    if (user.contains(kAllLists, column))
        if (const QString v = user.value(kAllLists, column); !isBare(column, v))
            return found(Source::UserAllLists, v);
    const TCaptionFile &shipped = file();
    if (shipped.contains(section, key))
        return found(Source::ShippedSection, shipped.value(section, key));
    if (shipped.contains(kAllLists, column))
        return found(Source::ShippedAllLists, shipped.value(kAllLists, column));
    return found(Source::None, fallback);
}

} // namespace ShippedCaptions
