#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <QObject>

#include "common/Clock.h"
#include "common/Date.h"
#include "common/RingBuffer.h"
#include "measurement/spectrum/FeedbackDetector.h"
#include "measurement/spectrum/FeedbackWarning.h"
#include "measurement/LevelStatistics.h"
#include "measurement/MeasurementInterval.h"
#include "measurement/spectrum/SpectrumResolution.h"
#include "meter/BandDisplay.h"
#include "meter/GraphMarker.h"
#include "meter/GraphPoint.h"
#include "meter/PeakHold.h"
#include "meter/SpectrogramHistory.h"

namespace viruro {

using GraphPoints = RingBuffer<GraphPoint>;
using GraphMarkers = std::vector<GraphMarker>;
using BandLevels = std::optional<std::vector<double>>;
// The sixth-, twelfth- and twenty-fourth-octave displays.
using FineDisplays = std::map<SpectrumResolution, BandDisplay>;

// The observable display state of the meter: it turns measurement intervals into the
// current level, the signal and clip flags, the statistics, the level graph with its cue
// markers, the smoothed bands with peak holds, the spectrogram, the dominant frequency
// and the feedback warning.
//
// It starts no timers: every cadence is measured between the dates given to successive
// intervals, so live, mirrored and replayed intervals behave alike. Main thread only.
// Each notify signal is emitted at most once per call, after the call has finished
// updating every field, and only when its fields changed.
class MeterModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<double> level READ level NOTIFY levelChanged)
    Q_PROPERTY(viruro::LevelStatistics statistics READ statistics NOTIFY statisticsChanged)
    Q_PROPERTY(viruro::GraphPoints graphPoints READ graphPoints NOTIFY graphPointsChanged)
    Q_PROPERTY(viruro::GraphMarkers markers READ markers NOTIFY markersChanged)
    Q_PROPERTY(bool hasSignal READ hasSignal NOTIFY hasSignalChanged)
    Q_PROPERTY(bool isClipping READ isClipping NOTIFY isClippingChanged)
    Q_PROPERTY(viruro::BandLevels bandLevels READ bandLevels NOTIFY spectrumChanged)
    Q_PROPERTY(viruro::BandLevels bandPeaks READ bandPeaks NOTIFY spectrumChanged)
    Q_PROPERTY(std::optional<double> dominantFrequency READ dominantFrequency NOTIFY dominantFrequencyChanged)
    Q_PROPERTY(std::optional<viruro::FeedbackWarning> feedbackWarning READ feedbackWarning NOTIFY feedbackWarningChanged)
    Q_PROPERTY(viruro::FineDisplays fineDisplays READ fineDisplays NOTIFY spectrumChanged)
    Q_PROPERTY(viruro::SpectrogramHistory spectrogram READ spectrogram NOTIFY spectrogramChanged)
    Q_PROPERTY(bool detectsFeedback READ detectsFeedback WRITE setDetectsFeedback NOTIFY detectsFeedbackChanged)
    Q_PROPERTY(bool suspendsFeedbackDetection READ suspendsFeedbackDetection WRITE setSuspendsFeedbackDetection
                   NOTIFY suspendsFeedbackDetectionChanged)
    Q_PROPERTY(double graphDuration READ graphDuration WRITE setGraphDuration NOTIFY graphDurationChanged)

