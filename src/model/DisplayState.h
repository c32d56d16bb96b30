#pragma once

#include <optional>
#include <utility>

#include <QObject>
#include <QString>

#include "model/CrewMirror.h"
#include "qlab/TimecodeRate.h"

namespace viruro {

class AppSettings;
class CrewLink;
class QLabClient;

// What the main window shows of this station or, on a crew secondary, of its primary: the
// secondary reads the primary's snapshot where this station would read its own settings.
// Main thread only.
class DisplayState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(viruro::OptionalMirrorState mirror READ mirror NOTIFY mirrorChanged)
    Q_PROPERTY(bool isMirrorLive READ isMirrorLive NOTIFY isMirrorLiveChanged)

public:
    // Reads the owner's components, which outlive it.
    DisplayState(
        const AppSettings& settings, const CrewLink& crew, const CrewMirror& crewMirror, const QLabClient& qlab);

    bool isSecondary() const;
    // The last snapshot from the crew primary, on a secondary only.
    const OptionalMirrorState& mirror() const { return crewMirror_.mirror(); }
    // False on a secondary whose primary's intervals stopped arriving.
    bool isMirrorLive() const;

    // The weighting symbol ("A", "C", "Z") and "FAST" or "SLOW"; on a secondary the
    // primary's meter setting once its snapshot arrived.
    std::pair<QString, QString> meterSetting() const;
    bool isCalibrated() const;
    bool showsDante() const;
    bool showsMicAlerts() const;
    TimecodeRate timecodeFallbackRate() const;
    // The first running cue's number and display name, each left out when empty.
    std::optional<QString> currentCueLabel() const;

signals:
    void mirrorChanged();
    void isMirrorLiveChanged();
    // meterSetting, isCalibrated, showsDante, showsMicAlerts or timecodeFallbackRate may
    // read differently.
    void changed();

private:
    const AppSettings& settings_;
    const CrewLink& crew_;
    const CrewMirror& crewMirror_;
    const QLabClient& qlab_;
};

} // namespace viruro
