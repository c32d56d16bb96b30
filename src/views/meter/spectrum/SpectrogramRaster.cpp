/*
 * Keeps an image of a spectrogram history's ring buffer on its side, one pixel row per physical
 * column, and an upright, scaled copy of it for drawing. historyChanged is called on every change
 * of the history and invalidates when the history shrank or was resized. update then redraws only
 * the columns whose stored date differs from the history's, unless the level range or the palette
 * changed, which forces every column. upright samples that image into a time-ordered picture with
 * the newest column at the right and the lowest frequency at the bottom, and rebuilds it only
 * after a column, the head or the request changed.
 */
#include "views/meter/spectrum/SpectrogramRaster.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <QPainter>
#include <QPainterPath>

namespace viruro {

namespace {

// A column never drawn, and one drawn empty: neither is ever a spectrum's date.
const Date neverDrawn{Seconds(-std::numeric_limits<double>::infinity())};
const Date drawnEmpty{Seconds(std::numeric_limits<double>::infinity())};

} // namespace

void SpectrogramRaster::historyChanged(const SpectrogramHistory& history)
{
    // A smaller count or another capacity means the ring was emptied or rebuilt, and a slot may
    // still hold a spectrum with the same date as before; forgetting every drawn date forces those
    // slots to be drawn again.
    if (history.capacity() != seenCapacity_ || history.count() < seenCount_)
        invalidate();
    seenCapacity_ = history.capacity();
    seenCount_ = history.count();
}

void SpectrogramRaster::invalidate()
{
    range_.reset();
    dates_.clear();
    uprightIsCurrent_ = false;
}

void SpectrogramRaster::update(const SpectrogramHistory& history, const SpectrogramImage::Palette& palette)
{
    const int capacity = history.capacity();
    const int rows = history.rows();
    const int count = history.count();
    const auto columns = static_cast<std::size_t>(capacity);
    if (dates_.size() != columns || image_.width() != rows || image_.height() != capacity) {
        dates_.assign(columns, neverDrawn);
        maxima_.assign(columns, 0);
    }
    // One past the newest spectrum's physical column, wrapping: with capacity 8 and the newest at
    // physical 7, the head is 0; an empty history puts it at 0.
    head_ = count > 0 ? (history.physicalColumn(count - 1) + 1) % capacity : 0;

    // The filled columns run from the oldest, `capacity − count` columns right of the head.
    auto filled = [&](int physical) { return (physical - head_ + capacity) % capacity >= capacity - count; };
    std::optional<float> loudest;
    // With capacity 8, count 3 and head 5, `filled` holds for physical 2, 3 and 4, the three slots
    // just before the head, since (2 − 5 + 8) % 8 = 5 ≥ 8 − 3.
    for (int p = 0; p < capacity; ++p) {
        if (!filled(p))
            continue;
        const auto index = static_cast<std::size_t>(p);
        // A column's loudest cell is computed once per new spectrum and cached; unchanged columns
        // reuse `maxima_`. `dates_` is brought up to date only in the drawing loop below.
        if (dates_[index] != history.dates()[index]) {
            const float* cells = history.values().data() + index * static_cast<std::size_t>(rows);
            // With no rows `max_element` would return the end pointer, so zero is used instead.
            maxima_[index] = rows > 0 ? *std::max_element(cells, cells + rows) : 0;
        }
        loudest = loudest ? std::max(*loudest, maxima_[index]) : maxima_[index];
    }

    const ClosedRange<float> range = SpectrogramImage::range(count > 0 && rows > 0 ? loudest : std::nullopt);
    // The palette is compared by address, so another Palette object counts as a change even with
    // equal colours.
    const bool redrawAll = range != range_ || &palette != palette_;
    // If the image can't be prepared, everything drawn is forgotten so that the next update starts
    // over.
    if (redrawAll && !SpectrogramImage::clear(image_, rows, capacity)) {
        invalidate();
        return;
    }
    for (int p = 0; p < capacity; ++p) {
        const auto index = static_cast<std::size_t>(p);
        // Slots outside the filled part want `drawnEmpty`, which no spectrum date equals, so they
        // are blanked once and then skipped.
        const Date want = filled(p) ? history.dates()[index] : drawnEmpty;
        if (!redrawAll && dates_[index] == want)
            continue;
        uprightIsCurrent_ = false;
        auto* pixels = reinterpret_cast<std::uint32_t*>(image_.scanLine(p));
        if (want == drawnEmpty) {
            // On a full redraw the just-cleared image is left as it is; a column is zeroed here
            // only when it falls empty between full redraws.
            if (!redrawAll)
                std::memset(pixels, 0, static_cast<std::size_t>(rows) * sizeof(std::uint32_t));
        } else {
            SpectrogramImage::mapColumn(history.values().data() + index * static_cast<std::size_t>(rows), rows, pixels,
                palette, range);
        }
        dates_[index] = want;
    }
    // A moved head shifts every column of the upright image even when no pixel of `image_`
    // changed.
    if (head_ != uprightHead_)
        uprightIsCurrent_ = false;
    uprightHead_ = head_;
    range_ = range;
    palette_ = &palette;
}

const QImage& SpectrogramRaster::upright(QSize size, double ratio, double cornerRadius)
{
    if (uprightIsCurrent_ && upright_.size() == size && uprightRadius_ == cornerRadius)
        return upright_;
    if (image_.isNull() || size.isEmpty()) {
        upright_ = QImage();
        return upright_;
    }
    if (upright_.size() != size)
        upright_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    upright_.setDevicePixelRatio(ratio);

    const int columns = image_.height();
    const int rows = image_.width();
    uprightColumns_.resize(static_cast<std::size_t>(size.width()));
    for (int x = 0; x < size.width(); ++x) {
        // Each pixel column samples the ring column under its centre, counted from the head: with
        // 4 columns and a width of 8, x = 7 gives 7.5 × 4 / 8 = 3.75, so shown = 3 and (head + 3)
        // % 4, the newest column.
        const int shown = std::min(columns - 1, static_cast<int>((x + 0.5) * columns / size.width()));
        uprightColumns_[static_cast<std::size_t>(x)]
            = reinterpret_cast<const std::uint32_t*>(image_.constScanLine((head_ + shown) % columns));
    }
    uprightRows_.resize(static_cast<std::size_t>(size.height()));
    for (int y = 0; y < size.height(); ++y)
        uprightRows_[static_cast<std::size_t>(y)]
            = std::clamp(static_cast<int>((1 - (y + 0.5) / size.height()) * rows), 0, rows - 1);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(upright_.scanLine(y));
        const auto row = static_cast<std::size_t>(uprightRows_[static_cast<std::size_t>(y)]);
        for (int x = 0; x < size.width(); ++x) {
            // Red, green, blue, alpha in memory to the 0xAARRGGBB words of the drawing format.
            const std::uint32_t cell = uprightColumns_[static_cast<std::size_t>(x)][row];
            // Red and blue swap while green and alpha stay: 0xFF3322EE becomes 0xFFEE2233.
            line[x] = (cell & 0xFF00FF00u) | ((cell & 0xFFu) << 16) | ((cell >> 16) & 0xFFu);
        }
    }
    if (cornerRadius > 0) {
        // Cut away what lies outside the rounded corners, blended at their edges.
        QPainter painter(&upright_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // The painter works in points once the device pixel ratio is set, so the frame and the
        // radius are divided by it.
        const QRectF frame(QPointF(0, 0), QSizeF(size) / ratio);
        const double r = cornerRadius / ratio;
        QPainterPath outside;
        for (const QPointF& corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()}) {
            // For each corner, an r × r square in the corner minus the circle of radius r centred
            // r in from both edges leaves the sliver outside the rounding; `DestinationOut` with
            // opaque black erases it.
            const QRectF square(corner.x() == frame.left() ? corner.x() : corner.x() - r,
                corner.y() == frame.top() ? corner.y() : corner.y() - r, r, r);
            const QPointF centre(corner.x() == frame.left() ? corner.x() + r : corner.x() - r,
                corner.y() == frame.top() ? corner.y() + r : corner.y() - r);
            QPainterPath cut;
            cut.addRect(square);
            QPainterPath round;
            round.addEllipse(centre, r, r);
            outside.addPath(cut.subtracted(round));
        }
        painter.fillPath(outside, Qt::black);
    }
    // Stored so that a request with another radius rebuilds the image.
    uprightRadius_ = cornerRadius;
    uprightIsCurrent_ = true;
    return upright_;
}

} // namespace viruro
