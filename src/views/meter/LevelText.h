#pragma once

#include <optional>

#include <QLocale>
#include <QString>

namespace viruro {

// Level numbers as the displays write and speak them: one decimal in the user's locale.
namespace LevelText {

// The em dash a missing statistic shows.
inline const QString missing = QStringLiteral("\u2014");

// "85.0" (English), "85,0" (German), with the locale's grouping and minus sign.
QString oneDecimal(double level, const QLocale& locale = QLocale());
// "85.0 dB", or the em dash when absent.
QString decibels(const std::optional<double>& level, const QLocale& locale = QLocale());
// "85.0 decibels", or "None" when absent.
QString spokenDecibels(const std::optional<double>& level, const QLocale& locale = QLocale());

} // namespace LevelText
} // namespace viruro
