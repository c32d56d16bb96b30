#pragma once

#include <memory>

#include <QWidget>

#include "views/meter/ReplayContext.h"

namespace viruro {

class AppSettings;
class Clock;
class LevelReadout;
class ReplayCueList;
class ReplayCurrentCue;
class ReplayHeader;
class SessionOverviewStrip;
class SessionPlayer;
class StatisticsFooterColumn;
class TransportBar;

// A replay on screen: its header, the cue at the playhead, the level readout with the
// statistics up to the playhead, the level and spectrum panels, the overview strip, the
// transport bar and, while it is shown, the cue list. The meter displays are the main
// window's, shown the player's meter through a replay context.
class ReplayContent final : public QWidget {
    Q_OBJECT

public:
    ReplayContent(std::shared_ptr<SessionPlayer> player, MeterModel& liveMeter, AppSettings& settings,
        const Clock& clock, QWidget* parent = nullptr);
    ~ReplayContent() override;

    SessionPlayer& player() const { return *player_; }
    const ReplayContext& replay() const { return replay_; }

    bool showsCues() const { return showsCues_; }
    void setShowsCues(bool shows);

    ReplayHeader& header() const { return *header_; }
    ReplayCurrentCue& currentCue() const { return *currentCue_; }
    LevelReadout& readout() const { return *readout_; }
    StatisticsFooterColumn& statistics() const { return *statistics_; }
    SessionOverviewStrip& strip() const { return *strip_; }
    TransportBar& transport() const { return *transport_; }
    ReplayCueList& cueList() const { return *cueList_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPlayhead();
    void showCueMarks();
    // Lets the readout shrink as far as its texts allow, and grow no wider than its widest level.
    void boundReadout();

    std::shared_ptr<SessionPlayer> player_;
    ReplayContext replay_;
    bool showsCues_ = true;
    ReplayHeader* header_;
    ReplayCurrentCue* currentCue_;
    LevelReadout* readout_;
    StatisticsFooterColumn* statistics_;
    SessionOverviewStrip* strip_;
    TransportBar* transport_;
    QWidget* divider_;
    ReplayCueList* cueList_;
};

} // namespace viruro
