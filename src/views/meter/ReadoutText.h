#pragma once

#include <optional>

#include <QLocale>
#include <QString>

#include "measurement/LevelRange.h"
#include "views/common/DisplayColors.h"

namespace viruro {

// What the level readout writes and speaks, from the meter's state; the widgets only
// draw it.
namespace ReadoutText {

// Two en dashes, a full stop and an en dash: the big number without a level.
inline const QString noLevel = QStringLiteral("\u2013\u2013.\u2013");

// Whether the big number shows a level at all.
bool showsLevel(bool hasSignal, const std::optional<double>& level);

QString levelNumber(bool hasSignal, const std::optional<double>& level, const QLocale& locale = QLocale());
// "85.0 decibels, Elevated" with the plain range title, or "No signal".
QString spokenLevel(bool hasSignal, const std::optional<double>& level, LevelRange range,
    const QLocale& locale = QLocale());

QString peakCaption(bool unhinged);

// The status beside the meter setting.
struct MeterStatus {
    QString text;
    ColorRole dot;
    QString spokenText;

    bool operator==(const MeterStatus&) const = default;
};

// No signal wins over clipping, clipping over the level's range; nothing without a level.
// `range` is the range of the current level.
std::optional<MeterStatus> meterStatus(
    bool hasSignal, bool isClipping, const std::optional<double>& level, LevelRange range, bool unhinged);

// "A · FAST" from the weighting and the response word.
QString meterSetting(const QString& weighting, const QString& response);
// A recorded setting: "C / Slow" reads "C · SLOW".
QString recordedMeterSetting(const QString& recorded);

QString calibrationLink(bool unhinged);
inline const QString calibrationLinkSpoken = QStringLiteral("Uncalibrated");
inline const QString calibrationLinkToolTip =
    QStringLiteral("Readings aren't accurate until you calibrate your microphone. Click to open Settings.");

} // namespace ReadoutText
} // namespace viruro
