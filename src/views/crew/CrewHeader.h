#pragma once

#include <QString>
#include <QWidget>

#include "crew/CrewLink.h"

class QLabel;

namespace viruro {

class CrewStatusLabel;

// The top of the chat panel: the crew's station names, and the link's state at the
// trailing edge.
class CrewHeader final : public QWidget {
public:
    explicit CrewHeader(const CrewLink& crew, QWidget* parent = nullptr);

    // "Just you so far" for nobody, else the names joined by " · ", as they are.
    static QString stationsText(const StationNames& stations);

    const QLabel& stations() const { return *stations_; }
    const CrewStatusLabel& status() const { return *status_; }

private:
    void refresh();

    const CrewLink& crew_;
    QLabel* stations_;
    CrewStatusLabel* status_;
};

} // namespace viruro
