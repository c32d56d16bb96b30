#pragma once

#include <vector>

#include "views/common/chart/ClosedRange.h"

namespace viruro {

// Maps a linear domain onto a pixel span; `start` is where `domain.lower` lands (the
// bottom of a vertical axis, the left of a horizontal one).
class LinearScale {
public:
    LinearScale(ClosedRange<double> domain, double start, double end);
    double operator()(double value) const;
    const ClosedRange<double>& domain() const { return domain_; }

private:
    ClosedRange<double> domain_;
    double start_;
    double end_;
};

// Maps a positive domain logarithmically onto a pixel span, and back.
class LogScale {
public:
    LogScale(ClosedRange<double> domain, double start, double end);
    double operator()(double value) const;
    // The domain value at pixel `position`; not limited to the domain.
    double invert(double position) const;

private:
    double logLower_;
    double logUpper_;
    double start_;
    double end_;
};

// The multiples of `step` inside the domain, lowest first.
std::vector<double> axisMarks(ClosedRange<double> domain, double step);

// The smallest step of 1, 2 or 5 times a power of ten that cuts `span` into at most
// `intervals` parts; 1 for a span that is not a positive number.
double niceStep(double span, int intervals);

} // namespace viruro
