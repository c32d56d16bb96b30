/*
 * Tests for the microphone correction section and its response chart. CorrectionSection writes
 * test files into the fixture's folder. The section tests load those files, then check which
 * widgets are shown, the error text, and what the settings hold, including after reopening. The
 * chart tests call ResponseChart's static helpers for sample frequencies, axis range, marks and
 * the spoken summary, and render a flat curve to see where its line lands.
 */
#include <cmath>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "SettingsFixture.h"
#include "views/common/ElidedLabel.h"
#include "views/settings/calibration/MicrophoneCorrectionSection.h"
#include "views/settings/calibration/ResponseChart.h"
#include "views/common/RoleLabel.h"
#include "views/settings/SettingsSection.h"
#include "views/common/Typography.h"
#include "measurement/spectrum/Spectrum.h"

using namespace viruro;
using namespace viruro::test;

namespace {

struct CorrectionSection : SettingsFixture {
    // Returns the full path, ready for loadFile. If the file cannot be opened, the test is marked
    // failed but the path is still returned.
    QString write(const char* name, const QByteArray& contents)
    {
        const QString file = dir.filePath(QString::fromLatin1(name));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
        return file;
    }
};

// A flat curve of `count` points 0.01 Hz apart from 20 Hz: 20,000 points make about
// 300 kB, a million about 15 MB.
QByteArray denseCurve(int count)
{
    QByteArray text;
    // Each line is a frequency and a 0.0 level. Dividing by 100 gives 0.01 Hz steps, so i = 150
    // writes "21.50 0.0".
    for (int i = 0; i < count; ++i)
        text += QByteArray::number(20 + i / 100.0, 'f', 2) + " 0.0\n";
    return text;
}

MicrophoneCorrection curve(std::vector<MicrophoneCorrection::Point> points)
{
    return MicrophoneCorrection("curve.txt", std::move(points));
}

// Uses isHidden, not isVisible, so the checks hold although the section is never shown on screen.
bool shown(QWidget& widget)
{
    return !widget.isHidden();
}

} // namespace

TEST_F(CorrectionSection, LoadsReplacesAndRemovesAFile)
{
    MicrophoneCorrectionSection section(*settings);
    auto& none = child<RoleLabel>(section, "noCorrectionFile");
    auto& name = child<ElidedLabel>(section, "correctionFile");
    auto& covers = child<QLabel>(section, "covers");
    auto& chart = child<ResponseChart>(section, "responseChart");
    auto& remove = child<QPushButton>(section, "removeCorrection");
    auto& load = child<QPushButton>(section, "loadCorrection");

    EXPECT_TRUE(shown(none));
    EXPECT_EQ(none.text(), "None");
    EXPECT_FALSE(shown(name) || shown(covers) || shown(chart) || shown(remove));
    EXPECT_EQ(load.text(), "Load Correction File\u2026");
    // With no file loaded, the section footer is the fixed help text.
    EXPECT_EQ(section.findChild<SettingsSection*>()->footer(), MicrophoneCorrectionSection::helpText);

    // The line starting with '*' is skipped as a comment, leaving five points from 20 Hz to 20
    // kHz, as the covers text confirms.
    const QString file = write("ECM8000 serial 4711 on-axis 0 degrees.frd",
        "* maker's comment\n20 -2.5\n100 -0.5\n1000 0\n10000 1.5\n20000 -3\n");
    section.loadFile(file);
    EXPECT_FALSE(section.loadError());
    EXPECT_FALSE(shown(none));
    EXPECT_TRUE(shown(name) && shown(covers) && shown(chart) && shown(remove));
    EXPECT_EQ(name.text(), "ECM8000 serial 4711 on-axis 0 degrees.frd");
    // Narrowed to 80 px so the long name is elided in the middle, keeping its start and its
    // extension.
    name.resize(80, 20);
    EXPECT_TRUE(name.shownText().startsWith("ECM"));
    EXPECT_TRUE(name.shownText().endsWith(".frd"));
    EXPECT_TRUE(name.shownText().contains(QChar(0x2026)));
    EXPECT_EQ(covers.text(), "20.0 Hz \u2013 20.0 kHz, 5 points");
    EXPECT_EQ(load.text(), "Replace\u2026");
    // The chart shows exactly the correction that was stored in the settings.
    EXPECT_EQ(chart.correction(), *settings->microphoneCorrection());
    const auto reopened = open();
    ASSERT_TRUE(reopened->microphoneCorrection());
    EXPECT_EQ(reopened->microphoneCorrection()->name, "ECM8000 serial 4711 on-axis 0 degrees.frd");
    EXPECT_EQ(reopened->microphoneCorrection()->points.size(), 5u);

    section.remove();
    EXPECT_FALSE(settings->microphoneCorrection());
    EXPECT_TRUE(shown(none));
    EXPECT_FALSE(shown(remove));
    EXPECT_FALSE(open()->microphoneCorrection());
}

