#pragma once

#include <QString>
#include <QWidget>

#include "crew/CrewLink.h"

class QBoxLayout;
class QLabel;

namespace viruro {

class CrewStatusLabel;

// The top of the chat panel: the crew's station names, and the link's state at the
// trailing edge, or under the names when both do not fit in one row.
class CrewHeader final : public QWidget {
public:
    explicit CrewHeader(const CrewLink& crew, QWidget* parent = nullptr);

    // "Just you so far" for nobody, else the names joined by " · ", as they are.
    static QString stationsText(const StationNames& stations);

    const QLabel& stations() const { return *stations_; }
    const CrewStatusLabel& status() const { return *status_; }

    // Whether the link's state stands under the names.
    bool stacksStatus() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The narrowest the names may become beside the state.
    static constexpr int minimumStationsWidth = 120;

    void refresh();
    void arrange();

    const CrewLink& crew_;
    QBoxLayout* row_;
    QLabel* stations_;
    CrewStatusLabel* status_;
};

} // namespace viruro
