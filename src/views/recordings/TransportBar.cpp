/*
 * Lays out the replay transport in one row: five buttons wired straight to player slots with
 * window-wide shortcuts, the elapsed and total time over the time of day, and a speaker with a
 * volume slider only when the player has audio. A checkable button shows or hides the cue list by
 * forwarding its toggles as showsCuesToggled. The player's signals keep the play button and the
 * time labels current; the constructor calls both once so they start in step.
 */
#include "views/recordings/TransportBar.h"

#include <cmath>

#include <QBoxLayout>
#include <QSlider>
#include <QToolButton>

#include "sessions/SessionPlayer.h"
#include "views/common/text/DateTimeText.h"
#include "views/recordings/ReplayTime.h"
#include "views/common/RoleLabel.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolView.h"
#include "views/common/Typography.h"

namespace viruro {

namespace {

// The slider runs from 0 to 1000 for volumes 0 to 1, so a volume of 0.42 sits at 420.
constexpr int sliderSteps = 1000;
constexpr int iconSize = 22;

const QKeySequence previousCueKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_Left);
const QKeySequence backKeys(Qt::CTRL | Qt::Key_Left);
const QKeySequence playKeys(Qt::Key_Space);
const QKeySequence forwardKeys(Qt::CTRL | Qt::Key_Right);
const QKeySequence nextCueKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_Right);

// The title is the button's text and accessible name, though only the icon is drawn. When keys are
// given, they become the shortcut and are appended to the tooltip.
QToolButton* makeButton(QWidget* parent, const QString& title, Symbol symbol, const QKeySequence& keys,
    const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIcon(Symbols::icon(symbol));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setText(title);
    button->setAccessibleName(title);
    // The keys act from anywhere in the window; focus would let Space click another button.
    button->setFocusPolicy(Qt::NoFocus);
    if (!keys.isEmpty()) {
        button->setShortcut(keys);
        button->setToolTip(TransportBar::tooltip(tooltip, keys));
    } else {
        button->setToolTip(tooltip);
    }
    return button;
}

} // namespace

QString TransportBar::tooltip(const QString& action, const QKeySequence& shortcut)
{
    // Written with the platform's own key names, for example "Play (Space)".
    return action + QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) + QStringLiteral(")");
}

