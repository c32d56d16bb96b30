#pragma once

#include <chrono>
#include <optional>

#include <QString>
#include <QTimer>
#include <QWidget>

#include "common/Clock.h"
#include "qlab/QLabClient.h"
#include "qlab/TimecodeRate.h"

class QSpacerItem;

namespace viruro {

class TextLine;

// The timecode the running QLab Timecode cue puts out, worked out from the cue's start,
// rate and elapsed time and redrawn once a frame, with a line that names the rate (and
// whether it was assumed), the output type and a pause. Empty without a Timecode cue.
class TimecodeReadout final : public QWidget {
    Q_OBJECT

public:
    // The placeholder of a cue whose timecode cannot be worked out.
    static inline const QString noValue = QStringLiteral("--:--:--:--");

    TimecodeReadout(QLabClient& qlab, const Clock& clock, QWidget* parent = nullptr);

    void setScale(double scale);
    // The rate assumed for a cue that reports none; the owner keeps it current.
    void setFallbackRate(TimecodeRate rate);
    TimecodeRate fallbackRate() const { return fallbackRate_; }

    // "29.97 fps · LTC", "25 fps (assumed) · MTC · Paused".
    static QString details(const QLabCue& cue, TimecodeRate fallbackRate);
    // The formatted timecode at `at`, or the placeholder.
    static QString value(const QLabCue& cue, TimecodeRate fallbackRate, Date at);
    // How often the value changes: once a frame while the cue runs, hourly while it is
    // paused; never without a start to count from.
    static std::optional<std::chrono::milliseconds> tickInterval(const QLabCue& cue, TimecodeRate fallbackRate);

    bool hasCue() const { return cue_.has_value(); }
    const QString& valueText() const;
    const QString& detailsText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void refresh();
    void tick();
    void applySizes();

    QLabClient& qlab_;
    const Clock& clock_;
    double scale_ = 1;
    TimecodeRate fallbackRate_ = TimecodeRate::fps25;
    std::optional<QLabCue> cue_;

    QWidget* column_;
    TextLine* caption_;
    QSpacerItem* captionGap_;
    TextLine* value_;
    TextLine* details_;
    QTimer ticker_;
};

} // namespace viruro
