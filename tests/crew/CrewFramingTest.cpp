/*
 * Checks the crew wire format: each message travels as a four-byte big-endian length followed by
 * that many bytes of JSON, capped at CrewFraming::maximumLength. Intervals are packed into one
 * recording-format frame with its times zeroed, and a peer's implausible values are rejected on
 * decoding. CrewFrameReader must reassemble the same frames however the byte stream is split, and
 * once it meets an overlong header it keeps refusing everything after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crew/CrewFrameReader.h"
#include "crew/CrewFraming.h"
#include "measurement/RecordingFormat.h"
#include "SyntheticIntervals.h"

using namespace viruro;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

// A roster message whose JSON is exactly `length` bytes.
CrewMessage rosterMessageOfLength(std::size_t length)
{
    // The overhead is the JSON of a roster holding one empty name, 22 bytes, so padding that name
    // with length − 22 'x's makes the JSON exactly `length` bytes; `length` must be at least 22.
    const std::size_t overhead = std::string_view(R"({"roster":{"_0":[""]}})").size();
    return {CrewMessage::Roster{{std::string(length - overhead, 'x')}}};
}

// Every value survives the frame format exactly: floats, whole centi-decibels.
MeasurementInterval exactInterval()
{
    MeasurementInterval interval = test::interval(81.5);
    interval.maxLevel = 82.25;
    interval.spectrum = test::flatSpectrum(62.25, 1000.5, SpectralPeak{1000.5, 70.5, 12.25, 40.75});
    // A fine band far below the rest must still come back exactly.
    interval.spectrum->fineBandLevels[239] = -200;
    return interval;
}

// Each read consumes bytes from the front of `input`, so the loop ends once the whole span has
// been handed over; `last` keeps the result of the final call.
std::vector<std::string> readAll(CrewFrameReader& reader, std::span<const std::uint8_t> input,
    CrewFrameReader::Result* last = nullptr)
{
    std::vector<std::string> frames;
    while (!input.empty()) {
        auto result = reader.read(input);
        if (result == CrewFrameReader::Result::frame)
            frames.emplace_back(reader.frame());
        if (last)
            *last = result;
    }
    return frames;
}

} // namespace

TEST(CrewFraming, FrameIsTheBigEndianLengthAndTheJson)
{
    std::string hello = CrewFraming::frame({CrewMessage::Hello{"FOH", CrewRole::primary}});
    // 0x2c is 44, the byte count of the hello's JSON; the empty roster below is 0x14, 20 bytes.
    EXPECT_EQ(hello, std::string("\x00\x00\x00\x2c", 4) + R"({"hello":{"station":"FOH","role":"primary"}})");
    std::string roster = CrewFraming::frame({CrewMessage::Roster{}});
    EXPECT_EQ(roster, std::string("\x00\x00\x00\x14", 4) + R"({"roster":{"_0":[]}})");

    // The header 00 40 00 00 is 4,194,304, the largest length allowed; one byte more must throw
    // rather than send a header the receiving side would refuse.
    EXPECT_EQ(CrewFraming::frame(rosterMessageOfLength(CrewFraming::maximumLength)).substr(0, 4), std::string("\x00\x40\x00\x00", 4));
    EXPECT_THROW(CrewFraming::frame(rosterMessageOfLength(CrewFraming::maximumLength + 1)), CrewFraming::MessageTooLong);
}

TEST(CrewFraming, HeaderAnnouncesAtMostFourMebibytes)
{
    struct Case {
        Bytes header;
        std::optional<std::uint32_t> length;
    };
    // Only a header of exactly four bytes is read, and only lengths up to 4,194,304 count; one
    // over that, or any header of three or five bytes, gives no length.
    const Case cases[] = {
        {{0, 0, 0, 0}, 0},
        {{0, 0, 1, 2}, 258},
        {{0x00, 0x40, 0x00, 0x00}, 4'194'304},
        {{0x00, 0x40, 0x00, 0x01}, std::nullopt},
        {{0xFF, 0xFF, 0xFF, 0xFF}, std::nullopt},
        {{0, 0, 1}, std::nullopt},
        {{0, 0, 0, 1, 0}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrewFraming::lengthOfHeader(c.header), c.length) << c.header.size();
}

TEST(CrewFraming, IntervalTravelsAsOneFrameWithoutTimes)
{
    MeasurementInterval interval = exactInterval();
    Bytes payload = CrewFraming::encode(interval);
    // The payload is a whole recording frame whose audio and wall times are zero, so the peer is
    // not told when it was measured.
    ASSERT_EQ(payload.size(), RecordingFormat::frameSize);
    EXPECT_EQ(RecordingFormat::audioTime(payload, 0), 0);
    EXPECT_EQ(RecordingFormat::wallTime(payload, 0), 0);
    EXPECT_EQ(CrewFraming::decodeInterval(payload), interval);

    // Inside its message it is an 832-character Base64 text.
    std::string frame = CrewFraming::frame({CrewMessage::Interval{payload}});
    // The first four bytes are the length header, so the JSON starts at offset 4.
    auto message = CrewFraming::decode(std::string_view(frame).substr(4));
    EXPECT_EQ(std::get<CrewMessage::Interval>(message.payload).frame, payload);

    // A payload one byte short or one byte long is not a frame, so both are refused.
    Bytes shorter(payload.begin(), payload.end() - 1);
    Bytes longer = payload;
    longer.push_back(0);
    EXPECT_EQ(CrewFraming::decodeInterval(shorter), std::nullopt);
    EXPECT_EQ(CrewFraming::decodeInterval(longer), std::nullopt);
}

TEST(CrewFraming, ImplausibleIntervalsFromAPeerAreDropped)
{
    struct Case {
        const char* what;
        void (*spoil)(MeasurementInterval&);
        bool accepted;
    };
    // Silence is the only change accepted; the rest are negative, zero or infinite values, or a
    // sample count that the case names eleven seconds.
    const Case cases[] = {
        {"silence", [](MeasurementInterval& i) { i.energy = i.rawEnergy = i.peakPower = 0; }, true},
        {"negative energy", [](MeasurementInterval& i) { i.energy = -1e-9; }, false},
        {"negative raw energy", [](MeasurementInterval& i) { i.rawEnergy = -1; }, false},
        {"negative peak power", [](MeasurementInterval& i) { i.peakPower = -1; }, false},
        {"no samples", [](MeasurementInterval& i) { i.sampleCount = 0; }, false},
        {"infinite energy", [](MeasurementInterval& i) { i.energy = INFINITY; }, false},
        {"no sample rate", [](MeasurementInterval& i) { i.sampleRate = 0; }, false},
        {"eleven seconds", [](MeasurementInterval& i) { i.sampleCount = 11 * 48000; }, false},
    };
    for (const Case& c : cases) {
        MeasurementInterval interval = exactInterval();
        c.spoil(interval);
        EXPECT_EQ(CrewFraming::decodeInterval(CrewFraming::encode(interval)).has_value(), c.accepted) << c.what;
    }
}

TEST(CrewFrameReader, FindsFramesHoweverTheStreamIsCut)
{
    // Each run of four zero bytes is a header announcing no JSON, and `expected` lists no frame
    // for them.
    std::string stream = std::string(4, '\0') + CrewFraming::frame({CrewMessage::Hello{"A", CrewRole::secondary}})
        + std::string(4, '\0') + std::string(4, '\0') + CrewFraming::frame({CrewMessage::Roster{{"A"}}});
    const std::vector<std::string> expected = {
        R"({"hello":{"station":"A","role":"secondary"}})", R"({"roster":{"_0":["A"]}})"};
    Bytes bytes = bytesOf(stream);

    CrewFrameReader whole;
    EXPECT_EQ(readAll(whole, bytes), expected);

    // Pieces of 1, 3, 5 and 7 bytes cut headers and JSON at changing offsets, so the reader must
    // carry partial input from one call to the next.
    for (std::size_t piece : {1u, 3u, 5u, 7u}) {
        CrewFrameReader reader;
        std::vector<std::string> frames;
        for (std::size_t offset = 0; offset < bytes.size(); offset += piece) {
            std::span<const std::uint8_t> input(bytes.data() + offset, std::min(piece, bytes.size() - offset));
            for (std::string& frame : readAll(reader, input))
                frames.push_back(std::move(frame));
        }
        EXPECT_EQ(frames, expected) << piece;
    }
}

TEST(CrewFrameReader, AnOverlongHeaderEndsTheStream)
{
    // 0x00400001 is one byte over the maximum, so the reader stops before the two JSON bytes.
    Bytes bytes{0x00, 0x40, 0x00, 0x01, '{', '}'};
    CrewFrameReader reader;
    CrewFrameReader::Result last{};
    EXPECT_TRUE(readAll(reader, bytes, &last).empty());
    EXPECT_EQ(last, CrewFrameReader::Result::tooLong);

    // After tooLong, even a well-formed frame is refused: the stream cannot be trusted to be in
    // step again.
    Bytes next = bytesOf(CrewFraming::frame({CrewMessage::Roster{}}));
    std::span<const std::uint8_t> input(next);
    EXPECT_EQ(reader.read(input), CrewFrameReader::Result::tooLong);
}
