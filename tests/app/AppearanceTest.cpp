#include <algorithm>
#include <cmath>
#include <memory>

#include <QCheckBox>
#include <QImage>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/AppStyle.h"
#include "app/Appearance.h"
#include "views/common/DisplayColors.h"

namespace viruro {
namespace {

// Contrast as the web's accessibility guidelines measure it: 4.5:1 for body text, 3:1 for
// the parts of a control.
double luminance(const QColor& color)
{
    auto linear = [](float channel) {
        return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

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
    Case cases[]{{std::make_unique<QRadioButton>(QStringLiteral("Standalone")), QStyle::SE_RadioButtonIndicator},
        {std::make_unique<QCheckBox>(QStringLiteral("Record audio")), QStyle::SE_CheckBoxIndicator}};
    for (Case& each : cases) {
        QAbstractButton& button = *each.button;
        button.setStyle(&style);
        button.setPalette(dark);
        button.setAutoFillBackground(true);
        button.resize(button.sizeHint());
        QStyleOptionButton option;
        option.initFrom(&button);
        const QRect indicator = style.subElementRect(each.indicator, &option, &button);
        const QImage image = button.grab().toImage();
        double strongest = 0;
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                strongest = std::max(strongest, contrast(image.pixelColor(x, y), window));
        EXPECT_GE(strongest, 3.0) << button.metaObject()->className();
    }
}

} // namespace
} // namespace viruro
