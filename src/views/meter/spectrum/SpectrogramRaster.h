#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QImage>

#include "meter/SpectrogramHistory.h"
#include "views/meter/spectrum/SpectrogramImage.h"

namespace viruro {

// The image of a spectrogram history, kept up to date column by column. It lies on its
// side in the history's own order: pixel row p holds physical column p of the ring, lowest
// frequency at the left, so a new spectrum costs one pixel row and the display only turns
// and rotates it as it draws. Every column is drawn again when the level range, the palette
// or the size changes.
class SpectrogramRaster {
public:
    // To be called at every change of the history, so that emptying or resizing it, which
    // may leave columns with their old dates, is never missed.
    void historyChanged(const SpectrogramHistory& history);
    // Forgets what was drawn: the next update draws every column.
    void invalidate();

    void update(const SpectrogramHistory& history, const SpectrogramImage::Palette& palette);

    const QImage& image() const { return image_; }

    // The image upright at `size` pixels of `ratio` device pixels per point, to be drawn as it
    // is: time left to right ending with the newest column at the right edge, the lowest
    // frequency at the bottom, each pixel the cell under its centre (sharp blocks at any
    // size), the corners cut round by `cornerRadius` pixels. Made again only when the columns
    // or the request changed.
    const QImage& upright(QSize size, double ratio, double cornerRadius);
    // The physical column shown at the left edge: the next one to be written.
    int head() const { return head_; }
    const std::optional<ClosedRange<float>>& range() const { return range_; }

private:
    QImage image_;
    QImage upright_;
    bool uprightIsCurrent_ = false;
    double uprightRadius_ = 0;
    std::vector<const std::uint32_t*> uprightColumns_; // per pixel column, its ring column
    std::vector<int> uprightRows_;                     // per pixel row, its cell row
    std::vector<Date> dates_;   // per physical column: the date of the spectrum drawn there
    std::vector<float> maxima_; // per physical column: its loudest cell
    std::optional<ClosedRange<float>> range_;
    const SpectrogramImage::Palette* palette_ = nullptr;
    int head_ = 0;
    int uprightHead_ = -1;
    int seenCount_ = 0;
    int seenCapacity_ = -1;
};

} // namespace viruro
