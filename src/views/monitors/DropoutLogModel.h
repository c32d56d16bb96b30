#pragma once

#include <vector>

#include <QAbstractListModel>

#include "dante/DanteEvent.h"

namespace viruro {

// The rows of the dropout log, one per event in the order given (newest first).
class DropoutLogModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { kindRole = Qt::UserRole + 1, deviceRole, actionRole, timeRole };

    using QAbstractListModel::QAbstractListModel;

    void setEvents(std::vector<DanteEvent> events);
    const std::vector<DanteEvent>& events() const { return events_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display and spoken text: "Amp-Rack-L went offline, 9:41:05 PM"; the parts under their roles.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // "went offline" or "came back".
    static QString action(DanteEvent::Kind kind);

private:
    std::vector<DanteEvent> events_;
};

} // namespace viruro
