/*
 * Collapses change signals: the first one sets pending_ and queues a single call of apply_, and
 * any further ones before it runs are dropped.
 */
#include "model/SettingsGroupApplier.h"

namespace viruro {

SettingsGroupApplier::SettingsGroupApplier(std::function<void()> apply, QObject* parent)
    : QObject(parent), apply_(std::move(apply))
{
}

void SettingsGroupApplier::changed()
{
    if (pending_) {
        return;
    }
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before applying, so a change made during apply_ queues another round.
            pending_ = false;
            apply_();
        },
        Qt::QueuedConnection);
}

} // namespace viruro
