/*
 * Turns each measurement interval into the state a meter display reads: level, signal and clipping
 * flags, periodic statistics, a dated level graph with cue markers, smoothed third-octave and
 * finer band levels with held peaks, a fine-band spectrogram, a feedback warning and the dominant
 * frequency. State changes go through assign or set a bit in changes_ directly. publish then emits
 * one Qt signal per set bit and clears the mask, so ingest, the setters and the resets each end
 * with publish, and a value that did not change emits nothing. Resets move the rate-limiting dates
 * to distantPast so the next interval refreshes everything at once.
 */
#include "meter/MeterModel.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "measurement/SPLMath.h"
#include "measurement/spectrum/Spectrum.h"

namespace viruro {

namespace {

constexpr double silenceThreshold = -100;   // dBFS; a raw level below it is digital silence
constexpr double silenceDelay = 2.0;        // s of continuous silence before the signal is lost
constexpr double clipHoldTime = 1.0;        // s that one clipped interval keeps the flag up
constexpr double statisticsInterval = 0.5;  // s between publications of the statistics
constexpr double graphInterval = 0.25;      // s between graph points
constexpr double frequencyInterval = 0.25;  // s between dominant-frequency refreshes
constexpr double graphMargin = 1.0;         // s the graph keeps beyond its duration
constexpr double smoothingWeight = 0.3;     // share of the new spectrum in each band

double seconds(Seconds duration)
{
    return duration.count();
}

// Smooths `levels` in power towards `next`, in place; a list of another length is taken
// unchanged. Returns whether any level changed.
bool smooth(std::vector<double>& levels, std::span<const double> next)
{
    if (levels.size() != next.size()) {
        levels.assign(next.begin(), next.end());
        return true;
    }
    bool changed = false;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // The result mixes 70 % of the old power with 30 % of the new, so a step change needs
        // several spectra to settle.
        double power = (1 - smoothingWeight) * SPLMath::power(levels[i]) + smoothingWeight * SPLMath::power(next[i]);
        double smoothed = SPLMath::decibels(power);
        // The || is evaluated after the level is computed, so every element is still updated once
        // a change is seen.
        changed = changed || smoothed != levels[i];
        levels[i] = smoothed;
    }
    return changed;
}

// Copies `source` into `target` when they differ; returns whether it did.
bool copyIfChanged(std::vector<double>& target, std::span<const double> source)
{
    // The four-iterator form also compares lengths, so a size change counts as a difference.
    if (std::equal(target.begin(), target.end(), source.begin(), source.end()))
        return false;
    target.assign(source.begin(), source.end());
    return true;
}

double acceptedGraphDuration(double seconds)
{
    // The spectrogram is sized from it: a corrupt value must neither ask for gigabytes
    // nor reach an undefined conversion.
    bool valid = std::isfinite(seconds) && seconds >= MeterModel::minimumGraphDuration
        && seconds <= MeterModel::maximumGraphDuration;
    return valid ? seconds : MeterModel::defaultGraphDuration;
}

} // namespace

