/*
 * Pins down the binary recording layout written by RecordingFormat: a 32-byte file header, then
 * 624-byte frames that hold the timing, interval and optional spectrum of one RecordedFrame. Tests
 * encode frames, compare fixed byte ranges against hex goldens and decode them back, so any change
 * to field order, widths or flag bits shows up as a byte mismatch. decode reads a frame at a given
 * offset and only keeps the spectrum when asked to. decodeValidated is the path for frames from
 * outside: it also demands exactly one frame of bytes and finite, plausible values.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "measurement/RecordingFormat.h"

using namespace viruro;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Turns pairs of hex digits into bytes and skips the spaces between groups; each non-space
// position must start a full pair, because two characters are always read together.
std::vector<std::uint8_t> hex(const char* text)
{
    std::vector<std::uint8_t> bytes;
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return bytes;
}

// Copies the half-open byte range [from, to) so it can be compared with a hex golden.
std::vector<std::uint8_t> slice(const RecordingFormat::FrameBytes& bytes, std::size_t from, std::size_t to)
{
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

// Reads four bytes as a host-order float through memcpy, which needs no alignment at the offset
// and avoids aliasing the byte buffer.
bool isNaNFloatAt(const RecordingFormat::FrameBytes& bytes, std::size_t offset)
{
    float value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return std::isnan(value);
}

// Every interval field is set, and the third-octave bands rise by 1 dB per index, so a band
// written at the wrong offset changes the bytes; every fine band sits at the −200 dB floor.
RecordedFrame frameWithSpectrum()
{
    RecordedFrame frame;
    frame.audioTime = 1.5;
    frame.wallTime = 2.0;
    frame.interval.sampleCount = 4800;
    frame.interval.sampleRate = 48000;
    frame.interval.energy = 0.1;
    frame.interval.peakPower = 0.25;
    frame.interval.rawEnergy = 3.0;
    frame.interval.level = 85.5;
    frame.interval.maxLevel = 90.0;
    frame.interval.clipped = true;
    Spectrum spectrum;
    for (std::size_t i = 0; i < spectrum.bandLevels.size(); ++i)
        spectrum.bandLevels[i] = 40.0 + static_cast<double>(i);
    for (std::size_t i = 0; i < spectrum.fineBandLevels.size(); ++i)
        spectrum.fineBandLevels[i] = -200.0;
    spectrum.dominantFrequency = 1000.0;
    spectrum.peak = SpectralPeak{1000.0, 80.0, 12.0, -30.0};
    frame.interval.spectrum = spectrum;
    return frame;
}

} // namespace

TEST(RecordingFormat, HeaderIsGoldenAndCheckedOnlyInItsIdentifyingFields)
{
    auto header = RecordingFormat::header();
    // The hex groups mark the field boundaries at offsets 0–7, 8–11, 12–15, 16–17 and 18–19,
    // followed by twelve zero bytes at 20–31.
    EXPECT_EQ(std::vector<std::uint8_t>(header.begin(), header.end()),
        hex("4F53544C46524D31 01000000 70020000 1F00 F000 000000000000000000000000"));
    EXPECT_TRUE(RecordingFormat::isValidHeader(header));

    // Bytes 20–31 are reserved, so changing the first and the last of them must still pass the
    // check.
    auto reserved = header;
    reserved[20] = 0xFF;
    reserved[31] = 0x01;
    EXPECT_TRUE(RecordingFormat::isValidHeader(reserved));

    struct Corruption {
        std::size_t offset;
        std::uint8_t value;
    };
    // Each offset hits a different field before the reserved area (7, 8, 12, 16, 18), so a single
    // changed byte in any identifying field must fail.
    for (Corruption c : {Corruption{7, '2'}, {8, 2}, {12, 0x71}, {16, 30}, {18, 120}}) {
        auto bad = header;
        bad[c.offset] = c.value;
        EXPECT_FALSE(RecordingFormat::isValidHeader(bad)) << "offset " << c.offset;
    }
    // One byte short of the 32-byte header is rejected, so the length is checked as well as the
    // contents.
    EXPECT_FALSE(RecordingFormat::isValidHeader(std::span(header).first(31)));
}

TEST(RecordingFormat, FrameWithSpectrumIsGolden)
{
    auto bytes = RecordingFormat::encode(frameWithSpectrum());
    // The first 80 bytes are the fixed part of the frame, and the word at 76 is the flag word. Its
    // value 7 holds the clip bit 1, the spectrum bit 2 and a further 4, which the later tests show
    // is absent when the dominant frequency and the peak are both missing.
    EXPECT_EQ(slice(bytes, 0, 80),
        hex("000000000000F83F 0000000000000040 9A9999999999B93F 000000000000D03F 0000000000000840 "
            "C0120000 00803B47 0000AB42 0000B442 00007A44 00007A44 0000A042 00004041 0000F0C1 07000000"));
    // Third-octave band 0 is 40 dB (4000 cB), band 30 is 70 dB; every fine band is −200 dB.
    EXPECT_EQ(slice(bytes, 80, 82), hex("A00F"));
    // Third-octave bands are little-endian int16 values, two bytes each from offset 80, so band 30
    // sits at 80 + 30·2 = 140.
    EXPECT_EQ(slice(bytes, 140, 142), hex("581B"));
    // The fine bands start right after the 31 third-octave bands, at 80 + 31·2 = 142.
    EXPECT_EQ(slice(bytes, 142, 144), hex("E0B1"));
    // The last fine band occupies 620–621, and 622–623 stay zero to round the frame up to 624
    // bytes.
    EXPECT_EQ(slice(bytes, 620, 624), hex("E0B1 0000"));
}

TEST(RecordingFormat, FrameWithoutSpectrumLeavesTheBandAreaZero)
{
    RecordedFrame frame = frameWithSpectrum();
    frame.interval.spectrum.reset();
    for (bool clipped : {false, true}) {
        frame.interval.clipped = clipped;
        auto bytes = RecordingFormat::encode(frame);
        // Only the clip bit may appear in the flag word when there is no spectrum.
        EXPECT_EQ(slice(bytes, 76, 80), hex(clipped ? "01000000" : "00000000"));
        // The five floats at 56–75 carry the dominant frequency and the peak; when these are
        // absent the encoder writes NaN there, not zero.
        for (std::size_t offset = 56; offset < 76; offset += 4)
            EXPECT_TRUE(isNaNFloatAt(bytes, offset)) << offset;
        // The band area from 80 to 624 is 544 bytes: 31 plus 240 int16 values plus two padding
        // bytes, all zero.
        EXPECT_EQ(slice(bytes, 80, 624), std::vector<std::uint8_t>(544, 0));
        // The caller asks for the spectrum, yet none is returned, because the flag word says none
        // was stored.
        EXPECT_EQ(RecordingFormat::decode(bytes, 0, true), frame);
    }
}

TEST(RecordingFormat, SpectrumWithoutDominantFrequencyOrPeak)
{
    RecordedFrame frame = frameWithSpectrum();
    frame.interval.clipped = false;
    frame.interval.spectrum->dominantFrequency.reset();
    frame.interval.spectrum->peak.reset();
    auto bytes = RecordingFormat::encode(frame);
    // Only the spectrum bit is set; the clip bit is cleared on purpose, and the bit for the
    // dominant frequency and peak is gone.
    EXPECT_EQ(slice(bytes, 76, 80), hex("02000000"));
    for (std::size_t offset = 56; offset < 76; offset += 4)
        EXPECT_TRUE(isNaNFloatAt(bytes, offset)) << offset;
    auto decoded = RecordingFormat::decode(bytes, 0, true);
    ASSERT_TRUE(decoded.interval.spectrum);
    EXPECT_EQ(decoded.interval.spectrum->dominantFrequency, std::nullopt);
    EXPECT_EQ(decoded.interval.spectrum->peak, std::nullopt);
}

TEST(RecordingFormat, BandLevelsAreCentiDecibelsRoundedAndClamped)
{
    struct Case {
        double level;
        std::int16_t stored;
    };
    // Worked cases: 0.125 dB is 12.5 cB, which rounds half away from zero to 13, and −327.675
    // becomes −32767.5, which rounds to −32768. Values out of range and ±inf clamp to the int16
    // limits, while NaN is stored as −20000, the −200 dB floor.
    for (Case c : {Case{0.125, 13}, {-0.125, -13}, {400, 32767}, {-400, -32768}, {inf, 32767}, {-inf, -32768},
             {-200, -20000}, {std::nan(""), -20000}, {327.67, 32767}, {-327.675, -32768}, {70.004, 7000}})
        EXPECT_EQ(RecordingFormat::centiDecibels(c.level), c.stored) << c.level;

    // The encoder rounds without std::round; it must agree with it on every half and
    // whole centi-decibel and on a fine sweep across and beyond the stored range.
    auto reference = [](double level) {
        // std::round also rounds halves away from zero; the result is clamped before the cast so
        // that the conversion to int16 is always in range.
        return static_cast<std::int16_t>(std::clamp(std::round(level * 100), -32768.0, 32767.0));
    };
    // This covers 66 001 whole centi-decibels, each with both neighbouring halves and a value just
    // below the next half, from −330 to +330 dB, so the clamped ends are exercised too.
    for (int centi = -33000; centi <= 33000; ++centi)
        for (double level : {centi / 100.0, (centi + 0.5) / 100.0, (centi - 0.5) / 100.0, centi * 0.01 + 0.004999})
            ASSERT_EQ(RecordingFormat::centiDecibels(level), reference(level)) << level;

    RecordedFrame frame = frameWithSpectrum();
    frame.interval.spectrum->bandLevels[0] = 0.125;
    frame.interval.spectrum->bandLevels[1] = -0.125;
    frame.interval.spectrum->bandLevels[2] = 400;
    frame.interval.spectrum->fineBandLevels[239] = -inf;
    auto decoded = RecordingFormat::decode(RecordingFormat::encode(frame), 0, true);
    // Decoding divides the stored integer by 100, so 13 cB reads back as 0.13 and the clamped
    // 32767 as 327.67.
    EXPECT_EQ(decoded.interval.spectrum->bandLevels[0], 0.13);
    EXPECT_EQ(decoded.interval.spectrum->bandLevels[1], -0.13);
    EXPECT_EQ(decoded.interval.spectrum->bandLevels[2], 327.67);
    EXPECT_EQ(decoded.interval.spectrum->fineBandLevels[239], -327.68);
}

TEST(RecordingFormat, SampleCountIsClampedToItsField)
{
    RecordedFrame frame;
    // The count field is an unsigned 32-bit value: −1 clamps to 0 and five billion to 2³² − 1.
    for (auto [count, stored] : {std::pair<std::int64_t, std::int64_t>{-1, 0}, {5'000'000'000, 4'294'967'295},
             {4800, 4800}}) {
        frame.interval.sampleCount = count;
        EXPECT_EQ(RecordingFormat::decode(RecordingFormat::encode(frame), 0, false).interval.sampleCount, stored);
    }
}

TEST(RecordingFormat, RoundTripKeepsDoublesAndRoundsTheRest)
{
    RecordedFrame frame = frameWithSpectrum();
    // The times and energies survive bit for bit as doubles, even values such as 0.1 + 0.2 that
    // are not short decimals.
    frame.audioTime = 0.1 + 0.2;
    frame.interval.energy = 1.0 / 3.0;
    frame.interval.level = 85.123456789;
    frame.interval.spectrum->bandLevels[5] = 61.234;
    frame.interval.spectrum->peak->prominence = 0.1;

    RecordedFrame expected = frame;
    // The levels and peak fields come back as their float roundings, and band levels come back to
    // whole centi-decibels (61.234 → 6123 cB → 61.23).
    expected.interval.level = static_cast<float>(85.123456789);
    expected.interval.spectrum->bandLevels[5] = 61.23;
    expected.interval.spectrum->peak->prominence = static_cast<float>(0.1);
    auto bytes = RecordingFormat::encode(frame);
    EXPECT_EQ(RecordingFormat::decode(bytes, 0, true), expected);

    // Without the spectrum nothing of it is read, whatever the file holds.
    expected.interval.spectrum.reset();
    EXPECT_EQ(RecordingFormat::decode(bytes, 0, false), expected);

    // Decoding at an offset reads the frame that starts there.
    std::vector<std::uint8_t> shifted(8, 0xEE);
    shifted.insert(shifted.end(), bytes.begin(), bytes.end());
    // Eight filler bytes in front shift the frame, and decoding at offset 8 must ignore them.
    EXPECT_EQ(RecordingFormat::decode(shifted, 8, false), expected);
    // Both times can be read straight from their fields at an offset, without decoding the whole
    // frame.
    EXPECT_EQ(RecordingFormat::audioTime(shifted, 8), 0.1 + 0.2);
    EXPECT_EQ(RecordingFormat::wallTime(shifted, 8), 2.0);
}

TEST(RecordingFormat, FramesFromOutsideMustBeFiniteAndPlausible)
{
    RecordedFrame good = frameWithSpectrum();
    auto accepted = RecordingFormat::decodeValidated(RecordingFormat::encode(good));
    ASSERT_TRUE(accepted);
    // The peak's values are exact in float, so the validated decode returns them unchanged.
    EXPECT_EQ(accepted->interval.spectrum->peak, good.interval.spectrum->peak);

    struct Case {
        const char* what;
        void (*spoil)(RecordedFrame&);
    };
    // Each case spoils one field of an otherwise accepted frame, and encoding writes it unchecked,
    // so only decodeValidated is left to reject it.
    const Case cases[] = {
        {"NaN energy", [](RecordedFrame& f) { f.interval.energy = std::nan(""); }},
        {"infinite wall time", [](RecordedFrame& f) { f.wallTime = inf; }},
        {"infinite level", [](RecordedFrame& f) { f.interval.level = -inf; }},
        {"infinite dominant frequency", [](RecordedFrame& f) { f.interval.spectrum->dominantFrequency = inf; }},
        {"NaN peak level", [](RecordedFrame& f) { f.interval.spectrum->peak->level = std::nan(""); }},
        {"zero sample rate", [](RecordedFrame& f) { f.interval.sampleRate = 0; }},
        {"negative sample rate", [](RecordedFrame& f) { f.interval.sampleRate = -48000; }},
        {"NaN sample rate", [](RecordedFrame& f) { f.interval.sampleRate = std::nan(""); }},
        {"sample rate above 1 MHz", [](RecordedFrame& f) { f.interval.sampleRate = 1'000'064; }},
        {"more than ten seconds", [](RecordedFrame& f) { f.interval.sampleCount = 480'001; }},
        {"Max of 1e21 dB", [](RecordedFrame& f) { f.interval.maxLevel = 1e21; }},
        {"level below -1000 dB", [](RecordedFrame& f) { f.interval.level = -1000.5; }},
        {"negative energy", [](RecordedFrame& f) { f.interval.energy = -1; }},
        {"energy beyond 1000 dB", [](RecordedFrame& f) { f.interval.rawEnergy = 1e300; }},
        {"NaN peak power", [](RecordedFrame& f) { f.interval.peakPower = std::nan(""); }},
    };
    for (const Case& c : cases) {
        RecordedFrame frame = good;
        c.spoil(frame);
        EXPECT_EQ(RecordingFormat::decodeValidated(RecordingFormat::encode(frame)), std::nullopt) << c.what;
    }

    // These values sit exactly on the limits, which shows that the limits are inclusive: 10 000
    // 000 samples at 1 MHz is exactly ten seconds.
    RecordedFrame edge = good;
    edge.interval.sampleRate = 1'000'000;
    edge.interval.sampleCount = 10'000'000;
    edge.interval.maxLevel = 1000;
    // The energy of 1e107 spread over 1e7 samples is a mean square of 1e100, exactly 1000 dB.
    edge.interval.energy = 1e100 * 10'000'000;
    EXPECT_TRUE(RecordingFormat::decodeValidated(RecordingFormat::encode(edge)));

    auto bytes = RecordingFormat::encode(good);
    // Both 623 and 625 bytes are refused, so the validated path accepts exactly one 624-byte
    // frame.
    EXPECT_EQ(RecordingFormat::decodeValidated(std::span(bytes).first(623)), std::nullopt);
    std::vector<std::uint8_t> longer(bytes.begin(), bytes.end());
    longer.push_back(0);
    EXPECT_EQ(RecordingFormat::decodeValidated(longer), std::nullopt);
}
