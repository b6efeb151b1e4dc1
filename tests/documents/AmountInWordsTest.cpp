// Money in words and in figures, on tables of cases.
#include "documents/uAmountInWords.h"

#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

namespace {

// One row of the table: an amount in roubles as a double and the exact UTF-8 text expected for it.
struct WordsCase {
    double amount;
    const char *expected;
};

// The amounts go through toMoney, so the rounding to kopecks is tested together with the words.
// For example, 59.9994 is 5999.94 kopecks, which rounds to 6000 and reads as sixty roubles and 00
// kopecks.
const WordsCase kWords[] = {
    {1, "Один руб. 00 коп."},
    {2, "Два руб. 00 коп."},
    {2.5, "Два руб. 50 коп."},
    {3.05, "Три руб. 05 коп."},
    {10, "Десять руб. 00 коп."},
    {11, "Одиннадцать руб. 00 коп."},
    {105, "Сто пять руб. 00 коп."},
    {112, "Сто двенадцать руб. 00 коп."},
    {1000, "Одна тысяча руб. 00 коп."},
    {2001, "Две тысячи один руб. 00 коп."},
    {15000, "Пятнадцать тысяч руб. 00 коп."},
    {21000, "Двадцать одна тысяча руб. 00 коп."},
    {44000, "Сорок четыре тысячи руб. 00 коп."},
    {1234567.89, "Один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь руб. 89 коп."},
    {12345678.9, "Двенадцать миллионов триста сорок пять тысяч шестьсот семьдесят восемь руб. 90 коп."},
    {2500000, "Два миллиона пятьсот тысяч руб. 00 коп."},
    {59.9994, "Шестьдесят руб. 00 коп."},
    {-1180, "минус Одна тысяча сто восемьдесят руб. 00 коп."},
    // zero and the teens
    {0, "Ноль руб. 00 коп."},
    {0.5, "Ноль руб. 50 коп."},
    {-0.05, "минус Ноль руб. 05 коп."},
    {5, "Пять руб. 00 коп."},
    {12, "Двенадцать руб. 00 коп."},
    {13, "Тринадцать руб. 00 коп."},
    {14, "Четырнадцать руб. 00 коп."},
    {15, "Пятнадцать руб. 00 коп."},
    {16, "Шестнадцать руб. 00 коп."},
    {17, "Семнадцать руб. 00 коп."},
    {18, "Восемнадцать руб. 00 коп."},
    {19, "Девятнадцать руб. 00 коп."},
    {21, "Двадцать один руб. 00 коп."},
    {40, "Сорок руб. 00 коп."},
    {90, "Девяносто руб. 00 коп."},
    {999, "Девятьсот девяносто девять руб. 00 коп."},
    {2360, "Две тысячи триста шестьдесят руб. 00 коп."},
    {360, "Триста шестьдесят руб. 00 коп."},
    // genders and plural forms of the scales
    {1001, "Одна тысяча один руб. 00 коп."},
    {2002, "Две тысячи два руб. 00 коп."},
    {5000, "Пять тысяч руб. 00 коп."},
    {11000, "Одиннадцать тысяч руб. 00 коп."},
    {111000, "Сто одиннадцать тысяч руб. 00 коп."},
    {112000, "Сто двенадцать тысяч руб. 00 коп."},
    {1000000, "Один миллион руб. 00 коп."},
    {2000000, "Два миллиона руб. 00 коп."},
    {5000000, "Пять миллионов руб. 00 коп."},
    {21000000, "Двадцать один миллион руб. 00 коп."},
    {1000000000, "Один миллиард руб. 00 коп."},
    {3000000000000.0, "Три триллиона руб. 00 коп."},
    // an empty thousands group says nothing
    {5000123, "Пять миллионов сто двадцать три руб. 00 коп."},
    {1000001000, "Один миллиард одна тысяча руб. 00 коп."},
    // kopecks: half away from zero, 99.5 kopecks carry into the roubles
    {0.005, "Ноль руб. 01 коп."},
    {0.004, "Ноль руб. 00 коп."},
    {-0.005, "минус Ноль руб. 01 коп."},
    {1.995, "Два руб. 00 коп."},
    {2.675, "Два руб. 68 коп."},
    {99.99, "Девяносто девять руб. 99 коп."},
};

} // namespace

TEST(AmountInWords, TableOfCases)
{
    // Every row is checked even after a failure, and the amount is printed with each failure so
    // the failing row can be found.
    for (const WordsCase &c : kWords)
        EXPECT_EQ(AmountInWords(toMoney(c.amount), QStringLiteral("руб."), QStringLiteral("коп.")),
                  QString::fromUtf8(c.expected))
            << "amount " << c.amount;
}

TEST(AmountInWords, WholeRangeOfTheTypeAndUnitWords)
{
    // This is the largest kopeck count the type holds. It tests that the scales go up to
    // quadrillions without overflow.
    const TMoney max = TMoney::fromKopecks(std::numeric_limits<qint64>::max());   // 92 233 720 368 547 758,07
    EXPECT_EQ(AmountInWords(max, QStringLiteral("руб."), QStringLiteral("коп.")),
              QStringLiteral("Девяносто два квадриллиона двести тридцать три триллиона семьсот двадцать миллиардов "
                             "триста шестьдесят восемь миллионов пятьсот сорок семь тысяч семьсот пятьдесят восемь "
                             "руб. 07 коп."));
    // The minimum qint64 is one kopeck further from zero than the maximum, so it ends in 08
    // kopecks, not 07. Negating it would overflow, so only its start and end are compared.
    const QString min = AmountInWords(TMoney::fromKopecks(std::numeric_limits<qint64>::min()), QStringLiteral("руб."),
                                      QStringLiteral("коп."));
    EXPECT_TRUE(min.startsWith(QStringLiteral("минус Девяносто два квадриллиона"))) << min.toStdString();
    EXPECT_TRUE(min.endsWith(QStringLiteral("восемь руб. 08 коп."))) << min.toStdString();
    // the unit words go in as they are; an empty one leaves its blanks
    EXPECT_EQ(AmountInWords(toMoney(7), QString(), QString()), QStringLiteral("Семь  00 "));
    // The unit words are inserted as given, in any language, and are not inflected.
    EXPECT_EQ(AmountInWords(toMoney(1.5), QStringLiteral("USD"), QStringLiteral("cents")),
              QStringLiteral("Один USD 50 cents"));
    // The value 1e300 roubles cannot be held as a kopeck count, so the conversion throws instead
    // of wrapping.
    EXPECT_THROW(toMoney(1e300), std::overflow_error);
}

TEST(MoneyToText, TableOfCases)
{
    // In the figures form, -0.001 rounds to zero and is printed without a minus sign. double(1.1f)
    // carries the float's error and must still print 1.10. The value 2.675, whose double lies just
    // below the half, is expected to give 2.68.
    const struct {
        double value;
        const char *expected;
    } cases[] = {
        {1180, "1180.00 руб."},     {7.5, "7.50 руб."},          {0, "0.00 руб."},
        {2360, "2360.00 руб."},     {1234567.891, "1234567.89 руб."}, {-1180, "-1180.00 руб."},
        {-0.001, "0.00 руб."},      {0.005, "0.01 руб."},        {2.675, "2.68 руб."},
        {-2.675, "-2.68 руб."},     {double(1.1f), "1.10 руб."}, {1e15, "1000000000000000.00 руб."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MoneyToText(c.value), QString::fromUtf8(c.expected)) << c.value;
}
