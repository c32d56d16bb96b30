/*
 * Answers the main window's display questions. On a crew secondary, each getter reads the
 * CrewMirror snapshot; on any other station, it reads this station's settings. The constructor
 * relays CrewMirror's mirrorChanged, CrewLink's role and receiving changes, and the settings'
 * changes to its own signals. Every one of these also emits changed, so the window can re-read all
 * getters from a single signal.
 */
#include "model/DisplayState.h"

#include <QStringList>

#include "crew/CrewLink.h"
#include "model/AppSettings.h"
#include "qlab/QLabClient.h"

namespace viruro {

namespace {

// Builds the QString from the view's pointer and length, so the view needs no terminating null.
QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

DisplayState::DisplayState(
    const AppSettings& settings, const CrewLink& crew, const CrewMirror& crewMirror, const QLabClient& qlab)
    : settings_(settings), crew_(crew), crewMirror_(crewMirror), qlab_(qlab)
{
    connect(&crewMirror, &CrewMirror::mirrorChanged, this, [this] {
        emit mirrorChanged();
        emit changed();
    });
    // A role change and a receiving change can both alter isMirrorLive, so both use the same
    // relay.
    const auto roleOrReceiving = [this] {
        emit isMirrorLiveChanged();
        emit changed();
    };
    connect(&crew, &CrewLink::roleChanged, this, roleOrReceiving);
    connect(&crew, &CrewLink::isReceivingChanged, this, roleOrReceiving);
    const auto display = [this] { emit changed(); };
    // These are the settings the getters read, and they only announce changed.
    for (auto signal : {&AppSettings::meterSettingChanged, &AppSettings::isCalibratedChanged,
             &AppSettings::danteMonitoringEnabledChanged, &AppSettings::micMonitoringEnabledChanged,
             &AppSettings::timecodeFallbackRateChanged})
        connect(&settings, signal, this, display);
}

bool DisplayState::isSecondary() const
{
    return crew_.role() == CrewRole::secondary;
}

bool DisplayState::isMirrorLive() const
{
    // A station outside the secondary role always counts as live.
    return !isSecondary() || crew_.isReceiving();
}

std::pair<QString, QString> DisplayState::meterSetting() const
{
    if (isSecondary() && mirror()) {
        // "C / Slow" gives ("C", "SLOW"), "Z" gives ("Z", "").
        const QStringList parts = QString::fromStdString(mirror()->meterSetting).split(QStringLiteral(" / "));
        // The weighting part is kept as written, and only the response is upper-cased.
        return {parts.value(0), parts.size() > 1 ? parts[1].toUpper() : QString()};
    }
    return {text(symbol(settings_.weighting())), text(symbol(settings_.response()))};
}

bool DisplayState::isCalibrated() const
{
    if (isSecondary())
        return mirror() ? mirror()->isCalibrated : true;
    return settings_.isCalibrated();
}

bool DisplayState::showsDante() const
{
    if (isSecondary())
        return mirror() && mirror()->showsDante;
    return settings_.danteMonitoringEnabled();
}

bool DisplayState::showsMicAlerts() const
{
    if (isSecondary())
        return mirror() && mirror()->showsMics;
    return settings_.micMonitoringEnabled();
}

TimecodeRate DisplayState::timecodeFallbackRate() const
{
    if (isSecondary() && mirror())
        if (std::optional<TimecodeRate> rate = timecodeRateFromRawValue(mirror()->timecodeFallbackRate))
            return *rate;
    return settings_.timecodeFallbackRate();
}

std::optional<QString> DisplayState::currentCueLabel() const
{
    const QLabCues& cues = qlab_.runningCues();
    if (cues.empty())
        return std::nullopt;
    QStringList parts;
    // Uses the front cue only. Number "12" and name "Thunder Ambience" give "12 Thunder Ambience";
    // an empty number gives the name alone. When both are empty, the result is an empty string
    // rather than no label.
    for (const std::string& part : {cues.front().number, cues.front().displayName()})
        if (!part.empty())
            parts << QString::fromStdString(part);
    return parts.join(QLatin1Char(' '));
}

} // namespace viruro
