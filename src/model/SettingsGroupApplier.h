#pragma once

#include <functional>

#include <QObject>

namespace viruro {

// Keeps one group of settings applied: the first change of any watched property queues one
// application on the next main-loop turn, which reads the values current then, so a burst
// of changes within one turn is applied once. Destroying the applier (with its owner)
// cancels a queued application.
class SettingsGroupApplier final : public QObject {
    Q_OBJECT

public:
    explicit SettingsGroupApplier(std::function<void()> apply, QObject* parent = nullptr);

    // Watches one change signal.
    template <class Sender, class Signal> SettingsGroupApplier& watch(const Sender* sender, Signal signal)
    {
        connect(sender, signal, this, &SettingsGroupApplier::changed);
        return *this;
    }

private:
    void changed();

    std::function<void()> apply_;
    bool pending_ = false;
};

} // namespace viruro
