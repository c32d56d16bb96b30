/*
 * Lays out and paints the rows of the chat list. geometry keeps one Geometry per message id and
 * reuses it while the width, ownership, footer kind and acknowledgement count stay the same,
 * otherwise layOut builds it again in row-local coordinates. sizeHint, paint and editorEvent all
 * pass the viewport width to geometry and shift by padding(row), so the "Got It" hit test uses the
 * rectangles that painting drew. clearLayouts drops the cache and reloads the fonts together, so
 * cached measurements always match the fonts used to paint them.
 */
#include "views/crew/ChatBubbleDelegate.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QTextLayout>

#include "views/common/text/DateTimeText.h"
#include "views/common/DisplayColors.h"
#include "views/common/Typography.h"
#include "crew/CrewChat.h"
#include "views/crew/ChatListModel.h"

namespace viruro {

namespace {

constexpr double headerSpacing = 6;
constexpr double rowGap = 3;
constexpr double bubbleInsetX = 10;
constexpr double bubbleInsetY = 7;
constexpr double bubbleRadius = 10;
constexpr double iconSpacing = 6;
// Horizontal padding on each side of the "Got It" label.
constexpr double gotItPadding = 10;

QString headerTime(const ChatMessage& message)
{
    return DateTimeText::timeOfDay(message.date);
}

// Rows take the width of the list's viewport, whatever width the view gives their rectangle.
int listWidth(const QStyleOptionViewItem& option)
{
    // qobject_cast yields null when option.widget is not an item view or is null, and the option's
    // own rectangle width is used instead.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

} // namespace

std::size_t ChatBubbleDelegate::UuidHash::operator()(const Uuid& id) const
{
    const auto& bytes = id.bytes();
    // The UUID's raw bytes are viewed as a string so the standard string_view hash covers all of
    // them.
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

ChatBubbleDelegate::ChatBubbleDelegate(const ChatListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model)
{
    // Also loads the fonts, which layOut and paint need before the first row.
    clearLayouts();
}

ChatBubbleDelegate::~ChatBubbleDelegate() = default;

void ChatBubbleDelegate::clearLayouts()
{
    layouts_.clear();
    headerFont_ = Typography::font(TextStyle::caption);
    senderFont_ = Typography::font(TextStyle::caption, QFont::DemiBold);
    textFont_ = Typography::font(TextStyle::body);
    footerFont_ = Typography::font(TextStyle::caption2);
    buttonFont_ = Typography::font(TextStyle::caption);
}

QMarginsF ChatBubbleDelegate::padding(int row) const
{
    const double between = rowSpacing / 2.0;
    // The first and last rows get the full inset on their outer edge; between rows each side gives
    // half of rowSpacing, so two neighbours together make rowSpacing.
    return QMarginsF(inset, row == 0 ? inset : between, inset, row == model_.rowCount() - 1 ? inset : between);
}

const ChatBubbleDelegate::Geometry& ChatBubbleDelegate::geometry(int row, int listWidth) const
{
    const ChatMessage& message = model_.message(row);
    const bool mine = model_.isMine(row);
    const ChatBubble::Footer footer = ChatBubble::footer(message, mine, model_.stationName());
    auto found = layouts_.find(message.id);
    // A cached entry is reused only while all four of these still match; a change in any one lays
    // the row out again.
    if (found != layouts_.end() && found->second.width == listWidth && found->second.isMine == mine
        && found->second.footer == footer && found->second.acknowledgements == message.acknowledgedBy.size())
        return found->second;
    Geometry laid = layOut(row, listWidth);
    // Messages that left the chat are forgotten now and then.
    if (found == layouts_.end() && layouts_.size() >= 2 * CrewChat::capacity) {
        layouts_.clear();
        found = layouts_.end();
    }
    if (found != layouts_.end()) {
        // A stale entry is overwritten in place under the same id.
        found->second = std::move(laid);
        return found->second;
    }
    // References into the unordered_map survive later insertions, so the returned Geometry stays
    // valid until the cache is cleared.
    return layouts_.emplace(message.id, std::move(laid)).first->second;
}

ChatBubbleDelegate::Geometry ChatBubbleDelegate::layOut(int row, int listWidth) const
{
    const ChatMessage& message = model_.message(row);
    Geometry result;
    result.width = listWidth;
    result.isMine = model_.isMine(row);
    result.acknowledgements = message.acknowledgedBy.size();
    result.footer = ChatBubble::footer(message, result.isMine, model_.stationName());
    // The usable width is the list width minus the inset on both sides, never below 40.
    const double width = std::max(40.0, static_cast<double>(listWidth) - 2 * inset);
    // Own messages stand at the trailing edge of the list, the others' at the leading edge.
    const auto place = [&](double itemWidth) { return result.isMine ? width - itemWidth : 0.0; };

    const QFontMetricsF header(headerFont_);
    const QFontMetricsF sender(senderFont_);
    // The header row is as tall as the taller of its two fonts.
    const double headerHeight = std::max(header.height(), sender.height());
    result.header = QRectF(0, 0, width, headerHeight);
    double y = headerHeight + rowGap;

    const QFontMetricsF text(textFont_);
    const bool showsIcon = ChatBubble::icon(message).has_value();
    // The icon is a square as tall as the body text's ascent, so it sits beside the first line.
    const double iconSize = std::round(text.ascent());
    const double iconPart = showsIcon ? iconSize + iconSpacing : 0;
    // For a 300 px width with a 13 px icon, iconPart is 19 and the text gets 300 − 20 − 19 = 261
    // px, never below 10.
    const double textWidth = std::max(10.0, width - 2 * bubbleInsetX - iconPart);
    // Held by shared_ptr so copies of a Geometry share one layout, which paint draws later.
    auto layout = std::make_shared<QTextLayout>(QString::fromStdString(message.text), textFont_);
    QTextOption option;
    // Unlike word-only wrapping, a word longer than the line is broken inside itself rather than
    // running past.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    double textHeight = 0;
    double natural = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(textWidth);
        line.setPosition(QPointF(0, textHeight));
        textHeight += line.height();
        natural = std::max(natural, line.naturalTextWidth());
    }
    layout->endLayout();
    // An empty message still gets one line's height.
    textHeight = std::max(textHeight, text.height());
    // The bubble hugs the widest line: a natural width of 80.3 gives 81 + 20 = 101 px without an
    // icon, capped at the usable width.
    const double bubbleWidth = std::min(width, std::ceil(natural) + 2 * bubbleInsetX + iconPart);
    result.bubble = QRectF(place(bubbleWidth), y, bubbleWidth, textHeight + 2 * bubbleInsetY);
    if (showsIcon)
        result.icon = QRectF(result.bubble.left() + bubbleInsetX,
            y + bubbleInsetY + (text.ascent() - iconSize) / 2 + 1, iconSize, iconSize);
    result.textOrigin = QPointF(result.bubble.left() + bubbleInsetX + iconPart, y + bubbleInsetY);
    result.text = std::move(layout);
    y = result.bubble.bottom();

    switch (result.footer) {
    case ChatBubble::Footer::seenBy: {
        const QFontMetricsF footer(footerFont_);
        const double mark = std::round(footer.ascent());
        result.footerText = ChatBubble::seenByText(message);
        const double footerWidth
            = std::min(width, mark + 4 + footer.horizontalAdvance(result.footerText) + 1);
        result.footerArea = QRectF(place(footerWidth), y + rowGap, footerWidth, footer.height());
        break;
    }
    case ChatBubble::Footer::gotIt: {
        const QFontMetricsF button(buttonFont_);
        result.footerText = QStringLiteral("Got It");
        const double buttonWidth = std::ceil(button.horizontalAdvance(result.footerText)) + 2 * gotItPadding;
        // The button is as tall as its font plus 8 px.
        result.footerArea = QRectF(place(buttonWidth), y + rowGap, buttonWidth, std::ceil(button.height()) + 8);
        break;
    }
    case ChatBubble::Footer::none:
        break;
    }
    if (!result.footerArea.isEmpty())
        y = result.footerArea.bottom();
    // The row ends at the footer's bottom when there is one, else at the bubble's bottom, rounded
    // up.
    result.size = QSizeF(width, std::ceil(y));
    return result;
}

QSize ChatBubbleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = listWidth(option);
    const Geometry& laid = geometry(index.row(), width);
    const QMarginsF around = padding(index.row());
    // Every row is as wide as the viewport; its height adds the vertical padding to the laid-out
    // height.
    return QSize(width, static_cast<int>(std::ceil(laid.size.height() + around.top() + around.bottom())));
}

std::optional<QRectF> ChatBubbleDelegate::gotItArea(const QRect& rowRect, int row) const
{
    // rowRect's width serves as the list width, so callers must pass the viewport width to hit the
    // same cache entry as painting.
    const Geometry& laid = geometry(row, rowRect.width());
    if (laid.footer != ChatBubble::Footer::gotIt)
        return std::nullopt;
    const QMarginsF around = padding(row);
    // Moves the button from row-local to view coordinates, as paint's translation does.
    return laid.footerArea.translated(rowRect.left() + around.left(), rowRect.top() + around.top());
}

void ChatBubbleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    const ChatMessage& message = model_.message(row);
    const Geometry& laid = geometry(row, listWidth(option));
    const QPalette& palette = option.palette;
    const QMarginsF around = padding(row);