public:
    static constexpr double defaultGraphDuration = 60;
    static constexpr double minimumGraphDuration = 10;
    static constexpr double maximumGraphDuration = 600;

    // `clock` gives the current time only for trimming an empty graph when the graph
    // duration changes; every other cadence runs on the dates given to ingest().
    explicit MeterModel(const Clock& clock, QObject* parent = nullptr);

    // The only feed: one interval with the date it stands for.
    void ingest(const MeasurementInterval& interval, Date date);
    // Appends a cue marker and trims the graph with `date` as now.
    void addMarker(const std::string& label, Date date);
    // Returns to the initial display state; the point identifiers, the graph duration and
    // the feedback settings stay.
    void resetAll();
    // The input stopped measuring: forgets its last level, graph, spectrum, spectrogram,
    // dominant frequency, feedback warning and flags, so nothing frozen looks measured now.
    // The statistics and the cue markers stay.
    void clearReadings();
    void resetStatistics();
    void restoreStatistics(const LevelStatistics& statistics);

    const std::optional<double>& level() const { return level_; }
    const LevelStatistics& statistics() const { return statistics_; }
    const GraphPoints& graphPoints() const { return graphPoints_; }
    const GraphMarkers& markers() const { return markers_; }
    bool hasSignal() const { return hasSignal_; }
    bool isClipping() const { return isClipping_; }
    const BandLevels& bandLevels() const { return bandLevels_; }
    const BandLevels& bandPeaks() const { return bandPeaks_; }
    const std::optional<double>& dominantFrequency() const { return dominantFrequency_; }
    const std::optional<FeedbackWarning>& feedbackWarning() const { return feedbackWarning_; }
    const FineDisplays& fineDisplays() const { return fineDisplays_; }
    const SpectrogramHistory& spectrogram() const { return spectrogram_; }

    // What a spectrum display draws at `resolution`; absent before the first spectrum.
    std::optional<BandDisplay> display(SpectrumResolution resolution) const;

    bool detectsFeedback() const { return detectsFeedback_; }
    // Every assignment of false, also a repeated one, clears the feedback state.
    void setDetectsFeedback(bool detects);
    bool suspendsFeedbackDetection() const { return suspendsFeedbackDetection_; }
    // Every assignment of true, also a repeated one, clears the feedback state.
    void setSuspendsFeedbackDetection(bool suspends);

    // Seconds of level graph; the spectrogram keeps ten columns a second for as long plus
    // one second.
    double graphDuration() const { return graphDuration_; }
    // Takes a finite value from 10 to 600 s, anything else as 60 s. Every assignment, also
    // of the current value, trims the graph and sizes the spectrogram.
    void setGraphDuration(double seconds);

    // The spectrogram columns kept for a graph duration.
    static int spectrogramCapacity(double graphDuration);

signals:
    void levelChanged();
    void statisticsChanged();
    void graphPointsChanged();
    void markersChanged();
    void hasSignalChanged();
    void isClippingChanged();
    // bandLevels, bandPeaks or fineDisplays.
    void spectrumChanged();
    void dominantFrequencyChanged();
    void feedbackWarningChanged();
    void spectrogramChanged();
    void detectsFeedbackChanged();
    void suspendsFeedbackDetectionChanged();
    void graphDurationChanged();

private:
    enum Change : unsigned {
        levelChange = 1u << 0,
        statisticsChange = 1u << 1,
        graphPointsChange = 1u << 2,
        markersChange = 1u << 3,
        hasSignalChange = 1u << 4,
        isClippingChange = 1u << 5,
        spectrumChange = 1u << 6,
        dominantFrequencyChange = 1u << 7,
        feedbackWarningChange = 1u << 8,
        spectrogramChange = 1u << 9,
        detectsFeedbackChange = 1u << 10,
        suspendsFeedbackDetectionChange = 1u << 11,
        graphDurationChange = 1u << 12,
    };

    template <typename T>
    void assign(T& field, const T& value, Change change);
    void publish();

    void ingestSpectrum(const Spectrum& spectrum, Date now);
    void updateFineDisplays(Date now, double elapsed);
    void setStatistics(const LevelStatistics& statistics);
    void trimGraph(Date now);
    void clearFeedback();
    void forgetReadings();

    const Clock& clock_;
    unsigned changes_ = 0;

    std::optional<double> level_;
    LevelStatistics statistics_;
    GraphPoints graphPoints_;
    GraphMarkers markers_;
    bool hasSignal_ = true;
    bool isClipping_ = false;
    BandLevels bandLevels_;
    BandLevels bandPeaks_;
    std::optional<double> dominantFrequency_;
    std::optional<FeedbackWarning> feedbackWarning_;
    FineDisplays fineDisplays_;
    SpectrogramHistory spectrogram_;
    bool detectsFeedback_ = true;
    bool suspendsFeedbackDetection_ = false;
    double graphDuration_ = defaultGraphDuration;

    LevelStatistics liveStatistics_;
    Date lastGraphDate_ = distantPast;
    Date lastStatisticsDate_ = distantPast;
    std::optional<Date> silentSince_;
    Date lastClipDate_ = distantPast;
    std::int64_t nextPointID_ = 0;
    Date lastFrequencyDate_ = distantPast;
    PeakHold thirdPeakHold_; // bandPeaks with the moment each was last set
    FeedbackDetector feedbackDetector_;
    std::optional<Date> lastSpectrumDate_;
    std::vector<double> smoothedFine_;
    std::map<SpectrumResolution, PeakHold> finePeakHolds_;
    std::vector<double> groupedScratch_;
};

} // namespace viruro
