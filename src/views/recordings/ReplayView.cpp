/*
 * Replays one recording inside a widget that starts with only a busy indicator. The first show
 * that is not spontaneous opens the recording's files in the background. createPlayer then makes a
 * player through the factory and puts a ReplayContent in place of the indicator. Hiding or
 * destroying the view closes the player; the content stays until the next createPlayer replaces
 * it.
 */
#include "views/recordings/ReplayView.h"

#include <QBoxLayout>
#include <QProgressBar>
#include <QShowEvent>

#include "model/AppSettings.h"
#include "sessions/SessionPlayer.h"
#include "views/recordings/ReplayContent.h"

namespace viruro {

ReplayView::ReplayView(Recording recording, MeterModel& liveMeter, AppSettings& settings, const Clock& clock,
    PlayerFactory makePlayer, QWidget* parent)
    : QWidget(parent)
    , recording_(std::move(recording))
    , liveMeter_(liveMeter)
    , settings_(settings)
    , clock_(clock)
    , makePlayer_(std::move(makePlayer))
{
    if (!makePlayer_) {
        // The default factory holds a reference to the clock given to the constructor and passes
        // that clock to every player it makes.
        makePlayer_ = [&clock](const Recording& replayed, ReplayFiles files, double graphDuration) {
            return std::make_shared<SessionPlayer>(replayed, std::move(files), graphDuration, clock);
        };
    }
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(120);
    progress_->setAccessibleName(QStringLiteral("Opening the recording"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(progress_, 0, Qt::AlignCenter);
}

ReplayView::~ReplayView()
{
    closePlayer();
}

void ReplayView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, such as restoring a minimised window, keep the current replay. opening_
    // stops a second open while one is still running.
    if (event->spontaneous() || opening_)
        return;
    // Checking every frame of a long show takes a while: the progress indicator turns
    // meanwhile.
    opening_ = true;
    // The callback holds only a weak pointer. Once the view is destroyed, alive_ is released, lock
    // fails, and the files are dropped without touching `this`.
    std::weak_ptr<int> alive = alive_;
    ReplayFiles::openInBackground(recording_, [this, alive](ReplayFiles files) {
        if (alive.lock())
            createPlayer(std::move(files));
    });
}

void ReplayView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        closePlayer();
}

void ReplayView::createPlayer(ReplayFiles files)
{
    opening_ = false;
    // opening_ is cleared first, so a view that was hidden while the files opened drops them here,
    // and its next show opens them again.
    if (!isVisible())
        return;
    // The old player is closed and the old content deleted before the new ones are made, so two
    // replays never run side by side.
    closePlayer();
    delete content_;
    content_ = nullptr;
    player_ = makePlayer_(recording_, std::move(files), settings_.graphDuration());
    content_ = new ReplayContent(player_, liveMeter_, settings_, clock_, this);
    progress_->hide();
    layout()->addWidget(content_);
    emit contentChanged();
}

void ReplayView::closePlayer()
{
    // No player exists before the first files have opened.
    if (player_)
        player_->close();
}

} // namespace viruro
