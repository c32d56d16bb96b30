#pragma once

#include <vector>

#include <QScrollArea>

#include "sessions/CueRecord.h"

namespace viruro {

class ContentUnavailableView;
class ReplayCueRow;
class SessionPlayer;

// Every cue of the replayed show in start order, each row a button that moves the replay
// to that cue; the cues running at the playhead are marked.
class ReplayCueList final : public QScrollArea {
public:
    explicit ReplayCueList(SessionPlayer& player, QWidget* parent = nullptr);

    // By start, earliest first; cues that started together keep the document's order.
    static std::vector<CueRecord> sorted(std::vector<CueRecord> cues);

    const std::vector<ReplayCueRow*>& rows() const { return rows_; }
    // Shown when the show ran no cue.
    ContentUnavailableView* emptyState() const { return empty_; }

private:
    void markCurrent();

    SessionPlayer& player_;
    std::vector<ReplayCueRow*> rows_;
    ContentUnavailableView* empty_ = nullptr;
};

} // namespace viruro
