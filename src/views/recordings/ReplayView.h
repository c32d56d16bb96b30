#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "model/Recording.h"

class QProgressBar;

namespace viruro {

class AppSettings;
class MeterModel;
class ReplayContent;
class SessionPlayer;

// The replay of one finished recording: a progress indicator at first, then, from the
// next turn of the event loop, a player of its own shown through the meter displays. The
// player is closed when the view is hidden or destroyed; showing the view again replays
// afresh with a new player.
class ReplayView final : public QWidget {
    Q_OBJECT

public:
    using PlayerFactory = std::function<std::shared_ptr<SessionPlayer>(const Recording&, double graphDuration)>;

    // `makePlayer` empty: a player that plays through the sound server.
    ReplayView(Recording recording, MeterModel& liveMeter, AppSettings& settings, PlayerFactory makePlayer = {},
        QWidget* parent = nullptr);
    ~ReplayView() override;

    const Recording& recording() const { return recording_; }
    // Null until the player has been made.
    SessionPlayer* player() const { return player_.get(); }
    ReplayContent* content() const { return content_; }

signals:
    void contentChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createPlayer();
    void closePlayer();

    Recording recording_;
    MeterModel& liveMeter_;
    AppSettings& settings_;
    PlayerFactory makePlayer_;
    std::shared_ptr<SessionPlayer> player_;
    QProgressBar* progress_;
    ReplayContent* content_ = nullptr;
    bool creationPending_ = false;
};

} // namespace viruro