    painter->save();
    // From here everything is drawn in the row-local coordinates that layOut used.
    painter->translate(option.rect.left() + around.left(), option.rect.top() + around.top());
    painter->setRenderHint(QPainter::Antialiasing);

    // Who and when: "You" or the sender, the time, the cue.
    const QColor secondary = DisplayColors::color(ColorRole::secondary, palette);
    painter->setPen(secondary);
    const QString speaker = ChatBubble::speaker(message, laid.isMine);
    const QString time = headerTime(message);
    const QString cue = ChatBubble::cueText(message);
    const QFontMetricsF senderMetrics(senderFont_);
    const QFontMetricsF headerMetrics(headerFont_);
    const double timeWidth = headerMetrics.horizontalAdvance(time);
    double speakerWidth = senderMetrics.horizontalAdvance(speaker);
    double cueWidth = cue.isEmpty() ? 0 : headerMetrics.horizontalAdvance(cue);
    const double room = laid.header.width();
    const double fixed = timeWidth + headerSpacing + (cue.isEmpty() ? 0 : headerSpacing);
    // The time is never shortened: the speaker gets the room left after the time and spacings, and
    // the cue gets whatever then remains. With 200 px of room, a 50 px time and a cue, fixed is
    // 62, a 160 px speaker shrinks to 138 and the cue gets 0.
    speakerWidth = std::min(speakerWidth, std::max(0.0, room - fixed));
    cueWidth = std::min(cueWidth, std::max(0.0, room - fixed - speakerWidth));
    const double total = speakerWidth + fixed + cueWidth;
    // Own messages put their header at the trailing edge, as their bubble.
    double x = laid.isMine ? room - total : 0;
    // Both fonts share one baseline so the names and time line up.
    const double baseline = std::max(senderMetrics.ascent(), headerMetrics.ascent());
    painter->setFont(senderFont_);
    painter->drawText(QPointF(x, baseline), senderMetrics.elidedText(speaker, Qt::ElideRight, speakerWidth));
    x += speakerWidth + headerSpacing;
    painter->setFont(headerFont_);
    painter->drawText(QPointF(x, baseline), time);
    x += timeWidth + headerSpacing;
    if (!cue.isEmpty())
        painter->drawText(QPointF(x, baseline), headerMetrics.elidedText(cue, Qt::ElideRight, cueWidth));

