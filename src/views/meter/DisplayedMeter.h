#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QMetaObject>

#include "views/meter/ReplayContext.h"

class QObject;

namespace viruro {

// The meter a display shows: the replay's when a replay context is given, else the live
// one. Watches registered here follow the shown meter, so a display connects once and
// never to a meter it no longer shows.
class DisplayedMeter {
public:
    using Signal = void (MeterModel::*)();

    explicit DisplayedMeter(MeterModel& live);
    ~DisplayedMeter();
    DisplayedMeter(const DisplayedMeter&) = delete;
    DisplayedMeter& operator=(const DisplayedMeter&) = delete;

    MeterModel& get() const;
    MeterModel& operator*() const { return get(); }
    MeterModel* operator->() const { return &get(); }
    const std::optional<ReplayContext>& replay() const { return replay_; }

    // Calls `slot` in `context` whenever the shown meter emits `signal`.
    void watch(Signal signal, QObject* context, std::function<void()> slot);

    // Returns whether the shown meter changed; the watches then follow it.
    bool setReplay(std::optional<ReplayContext> replay);

private:
    struct Watch {
        Signal signal;
        QObject* context;
        std::function<void()> slot;
    };

    void connect(const Watch& watch);
    void disconnectAll();

    MeterModel* live_;
    std::optional<ReplayContext> replay_;
    std::vector<Watch> watches_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace viruro
