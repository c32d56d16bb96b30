/*
 * Tests the app's light and dark palettes and its style against contrast thresholds: secondary
 * text on window and list backgrounds, the outline of radio and check indicators in the dark
 * palette, and tooltips following the applied appearance mode. DisplayColors::contrast does the
 * measuring. over first blends a translucent colour onto its background, and AppearanceRestorer
 * puts back the global palette, tooltip palette and style that the tooltip test changes.
 */
#include <algorithm>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/AppStyle.h"
#include "app/Appearance.h"
#include "views/common/DisplayColors.h"

namespace viruro {
namespace {

// Body text needs 4.5:1, the parts of a control 3:1.
using DisplayColors::contrast;

// Blends each channel as top·a + bottom·(1−a), and the result is opaque; for example, white at
// alpha 0.5 over black gives 0.5 grey.
QColor over(const QColor& top, const QColor& bottom)
{
    const float a = top.alphaF();
    QColor result;
    result.setRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
        top.blueF() * a + bottom.blueF() * (1 - a));
    return result;
}

TEST(AppearanceTest, SecondaryTextReadsAsBodyTextOnWindowsAndListsInBothAppearances)
{
    for (const QPalette& palette : {Appearance::lightPalette(), Appearance::darkPalette()}) {
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base}) {
            const QColor background = palette.color(role);
            // Secondary text is blended over each background before measuring, so any transparency
            // in it counts against its contrast.
            const QColor text = over(DisplayColors::color(ColorRole::secondary, palette), background);
            EXPECT_GE(contrast(text, background), 4.5) << background.name().toStdString();
        }
    }
}

TEST(AppearanceTest, RadioButtonsAndCheckBoxesShowTheirOutlineInTheDark)
{
    AppStyle style;
    const QPalette dark = Appearance::darkPalette();
    const QColor window = dark.color(QPalette::Window);
    struct Case {
        std::unique_ptr<QAbstractButton> button;
        QStyle::SubElement indicator;
    };
    // Each case pairs a button with the sub-element whose rectangle holds its indicator.
    Case cases[]{{std::make_unique<QRadioButton>(QStringLiteral("Standalone")), QStyle::SE_RadioButtonIndicator},
        {std::make_unique<QCheckBox>(QStringLiteral("Record audio")), QStyle::SE_CheckBoxIndicator}};
    for (Case& each : cases) {
        QAbstractButton& button = *each.button;
        button.setStyle(&style);
        button.setPalette(dark);
        // Auto-fill paints the window colour behind the button, so pixels around the indicator
        // match the window and add no contrast.
        button.setAutoFillBackground(true);
        button.resize(button.sizeHint());
        QStyleOptionButton option;
        // The option is built from the button, so subElementRect gives the rectangle the style
        // draws the indicator into.
        option.initFrom(&button);
        const QRect indicator = style.subElementRect(each.indicator, &option, &button);
        const QImage image = button.grab().toImage();
        double strongest = 0;
        // Keeps the strongest contrast of any pixel in the inclusive rectangle against the window
        // colour, so a single pixel at 3:1 is enough to pass.
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                strongest = std::max(strongest, contrast(image.pixelColor(x, y), window));
        EXPECT_GE(strongest, 3.0) << button.metaObject()->className();
    }
}

// Gives back the application's palette, style and tooltip palette as they were.
class AppearanceRestorer {
public:
    ~AppearanceRestorer()
    {
        QApplication::setPalette(palette_);
        QToolTip::setPalette(tooltips_);
        QApplication::setStyle(style_);
    }

private:
    // The snapshot is taken at construction, so the destructor restores it even when an ASSERT
    // leaves the test early.
    QPalette palette_ = QApplication::palette();
    QPalette tooltips_ = QToolTip::palette();
    QString style_ = QApplication::style()->name();
};

// Tooltips keep a palette of their own, which the application's does not reach; at the start
// the desktop's theme gives them its (light) one. The appearance gives them its own, from
// the start and on every change, and either reads.
TEST(AppearanceTest, TooltipsTakeTheAppearancesPalette)
{
    const AppearanceRestorer restorer;
    auto& application = *qobject_cast<QApplication*>(QCoreApplication::instance());
    // Tooltips start on the light palette, so a dark tip can only come from apply.
    QToolTip::setPalette(Appearance::lightPalette());
    QWidget anchor;
    anchor.show();
    // Finds the tooltip among the top-level widgets as a visible QTipLabel, or returns null when
    // no tip shows.
    const auto shownTip = [&]() -> QWidget* {
        QToolTip::showText(anchor.mapToGlobal(QPoint(4, 4)), QStringLiteral("Saturday Matinee"), &anchor);
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->inherits("QTipLabel") && window->isVisible())
                return window;
        return nullptr;
    };
    // Dark, light, then dark again checks that the tooltip palette follows each change, not just
    // the first.
    for (const AppearanceMode mode : {AppearanceMode::dark, AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::apply(application, mode, Appearance::lightPalette());
        const bool dark = mode == AppearanceMode::dark;
        const QPalette expected = dark ? Appearance::darkPalette() : Appearance::lightPalette();
        const QWidget* tip = shownTip();
        ASSERT_NE(tip, nullptr);
        for (const QPalette::ColorRole role : {QPalette::ToolTipBase, QPalette::ToolTipText})
            EXPECT_EQ(tip->palette().color(role), expected.color(role)) << (dark ? "dark" : "light");
        EXPECT_GE(contrast(expected.color(QPalette::ToolTipText), expected.color(QPalette::ToolTipBase)),
            DisplayColors::textContrast);
        // Hiding the tip lets each round look at a tip shown after that round's apply.
        QToolTip::hideText();
    }
}

} // namespace
} // namespace viruro
