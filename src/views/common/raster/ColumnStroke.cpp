#include "views/common/raster/ColumnStroke.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QPainter>
#include <QPainterPath>

namespace viruro::ColumnStroke {

namespace {

// Wide enough that a band's slices rarely overflow, narrow enough that its outline is short.
constexpr int bandColumns = 128;

// A segment of the path: its elements and the x its points span.
struct Segment {
    int first; // its first element after the point it starts from
    int last;
    double left;
    double right;
};

// The segments of a single run whose points never go back in x; empty for any other path.
std::vector<Segment> segments(const QPainterPath& path)
{
    std::vector<Segment> result;
    const int count = path.elementCount();
    if (count < 2 || !path.elementAt(0).isMoveTo())
        return {};
    double previous = path.elementAt(0).x;
    for (int i = 1; i < count;) {
        const QPainterPath::Element& element = path.elementAt(i);
        const int length = element.isLineTo() ? 1 : element.isCurveTo() ? 3 : 0;
        if (length == 0 || i + length > count)
            return {};
        Segment segment{i, i + length - 1, previous, previous};
        for (int k = i; k <= segment.last; ++k) {
            const double x = path.elementAt(k).x;
            if (!std::isfinite(x) || x < previous)
                return {};
            previous = x;
        }
        segment.right = previous;
        result.push_back(segment);
        i += length;
    }
    return result;
}

} // namespace

void draw(QPainter& painter, const QPainterPath& path)
{
    const QPen pen = painter.pen();
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    // A dash pattern runs on from the start of the path, which a band's part would restart.
    if (pen.style() != Qt::SolidLine || pen.isCosmetic() || device.type() > QTransform::TxScale || !(scale > 0)) {
        painter.drawPath(path);
        return;
    }
    const std::vector<Segment> parts = segments(path);
    if (parts.empty()) {
        painter.drawPath(path);
        return;
    }
    // How far the stroke reaches beside its curve (a square cap or a miter reaches past half
    // the width), with a pixel to spare for anti-aliasing.
    const bool miters = pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin;
    const double reach = pen.widthF() / 2 * (miters ? std::max(pen.miterLimit(), 1.5) : 1.5) + 2 / scale;
    const auto toDevice = [&](double x) { return x * scale + device.dx(); };
    const auto toLogical = [&](double x) { return (x - device.dx()) / scale; };
    const int start = static_cast<int>(std::floor(toDevice(parts.front().left - reach)));
    const int end = static_cast<int>(std::ceil(toDevice(parts.back().right + reach)));
    if (end - start <= bandColumns) {
        painter.drawPath(path);
        return;
    }
    const QRectF bounds = path.controlPointRect().adjusted(-reach, -reach, reach, reach);

    std::size_t first = 0;
    for (int column = start; column < end; column += bandColumns) {
        const double left = toLogical(column);
        const double right = toLogical(column + bandColumns);
        // Segments end in x order, so the first one to reach this band only moves on.
        while (first < parts.size() && parts[first].right < left - reach)
            ++first;
        std::size_t last = first;
        while (last < parts.size() && parts[last].left <= right + reach)
            ++last;
        if (last == first)
            continue;
        QPainterPath band;
        band.reserve(parts[last - 1].last - parts[first].first + 2);
        band.moveTo(path.elementAt(parts[first].first - 1));
        for (std::size_t s = first; s < last; ++s) {
            const Segment& segment = parts[s];
            if (segment.last == segment.first)
                band.lineTo(path.elementAt(segment.first));
            else
                band.cubicTo(path.elementAt(segment.first), path.elementAt(segment.first + 1),
                    path.elementAt(segment.last));
        }
        painter.save();
        painter.setClipRect(QRectF(left, bounds.top(), right - left, bounds.height()), Qt::IntersectClip);
        painter.drawPath(band);
        painter.restore();
    }
}

} // namespace viruro::ColumnStroke
