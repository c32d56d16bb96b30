/*
 * Builds the spectrum options button: a menu with one checkable action per spectrum style, each
 * with a small drawn icon, and one per resolution, each set in its own action group. Choosing an
 * action only writes the setting. The settings' change signals call refresh, which rereads both
 * values, sets the button text, checks the matching actions and disables the resolution group
 * while the spectrogram is the style. Actions are found again by the integer stored in their data,
 * so refresh depends on the values set at construction.
 */
#include "views/meter/spectrum/SpectrumOptionsMenu.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include "model/AppSettings.h"
#include "views/common/Typography.h"

namespace viruro {

namespace {

QString fromView(std::string_view value)
{
    // Copies the view's bytes by its length, so the text need not end in a null character.
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// Small drawn icons in place of the symbols the styles are named by: a bar chart, a
// waveform line, a grid of squares.
QIcon styleIcon(SpectrumStyle style, const QColor& color)
{
    // Drawn at 32×32 in the one colour given; the transparent fill leaves everything outside the
    // shapes empty.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    switch (style) {
    case SpectrumStyle::bars:
        painter.drawRoundedRect(QRectF(4, 16, 6, 12), 1.5, 1.5);
        painter.drawRoundedRect(QRectF(13, 6, 6, 22), 1.5, 1.5);
        painter.drawRoundedRect(QRectF(22, 12, 6, 16), 1.5, 1.5);
        break;
    case SpectrumStyle::line: {
        QPen pen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QPointF points[]{{3, 16}, {10, 16}, {14, 5}, {19, 27}, {23, 16}, {29, 16}};
        painter.drawPolyline(points, 6);
        break;
    }
    case SpectrumStyle::spectrogram:
        // Three rows of three 7-pixel squares on a 9-pixel pitch: the last square starts at 4 + 2
        // × 9 = 22 and ends at 29, so the grid spans 4…29 each way.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                painter.drawRoundedRect(QRectF(4 + column * 9, 4 + row * 9, 7, 7), 1.5, 1.5);
        break;
    }
    return QIcon(pixmap);
}

} // namespace

SpectrumOptionsMenu::SpectrumOptionsMenu(AppSettings& settings, QWidget* parent)
    : MenuButton(parent), settings_(settings)
{
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Spectrum style and resolution"));

    auto* menu = new QMenu(this);
    menu->addSection(QStringLiteral("Style"));
    styles_ = new QActionGroup(this);
    // The icon colour is read once here from the button's palette.
    const QColor iconColor = palette().color(QPalette::WindowText);
    for (SpectrumStyle style : allSpectrumStyles) {
        QAction* action = menu->addAction(styleIcon(style, iconColor), fromView(title(style)));
        action->setCheckable(true);
        // The style's integer value is what styleAction matches on later.
        action->setData(static_cast<int>(style));
        styles_->addAction(action);
        // A choice only writes the setting; the check marks and the button text follow through
        // refresh when the setting reports its change.
        connect(action, &QAction::triggered, this, [this, style] { settings_.setSpectrumStyle(style); });
    }
    menu->addSection(QStringLiteral("Resolution"));
    resolutions_ = new QActionGroup(this);
    for (SpectrumResolution resolution : allSpectrumResolutions) {
        QAction* action = menu->addAction(QString::fromStdString(title(resolution)));
        action->setCheckable(true);
        // The raw value is what resolutionAction compares against.
        action->setData(rawValue(resolution));
        resolutions_->addAction(action);
        connect(action, &QAction::triggered, this,
            [this, resolution] { settings_.setSpectrumResolution(resolution); });
    }
    setMenu(menu);

    // A change to either setting, from this menu or from elsewhere, reruns refresh.
    connect(&settings_, &AppSettings::spectrumStyleChanged, this, &SpectrumOptionsMenu::refresh);
    connect(&settings_, &AppSettings::spectrumResolutionChanged, this, &SpectrumOptionsMenu::refresh);
    setSize(Typography::size(TextStyle::body));
    // Sets the first text and check marks from the settings as they stand.
    refresh();
}

void SpectrumOptionsMenu::setSize(double size)
{
    setFont(Typography::font(size));
}

QString SpectrumOptionsMenu::buttonText(SpectrumStyle style, SpectrumResolution resolution)
{
    // The spectrogram shows no resolution, so the text names the style instead.
    if (style == SpectrumStyle::spectrogram)
        return QStringLiteral("Spectrogram");
    // A short title of "1/3" gives "1/3 Oct".
    return QString::fromStdString(shortTitle(resolution)) + QStringLiteral(" Oct");
}

QAction* SpectrumOptionsMenu::styleAction(SpectrumStyle style) const
{
    // Linear search over the group's actions; nullptr when no action carries the style's value.
    for (QAction* action : styles_->actions())
        if (action->data().toInt() == static_cast<int>(style))
            return action;
    return nullptr;
}

QAction* SpectrumOptionsMenu::resolutionAction(SpectrumResolution resolution) const
{
    for (QAction* action : resolutions_->actions())
        if (action->data().toInt() == rawValue(resolution))
            return action;
    return nullptr;
}

void SpectrumOptionsMenu::refresh()
{
    const SpectrumStyle style = settings_.spectrumStyle();
    const SpectrumResolution resolution = settings_.spectrumResolution();
    setText(buttonText(style, resolution));
    // In an exclusive group, checking one action unchecks the one checked before.
    if (QAction* action = styleAction(style))
        action->setChecked(true);
    if (QAction* action = resolutionAction(resolution))
        action->setChecked(true);
    // The resolution actions keep their check mark but cannot be chosen while the spectrogram is
    // the style.
    resolutions_->setEnabled(style != SpectrumStyle::spectrogram);
}

} // namespace viruro
