/*
 * Pulses a red, click-through layer that sits under the host's other children and keeps the host's
 * size. Two triggers call flash(): a new name among the offline Dante devices (only while the
 * setting is on) and a rise in the followed chat's urgent count. flash() picks a
 * DropoutFlashTimeline and runs one QVariantAnimation from 0 to 1. Each animation value becomes
 * seconds, and the timeline turns them into an opacity, starting from the opacity held when the
 * flash began. The layer returns to 0 when the animation finishes or the widget is hidden.
 */
#include "views/monitors/DropoutFlash.h"

#include <cmath>

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "crew/CrewChat.h"
#include "dante/DanteMonitor.h"
#include "model/AppSettings.h"
#include "views/common/DisplayColors.h"

namespace viruro {

namespace {

// Names keep the order offlineDevices gives. offlineDevicesChanged compares these lists with ==,
// so a reorder alone counts as a change, but isNewDropout finds no new name in it.
std::vector<std::string> offlineNames(const DanteMonitor& dante)
{
    std::vector<std::string> names;
    for (const DanteDevice& device : dante.offlineDevices())
        names.push_back(device.name());
    return names;
}

} // namespace

// Seeded with the present offline names, so devices that are already offline when the layer is
// built never flash.
DropoutFlash::DropoutFlash(DanteMonitor& dante, const AppSettings& settings, QWidget& host)
    : QWidget(&host), dante_(dante), settings_(settings), host_(host), offline_(offlineNames(dante))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(host.rect());
    // Children added to the host later stack above this layer in any case.
    lower();
    // The filter keeps the layer's geometry equal to the host's on every resize.
    host.installEventFilter(this);

    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& progress) {
        // Progress 0..1 is scaled to seconds. With the default three 0.6 s pulses, progress 0.5 is
        // 0.9 s, which falls in the second pulse's fade-out: 0.6 × (1 − (0.1/0.3)²) ≈ 0.53.
        setOpacity(timeline_.opacityAt(progress.toDouble() * timeline_.duration(), startOpacity_));
    });
    // Clears the layer when the flash ends, whatever value the animation last reported.
    connect(animation_, &QVariantAnimation::finished, this, [this] { setOpacity(0); });
    connect(&dante_, &DanteMonitor::rosterChanged, this, &DropoutFlash::offlineDevicesChanged);
}

void DropoutFlash::followUrgentMessages(const CrewChat& chat)
{
    // Only the first chat is followed; later calls do nothing.
    if (chat_ != nullptr)
        return;
    chat_ = &chat;
    // Starts from the chat's present count, so messages already counted do not flash.
    urgentCount_ = chat.urgentFlashCount();
    connect(&chat, &CrewChat::urgentFlashCountChanged, this, &DropoutFlash::urgentCountChanged);
}

void DropoutFlash::urgentCountChanged()
{
    const int count = chat_->urgentFlashCount();
    // Only a rise flashes. A fall just lowers the baseline, so counts of 3, then 1, then 2 flash
    // on the 2.
    const bool rose = count > urgentCount_;
    urgentCount_ = count;
    if (rose)
        flash();
}

void DropoutFlash::flash()
{
    const DropoutFlashTimeline timeline = DropoutFlashTimeline::forMotion(reducesMotion_);
    // While the first fade-in runs the red is already on its way to the peak: a burst of
    // dropouts that started it again each time from where it had got to would hold it back,
    // the more so the faster they come, since each start throws away the time that passed.
    const bool rising = isFlashing() && timeline == timeline_ && animation_->currentTime() < timeline_.fadeIn * 1000;
    // Otherwise it restarts. For example, a trigger 1.0 s into a default flash, past the 0.1 s
    // fade-in, starts the first pulse again from the present opacity.
    if (!rising) {
        timeline_ = timeline;
        startOpacity_ = opacity_;
        // The duration is in whole milliseconds: 3 × 0.6 s gives 1800.
        animation_->setDuration(static_cast<int>(std::lround(timeline_.duration() * 1000)));
        // A running animation is rewound in place; a stopped one is started.
        if (isFlashing())
            animation_->setCurrentTime(0);
        else
            animation_->start();
    }
    // Emitted on every trigger, including one folded into a flash that is still rising.
    emit flashStarted();
}

bool DropoutFlash::isFlashing() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void DropoutFlash::offlineDevicesChanged()
{
    std::vector<std::string> offline = offlineNames(dante_);
    if (offline == offline_)
        return;
    const bool dropped = DropoutFlashTimeline::isNewDropout(offline_, offline);
    offline_ = std::move(offline);
    // The new list is stored even while the setting is off, so turning the setting on later does
    // not flash for devices that are already offline.
    if (dropped && settings_.danteDropoutFlash())
        flash();
}

void DropoutFlash::setOpacity(double opacity)
{
    // An equal value skips the repaint.
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    update();
}

bool DropoutFlash::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &host_ && event->type() == QEvent::Resize)
        setGeometry(host_.rect());
    // The event is passed on to the base filter, so the host still receives its resize.
    return QWidget::eventFilter(watched, event);
}

void DropoutFlash::paintEvent(QPaintEvent*)
{
    // At zero opacity nothing is filled.
    if (opacity_ <= 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), DisplayColors::color(ColorRole::red, palette(), opacity_));
}

void DropoutFlash::hideEvent(QHideEvent* event)
{
    // A closed window keeps no flash running.
    animation_->stop();
    // stop() emits no finished signal, so the opacity is cleared here.
    setOpacity(0);
    QWidget::hideEvent(event);
}

} // namespace viruro
