#pragma once
// An amount of money as a whole number of kopecks. Amounts are read from the
// database as doubles that already hold whole kopecks; from here on they are
// added, compared and shown exactly.

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <compare>

class TMoney {
public:
    constexpr TMoney() = default;
    static constexpr TMoney fromKopecks(qint64 kopecks) { return TMoney(kopecks); }

    // Rounded to the kopeck, halves away from zero, through four decimals first so
    // that 2.675 (binary 2.67499...) rounds the way it was typed. Throws
    // std::overflow_error for a value beyond about 9e14 roubles, NaN or infinity.
    static TMoney fromDouble(double value);
    // A null or empty value is zero; anything else as fromDouble.
    static TMoney fromVariant(const QVariant &value);
    // Typed text: "1 234,56", "1234.5", "-0,10"; spaces (also no-break ones) are
    // digit grouping, comma or point the decimal separator, at most two decimals.
    // At most 13 whole digits. False for anything else, with the amount left alone.
    static bool parse(const QString &text, TMoney &amount);

    constexpr qint64 kopecks() const { return FKopecks; }
    double toDouble() const { return double(FKopecks) / 100.0; }
    QVariant toVariant() const { return toDouble(); }

    // "1 234 567,89" with the Russian grouping (no-break space) and comma.
    QString toString() const;
    // "1234567,89": what a money editor shows and a CSV cell holds.
    QString toEditText() const;
    // "1234567.89": with a point and no grouping, as documents print figures.
    QString toPlainText() const;

    constexpr TMoney operator-() const { return TMoney(-FKopecks); }
    constexpr TMoney operator+(TMoney o) const { return TMoney(FKopecks + o.FKopecks); }
    constexpr TMoney operator-(TMoney o) const { return TMoney(FKopecks - o.FKopecks); }
    constexpr TMoney &operator+=(TMoney o) { FKopecks += o.FKopecks; return *this; }
    constexpr TMoney &operator-=(TMoney o) { FKopecks -= o.FKopecks; return *this; }
    // A whole quantity of a price is exact.
    constexpr TMoney operator*(qint64 count) const { return TMoney(FKopecks * count); }
    // A share in percent of this amount, rounded once to the kopeck.
    TMoney percent(double share) const;

    constexpr auto operator<=>(const TMoney &) const = default;
    constexpr bool isZero() const { return FKopecks == 0; }

private:
    constexpr explicit TMoney(qint64 kopecks) : FKopecks(kopecks) {}
    qint64 FKopecks = 0;
};
