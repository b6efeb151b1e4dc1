#pragma once
// Money in Russian words, as an invoice states its total, and money in figures.

#include "db/uMoney.h"

#include <QString>

// The double as money, rounded to the kopeck (see TMoney::fromDouble).
// Throws std::overflow_error for a value the type cannot hold.
TMoney toMoney(double value);

// "Две тысячи триста шестьдесят руб. 00 коп.": whole roubles in words, kopecks as
// two digits, first letter capital, "минус " in front of a negative amount.
QString AmountInWords(TMoney amount, const QString &majorUnit, const QString &minorUnit);

// With a point and no grouping, then " руб.": "1180.00 руб.".
QString MoneyToText(TMoney value);
// The value rounded to kopecks first.
QString MoneyToText(double value);
