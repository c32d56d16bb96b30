#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QRect>

class QPainter;

namespace viruro {

// A layer of a display that changes seldom, such as a chart's grid: drawn into an image
// only when what it depends on changes, and copied on every paint. Only the parts of the
// image that hold something are copied, so a few thin lines cost a few thin copies.
class LayerImage {
public:
    // Draws the layer anew through `draw` on a transparent image of `size` points at `ratio`
    // device pixels per point.
    void redraw(QSize size, double ratio, const std::function<void(QPainter&)>& draw);
    // Copies the layer onto `painter` with its top left at the origin.
    void paint(QPainter& painter) const;

    bool isEmpty() const { return image_.isNull(); }
    QSize size() const { return size_; }
    double ratio() const { return ratio_; }

private:
    QImage image_;
    QSize size_;
    double ratio_ = 1;
    std::vector<QRect> parts_; // in device pixels
};

// A layer drawn again only when its key changes: a value that compares what the layer shows
// (its area, range, colours and texts), or when its size or pixel ratio changes.
template <typename Key>
class CachedLayer {
public:
    template <typename Draw>
    void paint(QPainter& painter, const Key& key, QSize size, double ratio, Draw&& draw)
    {
        if (!key_ || !(*key_ == key) || layer_.size() != size || layer_.ratio() != ratio) {
            layer_.redraw(size, ratio, std::forward<Draw>(draw));
            key_ = key;
        }
        layer_.paint(painter);
    }

private:
    std::optional<Key> key_;
    LayerImage layer_;
};

} // namespace viruro
