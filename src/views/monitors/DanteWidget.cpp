/*
 * Draws the Dante panel, scaled by the window scale: a heading, then a big count or an orange
 * warning title, a caption, a grid of device names with dots, and a "+n more" line. The monitor's
 * devices and interruption state are copied into a Shown. refresh replaces that copy on each
 * monitor change and keeps the old one in previous_ for the cross-fade. layout places each row for
 * a width and a listed count, and listedFor lowers that count until the layout fits the height.
 * items turns a Shown into Items to draw, and paintEvent compares the previous list with the
 * current one so that only items that differ fade. Height for width assumes the full list, so the
 * layout is asked for room for every device the grid may list.
 */
#include "views/monitors/DanteWidget.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVariantAnimation>

#include "dante/DanteMonitor.h"
#include "views/common/DisplayColors.h"
#include "views/common/Symbol.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"
#include "views/common/WindowScale.h"

namespace viruro {

namespace {

QString countText(std::size_t count)
{
    // The cast picks a single QString::number overload whatever integer type std::size_t is on the
    // platform.
    return QString::number(static_cast<qulonglong>(count));
}

std::size_t offlineCount(const std::vector<DanteDevice>& devices)
{
    return static_cast<std::size_t>(
        std::count_if(devices.begin(), devices.end(), [](const DanteDevice& device) { return !device.isOnline; }));
}

QFont headingFont(double scale)
{
    QFont font = Typography::font(12 * scale, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6 * scale);
    return font;
}

QFont bigNumberFont(double scale)
{
    // The system font's digits are of equal width.
    return Typography::font(56 * scale, QFont::DemiBold);
}

} // namespace

// Where each part of the panel goes for a given width, top to bottom.
struct DanteWidget::Layout {
    // Tops in pixels from the panel's top. gridTop and more are set only when the grid or the more
    // line exists.
    double heading = 0;
    double state = 0;
    double caption = 0;
    double gridTop = 0;
    double gridWidth = 0;
    int columns = 1;
    double rowHeight = 0;
    double more = 0;
    double height = 0;
};

DanteWidget::DanteWidget(DanteMonitor& dante, int maximumListed, QWidget* parent)
    : QWidget(parent), dante_(dante), maximumListed_(std::max(0, maximumListed))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Lets a layout derive the height from the width given.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QStringLiteral("Show Dante devices"));
    change_ = new QVariantAnimation(this);
    change_->setStartValue(0.0);
    change_->setEndValue(1.0);
    change_->setEasingCurve(QEasingCurve::InOutQuad);
    // Gives the fade its 500 ms before refresh can start it.
    setReducesMotion(false);
    connect(change_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&dante_, &DanteMonitor::rosterChanged, this, &DanteWidget::refresh);
    connect(&dante_, &DanteMonitor::interruptionChanged, this, &DanteWidget::refresh);
    // shown_ starts empty, so with no devices and no interruption refresh returns early and sets
    // no accessible name. The widget is not visible yet, so no fade starts.
    refresh();
    // Parks the fade at its end so its value reads 1 even before any run.
    change_->setCurrentTime(change_->duration());
}

void DanteWidget::setReducesMotion(bool reduces)
{
    change_->setDuration(reduces ? 200 : 500);
}

void DanteWidget::setScale(double scale)
{
    // Geometry and paint are redone only when adopt returns true.
    if (!WindowScale::adopt(scale_, scale))
        return;
    updateGeometry();
    update();
}

void DanteWidget::setPresence(double presence)
{
    // An unchanged value causes no repaint.
    presence = std::clamp(presence, 0.0, 1.0);
    if (presence == presence_)
        return;
    presence_ = presence;
    update();
}

std::optional<QString> DanteWidget::offlineTitle(const std::vector<DanteDevice>& devices)
{
    const std::size_t offline = offlineCount(devices);
    // Example: none offline gives no title. One gives "<name> offline" for the first offline
    // device in list order. Three give "3 devices offline".
    if (offline == 0)
        return std::nullopt;
    if (offline == 1) {
        const auto device = std::find_if(devices.begin(), devices.end(), [](const DanteDevice& d) { return !d.isOnline; });
        return fromOutside(device->name()) + QStringLiteral(" offline");
    }
    return countText(offline) + QStringLiteral(" devices offline");
}

QString DanteWidget::onlineSummary(const std::vector<DanteDevice>& devices)
{
    // Example: 5 devices with 2 offline gives "3 of 5 online".
    return countText(devices.size() - offlineCount(devices)) + QStringLiteral(" of ") + countText(devices.size())
        + QStringLiteral(" online");
}

QString DanteWidget::onlineCaption(std::size_t online)
{
    return online == 1 ? QStringLiteral("device online") : QStringLiteral("devices online");
}

