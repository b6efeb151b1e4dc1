#pragma once
// Money in Russian words, as an invoice states its total, and money in figures.

#include <QString>
#include <QtGlobal>

// A money amount with four decimal places: a signed count of ten-thousandths.
using TMoney = qint64;

// The double as money: times 10000, rounded to the nearest (halves away from
// zero). Throws std::overflow_error for a value the type cannot hold.
TMoney toMoney(double value);

// "Две тысячи триста шестьдесят руб. 00 коп.": whole roubles in words, kopecks as
// two digits, first letter capital, "минус " in front of a negative amount.
QString AmountInWords(TMoney amount, const QString &majorUnit, const QString &minorUnit);

// The value rounded to kopecks with a point and no grouping, then " руб.": "1180.00 руб.".
QString MoneyToText(double value);
