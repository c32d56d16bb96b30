/*
 * Checks DisplayColors' contrast measure against known ratios, and that textColor shifts each
 * status hue just far enough to reach textContrast against the palette's window and base colours,
 * or against a face that is passed in. Every appearance from test::appearances() is checked, and
 * roles whose colour already reads must come back unchanged.
 */
#include <algorithm>
#include <array>

#include <QColor>

#include <gtest/gtest.h>

#include "TestAppearances.h"
#include "views/common/DisplayColors.h"

using namespace viruro;

TEST(DisplayColorsContrast, MeasuresAsTheAccessibilityGuidelinesDo)
{
    // One pair and its expected ratio; the first two rows show that the order of a and b does not
    // matter.
    struct Case {
        QColor a;
        QColor b;
        double ratio;
    };
    const Case cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::black, 21.0},
        {QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77), 1.0},
        // The two greys either side of 4.5:1 on white.
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {QColor(0xFF, 0x3B, 0x30), QColor(0xEF, 0xEF, 0xEF), 3.085},
    };
    // A tolerance of 0.005 tells 4.54 from 4.48 and checks 3.085 to its third decimal.
    for (const Case& c : cases)
        EXPECT_NEAR(DisplayColors::contrast(c.a, c.b), c.ratio, 0.005)
            << c.a.name().toStdString() << " on " << c.b.name().toStdString();
}

// A status hue as text takes the shade of its hue that just reads on the window and on lists:
// darker in the light appearance, lighter in the dark one, and as it is where it reads already.
TEST(DisplayColorsText, StatusHuesTakeTheShadeThatJustReadsOnWindowsAndLists)
{
    for (const auto& [appearance, palette] : test::appearances()) {
        const std::array backgrounds{palette.color(QPalette::Window), palette.color(QPalette::Base)};
        for (const ColorRole role : {ColorRole::orange, ColorRole::red, ColorRole::green, ColorRole::yellow}) {
            const QColor plain = DisplayColors::color(role, palette);
            const QColor text = DisplayColors::textColor(role, palette);
            const std::string shown = appearance.toStdString() + " " + plain.name().toStdString();
            // 21 is the largest possible ratio, so the minimum starts there.
            double weakest = 21;
            for (const QColor& background : backgrounds)
                weakest = std::min(weakest, DisplayColors::contrast(text, background));
            EXPECT_GE(weakest, DisplayColors::textContrast) << shown;
            double plainWeakest = 21;
            for (const QColor& background : backgrounds)
                plainWeakest = std::min(plainWeakest, DisplayColors::contrast(plain, background));
            // A hue that already reaches textContrast on both backgrounds must be returned as it
            // is, and the shade checks below are skipped.
            if (plainWeakest >= DisplayColors::textContrast) {
                EXPECT_EQ(text, plain) << shown;
                continue;
            }
            // Clearing the threshold by less than 0.15 shows the shade moved no further than it
            // had to.
            EXPECT_LT(weakest, DisplayColors::textContrast + 0.15) << shown << ": further than it takes";
            // The hue may drift by at most 2 degrees, so only lightness is meant to change.
            EXPECT_NEAR(text.hsvHue(), plain.hsvHue(), 2) << shown;
            if (DisplayColors::isDark(palette))
                EXPECT_GT(text.lightness(), plain.lightness()) << shown;
            else
                EXPECT_LT(text.lightness(), plain.lightness()) << shown;
        }
        // The other roles are text colours already.
        for (const ColorRole role : {ColorRole::primary, ColorRole::secondary, ColorRole::accent})
            EXPECT_EQ(DisplayColors::textColor(role, palette), DisplayColors::color(role, palette));
    }
}

TEST(DisplayColorsText, OnAFaceOfItsOwnTheShadeReadsOnEachPart)
{
    const QPalette dark = test::darkPalette();
    // A dark button's face, lightest and darkest rows.
    const std::array face{QColor(0x53, 0x53, 0x56), QColor(0x44, 0x44, 0x46)};
    // The face colours take the place of the palette backgrounds, so the red must read on both
    // rows.
    const QColor text = DisplayColors::textColor(ColorRole::red, dark, face);
    for (const QColor& part : face)
        EXPECT_GE(DisplayColors::contrast(text, part), DisplayColors::textContrast) << part.name().toStdString();
    // With an empty face list there is nothing to read against, and the plain colour comes back.
    EXPECT_EQ(DisplayColors::textColor(ColorRole::red, dark, {}), DisplayColors::color(ColorRole::red, dark));
}
