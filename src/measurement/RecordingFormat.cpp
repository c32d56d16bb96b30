/*
 * Encodes and decodes the fixed-size little-endian frame that stores one measurement interval,
 * along with the file header that identifies the layout. Times and energy sums are 64-bit doubles,
 * the sample rate and levels are 32-bit floats, and band levels are 16-bit centi-decibels after a
 * flags word. decode takes bytes as they stand, isPlausible screens a frame first, and
 * decodeValidated chains the two for payloads from outside.
 */
#include "measurement/RecordingFormat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace viruro::RecordingFormat {

namespace {

// Frame layout.
constexpr std::size_t kAudioTime = 0;
constexpr std::size_t kWallTime = 8;
constexpr std::size_t kEnergy = 16;
constexpr std::size_t kPeakPower = 24;
constexpr std::size_t kRawEnergy = 32;
// From here every field is 4 bytes: the 32-bit count, then floats, then the flags word, which ends
// at byte 80.
constexpr std::size_t kSampleCount = 40;
constexpr std::size_t kSampleRate = 44;
constexpr std::size_t kLevel = 48;
constexpr std::size_t kMaxLevel = 52;
constexpr std::size_t kDominant = 56;
constexpr std::size_t kPeakFrequency = 60;
constexpr std::size_t kPeakLevel = 64;
constexpr std::size_t kPeakProminence = 68;
constexpr std::size_t kPeakHarmonic = 72;
constexpr std::size_t kFlags = 76;
constexpr std::size_t kBands = 80;
// Each band level takes 2 bytes, so the fine block starts 2 × bandCount bytes after the coarse
// one; the assertion checks that both blocks fit in frameSize.
constexpr std::size_t kFineBands = kBands + 2 * bandCount;
static_assert(kFineBands + 2 * fineCount <= frameSize);

// Bits of the flags word. kHasPeak is only ever written together with kHasSpectrum.
constexpr std::uint32_t kClipped = 1;
constexpr std::uint32_t kHasSpectrum = 2;
constexpr std::uint32_t kHasPeak = 4;

// -20000 centi-decibels is -200 dB, the value a NaN level is stored as.
constexpr std::int16_t kNoLevel = -20000;
constexpr double kMaxSampleRate = 1'000'000;
constexpr double kMaxSecondsPerFrame = 10;
// Far beyond any calibrated level, yet small enough that a level or power from a damaged
// frame never turns a statistic, a graph scale or a time conversion into nonsense.
constexpr double kLevelLimit = 1000;   // dB
constexpr double kPowerLimit = 1e100;  // the power of kLevelLimit, per sample

// Little-endian fields; on a little-endian host a plain copy, which the compiler turns into
// one load or store.
template <class UInt> void putUnsigned(std::uint8_t* out, UInt value)
{
    // On a big-endian host the loop writes the least significant byte first, so files match across
    // hosts.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &value, sizeof(UInt));
    } else {
        for (std::size_t i = 0; i < sizeof(UInt); ++i)
            out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

template <class UInt> UInt getUnsigned(const std::uint8_t* in)
{
    UInt value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, in, sizeof(UInt));
    } else {
        // Casting each byte to UInt before shifting keeps the shift from being done in int, which
        // could not hold the shifts of 32 and more needed for 64-bit values.
        for (std::size_t i = 0; i < sizeof(UInt); ++i)
            value |= static_cast<UInt>(static_cast<UInt>(in[i]) << (8 * i));
    }
    return value;
}

void putDouble(std::uint8_t* out, double value)
{
    putUnsigned(out, std::bit_cast<std::uint64_t>(value));
}

void putFloat(std::uint8_t* out, double value)
{
    // Narrowing to float keeps about seven significant digits; a NaN stays NaN.
    putUnsigned(out, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
}

double getDouble(const std::uint8_t* in)
{
    return std::bit_cast<double>(getUnsigned<std::uint64_t>(in));
}

double getFloat(const std::uint8_t* in)
{
    // A float widens to double exactly, so the stored value reads back unchanged.
    return std::bit_cast<float>(getUnsigned<std::uint32_t>(in));
}

std::optional<double> unlessNaN(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    return value;
}

// Clamped, then rounded halves away from zero like std::round, but in a form the compiler
// vectorises so a whole spectrum converts in one loop: adding just under one half with the
// value's sign and truncating rounds every value below 2^15 exactly as std::round does.
inline std::int16_t toCentiDecibels(double level)
{
    double centi = level * 100;
    // NaN is the only value unequal to itself, so this detects it before the clamps, whose
    // comparisons with NaN are all false.
    bool isNaN = centi != centi;
    // For example, 400 dB gives 40000 and is clamped to 32767.
    centi = centi < -32768.0 ? -32768.0 : centi;
    centi = centi > 32767.0 ? 32767.0 : centi;
    // Without this replacement a NaN would pass both clamps unchanged and reach the integer
    // conversion.
    centi = isNaN ? double(kNoLevel) : centi;
    // For example, 0.125 dB gives 12.5, plus 0.49999999999999994 gives 13 after rounding in
    // double, which truncates to 13. Adding exactly 0.5 would turn 0.49999999999999994 into 1,
    // whereas this constant keeps it 0.
    return static_cast<std::int16_t>(static_cast<std::int32_t>(centi + std::copysign(0.49999999999999994, centi)));
}

template <std::size_t N> void putLevels(std::uint8_t* out, const std::array<double, N>& levels)
{
    // Converting into a separate array first keeps the first loop free of stores to the byte
    // buffer, so it can vectorise.
    std::array<std::int16_t, N> centi;
    for (std::size_t i = 0; i < N; ++i)
        centi[i] = toCentiDecibels(levels[i]);
    for (std::size_t i = 0; i < N; ++i)
        putUnsigned(out + 2 * i, static_cast<std::uint16_t>(centi[i]));
}

template <std::size_t N> void getLevels(const std::uint8_t* in, std::array<double, N>& levels)
{
    for (std::size_t i = 0; i < N; ++i)
        levels[i] = static_cast<std::int16_t>(getUnsigned<std::uint16_t>(in + 2 * i)) / 100.0;
}

} // namespace

