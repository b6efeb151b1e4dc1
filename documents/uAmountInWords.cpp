/*
 * Writes a money amount in Russian words, and writes money in figures. Whole roubles are split
 * into three-digit groups, from the highest group down, and each group is spelled with its
 * hundreds, tens and units. The scale word after each group takes the form its last digits call
 * for. Kopecks are always printed as two digits, and the sign comes from the amount itself.
 */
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

// Each scale has a grammatical gender, which picks the forms of one and two, and three forms of
// its noun: for one, for two to four, and for the rest. Only the thousand is feminine.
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
    {false, "квадриллион", "квадриллиона", "квадриллионов"},
    {false, "квинтиллион", "квинтиллиона", "квинтиллионов"},
    {false, "секстиллион", "секстиллиона", "секстиллионов"},
};

void addWord(QString &out, const char *word)
{
    if (!*word)
        return;
    if (!out.isEmpty())
        out += QLatin1Char(' ');
    out += QString::fromUtf8(word);
}

quint64 absoluteKopecks(TMoney amount)
{
    const qint64 k = amount.kopecks();
    // The negation is done in unsigned arithmetic, so even the most negative qint64 gives its
    // magnitude without overflow.
    return k < 0 ? quint64(0) - quint64(k) : quint64(k);
}

} // namespace

TMoney toMoney(double value) { return TMoney::fromDouble(value); }

QString AmountInWords(TMoney amount, const QString &majorUnit, const QString &minorUnit)
{
    const quint64 kopecks = absoluteKopecks(amount);
    quint64 roubles = kopecks / 100;
    const int rest = int(kopecks % 100);

    // Groups of three digits from the right; index 0 is the units group.
    int groups[7] = {};
    // Seven groups hold every quint64 value, which has at most 20 digits; do/while gives zero
    // roubles one group of value 0.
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
        // 10 to 19 are one word and always take the "many" form: 12 000 gives "двенадцать тысяч".
        if (lastTwo >= 10 && lastTwo <= 19) {
            addWord(words, kTeens[lastTwo - 10]);
            addWord(words, scale.many);
            continue;
        }
        addWord(words, kTens[lastTwo / 10]);
        const int unit = n % 10;
        addWord(words, scale.female ? kUnitsFemale[unit] : kUnitsMale[unit]);
        // The form follows the last digit. For 2360 the thousands group 2 gives "две тысячи" and
        // the units group 360 gives "триста шестьдесят"; the empty scale word adds nothing.
        addWord(words, unit == 1 ? scale.one : (unit >= 2 && unit <= 4) ? scale.few : scale.many);
    }
    if (words.isEmpty())
        words = QStringLiteral("ноль");

    QString text = words + QLatin1Char(' ') + majorUnit + QLatin1Char(' ') +
                   QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0')) + QLatin1Char(' ') + minorUnit;
    // Only the first letter is raised, so "минус " in front stays lower-case.
    text[0] = text.at(0).toUpper();
    // Zero is not negative, nor is an amount that rounds to zero kopecks.
    return (amount.kopecks() < 0 ? QStringLiteral("минус ") : QString()) + text;
}

QString MoneyToText(TMoney value) { return value.toPlainText() + QStringLiteral(" руб."); }

QString MoneyToText(double value)
{
    // Only finite values below 1e14 are converted to TMoney; any other value is formatted directly
    // with two decimals instead of being passed to a conversion that may not hold it.
    if (std::isfinite(value) && std::fabs(value) < 1e14)
        return MoneyToText(TMoney::fromDouble(value));
    return QString::number(value, 'f', 2) + QStringLiteral(" руб.");
}
