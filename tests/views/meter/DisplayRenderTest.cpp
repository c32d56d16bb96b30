#include <algorithm>
#include <cmath>
#include <string>

#include <QDir>
#include <QCoreApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>

#include <gtest/gtest.h>

#include "ImageCompare.h"
#include "MeterFeed.h"
#include "TestAppearances.h"
#include "common/Clock.h"
#include "model/AppSettings.h"
#include "meter/MeterModel.h"
#include "qlab/QLabClient.h"
#include "views/meter/MonitorView.h"
#include "views/meter/spectrum/SpectrogramView.h"
#include "views/meter/spectrum/SpectrumChart.h"

// The monitor drawn at the size it has in a 1600 × 1000 window, in fixed states, against
// renders kept in tests/fixtures/renders. Set VIRURO_WRITE_RENDERS to a folder to write the
// renders there instead (to make new fixtures after a deliberate change of the look). Both
// need the fonts kept in tests/fixtures/fonts, which ctest selects through FONTCONFIG_FILE.

using namespace viruro;
using namespace viruro::test;

namespace {

const QSize monitorSize(1600, 958);

QLabCue runningCue(std::string id, std::string number, std::string name, std::string type, Date started)
{
    QLabCue cue;
    cue.id = std::move(id);
    cue.number = std::move(number);
    cue.name = std::move(name);
    cue.type = std::move(type);
    cue.startedAt = started;
    cue.sampledAt = started;
    cue.actionElapsed = 0;
    return cue;
}

// A minute of show: a level swinging through the ranges, a spectrum with a slope and a
// ripple that moves, three cues.
void feedShow(MeterModel& meter, double lastLevel, std::optional<SpectralPeak> tone, bool silentEnd)
{
    meter.setGraphDuration(60);
    for (int k = 0; k <= 600; ++k) {
        const double t = k * 0.1;
        MeasurementInterval each = interval(k == 600 ? lastLevel : 76 + 12 * std::sin(t * 0.35));
        Spectrum spectrum;
        for (std::size_t i = 0; i < spectrum.bandLevels.size(); ++i)
            spectrum.bandLevels[i] = 74 - 0.8 * static_cast<double>(i) + 6 * std::sin(static_cast<double>(i) * 0.7 + t);
        for (std::size_t i = 0; i < spectrum.fineBandLevels.size(); ++i)
            spectrum.fineBandLevels[i]
                = 70 - 0.1 * static_cast<double>(i) + 9 * std::sin(static_cast<double>(i) * 0.09 + t * 0.5);
        spectrum.dominantFrequency = 1000;
        spectrum.peak = tone;
        each.spectrum = spectrum;
        if (silentEnd && k > 570)
            each = interval(40, -120);
        meter.ingest(each, at(t));
        if (k == 150 || k == 330 || k == 480)
            meter.addMarker(std::to_string(k / 30), at(t));
    }
}

struct Scene {
    const char* name;
    bool dark;
    SpectrumStyle style;
    SpectrumResolution resolution;
    double lastLevel;
    bool feedback;
    bool silentEnd;
};

QImage renderScene(const Scene& scene)
{
    ManualClock clock(at(60));
    MeterModel meter(clock);
    AppSettings settings(nullptr, nullptr);
    settings.setSpectrumStyle(scene.style);
    settings.setSpectrumResolution(scene.resolution);
    QLabClient qlab{AppClock::shared()};
    QLabCue timecode = runningCue("tc", "", "Show Timecode", "Timecode", at(20));
    timecode.timecodeStart = "01:00:00:00";
    timecode.timecodeRateIndex = 1;
    timecode.timecodeOutputType = 0;
    qlab.simulate(QLabClient::State::connected, QString("Show"),
        {runningCue("a", "12", "Storm rolls in over the harbour", "Audio", at(41.5)), timecode});

    MonitorView monitor(meter, settings, qlab, clock);
    if (scene.dark)
        monitor.setPalette(darkPalette());
    feedShow(meter, scene.lastLevel, scene.feedback ? std::optional(feedbackTone(1000)) : std::nullopt, scene.silentEnd);
    monitor.resize(monitorSize);
    monitor.show();
    // Nested layouts settle through posted requests, as in the running program.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (auto* chart = monitor.findChild<SpectrumChart*>(); chart && chart->isVisibleTo(&monitor))
        chart->hoverAt(chart->plotArea().left() + chart->plotArea().width() * 0.62);
    if (auto* spectrogram = monitor.findChild<SpectrogramView*>(); spectrogram && spectrogram->isVisibleTo(&monitor))
        spectrogram->setHover(QPointF(spectrogram->width() * 0.7, spectrogram->height() * 0.4));
    return monitor.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

const Scene scenes[] = {
    {"monitor-light-bars", false, SpectrumStyle::bars, SpectrumResolution::third, 88.4, true, false},
    {"monitor-dark-line", true, SpectrumStyle::line, SpectrumResolution::twentyFourth, 72.3, false, false},
    {"monitor-dark-bars", true, SpectrumStyle::bars, SpectrumResolution::twelfth, 97.6, true, false},
    {"monitor-light-spectrogram", false, SpectrumStyle::spectrogram, SpectrumResolution::third, 70, false, true},
};

class DisplayRenders : public ::testing::TestWithParam<Scene> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_P(DisplayRenders, DrawAsTheKeptRender)
{
    const Scene& scene = GetParam();
    ASSERT_TRUE(qEnvironmentVariable("FONTCONFIG_FILE").endsWith(QStringLiteral("tests/fixtures/fonts/fonts.conf")))
        << "run through ctest, which draws with the kept fonts";
    const QImage actual = renderScene(scene);
    const QString name = QString::fromUtf8(scene.name) + QStringLiteral(".png");
    if (const QString folder = qEnvironmentVariable("VIRURO_WRITE_RENDERS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        ASSERT_TRUE(actual.save(QDir(folder).filePath(name)));
        GTEST_SKIP() << "written to " << folder.toStdString();
    }
    const QImage expected
        = QImage(QDir(QStringLiteral(VIRURO_RENDER_FIXTURES)).filePath(name)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull()) << name.toStdString();
    ASSERT_EQ(actual.size(), expected.size());

    // Glyph edges move with the font engine (Qt's outline of a glyph even depends on which
    // other sizes of its typeface were drawn before), so each pixel is compared with its
    // neighbours in the kept render; a wrong colour or a missing label has none of its value
    // near it. The few pixels allowed beyond that in any one place are where a rasteriser
    // rounds an edge between two pixels the other way, as a new FreeType or hinting does.
    constexpr int tolerance = 8;
    QImage marked;
    const ImageDifference difference = compareNearby(actual, expected, tolerance, &marked);
    if (difference.densest > renderAllowance) {
        const QString out = QDir::temp().filePath(QString::fromUtf8(scene.name));
        actual.save(out + QStringLiteral("-actual.png"));
        marked.save(out + QStringLiteral("-difference.png"));
        ADD_FAILURE() << difference.differing << " pixels differ from all their neighbours by more than " << tolerance
                      << ", " << difference.densest << " in one tile of 16 × 16 (at most " << renderAllowance
                      << " may); see " << out.toStdString() << "-actual.png and -difference.png";
    }
}

INSTANTIATE_TEST_SUITE_P(Monitor, DisplayRenders, ::testing::ValuesIn(scenes),
    [](const ::testing::TestParamInfo<Scene>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });
