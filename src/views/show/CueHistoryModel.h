#pragma once

#include <QAbstractTableModel>

#include "common/Clock.h"

namespace viruro {

class SessionStore;

// The session store's cue history as a table, one row per ended cue run, newest first:
// number, name, start time, duration, Peak and Leq. Names and numbers come from QLab and
// are shown as they stand. Each level cell has a spoken form for the screen reader.
class CueHistoryModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { number, name, started, duration, peak, leq, columnCount_ };

    // `clock` gives the time a running record's duration is measured to.
    CueHistoryModel(const SessionStore& sessions, const Clock& clock,
        QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const SessionStore& sessions_;
    const Clock& clock_;
};

} // namespace viruro
