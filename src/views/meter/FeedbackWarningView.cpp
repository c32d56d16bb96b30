/*
 * Shows an orange pill with a warning symbol and a title while the shown meter has a feedback
 * warning, fading and growing it in and out with a 0-to-1 animation. warningChanged, fed by a
 * DisplayedMeter watch, records the frequency, announces new ones and runs the animation in the
 * needed direction. refreshTitle builds the shown text, plain or unhinged by setting, and always a
 * plain accessible name. A leaving title is kept until the backward run finishes, so the widget's
 * size drops to zero only after the fade. Replay switches and hidden widgets jump straight to the
 * end state.
 */
#include "views/meter/FeedbackWarningView.h"

#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include "model/AppSettings.h"
#include "views/common/AccessibleAnnouncer.h"
#include "views/common/DisplayColors.h"
#include "views/common/Symbol.h"
#include "views/common/Typography.h"
#include "views/common/text/Unhinged.h"
#include "views/common/WindowScale.h"

namespace viruro {

namespace {

QString frequencyText(double frequency)
{
    return QString::fromStdString(Spectrum::format(frequency));
}

const QString plainLabel = QStringLiteral("Possible feedback");

} // namespace

FeedbackWarningView::FeedbackWarningView(MeterModel& liveMeter, AppSettings& settings, QWidget* parent)
    : QWidget(parent), meter_(liveMeter), settings_(settings)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    announcer_ = new AccessibleAnnouncer(this);
    connect(announcer_, &AccessibleAnnouncer::announced, this, &FeedbackWarningView::announced);

