#include <QApplication>
#include <QFontMetrics>
#include <QToolButton>

#include <gtest/gtest.h>

#include "TestAppearances.h"
#include "TestDates.h"
#include "model/AppSettings.h"
#include "views/meter/spectrum/SpectrumOptionsMenu.h"
#include "views/show/SessionSummaryView.h"

using namespace viruro;
using namespace viruro::test;

namespace {

// A run of columns that hold ink, with the rows its ink spans.
struct Run {
    int first;
    int last;
    int top;
    int bottom;
};

// The runs of columns of `image` that hold ink: a pixel far from the one at the start of
// its row, which lies in the button's padding. The frame's edges are left out.
std::vector<Run> inkColumns(const QImage& image)
{
    constexpr int edge = 3;
    std::vector<Run> runs;
    for (int x = edge; x < image.width() - edge; ++x) {
        int top = image.height();
        int bottom = -1;
        for (int y = edge; y < image.height() - edge; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            const QColor background = image.pixelColor(edge, y);
            const int difference = std::max({std::abs(pixel.red() - background.red()),
                std::abs(pixel.green() - background.green()), std::abs(pixel.blue() - background.blue())});
            if (difference > 80) {
                top = std::min(top, y);
                bottom = y;
            }
        }
        if (bottom < 0)
            continue;
        if (!runs.empty() && runs.back().last == x - 1) {
            Run& run = runs.back();
            run.last = x;
            run.top = std::min(run.top, top);
            run.bottom = std::max(run.bottom, bottom);
        } else {
            runs.push_back({x, x, top, bottom});
        }
    }
    return runs;
}

// The button's text is drawn whole and its arrow after it, clear of it and level with the
// middle of its capitals.
void expectArrowAfterText(QToolButton& button, const QString& name)
{
    const QImage image = button.grab().toImage();
    keepRender(image.scaled(image.size() * 4), name + QStringLiteral(".png"));
    const std::vector<Run> runs = inkColumns(image);
    ASSERT_GE(runs.size(), 2u) << name.toStdString();
    const Run arrow = runs.back();
    const Run& lastLetter = runs[runs.size() - 2];
    const Run& capital = runs.front();
    const int textWidth = lastLetter.last - capital.first + 1;
    EXPECT_GE(textWidth, QFontMetrics(button.font()).tightBoundingRect(button.text()).width() - 3)
        << name.toStdString() << ": the arrow covers the end of the text";
    EXPECT_GE(arrow.first - lastLetter.last, 3) << name.toStdString() << ": the arrow touches the text";
    const double capitalHeight = capital.bottom - capital.top + 1;
    EXPECT_LE(std::abs((arrow.top + arrow.bottom) / 2.0 - (capital.top + capital.bottom) / 2.0), capitalHeight / 4)
        << name.toStdString() << ": the arrow stands in a corner, not beside the text";
}

} // namespace

// The summary's Export menu and the spectrum's options, in both appearances.
TEST(MenuButtonTest, TheArrowStandsAfterTheText)
{
    for (const auto& [appearance, palette] : appearances()) {
        const AppearanceScope scope(palette);
        ManualClock clock{at(0)};
        ShowSession session("Friday Night", at(0), "A / Fast", std::string("2026-12-11T19-30-00"));
        session.end = at(7200);
        SessionSummaryView sheet(session, clock);
        sheet.show();
        QApplication::processEvents();
        keepRender(sheet.grab().toImage(), QStringLiteral("summary-%1.png").arg(appearance));
        auto* exportButton = sheet.findChild<QToolButton*>();
        ASSERT_NE(exportButton, nullptr);
        ASSERT_EQ(exportButton->text(), "Export");
        expectArrowAfterText(*exportButton, QStringLiteral("summary-export-%1").arg(appearance));

        AppSettings settings{nullptr, nullptr};
        SpectrumOptionsMenu options(settings);
        options.setSize(11);
        options.show();
        QApplication::processEvents();
        expectArrowAfterText(options, QStringLiteral("spectrum-options-%1").arg(appearance));
    }
}
