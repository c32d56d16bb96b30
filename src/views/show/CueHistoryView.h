#pragma once

#include <QWidget>

#include "common/Clock.h"

class QStackedLayout;
class QTableView;

namespace viruro {

class CueHistoryModel;
class SessionStore;

// The content of the "Cue History" window: every cue run the session store has logged
// since the start, newest first, in a table that is neither selected nor sorted; before
// the first cue ends, a note saying that cues appear here.
class CueHistoryView final : public QWidget {
    Q_OBJECT

public:
    CueHistoryView(const SessionStore& sessions, const Clock& clock, QWidget* parent = nullptr);

    QTableView& table() const { return *table_; }
    // The table, or the empty-state note while there is no cue.
    QWidget* shown() const;

private:
    const SessionStore& sessions_;
    QStackedLayout* stack_;
    QWidget* empty_;
    QTableView* table_;
    CueHistoryModel* model_;
};

} // namespace viruro
