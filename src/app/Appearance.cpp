/*
 * Installs the Fusion-based AppStyle and a palette for the chosen appearance mode. Light uses
 * Fusion's own standard palette, dark uses a fixed set of dark colours, and any other mode uses
 * the desktop palette passed in. The same palette is given to tooltips as well as to the
 * application.
 */
#include "app/Appearance.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>

#include "app/AppStyle.h"

namespace viruro::Appearance {

QPalette lightPalette()
{
    // A Fusion style is created only to read its standard palette and is deleted right after; if
    // creation fails, a default QPalette is used.
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    QPalette palette = fusion != nullptr ? fusion->standardPalette() : QPalette();
    delete fusion;
    return palette;
}

QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x2b, 0x2b, 0x2d);
    const QColor base(0x1e, 0x1e, 0x20);
    const QColor text(0xec, 0xec, 0xec);
    const QColor disabled(0x80, 0x80, 0x80);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4c));
    palette.setColor(QPalette::Midlight, QColor(0x3f, 0x3f, 0x41));
    palette.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x32));
    palette.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x41, 0x9c, 0xff));
    palette.setColor(QPalette::LinkVisited, QColor(0xbf, 0x5a, 0xf2));
    // Setting a role without a group sets it in every group, so this Disabled override must come
    // after those calls or they would overwrite it.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

void apply(QApplication& application, AppearanceMode mode, const QPalette& desktopPalette)
{
    // The style is installed only once; later calls, such as on a mode change, keep the existing
    // AppStyle and only swap the palette.
    if (dynamic_cast<AppStyle*>(application.style()) == nullptr)
        application.setStyle(new AppStyle);
    QPalette palette = desktopPalette;
    if (mode == AppearanceMode::light)
        palette = lightPalette();
    else if (mode == AppearanceMode::dark)
        palette = darkPalette();
    application.setPalette(palette);
    // Tooltips keep a palette of their own, the desktop theme's, which the application's
    // does not reach: a light tip in the dark appearance.
    QToolTip::setPalette(palette);
}

} // namespace viruro::Appearance
