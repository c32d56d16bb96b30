/*
 * Formats a signed byte count as text in decimal units. It divides by 1000 until the value drops
 * below 1000 and rounds to that unit's decimals. If the rounding carries past 1000, it moves up
 * one unit. It then restores the sign and trims trailing fraction zeros.
 */
#include "views/common/text/ByteCountText.h"

#include <array>
#include <cmath>

namespace viruro::ByteCountText {

QString file(std::int64_t bytes, const QLocale& locale)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    const bool negative = bytes < 0;
    const double magnitude = std::abs(static_cast<double>(bytes));
    if (magnitude < 1000)
        return locale.toString(static_cast<qlonglong>(bytes)) + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));

    static constexpr std::array units{"KB", "MB", "GB", "TB", "PB", "EB"};
    std::size_t unit = 0;
    double value = magnitude / 1000;
    // Example: 1,234,567,890 bytes gives 1,234,567.89 KB, then 1,234.56789 MB, then 1.23456789 GB.
    // Rounded to two decimals, that reads "1.23 GB".
    while (unit + 1 < units.size() && value >= 1000) {
        value /= 1000;
        ++unit;
    }
    auto decimals = [](std::size_t of) { return of == 0 ? 0 : of == 1 ? 1 : 2; };
    auto roundTo = [](double number, int digits) {
        const double factor = std::pow(10.0, digits);
        return std::round(number * factor) / factor;
    };
    double rounded = roundTo(value, decimals(unit));
    // Rounding may carry into the next unit: 999.96 MB reads 1 GB.
    if (rounded >= 1000 && unit + 1 < units.size()) {
        ++unit;
        rounded = roundTo(rounded / 1000, decimals(unit));
    }
    // The sign is put back only after the magnitude is rounded, so rounding is symmetric about
    // zero.
    QString text = locale.toString(negative ? -rounded : rounded, 'f', decimals(unit));
    // Trailing zeros of the fraction go, and the separator with them.
    const QString separator = locale.decimalPoint();
    // Zeros are trimmed only when a fraction exists, so "2.00" becomes "2" while "150" keeps its
    // zero.
    if (text.contains(separator)) {
        while (text.endsWith(locale.zeroDigit()))
            text.chop(locale.zeroDigit().size());
        if (text.endsWith(separator))
            text.chop(separator.size());
    }
    return text + QLatin1Char(' ') + QLatin1String(units[unit]);
}

} // namespace viruro::ByteCountText