TransportBar::TransportBar(SessionPlayer& player, QWidget* parent) : QWidget(parent), player_(player)
{
    previousCue_ = makeButton(this, QStringLiteral("Previous Cue"), Symbol::backwardEndFill, previousCueKeys,
        QStringLiteral("Previous cue"));
    back_ = makeButton(this, QStringLiteral("Back 10 Seconds"), Symbol::gobackward10, backKeys,
        QStringLiteral("Back 10 seconds"));
    play_ = makeButton(this, QStringLiteral("Play"), Symbol::playFill, playKeys, QStringLiteral("Play"));
    play_->setIconSize(QSize(iconSize + 6, iconSize + 6));
    play_->setFixedWidth(34);
    forward_ = makeButton(this, QStringLiteral("Forward 10 Seconds"), Symbol::goforward10, forwardKeys,
        QStringLiteral("Forward 10 seconds"));
    nextCue_ = makeButton(this, QStringLiteral("Next Cue"), Symbol::forwardEndFill, nextCueKeys,
        QStringLiteral("Next cue"));

    // Each connection has the player as its context, so it is removed when the player is
    // destroyed.
    connect(previousCue_, &QToolButton::clicked, &player, &SessionPlayer::jumpToPreviousCue);
    connect(back_, &QToolButton::clicked, &player, [&player] { player.skip(-skipSeconds); });
    connect(play_, &QToolButton::clicked, &player, &SessionPlayer::togglePlayback);
    connect(forward_, &QToolButton::clicked, &player, [&player] { player.skip(skipSeconds); });
    connect(nextCue_, &QToolButton::clicked, &player, &SessionPlayer::jumpToNextCue);

    QFont digits = Typography::font(TextStyle::body);
    // A monospace hint keeps the digit widths steady while the time counts.
    digits.setStyleHint(QFont::Monospace);
    elapsed_ = new RoleLabel(QString(), digits, ColorRole::primary, this);
    QFont smallDigits = Typography::font(TextStyle::caption);
    smallDigits.setStyleHint(QFont::Monospace);
    timeOfDay_ = new RoleLabel(QString(), smallDigits, ColorRole::secondary, this);
    timeOfDay_->setToolTip(QStringLiteral("Time of day during the show"));
    auto* times = new QVBoxLayout;
    times->setContentsMargins(6, 0, 0, 0);
    times->setSpacing(1);
    times->addWidget(elapsed_);
    times->addWidget(timeOfDay_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (QToolButton* button : {previousCue_, back_, play_, forward_, nextCue_})
        row->addWidget(button, 0, Qt::AlignVCenter);
    row->addLayout(times);
    row->addStretch();

    if (player.hasAudio()) {
        // Decoration only: the slider beside it says what it is.
        auto* speaker = new SymbolView(Symbol::speakerFill, ColorRole::secondary, 18, this);
        volume_ = new QSlider(Qt::Horizontal, this);
        volume_->setRange(0, sliderSteps);
        volume_->setMinimumWidth(24);
        volume_->setMaximumWidth(110);
        volume_->setAccessibleName(QStringLiteral("Replay volume"));
        volume_->setToolTip(QStringLiteral("Replays through this computer's sound output"));
        // The player's volume is rounded onto the slider's steps.
        volume_->setValue(static_cast<int>(std::lround(double(player.volume()) * sliderSteps)));
        connect(volume_, &QSlider::valueChanged, &player,
            [&player](int value) { player.setVolume(float(value) / float(sliderSteps)); });
        connect(&player, &SessionPlayer::volumeChanged, volume_, [this] {
            // Blocking valueChanged keeps the rounded slider value from going back to the player.
            // Otherwise 0.4217 would come back as 0.422.
            const QSignalBlocker blocker(volume_);
            volume_->setValue(static_cast<int>(std::lround(double(player_.volume()) * sliderSteps)));
        });
        row->addWidget(speaker, 0, Qt::AlignVCenter);
        row->addWidget(volume_, 0, Qt::AlignVCenter);
    }

    cues_ = new QToolButton(this);
    cues_->setAutoRaise(true);
    cues_->setCheckable(true);
    cues_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    cues_->setIcon(Symbols::icon(Symbol::sidebarRight));
    cues_->setIconSize(QSize(iconSize, iconSize));
    cues_->setText(QStringLiteral("Cues"));
    cues_->setAccessibleName(QStringLiteral("Cues"));
    cues_->setToolTip(QStringLiteral("Show or hide the cue list"));
    // Like the transport buttons, it takes no focus, so Space stays the play shortcut.
    cues_->setFocusPolicy(Qt::NoFocus);
    // toggled fires for clicks and for setShowsCues alike, so listeners hear every change.
    connect(cues_, &QToolButton::toggled, this, &TransportBar::showsCuesToggled);
    row->addWidget(cues_, 0, Qt::AlignVCenter);

    connect(&player, &SessionPlayer::isPlayingChanged, this, &TransportBar::showPlayState);
    connect(&player, &SessionPlayer::positionChanged, this, &TransportBar::showTimes);
    // The total is part of the text as well, so a duration change redraws it too.
    connect(&player, &SessionPlayer::durationChanged, this, &TransportBar::showTimes);
    showPlayState();
    showTimes();
}

bool TransportBar::showsCues() const
{
    return cues_->isChecked();
}

void TransportBar::setShowsCues(bool shows)
{
    cues_->setChecked(shows);
}

QString TransportBar::elapsedText() const
{
    return elapsed_->text();
}

void TransportBar::showPlayState()
{
    const bool playing = player_.isPlaying();
    const QString title = playing ? QStringLiteral("Pause") : QStringLiteral("Play");
    play_->setText(title);
    // A new text takes the button's shortcut away (it becomes the text's mnemonic, none).
    play_->setShortcut(playKeys);
    play_->setAccessibleName(title);
    play_->setIcon(Symbols::icon(playing ? Symbol::pauseFill : Symbol::playFill));
    play_->setToolTip(tooltip(title, playKeys));
}

void TransportBar::showTimes()
{
    // Each part picks its form on its own, for example "59:59 / 1:02:05".
    const QString elapsed = ReplayTime::format(player_.position()) + QStringLiteral(" / ")
        + ReplayTime::format(player_.duration());
    elapsed_->setText(elapsed);
    // The name stays fixed while the description carries the value, read with "of" in place of the
    // slash.
    elapsed_->setAccessibleName(QStringLiteral("Replay time"));
    elapsed_->setAccessibleDescription(ReplayTime::format(player_.position()) + QStringLiteral(" of ")
        + ReplayTime::format(player_.duration()));
    // The clock time at the playhead, taken from the player's wall date for the current position.
    const QString timeOfDay = DateTimeText::timeOfDay(player_.wallDate(player_.position()));
    timeOfDay_->setText(timeOfDay);
    timeOfDay_->setAccessibleName(QStringLiteral("Time of day during the show"));
    timeOfDay_->setAccessibleDescription(timeOfDay);
}

} // namespace viruro