std::optional<QString> DanteWidget::moreText(std::size_t devices, std::size_t listed)
{
    // Example: 12 devices with 8 listed gives "+4 more". With 8 or fewer devices there is no line.
    if (devices <= listed)
        return std::nullopt;
    return QStringLiteral("+") + countText(devices - listed) + QStringLiteral(" more");
}

QString DanteWidget::accessibleLabel(const std::vector<DanteDevice>& devices, bool interrupted)
{
    // Interruption wins over offline counts.
    if (interrupted)
        return QStringLiteral("Dante, monitoring interrupted, ") + countText(devices.size()) + QStringLiteral(" devices as last seen");
    const std::size_t offline = offlineCount(devices);
    const std::size_t online = devices.size() - offline;
    if (offline == 0)
        return QStringLiteral("Dante, ") + countText(online) + QStringLiteral(" devices online");
    return QStringLiteral("Dante warning, ") + countText(offline) + QStringLiteral(" offline, ") + onlineSummary(devices);
}

int DanteWidget::columnCount(double width, double scale)
{
    // n columns need n × minimum + (n − 1) × gap ≤ width, so n ≤ (width + gap) / (minimum + gap).
    // Example at scale 1 and width 520: 534 / 164 = 3.26, so 3 columns.
    const double minimum = 150 * scale;
    const double gap = 14 * scale;
    // Zero, negative and NaN widths or scales give one column. The negated comparisons also catch
    // NaN.
    if (!(width > 0) || !(minimum > 0))
        return 1;
    return std::max(1, static_cast<int>(std::floor((width + gap) / (minimum + gap))));
}

QString DanteWidget::stateText() const
{
    // With no offline device the count of all devices is the count online.
    if (auto title = offlineTitle(shown_.devices))
        return *title;
    return countText(shown_.devices.size());
}

QString DanteWidget::captionText() const
{
    if (shown_.interrupted)
        return QStringLiteral("Monitoring interrupted");
    if (offlineCount(shown_.devices) > 0)
        return onlineSummary(shown_.devices);
    return onlineCaption(shown_.devices.size());
}

std::vector<QString> DanteWidget::listedNames() const
{
    std::vector<QString> names;
    // Uses the present size, so these texts match what paintEvent draws.
    const std::size_t listed = listedFor(shown_, width(), height());
    for (std::size_t i = 0; i < listed; ++i)
        names.push_back(fromOutside(shown_.devices[i].name()));
    return names;
}

std::optional<QString> DanteWidget::shownMoreText() const
{
    return moreText(shown_.devices.size(), listedFor(shown_, width(), height()));
}

double DanteWidget::drawnHeight() const
{
    return layout(shown_, width(), listedFor(shown_, width(), height())).height;
}

std::size_t DanteWidget::listedAtMost(const Shown& shown) const
{
    return std::min(shown.devices.size(), static_cast<std::size_t>(maximumListed_));
}

std::size_t DanteWidget::listedFor(const Shown& shown, double width, double height) const
{
    // In a short window the grid gives up rows, and the line under it counts them, rather
    // than running past the bottom of the panel.
    std::size_t listed = listedAtMost(shown);
    // Example: 10 devices, 3 columns and a height that fits 2 rows: 10 → 6 listed, and the more
    // line says "+4 more". It can reach 0 and still not fit, since the heading and count rows are
    // never dropped.
    while (listed > 0 && layout(shown, width, listed).height > height)
        --listed;
    return listed;
}

void DanteWidget::refresh()
{
    // Equal snapshots return here, so a repeated signal neither fades nor relayouts.
    Shown next{dante_.devices(), dante_.interruption().has_value()};
    if (next == shown_)
        return;
    // previous_ takes the old snapshot, and paintEvent fades from it.
    previous_ = std::exchange(shown_, std::move(next));
    setAccessibleName(accessibleLabel(shown_.devices, shown_.interrupted));
    updateGeometry();
    // A hidden panel takes a change without a fade.
    if (isVisible())
        change_->start();
    update();
}

