#pragma once

#include <QKeySequence>
#include <QWidget>

class QSlider;
class QToolButton;

namespace viruro {

class RoleLabel;
class SessionPlayer;

// The replay's transport: previous cue, back 10 s, play or pause, forward 10 s, next cue,
// the replay time and the time of day at the playhead, the volume while there is audio,
// and the cue-list toggle. Every button acts in every state; the player decides what its
// call does.
class TransportBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr double skipSeconds = 10;

    explicit TransportBar(SessionPlayer& player, QWidget* parent = nullptr);

    bool showsCues() const;
    void setShowsCues(bool shows);

    QToolButton& backButton() const { return *back_; }
    QToolButton& playButton() const { return *play_; }
    QToolButton& forwardButton() const { return *forward_; }
    QToolButton& cuesToggle() const { return *cues_; }
    // Null when the replay has no audio.
    QSlider* volumeSlider() const { return volume_; }
    QString elapsedText() const;

    // "Previous cue (Ctrl+Shift+Left)".
    static QString tooltip(const QString& action, const QKeySequence& shortcut);

signals:
    void showsCuesToggled(bool shows);

private:
    void showPlayState();
    void showTimes();

    SessionPlayer& player_;
    QToolButton* previousCue_;
    QToolButton* back_;
    QToolButton* play_;
    QToolButton* forward_;
    QToolButton* nextCue_;
    RoleLabel* elapsed_;
    RoleLabel* timeOfDay_;
    QSlider* volume_ = nullptr;
    QToolButton* cues_;
};

} // namespace viruro
