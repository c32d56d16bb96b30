/*
 * Draws a one-line Dante status: a dot or a warning sign followed by a text, both taken from the
 * Pill that the static pill() builds out of the monitor's devices and interruption state. The
 * constructor records which devices are offline, builds the first pill and leaves the widget
 * hidden. The monitor's rosterChanged and interruptionChanged signals run refresh. It announces
 * newly offline names, fades changed content in, resizes when the pill's look changes, and
 * rechecks presence when the list turns empty or non-empty. Whether the widget is shown follows
 * showsPill through refreshPresence, which runs the presence animation forward or backward. The
 * finished handler hides the widget once a fade-out ends, and paintEvent multiplies both
 * animations into one opacity.
 */
#include "views/monitors/DanteStatusView.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "dante/DanteMonitor.h"
#include "views/common/AccessibleAnnouncer.h"
#include "views/common/Symbol.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"

namespace viruro {

namespace {

// Fixed pixel sizes: none of these are multiplied by a scale.
constexpr double statusDotSize = 7;
constexpr double statusSpacing = 6;
constexpr double horizontalPadding = 0;
constexpr double statusVerticalPadding = 1;

QString deviceCountText(std::size_t count)
{
    // The cast picks a single QString::number overload whatever integer type std::size_t is on the
    // platform.
    return QString::number(static_cast<qulonglong>(count));
}

// Where the words start: past the dot or the warning sign (as wide as a line is tall) and the
// space after it, on a whole pixel, as their glyphs are.
double wordsStart(const QFontMetricsF& metrics, bool warning)
{
    const double mark = warning ? metrics.height() : statusDotSize;
    return std::ceil(horizontalPadding + mark + statusSpacing);
}

std::vector<std::string> offlineDeviceNames(const std::vector<DanteDevice>& devices)
{
    // Keeps the roster's order and any repeated name. refresh compares and announces from this
    // order.
    std::vector<std::string> names;
    for (const DanteDevice& device : devices)
        if (!device.isOnline)
            names.push_back(device.name());
    return names;
}

} // namespace

DanteStatusView::DanteStatusView(DanteMonitor& dante, QWidget* parent) : QWidget(parent), dante_(dante)
{
    // The size comes only from sizeHint, which refresh renews through updateGeometry and
    // adjustSize.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QStringLiteral("Show Dante devices"));
    // Small coloured words on whole pixels: with the glyphs only hinted upright, a stem that
    // falls between two columns is drawn over both in a fainter colour than the one that reads.
    QFont words = Typography::font(TextStyle::subheadline);
    words.setHintingPreference(QFont::PreferFullHinting);
    setFont(words);
    // Beside the pill rather than in it: a dropout is spoken also while the pill is hidden.
    announcer_ = new AccessibleAnnouncer(parent != nullptr ? parent : this);
    connect(announcer_, &AccessibleAnnouncer::announced, this, &DanteStatusView::announced);

    // Runs from 0 (gone) to 1 (in place). paintEvent reads it only while it runs.
    presence_ = new QVariantAnimation(this);
    presence_->setStartValue(0.0);
    presence_->setEndValue(1.0);
    presence_->setDuration(500);
    presence_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(presence_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // After a backward run reaches 0, the widget hides unless showsPill has turned true again in
    // the meantime.
    connect(presence_, &QVariantAnimation::finished, this, [this] {
        if (!showsPill())
            hide();
    });
    // No duration is set here. refresh sets it before each start, from reducesMotion_.
    change_ = new QVariantAnimation(this);
    change_->setStartValue(0.0);
    change_->setEndValue(1.0);
    change_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(change_, &QVariantAnimation::valueChanged, this, [this] { update(); });

    connect(&dante_, &DanteMonitor::rosterChanged, this, &DanteStatusView::refresh);
    connect(&dante_, &DanteMonitor::interruptionChanged, this, &DanteStatusView::refresh);
    // Devices offline when the view is made are not announced.
    const std::vector<DanteDevice> devices = dante_.devices();
    // The starting point for announcements: only names that are not in this list when refresh runs
    // are spoken.
    offline_ = offlineDeviceNames(devices);
    hasDevices_ = !devices.empty();
    pill_ = pill(devices, dante_.interruption().has_value());
    setAccessibleName(pill_.accessibleLabel);
    // Hidden until refreshPresence finds showsPill true.
    setVisible(false);
    // Parks the change fade at its end so its value reads 1 and the pill paints at full opacity
    // until a change restarts it.
    change_->setCurrentTime(change_->duration());
}

void DanteStatusView::setAllowed(bool allowed)
{
    // An unchanged value returns at once, so a running fade is not restarted.
    if (allowed == allowed_)
        return;
    allowed_ = allowed;
    refreshPresence();
}

void DanteStatusView::setShowsDante(bool shows)
{
    if (shows == showsDante_)
        return;
    showsDante_ = shows;
    refreshPresence();
}

bool DanteStatusView::showsPill() const
{
    return allowed_ && showsDante_ && hasDevices_;
}

DanteStatusView::Pill DanteStatusView::pill(const std::vector<DanteDevice>& devices, bool interrupted)
{
    // Interruption wins over any offline devices. Grey dot, no warning sign. The device count is
    // not shown.
    if (interrupted) {
        return Pill{QStringLiteral("Dante \u00B7 not monitoring"), ColorRole::secondary, false,
            QStringLiteral("Dante, not monitoring"), ColorRole::tertiary};
    }
    // Example: 3 devices, none offline gives "Dante · 3 devices". One offline device named Mixer
    // gives "Mixer offline" in orange. Two offline give "2 Dante devices offline".
    const std::vector<std::string> offline = offlineDeviceNames(devices);
    const std::size_t online = devices.size() - offline.size();
    if (offline.empty()) {
        return Pill{QStringLiteral("Dante \u00B7 ") + deviceCountText(online)
                + (online == 1 ? QStringLiteral(" device") : QStringLiteral(" devices")),
            ColorRole::secondary, false,
            QStringLiteral("Dante, ") + deviceCountText(online) + QStringLiteral(" devices online")};
    }
    const QString text = offline.size() == 1 ? fromOutside(offline.front()) + QStringLiteral(" offline")
                                             : deviceCountText(offline.size()) + QStringLiteral(" Dante devices offline");
    return Pill{text, ColorRole::orange, true,
        QStringLiteral("Dante warning, ") + deviceCountText(offline.size()) + QStringLiteral(" offline")};
}

std::vector<QString> DanteStatusView::announcements(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    std::vector<QString> texts;
    // Names in `after` that are also in `before` are skipped. A name that came back online yields
    // nothing.
    for (const std::string& name : after)
        if (std::find(before.begin(), before.end(), name) == before.end())
            texts.push_back(QStringLiteral("Dante device ") + OutsideText::withoutBidiControls(QString::fromStdString(name))
                + QStringLiteral(" went offline"));
    return texts;
}

void DanteStatusView::refresh()
{
    const std::vector<DanteDevice> devices = dante_.devices();
    std::vector<std::string> offline = offlineDeviceNames(devices);
    // The comparison depends on order, so a reordering alone restarts the fade, but announcements
    // speaks only names that are new.
    if (offline != offline_) {
        for (const QString& text : announcements(offline_, offline))
            announcer_->announce(text);
        offline_ = std::move(offline);
        if (isVisible()) {
            // The duration is set at every start because setReducesMotion only stores the flag.
            change_->setDuration(reducesMotion_ ? 200 : 500);
            change_->start();
        }
    }
    Pill next = pill(devices, dante_.interruption().has_value());
    // Text, colour and dot decide what is drawn. The sign follows the colour, and sizeHint depends
    // on the text and on the sign.
    if (next.text != pill_.text || next.color != pill_.color || next.dot != pill_.dot) {
        pill_ = std::move(next);
        setAccessibleName(pill_.accessibleLabel);
        updateGeometry();
        adjustSize();
        update();
    }
    const bool hadDevices = hasDevices_;
    hasDevices_ = !devices.empty();
    // Presence changes only when the list goes from empty to non-empty or back.
    if (hadDevices != hasDevices_)
        refreshPresence();
}

void DanteStatusView::refreshPresence()
{
    const bool shows = showsPill();
    const bool running = presence_->state() == QAbstractAnimation::Running;
    // A running fade continues from its present time. Otherwise a visible pill counts as fully in
    // (duration) and a hidden one as fully out (0). Example: stopped at 300 of 500 ms on the way
    // in, it fades back out over 300 ms.
    const int at = running ? presence_->currentTime() : (isVisible() ? presence_->duration() : 0);
    presence_->stop();
    if (shows)
        show();
    // A pill that is hidden and should stay hidden has nothing to fade.
    if (!isVisible())
        return;
    presence_->setDirection(shows ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    presence_->start();
    // Set after start, because start resets the time to the beginning of the run: 0 forward, the
    // duration backward.
    presence_->setCurrentTime(at);
}

QSize DanteStatusView::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(
                     wordsStart(metrics, pill_.isWarning) + metrics.horizontalAdvance(pill_.text) + horizontalPadding)),
        static_cast<int>(std::ceil(statusVerticalPadding * 2 + metrics.height())));
}

