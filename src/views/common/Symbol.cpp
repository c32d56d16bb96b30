/*
 * Maps each Symbol to the name of a bundled SVG drawing and paints those drawings tinted in one
 * colour. A renderer per symbol is loaded from the resources on first use and kept for the
 * program's life; render turns a drawing into a square pixmap of device pixels and keeps it in
 * QPixmapCache under its symbol, size and colour. draw, pixmap and the icon engine all go through
 * render, and the icon engine reads the application's palette at each paint, so icons follow a
 * change of appearance.
 */
#include "views/common/Symbol.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace viruro::Symbols {

namespace {

// Ties a symbol to the name of its drawing.
struct Entry {
    Symbol symbol;
    const char* name;
};

// The entries stand in the enum's order: name() and renderer() index by the enum's value, so a
// symbol added to the enum needs its entry at the same place here.
constexpr std::array entries{
    Entry{Symbol::antenna, "antenna.radiowaves.left.and.right"},
    Entry{Symbol::arrowTriangleCirclepath, "arrow.triangle.2.circlepath"},
    Entry{Symbol::backwardEndFill, "backward.end.fill"},
    Entry{Symbol::batteryLow, "battery.25percent"},
    Entry{Symbol::bubbles, "bubble.left.and.bubble.right"},
    Entry{Symbol::checkmark, "checkmark"},
    Entry{Symbol::checkmarkCircle, "checkmark.circle"},
    Entry{Symbol::checkmarkCircleFill, "checkmark.circle.fill"},
    Entry{Symbol::circleFill, "circle.fill"},
    Entry{Symbol::display, "display"},
    Entry{Symbol::forwardEndFill, "forward.end.fill"},
    Entry{Symbol::gauge, "gauge"},
    Entry{Symbol::gobackward10, "gobackward.10"},
    Entry{Symbol::handRaisedFill, "hand.raised.fill"},
    Entry{Symbol::goforward10, "goforward.10"},
    Entry{Symbol::internalDrive, "internaldrive"},
    Entry{Symbol::listBullet, "list.bullet"},
    Entry{Symbol::mic, "mic"},
    Entry{Symbol::micBadgeXmark, "mic.badge.xmark"},
    Entry{Symbol::micSlash, "mic.slash"},
    Entry{Symbol::micSlashFill, "mic.slash.fill"},
    Entry{Symbol::minusCircle, "minus.circle"},
    Entry{Symbol::network, "network"},
    Entry{Symbol::networkSlash, "network.slash"},
    Entry{Symbol::paperplaneFill, "paperplane.fill"},
    Entry{Symbol::pauseFill, "pause.fill"},
    Entry{Symbol::person2Wave2, "person.2.wave.2"},
    Entry{Symbol::playFill, "play.fill"},
    Entry{Symbol::playRectangle, "play.rectangle"},
    Entry{Symbol::recordCircle, "record.circle"},
    Entry{Symbol::sidebarRight, "sidebar.right"},
    Entry{Symbol::speakerFill, "speaker.fill"},
    Entry{Symbol::speakerWave2, "speaker.wave.2"},
    Entry{Symbol::sunMax, "sun.max"},
    Entry{Symbol::sunMin, "sun.min"},
    Entry{Symbol::trayFull, "tray.full"},
    Entry{Symbol::tuningfork, "tuningfork"},
    Entry{Symbol::warning, "exclamationmark.triangle"},
    Entry{Symbol::warningFill, "exclamationmark.triangle.fill"},
    Entry{Symbol::waveform, "waveform"},
    Entry{Symbol::waveformBadgeExclamationmark, "waveform.badge.exclamationmark"},
    Entry{Symbol::wifiExclamationmark, "wifi.exclamationmark"},
};

// Drawings are read once, when first painted; views paint on the main thread only.
QSvgRenderer& renderer(Symbol symbol)
{
    static std::array<std::unique_ptr<QSvgRenderer>, entries.size()> renderers;
    // Indexed by the enum value, which has to lie within entries.
    auto& slot = renderers[static_cast<std::size_t>(symbol)];
    if (!slot)
        slot = std::make_unique<QSvgRenderer>(QStringLiteral(":/symbols/%1.svg").arg(name(symbol)));
    return *slot;
}

// The drawing in black, `pixels` device pixels square, tinted by filling its coverage.
QPixmap render(Symbol symbol, const QColor& color, int pixels)
{
    // The key holds the symbol, the size and the colour's full ARGB as eight hex digits (opaque
    // red is ffff0000), so each tint at each size is rendered once and reused while the cache
    // keeps it.
    const QString key = QStringLiteral("viruro.symbol.%1.%2.%3")
                            .arg(static_cast<int>(symbol))
                            .arg(pixels)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Starts transparent so that only the drawing itself carries coverage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer(symbol).render(&painter, QRectF(0, 0, pixels, pixels));
    // SourceIn keeps the fill only where the drawing has alpha, so `color` replaces the drawing's
    // own colour while the soft coverage of its edges is kept.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    cached = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, cached);
    return cached;
}

int devicePixels(double size, double ratio)
{
    // A ratio that is zero, negative, infinite or NaN counts as 1.
    const double pixels = size * (std::isfinite(ratio) && ratio > 0 ? ratio : 1.0);
    // Rounded and held between 1 and 1024 pixels, with 1 for a non-finite product: a 24-pixel
    // symbol at a ratio of 1.5 is 36 pixels.
    return std::isfinite(pixels) ? static_cast<int>(std::clamp(std::lround(pixels), 1L, 1024L)) : 1;
}

class SymbolIconEngine final : public QIconEngine {
public:
    // The fill share is held between 0.05 and 1, and a non-finite one is taken as 1.
    SymbolIconEngine(Symbol symbol, ColorRole role, double fill)
        : symbol_(symbol), role_(role), fill_(std::isfinite(fill) ? std::clamp(fill, 0.05, 1.0) : 1.0)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QRectF box(rect);
        // The symbol's side is the box's shorter side times the fill share: a 20 by 16 box at a
        // fill of 0.75 gives a 12-pixel square in its middle.
        const double side = std::min(box.width(), box.height()) * fill_;
        draw(*painter, symbol_, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
            color(mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // A plain pixmap takes the same path as a scaled one, at a ratio of one.
        return scaledPixmap(size, mode, state, 1);
    }

    // `size` is in device pixels already; QIcon sets the ratio on what it gets back.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        // At least 1 by 1, so an empty size still yields a pixmap to paint into.
        QPixmap pixmap(size.expandedTo(QSize(1, 1)));
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, pixmap.rect(), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new SymbolIconEngine(symbol_, role_, fill_); }
    QString key() const override { return QStringLiteral("viruro.symbol"); }

private:
    QColor color(QIcon::Mode mode, QIcon::State state) const
    {
        const QPalette palette = QGuiApplication::palette();
        // The checked state (QIcon::On) takes the accent colour, whatever role the icon has.
        QColor result = DisplayColors::color(state == QIcon::On ? ColorRole::accent : role_, palette);
        if (mode == QIcon::Disabled)
            result.setAlphaF(result.alphaF() * 0.35f);
        return result;
    }