Header header()
{
    // Zero-initialised, so bytes 20–31, which isValidHeader ignores, are written as zero.
    Header bytes{};
    std::copy(magic.begin(), magic.end(), bytes.begin());
    // Offsets 8, 12, 16 and 18 are the same ones isValidHeader reads back.
    putUnsigned(bytes.data() + 8, version);
    putUnsigned(bytes.data() + 12, static_cast<std::uint32_t>(frameSize));
    putUnsigned(bytes.data() + 16, static_cast<std::uint16_t>(bandCount));
    putUnsigned(bytes.data() + 18, static_cast<std::uint16_t>(fineCount));
    return bytes;
}

bool isValidHeader(std::span<const std::uint8_t> bytes)
{
    // A shorter buffer is refused before any field is read; a longer one is judged by its first 32
    // bytes.
    if (bytes.size() < headerSize)
        return false;
    const std::uint8_t* in = bytes.data();
    return std::equal(magic.begin(), magic.end(), in) && getUnsigned<std::uint32_t>(in + 8) == version
        && getUnsigned<std::uint32_t>(in + 12) == frameSize && getUnsigned<std::uint16_t>(in + 16) == bandCount
        && getUnsigned<std::uint16_t>(in + 18) == fineCount;
}

std::int16_t centiDecibels(double level)
{
    return toCentiDecibels(level);
}

void encode(const RecordedFrame& frame, std::span<std::uint8_t, frameSize> out)
{
    // Zeroing first leaves the band blocks zero when there is no spectrum, and the trailing
    // padding zero, so equal frames encode to equal bytes.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    std::uint8_t* bytes = out.data();
    const MeasurementInterval& interval = frame.interval;

    putDouble(bytes + kAudioTime, frame.audioTime);
    putDouble(bytes + kWallTime, frame.wallTime);
    putDouble(bytes + kEnergy, interval.energy);
    putDouble(bytes + kPeakPower, interval.peakPower);
    putDouble(bytes + kRawEnergy, interval.rawEnergy);
    // Clamped to fit the 32-bit field: a negative count is stored as 0, and one above 4294967295
    // is stored as that maximum.
    auto count = std::clamp<std::int64_t>(interval.sampleCount, 0, std::numeric_limits<std::uint32_t>::max());
    putUnsigned(bytes + kSampleCount, static_cast<std::uint32_t>(count));
    putFloat(bytes + kSampleRate, interval.sampleRate);
    putFloat(bytes + kLevel, interval.level);
    putFloat(bytes + kMaxLevel, interval.maxLevel);

    // NaN marks an absent value in each of these float fields; decode turns it back into no
    // dominant frequency or no peak.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const Spectrum* spectrum = interval.spectrum ? &*interval.spectrum : nullptr;
    const SpectralPeak* peak = spectrum && spectrum->peak ? &*spectrum->peak : nullptr;
    putFloat(bytes + kDominant, spectrum ? spectrum->dominantFrequency.value_or(nan) : nan);
    putFloat(bytes + kPeakFrequency, peak ? peak->frequency : nan);
    putFloat(bytes + kPeakLevel, peak ? peak->level : nan);
    putFloat(bytes + kPeakProminence, peak ? peak->prominence : nan);
    putFloat(bytes + kPeakHarmonic, peak ? peak->harmonicLevel : nan);

    std::uint32_t flags = interval.clipped ? kClipped : 0;
    if (spectrum) {
        flags |= kHasSpectrum | (peak ? kHasPeak : 0);
        putLevels(bytes + kBands, spectrum->bandLevels);
        putLevels(bytes + kFineBands, spectrum->fineBandLevels);
    }
    putUnsigned(bytes + kFlags, flags);
}

