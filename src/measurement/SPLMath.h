#pragma once

// Level arithmetic. Levels are held as mean-square power and shown in decibels.
namespace viruro::SPLMath {

// 10 · log10(max(power, 1e-20)): the lowest level that can ever be shown is −200 dB.
double decibels(double power);

// 10^(dB / 10).
double power(double decibels);

// 1 − exp(−1 / (sampleRate · timeConstant)), computed literally so the coefficients are bit-exact.
double timeWeightingCoefficient(double timeConstant, double sampleRate);

// The offset that turns a measured full-scale level into the calibrator's reference level.
double calibrationOffset(double referenceLevel, double measuredDBFS);

} // namespace viruro::SPLMath