    // The bubble.
    QPainterPath shape;
    shape.addRoundedRect(laid.bubble, bubbleRadius, bubbleRadius);
    painter->fillPath(shape, ChatBubble::background(message, laid.isMine, palette));
    // Urgent messages draw white on the red bubble.
    const QColor foreground = message.isUrgent ? QColor(Qt::white) : DisplayColors::color(ColorRole::primary, palette);
    if (const std::optional<Symbol> icon = ChatBubble::icon(message))
        Symbols::draw(*painter, *icon, laid.icon, foreground);
    painter->setPen(foreground);
    laid.text->draw(painter, laid.textOrigin);

    // Under an urgent message: who saw it, or "Got It".
    if (laid.footer == ChatBubble::Footer::seenBy) {
        const QFontMetricsF footer(footerFont_);
        const double mark = std::round(footer.ascent());
        const QRectF area = laid.footerArea;
        Symbols::draw(*painter, Symbol::checkmark,
            QRectF(area.left(), area.top() + (footer.height() - mark) / 2, mark, mark), secondary);
        painter->setFont(footerFont_);
        painter->setPen(secondary);
        painter->drawText(QPointF(area.left() + mark + 4, area.top() + footer.ascent()),
            footer.elidedText(laid.footerText, Qt::ElideRight, area.width() - mark - 4));
    } else if (laid.footer == ChatBubble::Footer::gotIt) {
        QStyleOptionButton button;
        button.initFrom(option.widget);
        button.rect = laid.footerArea.toAlignedRect();
        button.text = laid.footerText;
        button.fontMetrics = QFontMetrics(buttonFont_);
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        painter->setFont(buttonFont_);
        QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
        // The button is drawn by the widget's style, or the application's when the option has no
        // widget.
        style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
    }

    // The keyboard's place in the list.
    if ((option.state & QStyle::State_HasFocus) != 0) {
        QPen ring(DisplayColors::color(ColorRole::accent, palette), 2);
        painter->setPen(ring);
        painter->setBrush(Qt::NoBrush);
        // The focus ring sits 2 px outside the bubble with a matching larger radius.
        painter->drawRoundedRect(laid.bubble.adjusted(-2, -2, 2, 2), bubbleRadius + 2, bubbleRadius + 2);
    }
    painter->restore();
}

bool ChatBubbleDelegate::editorEvent(
    QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Acknowledgement happens on left-button release only; every other event is left to the view.
    if (event->type() != QEvent::MouseButtonRelease || !index.isValid())
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    QRect rowRect = option.rect;
    // The width is set to the viewport width so gotItArea finds the same cached geometry that
    // sizeHint and paint used.
    rowRect.setWidth(listWidth(option));
    const std::optional<QRectF> button = gotItArea(rowRect, index.row());
    if (!button || !button->contains(mouse->position()))
        return false;
    // The click counts as handled even when no callback is set.
    if (onAcknowledge)
        onAcknowledge(model_.message(index.row()).id);
    return true;
}

} // namespace viruro
