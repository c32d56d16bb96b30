/*
 * Maps data values to pixel positions linearly or logarithmically, and picks tick steps and tick
 * positions for axes.
 */
#include "views/common/chart/ChartScale.h"

#include <algorithm>
#include <cmath>

namespace viruro {

LinearScale::LinearScale(ClosedRange<double> domain, double start, double end)
    : domain_(domain), start_(start), end_(end)
{
}

double LinearScale::operator()(double value) const
{
    const double span = domain_.span();
    // A zero, negative or NaN span maps every value to start instead of dividing by it.
    if (!(span > 0))
        return start_;
    // Domain 0…100 onto 300…0 maps 25 to 300 + 0.25 × −300 = 225.
    return start_ + (value - domain_.lower) / span * (end_ - start_);
}

LogScale::LogScale(ClosedRange<double> domain, double start, double end)
    : logLower_(std::log(domain.lower)), logUpper_(std::log(domain.upper)), start_(start), end_(end)
{
}

double LogScale::operator()(double value) const
{
    // Positions follow the log ratio: domain 20…20000 onto 0…600 puts about 632 at the middle,
    // 300.
    return start_ + (std::log(value) - logLower_) / (logUpper_ - logLower_) * (end_ - start_);
}

double LogScale::invert(double position) const
{
    // A span of zero pixels returns the lower bound instead of dividing by zero.
    if (end_ == start_)
        return std::exp(logLower_);
    return std::exp(logLower_ + (position - start_) / (end_ - start_) * (logUpper_ - logLower_));
}

std::vector<double> axisMarks(ClosedRange<double> domain, double step)
{
    std::vector<double> marks;
    // A non-positive or NaN step, or an infinite bound, gives no marks; this also keeps the loop
    // below finite.
    if (!(step > 0) || !std::isfinite(domain.lower) || !std::isfinite(domain.upper))
        return marks;
    // Starts at the first multiple of step at or above lower, and the 1e-9 slack keeps an upper
    // bound that summed steps overshoot by rounding. Domain −5…12 with step 5 gives −5, 0, 5, 10.
    for (double mark = std::ceil(domain.lower / step) * step; mark <= domain.upper + 1e-9; mark += step)
        marks.push_back(mark);
    return marks;
}

double niceStep(double span, int intervals)
{
    const double rough = span / std::max(intervals, 1);
    if (!(rough > 0) || !std::isfinite(rough))
        return 1;
    // Span 100 in 3 intervals gives rough 33.3 and magnitude 10, and the first of 10, 20, 50 not
    // below 33.3 is 50.
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * magnitude >= rough * (1 - 1e-12))
            return factor * magnitude;
    // Reached when rough is above five times its magnitude: rough 7 gives 10.
    return 10 * magnitude;
}

} // namespace viruro
