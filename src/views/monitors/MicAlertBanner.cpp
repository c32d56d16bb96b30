/*
 * Draws one microphone issue as a rounded capsule: the kind's symbol and a single-line title over
 * a light tint of the kind's colour. The title, tooltip and accessible name are rebuilt from the
 * issue, and a change of issue, unhinged mode or scale triggers a relayout and repaint.
 * refreshTitle does this only when the text actually differs. The presence animation runs forward
 * from 0 to 1 to fade and grow the capsule in, and backward to fade it out. After a finished
 * leave, the banner deletes itself. Size hints come from the scaled metrics and the measured
 * title.
 */
#include "views/monitors/MicAlertBanner.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QVariantAnimation>

#include "platform/OutsideText.h"
#include "views/common/Typography.h"
#include "views/common/text/Unhinged.h"
#include "views/common/text/ViewText.h"
#include "views/common/WindowScale.h"

namespace viruro {

MicAlertBanner::MicAlertBanner(const MicIssue& issue, QWidget* parent) : QWidget(parent), issue_(issue)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(accessibleLabel(issue_));
    title_ = title(issue_, false);
    // The title is escaped, so the rich-text tooltip shows the name as typed.
    setToolTip(Qt::convertFromPlainText(title_));
    presence_ = new QVariantAnimation(this);
    presence_->setStartValue(0.0);
    presence_->setEndValue(1.0);
    // 350 ms until setTransition changes it.
    presence_->setDuration(350);
    connect(presence_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Only the end of a leave deletes the banner; the end of an appear leaves it in place.
    connect(presence_, &QVariantAnimation::finished, this, [this] {
        if (leaving_)
            deleteLater();
    });
}

MicAlertBanner::Metrics MicAlertBanner::metrics(double scale)
{
    // Example: at scale 2 the font is 34, the paddings are 28 and 12, the spacing is 24 and the
    // row spacing is 16.
    return Metrics{17 * scale, 14 * scale, 6 * scale, 12 * scale, 8 * scale};
}

ColorRole MicAlertBanner::color(MicIssue::Kind kind)
{
    // Dropouts and offline receivers are red; low signal and low battery fall through to orange.
    switch (kind) {
    case MicIssue::Kind::dropout:
    case MicIssue::Kind::receiverOffline:
        return ColorRole::red;
    case MicIssue::Kind::lowSignal:
    case MicIssue::Kind::lowBattery:
        break;
    }
    return ColorRole::orange;
}

Symbol MicAlertBanner::symbol(MicIssue::Kind kind)
{
    switch (kind) {
    case MicIssue::Kind::dropout:
        return Symbol::micSlash;
    case MicIssue::Kind::receiverOffline:
        return Symbol::warningFill;
    case MicIssue::Kind::lowSignal:
        return Symbol::antenna;
    case MicIssue::Kind::lowBattery:
        break;
    }
    return Symbol::batteryLow;
}

QString MicAlertBanner::title(const MicIssue& issue, bool unhinged)
{
    // The unhinged caption is looked up by the kind's raw value.
    const QString caption = unhinged ? Unhinged::micIssueTitle(rawValue(issue.kind))
                                     : QString::fromUtf8(viruro::title(issue.kind));
    return fromOutside(issue.name) + QStringLiteral(" \u00B7 ") + caption;
}

QString MicAlertBanner::accessibleLabel(const MicIssue& issue)
{
    // Strips bidi controls instead of isolating the name, and always uses the plain caption.
    return OutsideText::withoutBidiControls(QString::fromStdString(issue.name)) + QStringLiteral(", ")
        + QString::fromUtf8(viruro::title(issue.kind));
}

QFont MicAlertBanner::titleFont(double scale)
{
    return Typography::font(metrics(scale).fontSize, QFont::DemiBold);
}

void MicAlertBanner::setIssue(const MicIssue& issue)
{
    issue_ = issue;
    setAccessibleName(accessibleLabel(issue_));
    refreshTitle();
}

void MicAlertBanner::setUnhinged(bool unhinged)
{
    unhinged_ = unhinged;
    refreshTitle();
}

void MicAlertBanner::refreshTitle()
{
    const QString shown = title(issue_, unhinged_);
    if (shown == title_)
        return;
    title_ = shown;
    setToolTip(Qt::convertFromPlainText(title_));
    updateGeometry();
    update();
}

void MicAlertBanner::setScale(double scale)
{
    // Relayout happens only when WindowScale::adopt reports that it took the new scale.
    if (!WindowScale::adopt(scale_, scale))
        return;
    updateGeometry();
    update();
}

void MicAlertBanner::setTransition(int milliseconds, const QEasingCurve& curve)
{
    // Both directions use these, since leave runs the same animation backward.
    presence_->setDuration(milliseconds);
    presence_->setEasingCurve(curve);
}

void MicAlertBanner::appear(bool animated)
{
    leaving_ = false;
    // Stopping first lets start() run forward from 0. Clearing leaving_ above means a banner
    // caught mid-leave stays and fades in again from nothing.
    presence_->stop();
    presence_->setDirection(QAbstractAnimation::Forward);
    // Without animation, the time jumps to the end, so presence is 1 at once.
    if (animated)
        presence_->start();
    else
        presence_->setCurrentTime(presence_->duration());
}

void MicAlertBanner::leave(bool animated)
{
    leaving_ = true;
    // The point to reverse from. A banner still fading in fades out from where it had reached: 100
    // ms into a 350 ms appear gives a 100 ms fade-out. Otherwise it reverses from full presence.
    const int at = presence_->state() == QAbstractAnimation::Running ? presence_->currentTime() : presence_->duration();
    presence_->stop();
    if (!animated) {
        // Deleted on a later turn of the event loop, not at once.
        deleteLater();
        return;
    }
    presence_->setDirection(QAbstractAnimation::Backward);
    presence_->start();
    // Set after start(), because starting backward puts the time at the duration.
    presence_->setCurrentTime(at);
}

double MicAlertBanner::chromeWidth() const
{
    const double icon = QFontMetricsF(titleFont(scale_)).height();
    // The icon slot is 1.35 font heights, plus a padding on each side.
    return metrics(scale_).horizontalPadding * 2 + icon * 1.35;
}

QRectF MicAlertBanner::textRect() const
{
    const Metrics sizes = metrics(scale_);
    const double icon = QFontMetricsF(titleFont(scale_)).height();
    const double left = sizes.horizontalPadding + icon * 1.35;
    // The width is clamped at 0 when the capsule is narrower than its chrome.
    return QRectF(left, 0, std::max(0.0, width() - left - sizes.horizontalPadding), height());
}

QString MicAlertBanner::shownTitle() const
{
    // Elided to the same rectangle that paintEvent draws into.
    return QFontMetricsF(titleFont(scale_)).elidedText(title_, Qt::ElideRight, textRect().width(), Qt::TextSingleLine);
}

QSize MicAlertBanner::sizeHint() const
{
    const Metrics sizes = metrics(scale_);
    // Both hints derive from the same scaled font and metrics that paintEvent draws with.
    const QFontMetricsF font(titleFont(scale_));
    // A pixel to spare: the title is drawn whole at exactly its measured width.
    return QSize(static_cast<int>(std::ceil(chromeWidth() + font.horizontalAdvance(title_))) + 1,
        static_cast<int>(std::ceil(sizes.verticalPadding * 2 + font.height())));
}

QSize MicAlertBanner::minimumSizeHint() const
{
    // The start of the name as it is drawn, in its isolate, cut after whole characters.
    const QString name = fromOutside(issue_.name);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    characters.toStart();
    // The isolate's opening mark counts as one more.
    for (int counted = 0; counted <= leastNameLength && characters.toNextBoundary() >= 0;)
        ++counted;
    // When the boundaries run out first, the position is −1 and the whole name is used.
    const qsizetype cut = characters.position() >= 0 ? characters.position() : name.size();
    const QString start = name.left(cut) + QStringLiteral("\u2026");
    const double least = chromeWidth() + QFontMetricsF(titleFont(scale_)).horizontalAdvance(start);
    // Capped at sizeHint, so a short title never asks for more than its full width; the height
    // stays full.
    return QSize(std::min(static_cast<int>(std::ceil(least)) + 1, sizeHint().width()), sizeHint().height());
}

void MicAlertBanner::paintEvent(QPaintEvent*)
{
    const double presence = presence_->currentValue().toDouble();
    // Nothing is drawn while the capsule is fully absent.
    if (presence <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(presence);
    const QPointF centre = QRectF(rect()).center();
    // Grows about the centre from 95 % at presence 0 to 100 % at presence 1; presence 0.5 draws at
    // 97.5 %.
    const double grow = 0.95 + 0.05 * presence;
    painter.translate(centre);
    painter.scale(grow, grow);
    painter.translate(-centre);

    const QRectF capsule = QRectF(rect());
    const QColor tint = DisplayColors::color(color(issue_.kind), palette());
    painter.setPen(Qt::NoPen);
    painter.setBrush(DisplayColors::color(color(issue_.kind), palette(), 0.14));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

    const Metrics sizes = metrics(scale_);
    const QFont font = titleFont(scale_);
    const double icon = QFontMetricsF(font).height();
    const double left = capsule.left() + sizes.horizontalPadding;
    // The symbol is 85 % of the icon slot, centred in it.
    const double side = icon * 0.85;
    Symbols::draw(painter, symbol(issue_.kind),
        QRectF(left + (icon - side) / 2, capsule.center().y() - side / 2, side, side), tint);
    painter.setFont(font);
    painter.setPen(tint);
    // The same rectangle shownTitle elides to, so the text never passes the capsule.
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle());
}

} // namespace viruro