MeterModel::MeterModel(const Clock& clock, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , spectrogram_(static_cast<int>(Spectrum::kFineBandCount), spectrogramCapacity(defaultGraphDuration))
{
}

int MeterModel::spectrogramCapacity(double graphDuration)
{
    // The capacity is the duration times ten plus ten columns, so a duration of 60 s gives 610.
    return static_cast<int>(acceptedGraphDuration(graphDuration) * 10) + 10;
}

template <typename T>
void MeterModel::assign(T& field, const T& value, Change change)
{
    // Equal values set no bit, which is what keeps publish from emitting for unchanged state.
    if (field == value)
        return;
    field = value;
    changes_ |= change;
}

void MeterModel::publish()
{
    // The mask is taken and cleared before any signal, so a handler that changes the model
    // collects new bits for its own publish, and this call does not emit them again.
    unsigned changes = std::exchange(changes_, 0);
    if (changes & levelChange)
        emit levelChanged();
    if (changes & hasSignalChange)
        emit hasSignalChanged();
    if (changes & isClippingChange)
        emit isClippingChanged();
    if (changes & statisticsChange)
        emit statisticsChanged();
    if (changes & graphPointsChange)
        emit graphPointsChanged();
    if (changes & markersChange)
        emit markersChanged();
    if (changes & spectrumChange)
        emit spectrumChanged();
    if (changes & spectrogramChange)
        emit spectrogramChanged();
    if (changes & dominantFrequencyChange)
        emit dominantFrequencyChanged();
    if (changes & feedbackWarningChange)
        emit feedbackWarningChanged();
    if (changes & detectsFeedbackChange)
        emit detectsFeedbackChanged();
    if (changes & suspendsFeedbackDetectionChange)
        emit suspendsFeedbackDetectionChanged();
    if (changes & graphDurationChange)
        emit graphDurationChanged();
}

void MeterModel::ingest(const MeasurementInterval& interval, Date now)
{
    // silentSince_ marks the start of the current silent run. A run starting at t = 10 s still
    // counts as signal at 11.9 s and is lost at 12 s; any louder interval ends the run.
    if (interval.rawLevelDBFS() < silenceThreshold) {
        if (!silentSince_)
            silentSince_ = now;
    } else {
        silentSince_.reset();
    }
    assign(hasSignal_, !silentSince_ || seconds(now - *silentSince_) < silenceDelay, hasSignalChange);

    if (interval.clipped)
        lastClipDate_ = now;
    // The flag stays up until 1 s after the last clipped interval; with lastClipDate_ at
    // distantPast it is down.
    assign(isClipping_, seconds(now - lastClipDate_) < clipHoldTime, isClippingChange);

    assign(level_, std::optional<double>(interval.level), levelChange);
    liveStatistics_.add(interval);

    if (interval.spectrum)
        ingestSpectrum(*interval.spectrum, now);

    // liveStatistics_ takes every interval, but the published copy is refreshed at most every 0.5
    // s.
    if (seconds(now - lastStatisticsDate_) >= statisticsInterval) {
        setStatistics(liveStatistics_);
        lastStatisticsDate_ = now;
    }

    if (seconds(now - lastGraphDate_) >= graphInterval) {
        lastGraphDate_ = now;
        // A point is added at most every 0.25 s and carries only the level of the interval that
        // triggered it; ids come from a counter that only grows.
        graphPoints_.push_back(GraphPoint{nextPointID_++, now, interval.level});
        changes_ |= graphPointsChange;
        trimGraph(now);
    }
    publish();
}

void MeterModel::ingestSpectrum(const Spectrum& spectrum, Date now)
{
    // The first spectrum is taken as it is, and later ones are smoothed into it.
    if (!bandLevels_) {
        bandLevels_.emplace(spectrum.bandLevels.begin(), spectrum.bandLevels.end());
        changes_ |= spectrumChange;
    } else if (smooth(*bandLevels_, spectrum.bandLevels)) {
        changes_ |= spectrumChange;
    }

    // The spectrum clock advances only with spectra, so the first one after a reset
    // lets no peak fall.
    double elapsed = lastSpectrumDate_ ? seconds(now - *lastSpectrumDate_) : 0;
    lastSpectrumDate_ = now;
    // The peak hold follows the smoothed levels, not the raw ones.
    thirdPeakHold_.update(*bandLevels_, now, elapsed);
    if (!bandPeaks_) {
        bandPeaks_.emplace(thirdPeakHold_.peaks());
        changes_ |= spectrumChange;
    } else if (copyIfChanged(*bandPeaks_, thirdPeakHold_.peaks())) {
        changes_ |= spectrumChange;
    }

    // smoothedFine_ starts empty, so the first fine list is copied unchanged by smooth's length
    // check.
    smooth(smoothedFine_, spectrum.fineBandLevels);
    spectrogram_.append(smoothedFine_, now);
    // This bit is set on every spectrum, because a column is always appended.
    changes_ |= spectrogramChange;
    updateFineDisplays(now, elapsed);

    // When detection is off, suspended or there is no signal, the detector is not fed and the
    // warning keeps its value; the setters clear it.
    if (detectsFeedback_ && !suspendsFeedbackDetection_ && hasSignal_)
        assign(feedbackWarning_, feedbackDetector_.update(spectrum.peak, now), feedbackWarningChange);

    if (seconds(now - lastFrequencyDate_) >= frequencyInterval) {
        lastFrequencyDate_ = now;
        // The frequency is refreshed at most every 0.25 s and is absent while there is no signal.
        assign(dominantFrequency_, hasSignal_ ? spectrum.dominantFrequency : std::nullopt, dominantFrequencyChange);
    }
}

void MeterModel::updateFineDisplays(Date now, double elapsed)
{
    for (auto resolution : {SpectrumResolution::sixth, SpectrumResolution::twelfth, SpectrumResolution::twentyFourth}) {
        int perBand = fineBandsPerBand(resolution).value_or(1);
        std::span<const double> levels = smoothedFine_;
        if (perBand > 1) {
            SpectrumBand::group(smoothedFine_, perBand, groupedScratch_);
            // levels points into the shared groupedScratch_, so it must be consumed within this
            // iteration, before the next resolution overwrites it; copyIfChanged copies it out.
            levels = groupedScratch_;
        }
        // operator[] creates the hold and display on first use, so display() has nothing for the
        // finer resolutions until a spectrum has arrived.
        PeakHold& hold = finePeakHolds_[resolution];
        hold.update(levels, now, elapsed);
        BandDisplay& display = fineDisplays_[resolution];
        bool levelsChanged = copyIfChanged(display.levels, levels);
        bool peaksChanged = copyIfChanged(display.peaks, hold.peaks());
        if (levelsChanged || peaksChanged)
            changes_ |= spectrumChange;
    }
}

std::optional<BandDisplay> MeterModel::display(SpectrumResolution resolution) const
{
    if (resolution == SpectrumResolution::third) {
        if (!bandLevels_)
            return std::nullopt;
        // Before any peak exists, the levels stand in as peaks.
        return BandDisplay{*bandLevels_, bandPeaks_.value_or(*bandLevels_)};
    }
    auto entry = fineDisplays_.find(resolution);
    if (entry == fineDisplays_.end())
        return std::nullopt;
    return entry->second;
}

void MeterModel::addMarker(const std::string& label, Date date)
{
    markers_.push_back(GraphMarker{Uuid::random(), date, label});
    changes_ |= markersChange;
    // Markers are trimmed relative to the new marker's own date.
    trimGraph(date);
    publish();
}

void MeterModel::trimGraph(Date now)
{
    // With a 60 s duration at now = 100 s, the cutoff is 39 s.
    Date cutoff = now - Seconds(graphDuration_ + graphMargin);
    // Points arrive in date order, so only a leading run can be too old.
    std::size_t stale = 0;
    while (stale < graphPoints_.size() && graphPoints_[stale].date < cutoff)
        ++stale;
    if (stale > 0) {
        graphPoints_.dropFront(stale);
        changes_ |= graphPointsChange;
    }
    // Markers are erased by date wherever they sit, since they are not assumed to be in order.
    if (std::erase_if(markers_, [cutoff](const GraphMarker& marker) { return marker.date < cutoff; }) > 0)
        changes_ |= markersChange;
}

void MeterModel::setStatistics(const LevelStatistics& statistics)
{
    assign(statistics_, statistics, statisticsChange);
}

void MeterModel::resetStatistics()
{
    restoreStatistics(LevelStatistics{});
}

void MeterModel::restoreStatistics(const LevelStatistics& statistics)
{
    // The accumulator and the published value are replaced together, so the next interval
    // continues from the given statistics.
    liveStatistics_ = statistics;
    setStatistics(statistics);
    publish();
}

void MeterModel::clearFeedback()
{
    // This does not publish; its callers do.
    feedbackDetector_.reset();
    assign(feedbackWarning_, std::optional<FeedbackWarning>(), feedbackWarningChange);
}

void MeterModel::resetAll()
{
    liveStatistics_ = LevelStatistics{};
    setStatistics(liveStatistics_);
    // Moving this date to distantPast makes the first interval after a reset publish statistics at
    // once.
    lastStatisticsDate_ = distantPast;
    if (!markers_.empty()) {
        markers_.clear();
        changes_ |= markersChange;
    }
    // resetAll differs from clearReadings only in also clearing statistics and markers.
    forgetReadings();
    publish();
}

void MeterModel::clearReadings()
{
    forgetReadings();
    publish();
}

void MeterModel::forgetReadings()
{
    // These dates at distantPast let the next interval add a graph point and refresh the frequency
    // immediately, with the clip flag down.
    lastGraphDate_ = distantPast;
    lastFrequencyDate_ = distantPast;
    lastClipDate_ = distantPast;

    assign(level_, std::optional<double>(), levelChange);
    if (bandLevels_ || bandPeaks_ || !fineDisplays_.empty())
        changes_ |= spectrumChange;
    bandLevels_.reset();
    bandPeaks_.reset();
    thirdPeakHold_.clear();
    // With no spectrum date, the first spectrum after the reset lets no peak fall.
    lastSpectrumDate_.reset();
    smoothedFine_.clear();
    finePeakHolds_.clear();
    fineDisplays_.clear();

    if (spectrogram_.count() > 0) {
        spectrogram_.removeAll();
        changes_ |= spectrogramChange;
    }
    clearFeedback();
    assign(dominantFrequency_, std::optional<double>(), dominantFrequencyChange);
    if (!graphPoints_.empty()) {
        graphPoints_.clear();
        changes_ |= graphPointsChange;
    }
    // After a reset the meter reports a signal until a new 2 s silent run passes.
    assign(hasSignal_, true, hasSignalChange);
    assign(isClipping_, false, isClippingChange);
    silentSince_.reset();
}

void MeterModel::setDetectsFeedback(bool detects)
{
    assign(detectsFeedback_, detects, detectsFeedbackChange);
    // Turning detection off also drops any current warning.
    if (!detects)
        clearFeedback();
    publish();
}

void MeterModel::setSuspendsFeedbackDetection(bool suspends)
{
    assign(suspendsFeedbackDetection_, suspends, suspendsFeedbackDetectionChange);
    if (suspends)
        clearFeedback();
    publish();
}

void MeterModel::setGraphDuration(double seconds)
{
    assign(graphDuration_, acceptedGraphDuration(seconds), graphDurationChange);
    // Trimming relative to the newest point, not the clock, keeps the graph intact while no
    // intervals arrive; the clock is used only when the graph is empty.
    trimGraph(graphPoints_.empty() ? clock_.now() : graphPoints_.back().date);
    // resize reports whether the capacity changed, and only then is the spectrogram marked
    // changed.
    if (spectrogram_.resize(spectrogramCapacity(graphDuration_)))
        changes_ |= spectrogramChange;
    publish();
}

} // namespace viruro