DanteWidget::Layout DanteWidget::layout(const Shown& shown, double width, std::size_t listed) const
{
    const double s = scale_;
    const double spacing = 6 * s;
    Layout at;
    double y = 0;
    at.heading = y;
    // The heading's line, 4 × scale of extra room, then the row spacing.
    y += QFontMetricsF(headingFont(s)).height() + 4 * s + spacing;
    at.state = y;
    const bool warning = offlineCount(shown.devices) > 0;
    // The state row is 34-point for a warning and 56-point for a count, so the layout's height
    // changes between the two.
    y += QFontMetricsF(warning ? Typography::font(34 * s, QFont::DemiBold) : bigNumberFont(s)).height() + spacing;
    at.caption = y;
    y += QFontMetricsF(Typography::font(17 * s)).height();
    // The grid is never wider than 520 × scale, even in a wider panel.
    at.gridWidth = std::min(width, 520 * s);
    at.columns = columnCount(at.gridWidth, s);
    at.rowHeight = QFontMetricsF(Typography::font(14 * s)).height();
    if (listed > 0) {
        // 10 × scale more than the usual spacing above the grid.
        y += spacing + 10 * s;
        at.gridTop = y;
        // Whole rows: the last one may be part full.
        const std::size_t rowCount = (listed + static_cast<std::size_t>(at.columns) - 1) / static_cast<std::size_t>(at.columns);
        const auto rows = static_cast<double>(rowCount);
        y += rows * at.rowHeight + (rows - 1) * spacing;
    }
    // The more line exists only when some devices are not listed.
    if (shown.devices.size() > listed) {
        y += spacing;
        at.more = y;
        y += QFontMetricsF(Typography::font(13 * s)).height();
    }
    at.height = y;
    return at;
}

int DanteWidget::heightForWidth(int width) const
{
    // Asks for the height of the full list, up to maximumListed. When the panel gets less,
    // listedFor drops rows.
    return static_cast<int>(std::ceil(layout(shown_, width, listedAtMost(shown_)).height));
}

QSize DanteWidget::sizeHint() const
{
    // The height for the width it has: the header row around it asks for no height for width.
    const int width = this->width() > 0 ? this->width() : static_cast<int>(std::ceil(520 * scale_));
    // The width hint is one column's minimum.
    return QSize(static_cast<int>(std::ceil(150 * scale_)), heightForWidth(width));
}

void DanteWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Relayout is asked for only when the new width changes the height, as when the column count
    // changes.
    if (heightForWidth(event->size().width()) != heightForWidth(event->oldSize().width()))
        updateGeometry();
}

QSize DanteWidget::minimumSizeHint() const
{
    // Width 0 lets the panel be squeezed, and the grid then falls back to one column.
    return QSize(0, sizeHint().height());
}

std::vector<DanteWidget::Item> DanteWidget::items(const Shown& shown, double w, double height) const
{
    std::vector<Item> drawn;
    const double s = scale_;
    const std::size_t listed = listedFor(shown, w, height);
    const Layout at = layout(shown, w, listed);
    const QPalette& colors = palette();
    const QColor orange = DisplayColors::color(ColorRole::orange, colors);
    // The names in the list are small text; the headline and the dots keep the plain hue.
    const QColor orangeText = DisplayColors::textColor(ColorRole::orange, colors);
    const QColor green = DisplayColors::color(ColorRole::green, colors);
    const QColor secondary = DisplayColors::color(ColorRole::secondary, colors);
    const QColor tertiary = DisplayColors::color(ColorRole::tertiary, colors);
    // A full-width row at `top`, as tall as the font's line, centred. Item's default alignment is
    // left.
    const auto line = [&drawn, w](double top, const QFont& font, const QColor& color, const QString& text) {
        drawn.push_back(
            {Item::Kind::text, QRectF(0, top, w, QFontMetricsF(font).height()), color, text, font, Qt::AlignHCenter});
    };

    line(at.heading, headingFont(s), tertiary, QStringLiteral("DANTE"));

    // Used only while interrupted. Otherwise the caption comes from the device counts.
    const QString caption = shown.interrupted ? QStringLiteral("Monitoring interrupted") : QString();
    if (auto title = offlineTitle(shown.devices)) {
        QFont font = Typography::font(34 * s, QFont::DemiBold);
        QFontMetricsF metrics(font);
        const double icon = metrics.height();
        const double gap = metrics.height() * 0.3;
        // The title may shrink to 0.6 of its size to fit on one line.
        const double natural = icon + gap + metrics.horizontalAdvance(*title);
        // Example: w = 200 and natural = 300 scale the font by 0.67. At w = 100 the factor 0.33 is
        // held at 0.6, and the elision below cuts the rest. The gap stays that of the full size.
        if (natural > w && natural > 0) {
            font = Typography::font(34 * s * std::max(0.6, w / natural), QFont::DemiBold);
            metrics = QFontMetricsF(font);
        }
        const double shrunkIcon = metrics.height();
        // Elided into what is left after the sign and the gap.
        const QString text = metrics.elidedText(*title, Qt::ElideRight, std::max(0.0, w - shrunkIcon - gap));
        const double total = shrunkIcon + gap + metrics.horizontalAdvance(text);
        // Centres the sign and the text as one group.
        const double left = (w - total) / 2;
        // Centres the possibly smaller line inside the full-size state row that layout reserved.
        const double top = at.state + (QFontMetricsF(Typography::font(34 * s, QFont::DemiBold)).height() - metrics.height()) / 2;
        // The sign is 0.8 of the line height, centred in a square as wide as the line is tall.
        const double side = shrunkIcon * 0.8;
        drawn.push_back({Item::Kind::warning,
            QRectF(left + (shrunkIcon - side) / 2, top + (metrics.height() - side) / 2, side, side), orange});
        drawn.push_back({Item::Kind::text, QRectF(left + shrunkIcon + gap, top, total, metrics.height()), orange, text, font});
        line(at.caption, Typography::font(17 * s), secondary, shown.interrupted ? caption : onlineSummary(shown.devices));
    } else {
        line(at.state, bigNumberFont(s), DisplayColors::color(ColorRole::primary, colors), countText(shown.devices.size()));
        line(at.caption, Typography::font(17 * s), secondary,
            shown.interrupted ? caption : onlineCaption(shown.devices.size()));
    }

    if (listed > 0) {
        const double gap = 14 * s;
        // Example: a grid 520 wide in 3 columns, 14 apart, gives columns (520 − 28) / 3 = 164
        // wide.
        const double columnWidth = (at.gridWidth - (at.columns - 1) * gap) / at.columns;
        const double left = (w - at.gridWidth) / 2;
        const QFont font = Typography::font(14 * s);
        const QFontMetricsF metrics(font);
        const double dot = 7 * s;
        for (std::size_t i = 0; i < listed; ++i) {
            const DanteDevice& device = shown.devices[i];
            // Fills row by row: with 3 columns, device 4 lands in column 1 of row 1.
            const auto column = static_cast<int>(i % static_cast<std::size_t>(at.columns));
            const auto row = static_cast<int>(i / static_cast<std::size_t>(at.columns));
            const double x = left + column * (columnWidth + gap);
            // Rows are 6 × scale apart, the same spacing layout counts between rows.
            const double y = at.gridTop + row * (at.rowHeight + 6 * s);
            drawn.push_back({Item::Kind::dot, QRectF(x, y + (at.rowHeight - dot) / 2, dot, dot), device.isOnline ? green : orange});
            const double textLeft = x + dot + 6 * s;
            // A column too narrow for the dot leaves no room, and the name elides to nothing.
            const double room = std::max(0.0, x + columnWidth - textLeft);
            drawn.push_back(
                {Item::Kind::text, QRectF(textLeft, y, room, at.rowHeight), device.isOnline ? secondary : orangeText,
                    metrics.elidedText(fromOutside(device.name()), Qt::ElideMiddle, room), font});
        }
    }
    if (auto more = moreText(shown.devices.size(), listed))
        line(at.more, Typography::font(13 * s), tertiary, *more);
    return drawn;
}