TEST_F(CorrectionSection, AFailedLoadExplainsWhyAndKeepsTheCorrectionInForce)
{
    MicrophoneCorrectionSection section(*settings);
    const QString good = write("good.txt", "100 1\n1000 0\n10000 -1\n");
    section.loadFile(good);
    const MicrophoneCorrection loaded = *settings->microphoneCorrection();

    // Each file fails for a different reason. two.txt repeats 1000 Hz, and loud.txt has a 45 dB
    // level. latin1.txt holds a byte the text reader rejects. The missing file and the folder both
    // count as unreadable. 20,000 points are too many, and a million points make the file too
    // large.
    const std::pair<QString, QString> failures[] = {
        {write("words.txt", "frequency response\nnone here\n"), "That file doesn't contain frequency and level columns."},
        {write("two.txt", "100 1\n1000 0\n1000 2\n"), "That file has too few frequencies to describe a microphone."},
        {write("loud.txt", "100 45\n1000 0\n10000 -1\n"),
            "That file's levels are outside the range of a measurement microphone."},
        {write("latin1.txt", "100 1\n1000 0\n10000 -1\n# r\xE9ponse\n"), "That file couldn't be read as text."},
        {dir.filePath("missing.txt"), "That file couldn't be read as text."},
        {dir.path(), "That file couldn't be read as text."},
        {write("dense.txt", denseCurve(20'000)), "That file has too many frequencies to describe a microphone."},
        {write("huge.txt", denseCurve(1'000'000)), "That file is too large to be a microphone correction."},
    };
    auto& warning = child<QWidget>(section, "loadWarning");
    // After every failure the warning shows the message as its accessible name, and the earlier
    // correction stays stored.
    for (const auto& [file, text] : failures) {
        section.loadFile(file);
        EXPECT_EQ(section.loadError(), text) << file.toStdString();
        EXPECT_TRUE(shown(warning));
        EXPECT_EQ(warning.accessibleName(), text);
        EXPECT_EQ(settings->microphoneCorrection(), loaded);
    }

    // Cancelling the open panel changes nothing, the warning included.
    section.setFileChooser([](QWidget*) { return std::nullopt; });
    section.load();
    EXPECT_TRUE(section.loadError());

    // A good load clears the warning; so does Remove after another failure.
    section.setFileChooser([&](QWidget*) { return good; });
    section.load();
    EXPECT_FALSE(section.loadError());
    EXPECT_FALSE(shown(warning));
    section.loadFile(dir.filePath("missing.txt"));
    // Remove clears a warning left by the failed load just before it.
    section.remove();
    EXPECT_FALSE(section.loadError());
    EXPECT_FALSE(shown(warning));
    EXPECT_FALSE(settings->microphoneCorrection());
}

TEST_F(CorrectionSection, ATextFileWithAByteOrderMarkLoads)
{
    // The name is the file name without its folder, and the byte-order mark does not stop parsing.
    const auto result = MicrophoneCorrectionSection::read(write("bom.txt", "\xEF\xBB\xBF" "100 1\n1000 0\n10000 -1\n"));
    ASSERT_TRUE(std::holds_alternative<MicrophoneCorrection>(result));
    EXPECT_EQ(std::get<MicrophoneCorrection>(result).name, "bom.txt");
}

TEST(ResponseChartTest, SamplesTwelveFrequenciesPerOctave)
{
    const auto& frequencies = ResponseChart::frequencies();
    // 120 samples at twelve per octave cover ten octaves from 20 Hz. The last is 20·2^(119/12),
    // about 19.3 kHz.
    ASSERT_EQ(frequencies.size(), 120u);
    EXPECT_EQ(frequencies.front(), 20);
    EXPECT_NEAR(frequencies.back(), 20 * std::pow(2.0, 119 / 12.0), 1e-9);
    QStringList labels;
    for (double mark : ResponseChart::frequencyMarks())
        labels << QString::fromStdString(Spectrum::shortLabel(mark));
    // The marks sit two octaves apart, each four times the one before.
    EXPECT_EQ(labels, (QStringList{"31", "125", "500", "2k", "8k"}));
}

TEST(ResponseChartTest, LevelAxisSpansTheLargestDeviation)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        MicrophoneCorrection correction;
        double span;
        QString summary;
    };
    // A flat curve still gets an axis of ±3 dB. A 2.2 dB deviation widens it to ±4, and a curve
    // held at +20 dB gives ±21. The summary reads the curve at 50 Hz and 10 kHz.
    const Case cases[] = {
        {curve({{20, 0}, {1000, 0}, {20000, 0}}), 3, "0.0 dB at 50 hertz, 0.0 dB at 10 kilohertz"},
        {curve({{20, 2.2}, {1000, 0}, {20000, 0}}), 4, "1.7 dB at 50 hertz, 0.0 dB at 10 kilohertz"},
        // Held at +20 dB where it lies further above its 1 kHz value.
        {curve({{20, 25}, {50, 25}, {1000, 0}, {20000, -1}}), 21, "20.0 dB at 50 hertz, -0.8 dB at 10 kilohertz"},
    };
    for (const Case& c : cases) {
        const auto points = ResponseChart::points(c.correction);
        EXPECT_EQ(ResponseChart::levelDomain(points), (ClosedRange<double>{-c.span, c.span}));
        EXPECT_EQ(ResponseChart::summary(c.correction), c.summary);
        for (const QPointF& point : points)
            EXPECT_LE(std::abs(point.y()), 20);
    }
    EXPECT_EQ(ResponseChart::levelLabel(6), "+6 dB");
    EXPECT_EQ(ResponseChart::levelLabel(0), "0 dB");
    EXPECT_EQ(ResponseChart::levelLabel(-6), "-6 dB");
    QStringList labels;
    for (const AxisMark& mark : ResponseChart::levelMarks({-4, 4}))
        labels << mark.label;
    EXPECT_EQ(labels, (QStringList{"-4 dB", "-2 dB", "0 dB", "+2 dB", "+4 dB"}));
    // Even the widest axis keeps five marks.
    EXPECT_EQ(ResponseChart::levelMarks({-21, 21}).size(), 5u);

    ResponseChart chart(cases[0].correction);
    EXPECT_EQ(chart.accessibleName(), "Microphone response relative to 1 kilohertz");
    EXPECT_EQ(chart.accessibleDescription(), cases[0].summary);
    QLocale::setDefault(QLocale::c());
}

TEST(ResponseChartTest, DrawsTheFlatLineOnTheZeroRule)
{
    ResponseChart chart(curve({{20, 0}, {1000, 0}, {20000, 0}}));
    chart.resize(320, chart.sizeHint().height());
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    chart.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Half way across, the accent line crosses the middle of the plot, where 0 dB lies.
    const QColor accent = DisplayColors::color(ColorRole::accent, chart.palette());
    int accentRow = -1;
    for (int y = 0; y < image.height(); ++y)
        if (QColor(image.pixel(150, y)) == accent)
            accentRow = y;
    ASSERT_GE(accentRow, 0);
    // The plot has a 4 px top margin, and the bottom label strip sits above a 4 px bottom margin.
    // 0 dB lies midway between 4 and plotBottom.
    const double plotBottom = chart.height() - 4 - ChartAxes::bottomLabelHeight(Typography::font(TextStyle::caption2));
    EXPECT_NEAR(accentRow, (4 + plotBottom) / 2, 2);
}
