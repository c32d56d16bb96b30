/*
 * Builds the red panel as a column: a blank box the symbol is painted into, a title, an
 * explanation and a spinner, with a soft shadow around them. wording chooses the form, symbol and
 * words from the link's primary name, the primaries found, the preferred primary in settings and
 * any name clash. refresh applies that wording whenever one of those values changes or the palette
 * changes. setScale resizes the margins, fonts and boxes. sizeHint and heightForWidth let the
 * overlay centre the panel at the widest it may be.
 */
#include "views/crew/LostConnectionBanner.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "model/AppSettings.h"
#include "platform/OutsideText.h"
#include "views/common/DisplayColors.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"
#include "views/common/WindowScale.h"
#include "views/crew/ActivitySpinner.h"
#include "views/crew/NameClashText.h"

namespace viruro {

namespace {

// Plain text, so a name from another station is never read as markup; the text is wrapped and
// centred in the given colour.
QLabel* centredLabel(QColor color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    QPalette white = label->palette();
    white.setColor(QPalette::WindowText, color);
    label->setPalette(white);
    return label;
}

} // namespace

LostConnectionBanner::Wording LostConnectionBanner::wording(const std::optional<std::string>& primaryName,
    const StationNames& availablePrimaries, const QString& preferredPrimary, const std::optional<std::string>& nameClash)
{
    // A clash outranks everything else, even a linked primary.
    if (nameClash)
        return {Form::nameClash, Symbol::warningFill, NameClashText::title(*nameClash), NameClashText::advice()};
    // Searching applies only when no primary is linked and none is found. With no linked name but
    // one primary found, the form is lost instead.
    if (!primaryName && availablePrimaries.empty())
        return {Form::searching, Symbol::antenna, QStringLiteral("Looking for the primary computer\u2026"),
            QStringLiteral("Make sure Viruro Live is running on the FOH computer with Crew set to Primary, on the same "
                           "network.")};
    // The name is chosen in this order: the linked primary, then the preferred one from settings,
    // then these generic words. For example, nothing linked with a preferred name set gives "Lost
    // connection to" followed by that name.
    QString name = QStringLiteral("the primary");
    if (primaryName)
        name = fromOutside(*primaryName);
    else if (!preferredPrimary.isEmpty())
        name = OutsideText::isolated(preferredPrimary);
    return {Form::lost, Symbol::wifiExclamationmark, QStringLiteral("Lost connection to ") + name,
        QStringLiteral("These readings aren't live. Viruro Live will reconnect automatically.")};
}

LostConnectionBanner::LostConnectionBanner(const CrewLink& crew, const AppSettings& settings, QWidget* parent)
    : QWidget(parent), crew_(crew), settings_(settings)
{
    auto* column = new QVBoxLayout(this);
    symbolBox_ = new QWidget(this);
    column->addWidget(symbolBox_, 0, Qt::AlignHCenter);
    title_ = centredLabel(Qt::white, this);
    column->addWidget(title_);
    explanation_ = centredLabel(QColor(255, 255, 255, 230), this);
    column->addWidget(explanation_);
    spinner_ = new ActivitySpinner(Qt::white, this);
    spinner_->setObjectName(QStringLiteral("activity"));
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    connect(&crew, &CrewLink::primaryNameChanged, this, &LostConnectionBanner::refresh);
    connect(&crew, &CrewLink::availablePrimariesChanged, this, &LostConnectionBanner::refresh);
    connect(&crew, &CrewLink::nameClashChanged, this, &LostConnectionBanner::refresh);
    connect(&settings, &AppSettings::crewPrimaryChanged, this, &LostConnectionBanner::refresh);
    // Margins, fonts and fixed sizes start at scale 1 until the overlay sets its own.
    setScale(1);
    refresh();
}

void LostConnectionBanner::setScale(double scale)
{
    scale_ = scale;
    const auto px = [scale](double points) { return WindowScale::scaled(points, scale); };
    const QMarginsF room = shadow_.margins();
    // The margins hold the shadow's room plus 28 scaled points, which keeps the contents inside
    // the painted panel rather than over the shadow.
    layout()->setContentsMargins(static_cast<int>(room.left()) + px(28), static_cast<int>(room.top()) + px(28),
        static_cast<int>(room.right()) + px(28), static_cast<int>(room.bottom()) + px(28));
    layout()->setSpacing(px(10));
    // The empty box only reserves the symbol's place in the column; paintEvent draws the symbol
    // into its geometry.
    symbolBox_->setFixedSize(px(46), px(46));
    title_->setFont(Typography::font(30 * scale, QFont::Bold));
    explanation_->setFont(Typography::font(15 * scale));
    spinner_->setFixedSize(px(18), px(18));
    updateGeometry();
    update();
}

QColor LostConnectionBanner::panelColor() const
{
    // The red at 0.92 over the window's colour rather than over the greyed monitor, whose
    // displays would show through at 8 % of their 30 %, too little to tell: one colour the
    // spinner can fill its square with, so that a turn repaints the spinner alone rather than
    // the monitor, the panel and its shadow under it.
    const QColor red = DisplayColors::color(ColorRole::red, palette(), 0.92);
    const QColor window = palette().color(QPalette::Window);
    // Each channel is blended source-over. With alpha 0.92, a red channel of 1.0 over a window
    // channel of 0.2 gives 0.92 + 0.08 × 0.2 = 0.936.
    const auto over = [&red](float top, float bottom) { return top * red.alphaF() + bottom * (1 - red.alphaF()); };
    return QColor::fromRgbF(
        over(red.redF(), window.redF()), over(red.greenF(), window.greenF()), over(red.blueF(), window.blueF()));
}

void LostConnectionBanner::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The panel colour comes from the palette, so a palette change recomputes it for the spinner.
    // The null check keeps refresh from running before the constructor has made the spinner.
    if (event->type() == QEvent::PaletteChange && spinner_ != nullptr)
        refresh();
}

