#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "sessions/Recording.h"
#include "sessions/ReplayFiles.h"

class QProgressBar;

namespace viruro {

class AppSettings;
class Clock;
class MeterModel;
class ReplayContent;
class SessionPlayer;

// The replay of one finished recording: a progress indicator while its files open on a
// worker, then a player of its own shown through the meter displays. The player is closed
// when the view is hidden or destroyed; showing the view again replays afresh with a new
// player.
class ReplayView final : public QWidget {
    Q_OBJECT

public:
    using PlayerFactory
        = std::function<std::shared_ptr<SessionPlayer>(const Recording&, ReplayFiles, double graphDuration)>;

    // `makePlayer` empty: a player that plays through the sound server.
    ReplayView(Recording recording, MeterModel& liveMeter, AppSettings& settings, const Clock& clock,
        PlayerFactory makePlayer = {}, QWidget* parent = nullptr);
    ~ReplayView() override;

    const Recording& recording() const { return recording_; }
    // Null until the files are open and the player has been made.
    SessionPlayer* player() const { return player_.get(); }
    ReplayContent* content() const { return content_; }

signals:
    void contentChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createPlayer(ReplayFiles files);
    void closePlayer();

    Recording recording_;
    MeterModel& liveMeter_;
    AppSettings& settings_;
    const Clock& clock_;
    PlayerFactory makePlayer_;
    std::shared_ptr<SessionPlayer> player_;
    QProgressBar* progress_;
    ReplayContent* content_ = nullptr;
    bool opening_ = false;
    // Files opened for a view that has gone are dropped.
    std::shared_ptr<int> alive_ = std::make_shared<int>();
};

} // namespace viruro
