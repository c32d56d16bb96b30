#include "views/crew/CrewOverlays.h"

#include <algorithm>

#include <QEvent>
#include <QGraphicsOpacityEffect>

#include "views/common/WindowScale.h"
#include "views/crew/LostConnectionBanner.h"
#include "views/crew/UrgentMessageBanners.h"
#include "views/meter/MonitorView.h"
#include "views/show/QLabStatusView.h"

namespace viruro {

CrewOverlays::CrewOverlays(MonitorView& monitor, CrewLink& crew, const AppSettings& settings)
    : QObject(&monitor), monitor_(monitor)
{
    lost_ = new LostConnectionBanner(crew, settings, &monitor);
    lost_->hide();
    urgent_ = new UrgentMessageBanners(crew, &monitor);
    // Over the column, under the corner status; the urgent messages over the lost link.
    lost_->stackUnder(&monitor.qlabStatus());
    urgent_->stackUnder(&monitor.qlabStatus());

    fade_.setDuration(fadeDuration);
    fade_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(lost_->graphicsEffect()))
            effect->setOpacity(value.toDouble());
    });
    // The effect goes once the fade is over: through it, every turn of the spinner would
    // repaint the whole banner.
    connect(&fade_, &QVariantAnimation::finished, this, [this] {
        lost_->setGraphicsEffect(nullptr); // deletes it
        if (mirrorLive_)
            lost_->hide();
    });
    monitor.installEventFilter(this);
    urgent_->installEventFilter(this);
    place();
}

void CrewOverlays::setMirrorLive(bool live)
{
    if (live == mirrorLive_)
        return;
    mirrorLive_ = live;
    fade_.stop();
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(lost_->graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(lost_);
        effect->setOpacity(lost_->isHidden() ? 0.0 : 1.0);
        lost_->setGraphicsEffect(effect);
    }
    fade_.setStartValue(effect->opacity());
    fade_.setEndValue(live ? 0.0 : 1.0);
    if (!live) {
        place();
        lost_->show();
    }
    fade_.start();
}

bool CrewOverlays::eventFilter(QObject* watched, QEvent* event)
{
    // The monitor's size places both; the urgent stack is placed again when what it holds
    // asks for another size, and when it shows. Not on its own move or resize, which placing
    // causes: while it is being shown those come before it counts as visible, and a size set
    // then is never laid out.
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == &monitor_)
            place();
        break;
    case QEvent::LayoutRequest:
    case QEvent::Show:
        place();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CrewOverlays::place()
{
    const double scale = monitor_.scale();
    const QRect area = monitor_.rect();

    const double lostScale = std::min(scale, 1.6);
    if (lost_->property("placedScale").toDouble() != lostScale) {
        lost_->setScale(lostScale);
        lost_->setProperty("placedScale", lostScale);
    }
    const int lostWidth = std::min(lost_->sizeHint().width(), area.width());
    const int lostHeight = std::min(lost_->heightForWidth(lostWidth), area.height());
    lost_->setGeometry(area.left() + (area.width() - lostWidth) / 2, area.top() + (area.height() - lostHeight) / 2,
        lostWidth, lostHeight);

    const double urgentScale = std::min(scale, 1.4);
    if (urgent_->scale() != urgentScale)
        urgent_->setScale(urgentScale);
    const int urgentWidth = std::min(urgent_->sizeHint().width(), std::max(0, area.width() - 48));
    urgent_->setGeometry(area.left() + (area.width() - urgentWidth) / 2, area.top() + 12, urgentWidth,
        urgent_->heightForWidth(urgentWidth));
}

} // namespace viruro
