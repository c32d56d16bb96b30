/*
 * Shows the dropout log: a heading above a stacked layout that switches between a note and a list
 * view backed by DropoutLogModel. setEvents hands the events to the model and shows the note while
 * there are none. A local delegate paints each row from the model's custom roles rather than from
 * its display text. Each row has a sign coloured by the event kind, the device in primary colour,
 * the action in secondary colour, and the time at the trailing edge.
 */
#include "views/monitors/DropoutLog.h"

#include <QBoxLayout>
#include <QListView>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>

#include "views/common/RoleLabel.h"
#include "views/common/Symbol.h"
#include "views/common/Typography.h"
#include "views/monitors/DropoutLogModel.h"

namespace viruro {

namespace {

constexpr int logSymbolSize = 13;
// Pixel gap between the sign, the device, the action and the time.
constexpr int logSpacing = 6;

// One row: the sign, the device, what happened, and the time at the trailing edge.
class DropoutRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        // Draws only the background: no display text, no selection and no focus state, since the
        // row's text is painted from the roles below.
        background.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        // Without a style the background is skipped, but the row's content is still drawn.
        QStyle* style = option.widget != nullptr ? option.widget->style() : nullptr;
        if (style != nullptr)
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);

        const auto kind = static_cast<DanteEvent::Kind>(index.data(DropoutLogModel::kindRole).toInt());
        // The row is inset 8 px on each side; the sign is centred vertically on it.
        const QRect row = option.rect.adjusted(8, 0, -8, 0);
        const QPalette& palette = option.palette;
        painter->save();
        const QRectF sign(row.left(), row.center().y() - logSymbolSize / 2.0, logSymbolSize, logSymbolSize);
        Symbols::draw(*painter,
            kind == DanteEvent::Kind::droppedOut ? Symbol::warningFill : Symbol::checkmarkCircleFill, sign,
            DisplayColors::color(kind == DanteEvent::Kind::droppedOut ? ColorRole::orange : ColorRole::green, palette));

        const QString time = index.data(DropoutLogModel::timeRole).toString();
        const QFontMetrics metrics(option.font);
        // The time is measured first, because its width sets where the device and the action must
        // stop.
        const int timeWidth = metrics.horizontalAdvance(time);
        painter->setFont(option.font);
        painter->setPen(DisplayColors::color(ColorRole::secondary, palette));
        painter->drawText(QRect(row.right() - timeWidth, row.top(), timeWidth, row.height()),
            Qt::AlignRight | Qt::AlignVCenter, time);

        int x = static_cast<int>(sign.right()) + logSpacing;
        // Example: if textEnd − x is 150 px and the elided device is 100 px wide, the action gets
        // 150 − 100 − 6 = 44 px.
        const int textEnd = row.right() - timeWidth - logSpacing;
        // The device elides in the middle and may take all the remaining space, which leaves the
        // action nothing.
        const QString device = metrics.elidedText(
            index.data(DropoutLogModel::deviceRole).toString(), Qt::ElideMiddle, std::max(0, textEnd - x));
        painter->setPen(DisplayColors::color(ColorRole::primary, palette));
        painter->drawText(QRect(x, row.top(), std::max(0, textEnd - x), row.height()), Qt::AlignLeft | Qt::AlignVCenter, device);
        // x moves past the device as drawn, so a fully used width leaves the action with a clamped
        // width of 0.
        x += metrics.horizontalAdvance(device) + logSpacing;
        painter->setPen(DisplayColors::color(ColorRole::secondary, palette));
        painter->drawText(QRect(x, row.top(), std::max(0, textEnd - x), row.height()), Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(index.data(DropoutLogModel::actionRole).toString(), Qt::ElideRight, std::max(0, textEnd - x)));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The height is the taller of the font's line and the sign, plus 8; a 16 px line gives 24.
        // With uniform item sizes set, the view can reuse one row's size for every row.
        return QSize(200, std::max(QFontMetrics(option.font).height(), logSymbolSize) + 8);
    }
};

} // namespace

DropoutLog::DropoutLog(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto* heading = new RoleLabel(QStringLiteral("Dropouts"), Typography::font(TextStyle::body, QFont::DemiBold),
        ColorRole::primary, this);
    column->addWidget(heading);

    // The stack has no parent until addLayout puts it into the column.
    stack_ = new QStackedLayout();
    empty_ = new RoleLabel(QStringLiteral("No dropouts since Viruro Live opened."), ColorRole::secondary, this);
    empty_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack_->addWidget(empty_);

    model_ = new DropoutLogModel(this);
    list_ = new QListView(this);
    list_->setModel(model_);
    list_->setItemDelegate(new DropoutRowDelegate(list_));
    // Rows are read-only: no selection, no editing and no keyboard focus.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setUniformItemSizes(true);
    list_->setAlternatingRowColors(true);
    list_->setAccessibleName(QStringLiteral("Dropouts"));
    stack_->addWidget(list_);
    // A stretch of 1 gives the stack all the height under the heading.
    column->addLayout(stack_, 1);
    // Starts on the note, matching the empty model.
    stack_->setCurrentWidget(empty_);
}

void DropoutLog::setEvents(std::vector<DanteEvent> events)
{
    // Read before the move, since the moved-from vector is in an unspecified state afterwards.
    const bool none = events.empty();
    model_->setEvents(std::move(events));
    // The cast gives both branches of the ternary a common type.
    stack_->setCurrentWidget(none ? static_cast<QWidget*>(empty_) : list_);
}

QWidget* DropoutLog::shown() const
{
    return stack_->currentWidget();
}

} // namespace viruro
