#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include <QColor>
#include <QImage>
#include <QRectF>

#include <gtest/gtest.h>

#include "views/common/raster/BarRaster.h"

// The bar layer covers each pixel by the share of it a bar covers: the coverage of the
// whole layer adds up to the bars' area, whatever their edges and corners.

using namespace viruro;

namespace {

double alphaSum(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(line[x]) / 255.0;
    }
    return sum;
}

struct BarCase {
    const char* name;
    QRectF rect;
    double radius;
};

} // namespace

TEST(BarRasterTest, CoversEachBarsAreaWhateverItsEdgesAndCorners)
{
    const BarCase cases[] = {
        {"whole pixels", QRectF(10, 5, 20, 60), 0},
        {"fractional edges", QRectF(10.3, 5.6, 20.45, 60.2), 0},
        {"narrower than a pixel", QRectF(10.2, 5.5, 0.6, 40.25), 0},
        {"one pixel between two columns", QRectF(10.5, 5, 1, 40), 0},
        {"rounded corners", QRectF(10.3, 5.6, 20.45, 60.2), 3},
        {"radius past half the width", QRectF(10.7, 5, 4.2, 60), 5},
        {"a thin tick", QRectF(3.25, 30.25, 40.5, 1.5), 0},
    };
    for (const auto& bar : cases) {
        SCOPED_TRACE(bar.name);
        BarRaster layer;
        layer.reset(QSize(80, 80), 1);
        layer.fill(bar.rect, bar.radius, QColor(255, 255, 255));
        const double r = std::min(bar.radius, std::min(bar.rect.width(), bar.rect.height()) / 2);
        const double area = bar.rect.width() * bar.rect.height() - (4 - std::numbers::pi) * r * r;
        // Each pixel is rounded to 1/255; a corner pixel is sampled 4 × 4.
        const double tolerance = 0.5 / 255 * 2 * (bar.rect.width() + bar.rect.height() + 4) + (r > 0 ? 0.5 : 0);
        EXPECT_NEAR(alphaSum(layer.image()), area, tolerance);
        // Inside, away from the edges, a pixel is the colour itself.
        const QPoint middle = bar.rect.center().toPoint();
        if (bar.rect.width() >= 3 && bar.rect.height() >= 3) {
            EXPECT_EQ(layer.image().pixel(middle), qRgba(255, 255, 255, 255));
        }
    }
}

TEST(BarRasterTest, ABarOverAnotherIsLaidOverIt)
{
    BarRaster layer;
    layer.reset(QSize(40, 40), 1);
    layer.fill(QRectF(5, 5, 20, 30), 2, QColor(0, 0, 255, 204));
    // A peak tick across the bar, partly over the clear layer beside it.
    layer.fill(QRectF(0, 20.5, 40, 1), 0, QColor(255, 255, 255, 128));

    const QImage& image = layer.image();
    const double tickAlpha = 128 / 255.0;
    const QRgb over = image.pixel(15, 20); // half covered by the tick's first row
    EXPECT_NEAR(qAlpha(over), 204 + tickAlpha * 0.5 * 255 * (1 - 0.8), 1.5);
    const QRgb beside = image.pixel(30, 20); // the tick alone, half covered
    EXPECT_NEAR(qAlpha(beside), 0.5 * 128, 1);
    const QRgb bar = image.pixel(15, 10);
    EXPECT_EQ(qAlpha(bar), 204);
    EXPECT_EQ(qBlue(bar), 204); // premultiplied
}

TEST(BarRasterTest, DropsWhatLiesOutsideTheLayerAndBarsItCannotPlace)
{
    constexpr double huge = 1e300;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    BarRaster layer;
    layer.reset(QSize(30, 30), 1);
    layer.fill(QRectF(-huge, -huge, 2 * huge, 2 * huge), 2, Qt::white);
    EXPECT_NEAR(alphaSum(layer.image()), 30 * 30 - 0.0, 0.5) << "covers the whole layer";

    layer.reset(QSize(30, 30), 1);
    for (const QRectF& rect : {QRectF(nan, 0, 10, 10), QRectF(0, 0, inf, 10), QRectF(40, 40, 10, 10),
             QRectF(-20, -20, 10, 10), QRectF(5, 5, 0, 10), QRectF(5, 5, -3, 10)})
        layer.fill(rect, 1, Qt::white);
    EXPECT_EQ(alphaSum(layer.image()), 0);

    layer.fill(QRectF(25.5, 10, 10, 10), 0, Qt::white);
    EXPECT_NEAR(alphaSum(layer.image()), 4.5 * 10, 0.1) << "only the part inside is drawn";
}
