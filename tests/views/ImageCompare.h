#pragma once

#include <algorithm>
#include <cstdlib>

#include <QImage>

namespace viruro::test {

struct ImageDifference {
    int worst = 0;     // the largest difference of any channel
    int differing = 0; // pixels that differ by more than the tolerance
};

// Compares two images of one size channel by channel; the pixels that differ by more than
// `tolerance` are painted red on `marked` when given.
inline ImageDifference compareImages(const QImage& a, const QImage& b, int tolerance, QImage* marked = nullptr)
{
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    ImageDifference result;
    if (marked) {
        *marked = QImage(left.size(), QImage::Format_ARGB32);
        marked->fill(Qt::white);
    }
    for (int y = 0; y < std::min(left.height(), right.height()); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < std::min(left.width(), right.width()); ++x) {
            const int d = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
            result.worst = std::max(result.worst, d);
            if (d > tolerance) {
                ++result.differing;
                if (marked)
                    marked->setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    }
    return result;
}

} // namespace viruro::test