void DanteStatusView::paintEvent(QPaintEvent*)
{
    // Outside a run the pill counts as fully present.
    const double presence = presence_->state() == QAbstractAnimation::Running ? presence_->currentValue().toDouble() : 1.0;
    // Draws nothing when the pill should not show and no fade-out is still running.
    if (!showsPill() && presence_->state() != QAbstractAnimation::Running)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(presence * change_->currentValue().toDouble());
    const QFontMetricsF metrics(font());
    const double middle = height() / 2.0;
    const double x = horizontalPadding;
    const QColor color = DisplayColors::color(pill_.color, palette());
    if (pill_.isWarning) {
        const double size = metrics.height();
        // The sign is 0.85 of the line height, centred in a square as wide as the line is tall, so
        // the words start where wordsStart puts them.
        const double side = size * 0.85;
        Symbols::draw(painter, Symbol::warningFill, QRectF(x + (size - side) / 2, middle - side / 2, side, side),
            color);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(DisplayColors::color(pill_.dot, palette()));
        painter.drawEllipse(QRectF(x, middle - statusDotSize / 2, statusDotSize, statusDotSize));
    }
    // The symbol keeps the plain hue; the words take the shade of it that reads as text.
    const double words = wordsStart(metrics, pill_.isWarning);
    painter.setPen(DisplayColors::textColor(pill_.color, palette()));
    painter.drawText(QRectF(words, 0, width() - words, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        pill_.text);
}

void DanteStatusView::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged out of the widget before release does not open it, and neither does
    // a click while showsPill is false. The keys below do not check showsPill.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && showsPill())
        emit openRequested();
    QWidget::mouseReleaseEvent(event);
}

void DanteStatusView::keyPressEvent(QKeyEvent* event)
{
    // These keys are consumed. Others go on to QWidget.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit openRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace viruro
