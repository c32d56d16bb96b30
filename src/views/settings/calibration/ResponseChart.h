#pragma once

#include <vector>

#include <QPointF>
#include <QString>
#include <QWidget>

#include "measurement/filters/MicrophoneCorrection.h"
#include "views/common/chart/ChartAxes.h"
#include "views/common/chart/ClosedRange.h"

namespace viruro {

// The chart of a microphone correction relative to 1 kHz: a smooth line over a logarithmic
// 20 Hz – 20 kHz axis, a rule at 0 dB, and a level axis at the trailing edge that spans
// the largest deviation with room to spare.
class ResponseChart final : public QWidget {
public:
    explicit ResponseChart(MicrophoneCorrection correction, QWidget* parent = nullptr);

    const MicrophoneCorrection& correction() const { return correction_; }
    void setCorrection(MicrophoneCorrection correction);

    // Twelve per octave from 20 Hz, none above 20 kHz: 120 frequencies.
    static const std::vector<double>& frequencies();
    // The frequency axis marks, 31.5 Hz to 8 kHz.
    static const std::vector<double>& frequencyMarks();
    // One point per frequency: the response there, limited to ±20 dB.
    static std::vector<QPointF> points(const MicrophoneCorrection& correction);
    // ±(the largest deviation rounded up, plus 1 dB), never less than ±3 dB.
    static ClosedRange<double> levelDomain(const std::vector<QPointF>& points);
    // "+6 dB", "0 dB", "-6 dB".
    static QString levelLabel(double value);
    static std::vector<AxisMark> levelMarks(const ClosedRange<double>& domain);
    // "1.5 dB at 50 hertz, -2.0 dB at 10 kilohertz".
    static QString summary(const MicrophoneCorrection& correction);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void evaluate();

    MicrophoneCorrection correction_;
    std::vector<QPointF> points_;
    ClosedRange<double> domain_;
};

} // namespace viruro
