#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "ImageCompare.h"
#include "views/common/Typography.h"

using namespace viruro::test;

namespace {

// A caption over a one-pixel rule, as the monitor's labels are drawn, with what a font
// engine or a change of the look may alter.
struct Drawing {
    QString text = QStringLiteral("Storm rolls in  −12.5 dB");
    QColor color = QColor(0x34, 0xc7, 0x59);
    QPointF offset = {};
    QFont::HintingPreference hinting = QFont::PreferDefaultHinting;
    bool rule = true;
};

QImage draw(const Drawing& drawing)
{
    QImage image(QSize(260, 48), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(drawing.offset);
    QFont font = viruro::Typography::font(15, QFont::DemiBold);
    font.setHintingPreference(drawing.hinting);
    painter.setFont(font);
    painter.setPen(drawing.color);
    painter.drawText(QPointF(10, 24), drawing.text);
    if (drawing.rule)
        painter.fillRect(QRectF(10, 34, 220, 1), drawing.color);
    return image;
}

} // namespace

// As the kept renders are compared.
TEST(CompareNearbyTest, PassesWhatAFontEngineMovesAndFailsWhatAReaderWouldSee)
{
    const QImage kept = draw({});
    struct Case {
        const char* name;
        Drawing drawing;
        bool matches;
    };
    const Case cases[] = {
        {"a fifth of a pixel to the right", {.offset = {0.2, 0}}, true},
        {"a whole pixel both ways", {.offset = {1, 1}}, true},
        {"without hinting", {.hinting = QFont::PreferNoHinting}, true},
        {"in another green", {.color = QColor(0x30, 0xd1, 0x58)}, false},
        {"with a word missing", {.text = QStringLiteral("Storm rolls in  −12.5")}, false},
        {"with other digits", {.text = QStringLiteral("Storm rolls in  −47.0 dB")}, false},
        {"without its rule", {.rule = false}, false},
        {"two pixels to the right", {.offset = {2, 0}}, false},
    };
    for (const Case& c : cases) {
        const QImage changed = draw(c.drawing);
        const ImageDifference difference = compareNearby(changed, kept, 8);
        EXPECT_EQ(difference.densest <= renderAllowance, c.matches)
            << c.name << ": " << difference.differing << " pixels differ, " << difference.densest << " in one tile";
        // What passes differs from the kept drawing at the pixel level: the exact comparison
        // would have failed it.
        if (c.matches) {
            EXPECT_GT(compareImages(changed, kept, 8).differing, 0) << c.name;
        }
    }
}
