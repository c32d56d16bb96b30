#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "EventLoopWait.h"

namespace viruro::test {

// The dark appearance's palette as the views tests draw it.
inline QPalette darkPalette()
{
    QPalette palette;
    const QColor text(0xec, 0xec, 0xec);
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2d));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x41, 0x9c, 0xff));
    return palette;
}

// The light appearance: the Fusion style's own palette.
inline QPalette lightPalette()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion ? fusion->standardPalette() : QPalette();
}

// The two appearances by name, light first.
inline std::vector<std::pair<QString, QPalette>> appearances()
{
    return {{QStringLiteral("light"), lightPalette()}, {QStringLiteral("dark"), darkPalette()}};
}

// Gives the application a palette, as a change of appearance does, and the one before back
// when it goes. The widgets hear of each change through the event loop.
class AppearanceScope {
public:
    explicit AppearanceScope(const QPalette& palette) : before_(QApplication::palette())
    {
        QApplication::setPalette(palette);
        QApplication::processEvents();
    }
    ~AppearanceScope()
    {
        QApplication::setPalette(before_);
        QApplication::processEvents();
    }
    AppearanceScope(const AppearanceScope&) = delete;
    AppearanceScope& operator=(const AppearanceScope&) = delete;

private:
    QPalette before_;
};

// Writes `image` as `name` into the folder VIRURO_WRITE_RENDERS names, when it names one, to
// be looked at.
inline void keepRender(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("VIRURO_WRITE_RENDERS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name));
}

// Keeps a picture of `widget` once its transitions (fades, colour changes) have run, when
// pictures are kept at all; the tests never wait on this.
inline void keepRenderSettled(QWidget& widget, const QString& name)
{
    if (qEnvironmentVariable("VIRURO_WRITE_RENDERS").isEmpty())
        return;
    runEventLoop(std::chrono::milliseconds(1000));
    keepRender(widget.grab().toImage(), name);
}

} // namespace viruro::test