FrameBytes encode(const RecordedFrame& frame)
{
    FrameBytes bytes;
    encode(frame, std::span<std::uint8_t, frameSize>(bytes));
    return bytes;
}

RecordedFrame decode(std::span<const std::uint8_t> bytes, std::size_t offset, bool includeSpectrum)
{
    const std::uint8_t* in = bytes.data() + offset;
    // The flags are read first, because they decide whether the spectrum fields are read at all.
    auto flags = getUnsigned<std::uint32_t>(in + kFlags);

    RecordedFrame frame;
    frame.audioTime = getDouble(in + kAudioTime);
    frame.wallTime = getDouble(in + kWallTime);
    MeasurementInterval& interval = frame.interval;
    // The unsigned 32-bit count widens into int64, so a decoded count is never negative.
    interval.sampleCount = getUnsigned<std::uint32_t>(in + kSampleCount);
    interval.sampleRate = getFloat(in + kSampleRate);
    interval.energy = getDouble(in + kEnergy);
    interval.peakPower = getDouble(in + kPeakPower);
    interval.rawEnergy = getDouble(in + kRawEnergy);
    interval.level = getFloat(in + kLevel);
    interval.maxLevel = getFloat(in + kMaxLevel);
    interval.clipped = (flags & kClipped) != 0;

    // Without includeSpectrum, or when the writer stored no spectrum, interval.spectrum stays
    // empty.
    if (includeSpectrum && (flags & kHasSpectrum) != 0) {
        Spectrum& spectrum = interval.spectrum.emplace();
        getLevels(in + kBands, spectrum.bandLevels);
        getLevels(in + kFineBands, spectrum.fineBandLevels);
        spectrum.dominantFrequency = unlessNaN(getFloat(in + kDominant));
        double peakFrequency = getFloat(in + kPeakFrequency);
        // A peak needs both its flag and a frequency other than NaN; the other three peak fields
        // are taken as stored.
        if ((flags & kHasPeak) != 0 && !std::isnan(peakFrequency))
            spectrum.peak = SpectralPeak{peakFrequency, getFloat(in + kPeakLevel), getFloat(in + kPeakProminence),
                getFloat(in + kPeakHarmonic)};
    }
    return frame;
}

double audioTime(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return getDouble(bytes.data() + offset + kAudioTime);
}

double wallTime(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return getDouble(bytes.data() + offset + kWallTime);
}

bool isPlausible(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    const std::uint8_t* in = bytes.data() + offset;
    const auto flags = getUnsigned<std::uint32_t>(in + kFlags);
    // Both times must be finite, since audioTime and wallTime hand them out without decoding.
    for (std::size_t time : {kAudioTime, kWallTime})
        if (!std::isfinite(getDouble(in + time)))
            return false;

    // Written this way round, every comparison with NaN refuses the frame.
    const double sampleRate = getFloat(in + kSampleRate);
    const double samples = getUnsigned<std::uint32_t>(in + kSampleCount);
    // For example, at 48000 Hz at most 480000 samples pass, and a rate of 0 or above 1000000 is
    // refused.
    if (!(sampleRate > 0 && sampleRate <= kMaxSampleRate && samples <= kMaxSecondsPerFrame * sampleRate))
        return false;
    for (std::size_t level : {kLevel, kMaxLevel})
        if (!(std::abs(getFloat(in + level)) <= kLevelLimit))
            return false;
    // Peak power is a single sample's power, so its limit is not scaled by the sample count.
    if (!(getDouble(in + kPeakPower) >= 0 && getDouble(in + kPeakPower) <= kPowerLimit))
        return false;
    for (std::size_t sum : {kEnergy, kRawEnergy})
        if (!(getDouble(in + sum) >= 0 && getDouble(in + sum) <= kPowerLimit * std::max(samples, 1.0)))
            return false;

    // What decode would turn into a spectrum: an absent value is NaN, a present one finite.
    if ((flags & kHasSpectrum) == 0)
        return true;
    // An absent dominant frequency is stored as NaN, so only infinity is refused here.
    if (std::isinf(getFloat(in + kDominant)))
        return false;
    // Without the peak flag, or with a NaN frequency, decode builds no peak, so the peak fields
    // need no check.
    if ((flags & kHasPeak) == 0 || std::isnan(getFloat(in + kPeakFrequency)))
        return true;
    for (std::size_t value : {kPeakFrequency, kPeakLevel, kPeakProminence, kPeakHarmonic})
        if (!std::isfinite(getFloat(in + value)))
            return false;
    return true;
}

std::optional<RecordedFrame> decodeValidated(std::span<const std::uint8_t> bytes)
{
    // The size must match exactly, so a truncated or padded payload is refused before any field is
    // read.
    if (bytes.size() != frameSize || !isPlausible(bytes, 0))
        return std::nullopt;
    // Band levels are 16-bit integers that always decode to finite values, so decoding them needs
    // no further check.
    return decode(bytes, 0, true);
}

} // namespace viruro::RecordingFormat
