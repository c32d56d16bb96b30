/*
 * Keeps the live meter and an optional replay context, and hands out whichever meter is shown.
 * Each registered watch is connected to the shown meter. When setReplay changes that meter, every
 * connection is cut and remade on the new one. Destruction cuts them too.
 */
#include "views/meter/DisplayedMeter.h"

#include <QObject>

namespace viruro {

DisplayedMeter::DisplayedMeter(MeterModel& live) : live_(&live) {}

DisplayedMeter::~DisplayedMeter()
{
    disconnectAll();
}

MeterModel& DisplayedMeter::get() const
{
    // A replay context without a meter falls back to the live meter.
    if (replay_ && replay_->meter)
        return *replay_->meter;
    return *live_;
}

void DisplayedMeter::watch(Signal signal, QObject* context, std::function<void()> slot)
{
    watches_.push_back({signal, context, std::move(slot)});
    connect(watches_.back());
}

bool DisplayedMeter::setReplay(std::optional<ReplayContext> replay)
{
    MeterModel* before = &get();
    // Keep the previous meter alive until its connections are gone.
    auto previous = std::move(replay_);
    replay_ = std::move(replay);
    // When the shown meter is unchanged, for example when a replay is cleared while the live meter
    // is already shown, the connections stay as they are.
    if (&get() == before)
        return false;
    disconnectAll();
    for (const auto& watch : watches_)
        connect(watch);
    return true;
}

void DisplayedMeter::connect(const Watch& watch)
{
    // Stored so that disconnectAll can cut exactly the connections made here.
    connections_.push_back(QObject::connect(&get(), watch.signal, watch.context, watch.slot));
}

void DisplayedMeter::disconnectAll()
{
    for (auto& connection : connections_)
        QObject::disconnect(connection);
    connections_.clear();
}

} // namespace viruro