    Symbol symbol_;
    ColorRole role_;
    double fill_;
};

} // namespace

QString name(Symbol symbol)
{
    // Indexes the table by the enum's value, so it relies on entries following the enum's order.
    return QString::fromLatin1(entries[static_cast<std::size_t>(symbol)].name);
}

std::optional<Symbol> named(const QString& name)
{
    // A linear search for an exact match of the name; an unknown name gives no symbol.
    for (const Entry& entry : entries)
        if (name == QLatin1String(entry.name))
            return entry.symbol;
    return std::nullopt;
}

void draw(QPainter& painter, Symbol symbol, const QRectF& rect, const QColor& color)
{
    const double side = std::min(rect.width(), rect.height());
    // Written as a negation so that a NaN side is skipped, as well as zero and negative ones.
    if (!(side > 0))
        return;
    // The device's pixel ratio lets the pixmap be rendered at the screen's density; with no
    // device, one device pixel per pixel is taken.
    const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap picture = render(symbol, color, devicePixels(side, ratio));
    // The pixmap of device pixels is scaled into the logical square, smoothly where the two sizes
    // differ.
    painter.drawPixmap(square, picture, QRectF(picture.rect()));
    painter.restore();
}

QPixmap pixmap(Symbol symbol, const QColor& color, double size, double ratio)
{
    QPixmap result = render(symbol, color, devicePixels(size, ratio));
    // The same rule for the ratio as devicePixels uses, so the pixmap reports about `size` logical
    // pixels.
    result.setDevicePixelRatio(std::isfinite(ratio) && ratio > 0 ? ratio : 1.0);
    return result;
}

QIcon icon(Symbol symbol, ColorRole role, double fill)
{
    // QIcon takes ownership of the engine and copies it through clone.
    return QIcon(new SymbolIconEngine(symbol, role, fill));
}

} // namespace viruro::Symbols
