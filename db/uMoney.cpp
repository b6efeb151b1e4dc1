/*
 * Keeps money as a signed count of kopecks and converts it from doubles, variants and typed text
 * and back to text. Doubles are rounded to four decimals, then once to the kopeck; text is parsed
 * digit by digit, with no double involved.
 */
#include "db/uMoney.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace {
// Example: 123456789 kopecks gives whole "1234567", grouped as "1 234 567", then ",89".
QString kopeckDigits(qint64 kopecks, const QString &groupSeparator, QChar decimal)
{
    // Negated in unsigned arithmetic so the most negative qint64 still yields its magnitude.
    const quint64 abs = kopecks < 0 ? quint64(0) - quint64(kopecks) : quint64(kopecks);
    QString whole = QString::number(abs / 100);
    if (!groupSeparator.isEmpty())
        for (int i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, groupSeparator);
    QString s = whole + decimal + QStringLiteral("%1").arg(int(abs % 100), 2, 10, QLatin1Char('0'));
    return kopecks < 0 ? QLatin1Char('-') + s : s;
}
} // namespace

TMoney TMoney::fromDouble(double value)
{
    const double scaled = std::round(value * 10000.0);   // halves away from zero
    // 2^63 is exactly representable; anything at or beyond it (or NaN) does not fit.
    if (!(std::fabs(scaled) < 9223372036854775808.0))
        throw std::overflow_error("Значение вне допустимого диапазона денежной суммы");
    const qint64 tenThousandths = qint64(scaled);
    const quint64 abs = tenThousandths < 0 ? quint64(0) - quint64(tenThousandths) : quint64(tenThousandths);
    const qint64 kopecks = qint64(abs / 100 + (abs % 100 >= 50 ? 1 : 0));
    return TMoney(tenThousandths < 0 ? -kopecks : kopecks);
}

TMoney TMoney::fromVariant(const QVariant &value)
{
    // Null or invalid values give zero kopecks.
    if (value.isNull() || !value.isValid())
        return {};
    if (value.typeId() == QMetaType::QString) {
        TMoney m;
        return parse(value.toString(), m) ? m : fromDouble(value.toDouble());
    }
    return fromDouble(value.toDouble());
}

bool TMoney::parse(const QString &text, TMoney &amount)
{
    QString t = text;
    t.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression re(QStringLiteral("^(-?)(\\d*)(?:\\.(\\d{0,2}))?$"));
    const QRegularExpressionMatch m = re.match(t);
    // A bare "-" or "." has neither whole nor decimal digits and is refused.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    if (m.captured(2).size() > 13)
        return false;   // beyond what a double carries to the kopeck
    const qint64 whole = m.captured(2).isEmpty() ? 0 : m.captured(2).toLongLong();
    // Decimals are padded to two: "1234,5" gives whole 1234 and "50", so 123450 kopecks; "-,1"
    // gives -10.
    const QString frac = (m.captured(3) + QStringLiteral("00")).left(2);
    const qint64 kopecks = whole * 100 + frac.toLongLong();
    amount = TMoney(m.captured(1).isEmpty() ? kopecks : -kopecks);
    return true;
}

QString TMoney::toString() const
{
    static const QLocale ru(QLocale::Russian, QLocale::Russia);
    return kopeckDigits(FKopecks, ru.groupSeparator(), ru.decimalPoint().at(0));
}

QString TMoney::toEditText() const { return kopeckDigits(FKopecks, QString(), QLatin1Char(',')); }

QString TMoney::toPlainText() const { return kopeckDigits(FKopecks, QString(), QLatin1Char('.')); }

TMoney TMoney::percent(double share) const { return fromDouble(toDouble() * share / 100.0); }
