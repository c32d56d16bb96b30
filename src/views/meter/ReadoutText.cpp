/*
 * Pure functions that turn signal, clipping, level and range into shown and spoken texts. In the
 * unhinged variants only the shown text changes; the spoken text in meterStatus stays plain.
 */
#include "views/meter/ReadoutText.h"

#include "views/meter/LevelText.h"
#include "views/common/text/Unhinged.h"

namespace viruro::ReadoutText {

namespace {

QString plainTitle(LevelRange range)
{
    const auto text = title(range);
    // The title's bytes are read as UTF-8 with their given length, so the text need not end in a
    // terminator.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

bool showsLevel(bool hasSignal, const std::optional<double>& level)
{
    return hasSignal && level.has_value();
}

QString levelNumber(bool hasSignal, const std::optional<double>& level, const QLocale& locale)
{
    // The level is dereferenced only after showsLevel has proved it present. A level that arrives
    // without a signal still shows noLevel.
    return showsLevel(hasSignal, level) ? LevelText::oneDecimal(*level, locale) : noLevel;
}

QString spokenLevel(bool hasSignal, const std::optional<double>& level, LevelRange range, const QLocale& locale)
{
    if (!showsLevel(hasSignal, level))
        return QStringLiteral("No signal");
    return LevelText::oneDecimal(*level, locale) + QStringLiteral(" decibels, ") + plainTitle(range);
}

QString peakCaption(bool unhinged)
{
    return unhinged ? Unhinged::peakCaption : QStringLiteral("PEAK");
}

std::optional<MeterStatus> meterStatus(
    bool hasSignal, bool isClipping, const std::optional<double>& level, LevelRange range, bool unhinged)
{
    // No signal is checked first, so a clipping flag without a signal still reads "No Signal".
    if (!hasSignal) {
        const QString plain = QStringLiteral("No Signal");
        return MeterStatus{unhinged ? Unhinged::noSignal : plain, ColorRole::secondary, plain};
    }
    if (isClipping) {
        const QString plain = QStringLiteral("Input Overload");
        return MeterStatus{unhinged ? Unhinged::inputOverload : plain, ColorRole::red, plain};
    }
    // For example, with a signal, no clipping and a level of 85, the status shows the plain title
    // of `range` with that range's indicator colour.
    if (level) {
        const QString plain = plainTitle(range);
        return MeterStatus{unhinged ? Unhinged::title(range) : plain, indicatorColor(range), plain};
    }
    // A signal with no level and no clipping gives no status.
    return std::nullopt;
}

QString meterSetting(const QString& weighting, const QString& response)
{
    return weighting + QStringLiteral(" \u00B7 ") + response;
}

QString recordedMeterSetting(const QString& recorded)
{
    QString text = recorded;
    // Only the exact " / " with spaces around it is replaced. A recorded setting without it is
    // only upper-cased.
    return text.replace(QStringLiteral(" / "), QStringLiteral(" \u00B7 ")).toUpper();
}

QString calibrationLink(bool unhinged)
{
    return unhinged ? Unhinged::uncalibrated : calibrationLinkSpoken;
}

} // namespace viruro::ReadoutText
