#pragma once

#include <vector>

#include <QWidget>

#include "dante/DanteEvent.h"

class QListView;
class QStackedLayout;

namespace viruro {

class DropoutLogModel;
class RoleLabel;

// The dropout log under the device table: the heading "Dropouts" and one row per event,
// newest first (a warning sign, the device, "went offline" or "came back", the time), or a
// note while there is none.
class DropoutLog final : public QWidget {
    Q_OBJECT

public:
    explicit DropoutLog(QWidget* parent = nullptr);

    void setEvents(std::vector<DanteEvent> events);

    const DropoutLogModel& model() const { return *model_; }
    QListView& list() const { return *list_; }
    // The list, or the note while there is no event.
    QWidget* shown() const;

private:
    DropoutLogModel* model_;
    QStackedLayout* stack_;
    RoleLabel* empty_;
    QListView* list_;
};

} // namespace viruro
