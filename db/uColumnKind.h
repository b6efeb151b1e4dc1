#pragma once
// How a result column of an Open or Dialog procedure is shown and edited,
// decided from nothing but its name and type.

#include <QString>

enum class TColumnKind { Lookup, Dialog, Date, Check, Money, Text };

struct TColumnDesc {
    QString name;          // the result column name as returned
    TColumnKind kind = TColumnKind::Text;
    bool hiddenInList = false;   // ID, PASSWORD, names beginning "SYS_" (exact case)
    bool readOnlyOnCard = false; // ID, upper-cased name beginning "SYS_"
    QString caption;       // default caption before the caption file speaks
    QString lookupName;    // lookup columns: the short name (MODAUTO)
    QString lookupField;   // lookup columns: the display column (MOD_NAME)
    bool valid = true;     // false for a lookup marker with an empty NAME or FIELD: no column at all
};

TColumnDesc describeColumn(const QString &name, bool isFloating);
