/*
 * Sorts a result column into lookup, dialog, date, check, money or text by name patterns tested in
 * that order, the floating flag counting only when no pattern matches, and fills its caption, list
 * and card flags.
 */
#include "db/uColumnKind.h"

TColumnDesc describeColumn(const QString &name, bool isFloating)
{
    TColumnDesc d;
    d.name = name;
    const QString upper = name.toUpper();
    // The "_LKP_" marker is matched case-sensitively, unlike the prefix and suffix tests below,
    // which use the upper-cased name.
    const int lkp = name.indexOf(QLatin1String("_LKP_"));

    if (lkp >= 0) {
        d.kind = TColumnKind::Lookup;
        d.caption = name.left(lkp);
        // Skips the five marker characters: "Model_LKP_MODAUTO_F_MOD_NAME" gives caption "Model",
        // lookupName "MODAUTO", lookupField "MOD_NAME".
        const QString rest = name.mid(lkp + 5);
        const int f = rest.indexOf(QLatin1String("_F_"));
        if (f >= 0) {
            d.lookupName = rest.left(f);
            d.lookupField = rest.mid(f + 3);
        }
        // Without "_F_" both parts stay empty, so the column is invalid.
        d.valid = !d.lookupName.isEmpty() && !d.lookupField.isEmpty();
    } else if (upper.startsWith(QLatin1String("DLG_"))) {
        d.kind = TColumnKind::Dialog;
        d.caption = name.mid(4);
    } else if (upper.endsWith(QLatin1String("_DATE"))) {
        d.kind = TColumnKind::Date;
    } else if (upper.endsWith(QLatin1String("_BIT"))) {
        d.kind = TColumnKind::Check;
    } else if (isFloating) {
        d.kind = TColumnKind::Money;
    }
    // Lookup and dialog columns keep the caption cut from their name, even when empty.
    if (d.caption.isEmpty() && d.kind != TColumnKind::Lookup && d.kind != TColumnKind::Dialog)
        d.caption = name;

    // Lists test the prefix exactly, cards on the upper-cased name.
    d.hiddenInList = name == QLatin1String("ID") || name == QLatin1String("PASSWORD") ||
                     name.startsWith(QLatin1String("SYS_"));
    d.readOnlyOnCard = upper == QLatin1String("ID") || upper.startsWith(QLatin1String("SYS_"));
    return d;
}