void DanteWidget::draw(QPainter& painter, const Item& item)
{
    switch (item.kind) {
    case Item::Kind::text:
        painter.setFont(item.font);
        painter.setPen(item.color);
        // Every text is centred vertically in its rect and kept on one line.
        painter.drawText(item.rect, item.alignment | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
        break;
    case Item::Kind::dot:
        painter.setPen(Qt::NoPen);
        painter.setBrush(item.color);
        painter.drawEllipse(item.rect);
        break;
    case Item::Kind::warning:
        Symbols::draw(painter, Symbol::warningFill, item.rect, item.color);
        break;
    }
}

void DanteWidget::paintEvent(QPaintEvent*)
{
    // At presence 0 nothing is drawn.
    if (presence_ <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Comes in from the trailing edge.
    const double shift = (1 - presence_) * width() * 0.5;
    painter.translate(layoutDirection() == Qt::RightToLeft ? -shift : shift, 0);

    const std::vector<Item> now = items(shown_, width(), height());
    // With no cross-fade running, everything is drawn at the presence opacity.
    if (change_->state() != QAbstractAnimation::Running) {
        painter.setOpacity(presence_);
        for (const Item& item : now)
            draw(painter, item);
        return;
    }
    const double progress = change_->currentValue().toDouble();
    // The old state is laid out at the present size, so items that a change leaves in place
    // compare equal and stay solid.
    const std::vector<Item> before = items(previous_, width(), height());
    const auto drawnIn = [](const std::vector<Item>& list, const Item& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    for (const Item& item : before) {
        if (drawnIn(now, item))
            continue;
        // Items gone from the new state fade out. At progress 0.25 they draw at 0.75 of the
        // presence.
        painter.setOpacity(presence_ * (1 - progress));
        draw(painter, item);
    }
    for (const Item& item : now) {
        // New or moved items fade in with progress. Items the same in both states stay at full
        // presence.
        painter.setOpacity(presence_ * (drawnIn(before, item) ? 1 : progress));
        draw(painter, item);
    }
}

void DanteWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must fall inside the panel, so a press that is dragged out does not open the
    // window.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit openRequested();
    QWidget::mouseReleaseEvent(event);
}

void DanteWidget::keyPressEvent(QKeyEvent* event)
{
    // These keys are consumed. Others go on to QWidget.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit openRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace viruro