    // Its current value drives both the opacity and the scale in paintEvent: 0 is invisible, 1 is
    // fully shown.
    presence_ = new QVariantAnimation(this);
    presence_->setStartValue(0.0);
    presence_->setEndValue(1.0);
    connect(presence_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Runs at the end of either direction. The text is dropped and the layout shrunk only after a
    // fade-out, that is, when no frequency is held.
    connect(presence_, &QVariantAnimation::finished, this, [this] {
        if (!frequency_) {
            title_.clear();
            updateGeometry();
        }
        update();
    });
    // Sets the default 350 ms duration and OutCubic easing.
    setReducesMotion(false);

    meter_.watch(&MeterModel::feedbackWarningChanged, this, [this] { warningChanged(); });
    connect(&settings_, &AppSettings::unhingedModeChanged, this, &FeedbackWarningView::refreshTitle);

    // A warning present when the banner first shows is not announced.
    if (const auto& warning = meter_->feedbackWarning())
        frequency_ = warning->frequency;
    refreshTitle();
    // Jumps to the end state without running: the full duration when a warning is present, 0
    // otherwise.
    presence_->setCurrentTime(frequency_ ? presence_->duration() : 0);
}

void FeedbackWarningView::setReplay(std::optional<ReplayContext> replay)
{
    if (!meter_.setReplay(std::move(replay)))
        return;
    // The other meter is a banner shown afresh: its current warning is not announced.
    const auto& warning = meter_->feedbackWarning();
    frequency_ = warning ? std::optional<double>(warning->frequency) : std::nullopt;
    // Any transition that is running is abandoned, because the new meter's state is shown at once.
    presence_->stop();
    refreshTitle();
    // refreshTitle keeps the old text when there is no frequency, so it is cleared here because
    // there is no fade-out.
    if (!frequency_)
        title_.clear();
    presence_->setCurrentTime(frequency_ ? presence_->duration() : 0);
    updateGeometry();
    update();
}

void FeedbackWarningView::setScale(double scale)
{
    // Relayouts only when adopt reports that the scale was taken.
    if (!WindowScale::adopt(scale_, scale))
        return;
    updateGeometry();
    update();
}

void FeedbackWarningView::setReducesMotion(bool reduces)
{
    reducesMotion_ = reduces;
    presence_->setDuration(reduces ? 200 : 350);
    presence_->setEasingCurve(reduces ? QEasingCurve::InOutQuad : QEasingCurve::OutCubic);
}

QString FeedbackWarningView::title(double frequency, bool unhinged)
{
    return (unhinged ? Unhinged::feedback(frequency) : plainLabel) + QStringLiteral(" \u00B7 ")
        + frequencyText(frequency);
}

std::optional<QString> FeedbackWarningView::announcement(std::optional<double> previous, std::optional<double> current)
{
    if (!current || previous == current)
        return std::nullopt;
    return QStringLiteral("Possible feedback at ") + frequencyText(*current);
}

void FeedbackWarningView::warningChanged()
{
    const auto& warning = meter_->feedbackWarning();
    const std::optional<double> current = warning ? std::optional<double>(warning->frequency) : std::nullopt;
    const std::optional<double> previous = frequency_;
    frequency_ = current;
    if (auto text = announcement(previous, current))
        announcer_->announce(*text);

    // The animation runs only when the warning appears or goes. A new frequency while a warning
    // stays only updates the title.
    if (current.has_value() != previous.has_value()) {
        // Taken before stop so the new run can resume from here. For example, a warning cleared at
        // 150 ms into a 350 ms fade-in runs backward from 150 ms to 0.
        const int at = presence_->currentTime();
        presence_->stop();
        if (isVisible()) {
            // Enter or leave from wherever a running transition stands.
            presence_->setDirection(current ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
            presence_->start();
            // start resets the time to the run's starting end, so the captured position is
            // restored afterwards.
            presence_->setCurrentTime(at);
        } else {
            // A hidden widget has nothing to animate, so it jumps to the end state, and a cleared
            // warning gives up its room at once.
            presence_->setCurrentTime(current ? presence_->duration() : 0);
            if (!current) {
                title_.clear();
                updateGeometry();
            }
        }
    }
    // With a new frequency this updates the text; with none it only clears the accessible name.
    refreshTitle();
}

void FeedbackWarningView::refreshTitle()
{
    // A leaving banner keeps its last text until it has faded out.
    if (!frequency_) {
        setAccessibleName(QString());
        return;
    }
    const QString shown = title(*frequency_, settings_.unhingedMode());
    setAccessibleName(title(*frequency_, false));
    // The accessible name is set above even when the shown text is unchanged.
    if (shown == title_)
        return;
    // A text of the same width, for example another frequency with as many digits, does not
    // relayout the window.
    const QSize before = sizeHint();
    title_ = shown;
    if (sizeHint() != before)
        updateGeometry();
    update();
}

QFont FeedbackWarningView::titleFont() const
{
    // 17 points times the scale; for example, scale 1.5 gives 25.5.
    return Typography::font(17 * scale_, QFont::DemiBold);
}

QSizeF FeedbackWarningView::pillSize() const
{
    const QFontMetricsF metrics(titleFont());
    const double iconWidth = metrics.height() * 1.1;
    const double gap = metrics.height() * 0.3;
    // Width is 14 × scale padding on each side, plus an icon slot of 1.1 line heights, a gap of
    // 0.3 line heights, and the text. Height is 6 × scale above and below one line. With scale 1
    // and a 20 px line, that is 28 + 22 + 6 + text wide and 32 high.
    return QSizeF(14 * scale_ * 2 + iconWidth + gap + metrics.horizontalAdvance(title_),
        6 * scale_ * 2 + metrics.height());
}

QSize FeedbackWarningView::sizeHint() const
{
    // No title means no size, so the layout gives the banner no room.
    if (title_.isEmpty())
        return QSize(0, 0);
    const QSizeF size = pillSize();
    return QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
}

int FeedbackWarningView::shownHeight() const
{
    // Measured even while the title is empty, so callers can reserve the banner's room ahead of
    // time.
    return static_cast<int>(std::ceil(pillSize().height()));
}

void FeedbackWarningView::paintEvent(QPaintEvent*)
{
    const double presence = presence_->currentValue().toDouble();
    // Draws nothing at zero presence or without text.
    if (title_.isEmpty() || presence <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(presence);
    // The pill grows from 95 % about its centre as it fades in.
    const QPointF centre = QRectF(rect()).center();
    // For example, presence 0.5 gives a scale of 0.975.
    const double grow = 0.95 + 0.05 * presence;
    painter.translate(centre);
    painter.scale(grow, grow);
    painter.translate(-centre);

    const QSizeF size = pillSize();
    // Centred in the widget, which can be wider than the pill under its Preferred width policy.
    const QRectF pill(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
    const QColor orange = DisplayColors::color(ColorRole::orange, palette());
    QColor fill = orange;
    fill.setAlphaF(0.14f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // A radius of half the height gives fully round ends.
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);

    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    const double iconSize = metrics.height() * 0.8;
    const double left = pill.left() + 14 * scale_;
    // 0.96 line heights (0.8 × 1.2), raised by 1 px and centred vertically, inside the 1.1-line
    // slot that pillSize reserves.
    const double symbolSize = iconSize * 1.2;
    Symbols::draw(painter, Symbol::warningFill,
        QRectF(left, pill.center().y() - symbolSize / 2 - 1, symbolSize, symbolSize), orange);
    painter.setFont(font);
    painter.setPen(orange);
    // The same icon slot and gap as in pillSize, so the text gets exactly the width reserved for
    // it.
    const double textLeft = left + metrics.height() * 1.1 + metrics.height() * 0.3;
    painter.drawText(QRectF(textLeft, pill.top(), pill.right() - textLeft, pill.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title_);
}

void FeedbackWarningView::changeEvent(QEvent* event)
{
    // The title text is rebuilt when the locale changes.
    if (event->type() == QEvent::LocaleChange)
        refreshTitle();
    QWidget::changeEvent(event);
}

} // namespace viruro
