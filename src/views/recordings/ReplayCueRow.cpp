/*
 * Draws one cue of a replay as a flat button, with a play mark while the cue is current, its
 * number, its elided name and a caption of start time and Leq. Its accessible name speaks the same
 * facts. An accessibility factory, installed once on first construction, exposes each row as a
 * button that is selected while current and whose press action clicks it. setCurrent repaints the
 * row and sends a selected-state change only when the value actually changes.
 */
#include "views/recordings/ReplayCueRow.h"

#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>

#include "views/common/text/DateTimeText.h"
#include "views/common/DisplayColors.h"
#include "views/common/Symbol.h"
#include "views/meter/LevelText.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"

namespace viruro {

namespace {

// These are in pixels: gaps between columns, the least width of the number column, the play mark's
// side and the inset around the text.
constexpr double cueRowSpacing = 8;
constexpr double numberWidth = 28;
constexpr double markSize = 9;
constexpr double padding = 6;
const QString hint = QStringLiteral("Jumps to this cue");

// A button that reads as selected while its cue runs at the playhead.
class CueRowAccessible final : public QAccessibleWidget {
public:
    explicit CueRowAccessible(ReplayCueRow* row) : QAccessibleWidget(row, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State result = QAccessibleWidget::state();
        result.selectable = true;
        // Selected follows the row's current flag, so assistive tools hear which cues run at the
        // playhead.
        result.selected = static_cast<ReplayCueRow*>(widget())->isCurrent();
        return result;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            static_cast<ReplayCueRow*>(widget())->click();
    }
};

// Qt asks each installed factory in turn, so returning null for any object that is not a row
// leaves it to the others.
QAccessibleInterface* accessibleRow(const QString&, QObject* object)
{
    if (auto* row = dynamic_cast<ReplayCueRow*>(object))
        return new CueRowAccessible(row);
    return nullptr;
}

} // namespace

// For example, "14:02:31 · Leq 82.4 dB"; a cue without a Leq shows LevelText::missing in place of
// the number.
QString ReplayCueRow::detail(const CueRecord& cue, const QLocale& locale)
{
    const auto leq = cue.statistics.leq();
    return DateTimeText::timeOfDay(cue.start, locale) + QStringLiteral(" \u00B7 Leq ")
        + (leq ? LevelText::oneDecimal(*leq, locale) : LevelText::missing) + QStringLiteral(" dB");
}

ReplayCueRow::ReplayCueRow(CueRecord cue, QWidget* parent)
    : QAbstractButton(parent), cue_(std::move(cue)), detail_(detail(cue_))
{
    // A function-local static runs its initializer only once, so the factory is installed by the
    // first row alone however many rows are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleRow);
        return true;
    }();
    (void)factoryInstalled;

    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const auto leq = cue_.statistics.leq();
    QStringList spoken;
    // An empty cue number is left out, so the name is not preceded by a blank part.
    if (!cue_.number.empty())
        spoken << QString::fromStdString(cue_.number);
    spoken << QString::fromStdString(cue_.name) << DateTimeText::timeOfDay(cue_.start)
           << QStringLiteral("Leq ") + LevelText::spokenDecibels(leq);
    setAccessibleName(OutsideText::withoutBidiControls(spoken.join(QStringLiteral(", "))));
    setAccessibleDescription(hint);
    setToolTip(QString());
}

void ReplayCueRow::setCurrent(bool current)
{
    if (current == current_)
        return;
    current_ = current;
    update();
    if (QAccessible::isActive()) {
        // Only the selected flag is set, so the event reports that one state as changed.
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

QFont ReplayCueRow::rowFont(double size, bool digits) const
{
    // The current row is set in demibold, which also changes the metrics used by sizeHint.
    QFont result = Typography::font(size, current_ ? QFont::DemiBold : QFont::Normal);
    if (digits)
        result.setStyleHint(QFont::Monospace);
    return result;
}

QSize ReplayCueRow::sizeHint() const
{
    const QFontMetricsF name(rowFont(Typography::size(TextStyle::body)));
    const QFontMetricsF caption(rowFont(Typography::size(TextStyle::caption)));
    // For example, with a name height of 17 and a caption height of 13, the height is ceil(17 + 1
    // + 13 + 2 × 6) = 43.
    return QSize(280, static_cast<int>(std::ceil(name.height() + 1 + caption.height() + 2 * padding)));
}

void ReplayCueRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.fillRect(rect(), DisplayColors::color(ColorRole::quaternary, palette(), 0.5));

    const QFont nameFont = rowFont(Typography::size(TextStyle::body));
    const QFont captionFont = rowFont(Typography::size(TextStyle::caption), true);
    const QFontMetricsF nameMetrics(nameFont);
    // Both the mark and the number stand on the name's baseline, one padding below the top plus
    // the ascent.
    const double baseline = padding + nameMetrics.ascent();
    double x = padding;

    if (current_) {
        // The play mark stands on the baseline.
        Symbols::draw(painter, Symbol::playFill, QRectF(x, baseline - markSize, markSize, markSize),
            DisplayColors::color(ColorRole::accent, palette()));
    }
    // The mark's width is skipped even when no mark is drawn, so numbers line up in every row.
    x += markSize + cueRowSpacing;

    painter.setFont(rowFont(Typography::size(TextStyle::body), true));
    painter.setPen(DisplayColors::color(ColorRole::primary, palette()));
    const QString number = fromOutside(cue_.number);
    const double numberAdvance = QFontMetricsF(painter.font()).horizontalAdvance(number);
    painter.drawText(QPointF(x, baseline), number);
    // For example, "12" with an advance of 14 takes the 28 minimum, so the name starts at 6 + 9 +
    // 8 + 28 + 8 = 59.
    x += std::max(numberWidth, numberAdvance) + cueRowSpacing;

    // This is clamped at zero so that a row narrower than its fixed columns elides to nothing
    // rather than getting a negative width.
    const double textWidth = std::max(width() - x - padding, 0.0);
    painter.setFont(nameFont);
    painter.drawText(QPointF(x, baseline),
        nameMetrics.elidedText(fromOutside(cue_.name), Qt::ElideRight, textWidth));
    painter.setFont(captionFont);
    painter.setPen(DisplayColors::color(ColorRole::secondary, palette()));
    const QFontMetricsF captionMetrics(captionFont);
    // The caption sits one pixel below the name's descent.
    painter.drawText(QPointF(x, baseline + nameMetrics.descent() + 1 + captionMetrics.ascent()),
        captionMetrics.elidedText(detail_, Qt::ElideRight, textWidth));
}

} // namespace viruro
