#include "views/recordings/ReplayView.h"

#include <QBoxLayout>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>

#include "model/AppSettings.h"
#include "model/SessionPlayer.h"
#include "views/recordings/ReplayContent.h"

namespace viruro {

ReplayView::ReplayView(Recording recording, MeterModel& liveMeter, AppSettings& settings, PlayerFactory makePlayer,
    QWidget* parent)
    : QWidget(parent)
    , recording_(std::move(recording))
    , liveMeter_(liveMeter)
    , settings_(settings)
    , makePlayer_(std::move(makePlayer))
{
    if (!makePlayer_) {
        makePlayer_ = [](const Recording& replayed, double graphDuration) {
            return std::make_shared<SessionPlayer>(replayed, graphDuration);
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
    if (event->spontaneous() || creationPending_)
        return;
    // The pane shows the progress indicator at once; opening the files waits a turn.
    creationPending_ = true;
    QTimer::singleShot(0, this, &ReplayView::createPlayer);
}

void ReplayView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        closePlayer();
}

void ReplayView::createPlayer()
{
    creationPending_ = false;
    if (!isVisible())
        return;
    closePlayer();
    delete content_;
    content_ = nullptr;
    player_ = makePlayer_(recording_, settings_.graphDuration());
    content_ = new ReplayContent(player_, liveMeter_, settings_, this);
    progress_->hide();
    layout()->addWidget(content_);
    emit contentChanged();
}

void ReplayView::closePlayer()
{
    if (player_)
        player_->close();
}

} // namespace viruro
