/*
 * Writes a level with one decimal in a locale, then adds the unit or its spoken word, or a
 * placeholder when absent.
 */
#include "views/meter/LevelText.h"

namespace viruro::LevelText {

QString oneDecimal(double level, const QLocale& locale)
{
    // Rounds to one decimal, e.g. 84.96 gives "85.0".
    return locale.toString(level, 'f', 1);
}

QString decibels(const std::optional<double>& level, const QLocale& locale)
{
    return level ? oneDecimal(*level, locale) + QStringLiteral(" dB") : missing;
}

QString spokenDecibels(const std::optional<double>& level, const QLocale& locale)
{
    return level ? oneDecimal(*level, locale) + QStringLiteral(" decibels") : QStringLiteral("None");
}

} // namespace viruro::LevelText
