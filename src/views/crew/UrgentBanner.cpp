/*
 * Builds one urgent-message banner from a symbol box, two white word-wrapped labels and an
 * acknowledge button. The symbol box has no content of its own: paintEvent uses its geometry as
 * the place to draw the symbol. present copies a message's id, symbol and texts into the widgets,
 * and the button's click emits acknowledged with whichever id present stored last. setScale
 * resizes margins, spacing and fonts. paintEvent draws the shadow, then the red rounded panel
 * inside the shadow margins, then the symbol.
 */
#include "views/crew/UrgentBanner.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "views/common/text/DateTimeText.h"
#include "views/common/DisplayColors.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"
#include "views/common/WindowScale.h"
#include "views/crew/ChatBubble.h"

namespace viruro {

namespace {

// Plain text keeps message text from being parsed as rich-text markup, and the white text colour
// suits the red panel painted behind it.
QLabel* whiteLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette white = label->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(white);
    return label;
}

} // namespace

UrgentBanner::UrgentBanner(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    symbolBox_ = new QWidget(this);
    row->addWidget(symbolBox_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout();
    text_ = whiteLabel(this);
    detail_ = whiteLabel(this);
    QPalette faded = detail_->palette();
    // An alpha of 217 out of 255, about 85%, dims the detail line below the message text.
    faded.setColor(QPalette::WindowText, QColor(255, 255, 255, 217));
    detail_->setPalette(faded);
    column->addWidget(text_);
    column->addWidget(detail_);
    row->addLayout(column, 1);
    gotIt_ = new QPushButton(QStringLiteral("Got It"), this);
    gotIt_->setToolTip(QStringLiteral("Acknowledge (Ctrl+Return)"));
    row->addWidget(gotIt_, 0, Qt::AlignVCenter);
    // The lambda reads id_ at click time, not when connected, so it reports the message most
    // recently passed to present.
    connect(gotIt_, &QPushButton::clicked, this, [this] { emit acknowledged(id_); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Sets the margins, spacing, fonts and symbol box size before the first layout pass; setScale
    // depends on the row layout and its column being in place already.
    setScale(1);
}

QString UrgentBanner::detailText(const ChatMessage& message)
{
    // The time of day comes from DateTimeText, and the cue part is appended only when the message
    // carries a cue.
    QString detail = QStringLiteral("From ") + fromOutside(message.sender) + QStringLiteral(" at ")
        + DateTimeText::timeOfDay(message.date);
    if (message.cue)
        detail += QStringLiteral(" \u00B7 Cue ") + fromOutside(*message.cue);
    return detail;
}

QString UrgentBanner::spokenText(const ChatMessage& message)
{
    return OutsideText::withoutBidiControls(QStringLiteral("Urgent from ") + QString::fromStdString(message.sender)
        + QStringLiteral(": ") + QString::fromStdString(message.text));
}

Symbol UrgentBanner::symbol(const ChatMessage& message)
{
    // When ChatBubble gives no icon for the message, the filled warning symbol stands in.
    return ChatBubble::icon(message).value_or(Symbol::warningFill);
}

void UrgentBanner::present(const ChatMessage& message)
{
    id_ = message.id;
    symbol_ = symbol(message);
    text_->setText(QString::fromStdString(message.text));
    detail_->setText(detailText(message));
    setAccessibleName(spokenText(message));
    // A repaint is needed because symbol_ is drawn in paintEvent rather than held by a child
    // widget.
    update();
}

QString UrgentBanner::text() const
{
    return text_->text();
}

QString UrgentBanner::detail() const
{
    return detail_->text();
}

void UrgentBanner::setScale(double scale)
{
    scale_ = scale;
    const auto px = [scale](double points) { return WindowScale::scaled(points, scale); };
    const QMarginsF room = shadow_.margins();
    auto* row = static_cast<QHBoxLayout*>(layout());
    // Each margin is the shadow's margin plus scaled padding, so the labels and button sit inside
    // the painted panel rather than over the shadow band.
    row->setContentsMargins(static_cast<int>(room.left()) + px(18), static_cast<int>(room.top()) + px(12),
        static_cast<int>(room.right()) + px(18), static_cast<int>(room.bottom()) + px(12));
    // The flexible space between the text and the button is at least 12.
    row->setSpacing(px(14));
    // Item 1 of the row is the text column, since the constructor added the symbol box first; this
    // cast depends on that order.
    static_cast<QVBoxLayout*>(row->itemAt(1)->layout())->setSpacing(px(2));
    symbolBox_->setFixedSize(px(30), px(30));
    text_->setFont(Typography::font(22 * scale, QFont::Bold));
    detail_->setFont(Typography::font(13 * scale));
    gotIt_->setFont(Typography::font(13 * scale));
    gotIt_->setMinimumHeight(px(28));
    update();
}

QRectF UrgentBanner::panel() const
{
    // The band between the widget's edge and this rectangle is left for the shadow.
    return QRectF(rect()).marginsRemoved(shadow_.margins());
}

void UrgentBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = panel();
    const double radius = 12 * scale_;
    // The shadow goes first so the red fill covers its inner part.
    shadow_.paint(painter, area, radius);
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    painter.fillPath(shape, DisplayColors::color(ColorRole::red, palette()));
    // The symbol box's geometry is in this widget's coordinates and is set by the layout, so the
    // symbol follows the scaled 30-point box.
    Symbols::draw(painter, symbol_, QRectF(symbolBox_->geometry()), Qt::white);
}

} // namespace viruro
