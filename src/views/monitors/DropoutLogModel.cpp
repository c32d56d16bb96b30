/*
 * A flat list model over a vector of DanteEvent. Each row offers the whole sentence for display,
 * the same sentence without bidi controls for accessibility, and its parts under custom roles for
 * the log's delegate.
 */
#include "views/monitors/DropoutLogModel.h"

#include "views/common/text/DateTimeText.h"
#include "views/common/text/ViewText.h"

namespace viruro {

void DropoutLogModel::setEvents(std::vector<DanteEvent> events)
{
    // A reset rather than row inserts, so views drop every row and read them all again.
    beginResetModel();
    events_ = std::move(events);
    endResetModel();
}

int DropoutLogModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(events_.size());
}

QVariant DropoutLogModel::data(const QModelIndex& index, int role) const
{
    // Rows outside the vector give an empty variant.
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= events_.size())
        return {};
    const DanteEvent& event = events_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // Device, a space, the action, ", " and the time of day.
        return fromOutside(event.device) + QLatin1Char(' ') + action(event.kind) + QStringLiteral(", ")
            + DateTimeText::timeOfDay(event.date);
    case Qt::AccessibleTextRole:
        // Built from the display text, so the two stay in step; only the bidi controls are
        // removed.
        return OutsideText::withoutBidiControls(data(index, Qt::DisplayRole).toString());
    case kindRole:
        return static_cast<int>(event.kind);
    case deviceRole:
        return fromOutside(event.device);
    case actionRole:
        return action(event.kind);
    case timeRole:
        return DateTimeText::timeOfDay(event.date);
    default:
        return {};
    }
}

Qt::ItemFlags DropoutLogModel::flags(const QModelIndex& index) const
{
    // Rows are enabled but neither selectable nor editable.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QString DropoutLogModel::action(DanteEvent::Kind kind)
{
    // Any kind other than droppedOut reads as "came back".
    return kind == DanteEvent::Kind::droppedOut ? QStringLiteral("went offline") : QStringLiteral("came back");
}

} // namespace viruro
