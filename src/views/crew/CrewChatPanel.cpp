#include "views/crew/CrewChatPanel.h"

#include <QFrame>
#include <QHideEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include "crew/CrewLink.h"
#include "views/crew/ChatComposer.h"
#include "views/crew/ChatListView.h"
#include "views/crew/CrewHeader.h"
#include "views/crew/QuickAlertBar.h"

namespace viruro {

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

} // namespace

CrewChatPanel::CrewChatPanel(CrewLink& crew, const MicMonitor& mics,
    std::function<std::optional<std::string>()> currentCue, QWidget* parent)
    : QWidget(parent), crew_(crew), currentCue_(std::move(currentCue))
{
    setMinimumWidth(minimumWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new CrewHeader(crew, this);
    header_->setContentsMargins(12, 12, 12, 12);
    column->addWidget(header_);
    column->addWidget(divider(this));
    list_ = new ChatListView(crew, this);
    column->addWidget(list_, 1);
    column->addWidget(divider(this));
    alerts_ = new QuickAlertBar(crew, mics, currentCue_, this);
    alerts_->setContentsMargins(12, 10, 12, 0);
    column->addWidget(alerts_);
    composer_ = new ChatComposer(this);
    composer_->setContentsMargins(12, 12, 12, 12);
    column->addWidget(composer_);

    connect(composer_, &ChatComposer::sendRequested, this, [this](const QString& draft, bool urgent) {
        crew_.send(draft.toStdString(), urgent, std::nullopt, currentCue_ ? currentCue_() : std::nullopt);
    });
    connect(&crew, &CrewLink::statusChanged, this, &CrewChatPanel::refreshEnabled);
    refreshEnabled();
}

QSize CrewChatPanel::sizeHint() const
{
    return QSize(idealWidth, QWidget::sizeHint().height());
}

void CrewChatPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    crew_.chat().setChatVisible(true);
    composer_->field().setFocus(Qt::OtherFocusReason);
}

void CrewChatPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    crew_.chat().setChatVisible(false);
}

void CrewChatPanel::refreshEnabled()
{
    composer_->setEnabled(crew_.isConnectedEnoughToSend());
}

} // namespace viruro
