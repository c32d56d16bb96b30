/*
 * Draws the "+N more" capsule that stands for the issues left without a banner. setIssues takes
 * those issues and their titles: the capsule turns red if any issue's kind is red. The tooltip
 * lists the given titles one per line. The screen reader hears the count as the name and each
 * plain label, joined by semicolons, as the description. Sizes come from the banner's metrics and
 * font at the same scale.
 */
#include "views/monitors/MicAlertMore.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

#include "views/common/DisplayColors.h"
#include "views/common/WindowScale.h"
#include "views/monitors/MicAlertBanner.h"

namespace viruro {

MicAlertMore::MicAlertMore(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString MicAlertMore::text(std::size_t count)
{
    // Example: a count of 3 gives "+3 more".
    return QStringLiteral("+%1 more").arg(count);
}

void MicAlertMore::setIssues(const std::vector<MicIssue>& issues, const std::vector<QString>& titles)
{
    count_ = issues.size();
    text_ = text(count_);
    red_ = std::any_of(issues.begin(), issues.end(),
        [](const MicIssue& issue) { return MicAlertBanner::color(issue.kind) == ColorRole::red; });
    // The tooltip uses the titles as given, not titles derived from the issues.
    QStringList lines(titles.begin(), titles.end());
    setToolTip(Qt::convertFromPlainText(lines.join(QLatin1Char('\n'))));
    QStringList spoken;
    for (const MicIssue& issue : issues)
        spoken << MicAlertBanner::accessibleLabel(issue);
    setAccessibleName(text_);
    setAccessibleDescription(spoken.join(QStringLiteral("; ")));
    updateGeometry();
    update();
}

void MicAlertMore::setScale(double scale)
{
    if (!WindowScale::adopt(scale_, scale))
        return;
    updateGeometry();
    update();
}

// Measures the capsule for any count, not only the one that is set: paddings on both sides, the
// text, and one spare pixel.
int MicAlertMore::widthFor(std::size_t count) const
{
    const QFontMetricsF font(MicAlertBanner::titleFont(scale_));
    return static_cast<int>(std::ceil(MicAlertBanner::metrics(scale_).horizontalPadding * 2
               + font.horizontalAdvance(text(count)))) + 1;
}

// The height matches a banner's at the same scale.
QSize MicAlertMore::sizeHint() const
{
    const QFontMetricsF font(MicAlertBanner::titleFont(scale_));
    const double height = MicAlertBanner::metrics(scale_).verticalPadding * 2 + font.height();
    return QSize(widthFor(count_), static_cast<int>(std::ceil(height)));
}

// Drawn at full opacity every time; this capsule has no presence animation.
void MicAlertMore::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorRole role = red_ ? ColorRole::red : ColorRole::orange;
    const QRectF capsule = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(DisplayColors::color(role, palette(), 0.14));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    const QFont font = MicAlertBanner::titleFont(scale_);
    painter.setFont(font);
    painter.setPen(DisplayColors::color(role, palette()));
    const double padding = MicAlertBanner::metrics(scale_).horizontalPadding;
    // Example: at scale 1 the text gets the capsule's width less 2 × 14 px.
    const QRectF inside = capsule.adjusted(padding, 0, -padding, 0);
    // The text elides only when the capsule is given less than widthFor asked.
    painter.drawText(inside, Qt::AlignCenter | Qt::TextSingleLine,
        QFontMetricsF(font).elidedText(text_, Qt::ElideRight, inside.width(), Qt::TextSingleLine));
}

} // namespace viruro