void LostConnectionBanner::refresh()
{
    shown_ = wording(crew_.primaryName(), crew_.availablePrimaries(), settings_.crewPrimary(), crew_.nameClash());
    title_->setText(shown_.title);
    explanation_->setText(shown_.explanation);
    // Nothing to wait for until one of the two stations is renamed.
    spinner_->setVisible(shown_.form != Form::nameClash);
    spinner_->setBackground(panelColor());
    // One element for the screen reader: the title and the explanation together.
    const QString separator = shown_.form == Form::nameClash ? QStringLiteral(" ") : QStringLiteral(". ");
    setAccessibleName(OutsideText::withoutBidiControls(shown_.title + separator + shown_.explanation));
    // New text may change the height, so the geometry is updated for the overlay to place the
    // banner again.
    updateGeometry();
    update();
}

QSize LostConnectionBanner::sizeHint() const
{
    // The widest panel plus the shadow's left and right room; the height is whatever the layout
    // needs at that width.
    const int width = WindowScale::scaled(maximumWidth, scale_)
        + static_cast<int>(shadow_.margins().left() + shadow_.margins().right());
    return QSize(width, heightForWidth(width));
}

int LostConnectionBanner::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

void LostConnectionBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The panel sits inside the shadow's margins, which leaves the shadow room to spread within
    // the widget.
    const QRectF panel = QRectF(rect()).marginsRemoved(shadow_.margins());
    const double radius = 18 * scale_;
    // The shadow is painted first, then the opaque panel over it, then the white symbol over the
    // panel.
    shadow_.paint(painter, panel, radius);
    QPainterPath shape;
    shape.addRoundedRect(panel, radius, radius);
    painter.fillPath(shape, panelColor());
    Symbols::draw(painter, shown_.symbol, QRectF(symbolBox_->geometry()), Qt::white);
}

} // namespace viruro
