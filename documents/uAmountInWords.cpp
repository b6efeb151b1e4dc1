#include "documents/uAmountInWords.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

const char *const kHundreds[] = {"", "сто", "двести", "триста", "четыреста",
                                 "пятьсот", "шестьсот", "семьсот", "восемьсот", "девятьсот"};
const char *const kTens[] = {"", "", "двадцать", "тридцать", "сорок",
                             "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};
const char *const kUnitsMale[] = {"", "один", "два", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять"};
const char *const kUnitsFemale[] = {"", "одна", "две", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять"};
const char *const kTeens[] = {"десять", "одиннадцать", "двенадцать", "тринадцать", "четырнадцать",
                              "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};

struct Scale {
    bool female;
    const char *one, *few, *many;
};
const Scale kScales[] = {
    {false, "", "", ""},
    {true, "тысяча", "тысячи", "тысяч"},
    {false, "миллион", "миллиона", "миллионов"},
    {false, "миллиард", "миллиарда", "миллиардов"},
    {false, "триллион", "триллиона", "триллионов"},
};

void addWord(QString &out, const char *word)
{
    if (!*word)
        return;
    if (!out.isEmpty())
        out += QLatin1Char(' ');
    out += QString::fromUtf8(word);
}

// Kopecks of the absolute amount, halves rounded up (away from zero).
quint64 roundedKopecks(TMoney amount)
{
    const quint64 abs = amount < 0 ? quint64(0) - quint64(amount) : quint64(amount);
    return abs / 100 + (abs % 100 >= 50 ? 1 : 0);
}

} // namespace

TMoney toMoney(double value)
{
    const double scaled = std::round(value * 10000.0);   // std::round: halves away from zero
    // 2^63 is exactly representable; anything at or beyond it (or NaN) does not fit.
    if (!(std::fabs(scaled) < 9223372036854775808.0))
        throw std::overflow_error("Значение вне допустимого диапазона денежной суммы");
    return TMoney(scaled);
}

QString AmountInWords(TMoney amount, const QString &majorUnit, const QString &minorUnit)
{
    const quint64 kopecks = roundedKopecks(amount);
    quint64 roubles = kopecks / 100;
    const int rest = int(kopecks % 100);

    // Groups of three digits from the right; index 0 is the units group.
    int groups[7] = {};
    int count = 0;
    do {
        groups[count++] = int(roubles % 1000);
        roubles /= 1000;
    } while (roubles > 0);

    QString words;
    for (int g = count - 1; g >= 0; --g) {
        const int n = groups[g];
        if (n == 0)
            continue;   // an empty group inside the number says nothing, not "тысяч"
        const Scale &scale = kScales[g];
        const int lastTwo = n % 100;
        addWord(words, kHundreds[n / 100]);
        if (lastTwo >= 10 && lastTwo <= 19) {
            addWord(words, kTeens[lastTwo - 10]);
            addWord(words, scale.many);
            continue;
        }
        addWord(words, kTens[lastTwo / 10]);
        const int unit = n % 10;
        addWord(words, scale.female ? kUnitsFemale[unit] : kUnitsMale[unit]);
        addWord(words, unit == 1 ? scale.one : (unit >= 2 && unit <= 4) ? scale.few : scale.many);
    }
    if (words.isEmpty())
        words = QStringLiteral("ноль");

    QString text = words + QLatin1Char(' ') + majorUnit + QLatin1Char(' ') +
                   QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0')) + QLatin1Char(' ') + minorUnit;
    text[0] = text.at(0).toUpper();
    // Zero is not negative, nor is an amount that rounds to zero kopecks.
    return (amount < 0 && kopecks > 0 ? QStringLiteral("минус ") : QString()) + text;
}

QString MoneyToText(double value)
{
    // Through four decimals first, so that a price stored as 2.675 (binary 2.67499...)
    // rounds the way it was typed.
    QString digits;
    if (std::isfinite(value) && std::fabs(value) < 1e14) {
        const TMoney money = toMoney(value);
        const quint64 kopecks = roundedKopecks(money);
        digits = QStringLiteral("%1.%2").arg(kopecks / 100).arg(int(kopecks % 100), 2, 10, QLatin1Char('0'));
        if (money < 0 && kopecks > 0)
            digits.prepend(QLatin1Char('-'));
    } else {
        digits = QString::number(value, 'f', 2);
    }
    return digits + QStringLiteral(" руб.");
}
