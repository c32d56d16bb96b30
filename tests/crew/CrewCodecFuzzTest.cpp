/*
 * Checks that the crew codec and the frame reader either take input whole or reject it, and never
 * read past the bytes they are given. One sample message of each kind is encoded, then cut short
 * or edited at seeded random places, and every result goes through checkDecodes. checkDecodes
 * decodes the JSON, decodes any interval's inner binary frame, then frames the message again and
 * decodes that. A last test feeds random and valid byte streams to CrewFrameReader in random
 * pieces. All generators use fixed seeds, so a failing input comes back on every run.
 */
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <memory>
#include <random>
#include <vector>

#include "crew/CrewFrameReader.h"
#include "crew/CrewFraming.h"
#include "SyntheticIntervals.h"
#include "TestDates.h"

using namespace viruro;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A heap copy of exactly the given bytes, so the address sanitizer catches any read past them.
class ExactBuffer {
public:
    // An empty input still allocates one byte, while size_ keeps the real length, so view() and
    // text() show zero bytes.
    explicit ExactBuffer(std::span<const std::uint8_t> bytes)
        : data_(new std::uint8_t[bytes.empty() ? 1 : bytes.size()])
        , size_(bytes.size())
    {
        std::copy(bytes.begin(), bytes.end(), data_.get());
    }
    // Both views cover exactly size_ bytes of the heap copy; text() shows the same bytes as
    // characters for the JSON decoder.
    std::span<const std::uint8_t> view() const { return {data_.get(), size_}; }
    std::string_view text() const { return {reinterpret_cast<const char*>(data_.get()), size_}; }

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_;
};

// The order of this list fixes each message's index, which the mutation cases and their names
// refer to.
std::vector<CrewMessage> sampleMessages()
{
    ChatMessage chat = ChatMessage::make("FOH", "Mic dead: Lead/1", test::t0, true, QuickAlert::micDead, "12");
    chat.acknowledgedBy = {"Monitors"};
    MeasurementInterval interval = test::interval(85);
    interval.spectrum = test::flatSpectrum(60, 1000);
    MirrorState state;
    state.station = "FOH";
    state.meterSetting = "A / Fast";
    state.statistics.add(interval);
    state.workspace = "Show";
    QLabCue cue;
    cue.id = "C1";
    cue.type = "Timecode";
    cue.actionElapsed = 1.5;
    cue.timecodeStart = "01:00:00:00";
    state.cues = {cue};
    DanteDevice device;
    device.id = "Stage-Box";
    device.address = "10.0.0.2";
    state.danteDevices = {device};
    // Uuid::random() gives each call its own event id, so separate calls to sampleMessages() need
    // not encode the same bytes.
    state.danteEvents = {{Uuid::random(), "Stage-Box", DanteEvent::Kind::returned, test::t0}};
    state.micIssues = {{"K#1", "Lead", MicIssue::Kind::dropout, test::t0}};
    state.micNames = {"Lead"};
    return {
        {CrewMessage::Hello{"FOH", CrewRole::primary}},
        {CrewMessage::Interval{CrewFraming::encode(interval)}},
        {CrewMessage::State{state}},
        {CrewMessage::Chat{chat}},
        {CrewMessage::Acknowledge{chat.id, "Monitors"}},
        {CrewMessage::History{{chat, chat}}},
        {CrewMessage::Roster{{"FOH", "Monitors"}}},
    };
}

// Whatever a station accepts it must be able to relay, and read back again.
void checkDecodes(std::string_view json)
{
    // Only the JSON's own bytes are copied, so nothing lies after the last one.
    ExactBuffer exact({reinterpret_cast<const std::uint8_t*>(json.data()), json.size()});
    std::optional<CrewMessage> decoded;
    try {
        // JsonDecodingError is the accepted way to reject input; any other exception leaves
        // checkDecodes and fails the test.
        decoded = CrewFraming::decode(exact.text());
    } catch (const JsonDecodingError&) {
        return;
    }
    const CrewMessage& message = *decoded;
    // The interval's inner frame is decoded from an exact copy as well and its result is
    // discarded, so only a throw or an out-of-bounds read there counts.
    if (const auto* interval = std::get_if<CrewMessage::Interval>(&message.payload))
        CrewFraming::decodeInterval(ExactBuffer(interval->frame).view());
    // The decoded message is framed again and its body after the header decoded once more, and the
    // input is printed if that throws.
    std::string relayed = CrewFraming::frame(message);
    ASSERT_NO_THROW(CrewFraming::decode(std::string_view(relayed).substr(CrewFraming::headerSize))) << json;
}

} // namespace

// Every message cut short anywhere.
TEST(CrewCodecFuzz, TruncatedMessagesDecodeWholeOrFail)
{
    for (const CrewMessage& message : sampleMessages()) {
        const std::string json = message.encoded();
        // The step grows with the size: every prefix up to 64 bytes, then every second one, and
        // every third from 128, so long messages take fewer cuts; the whole message is one of the
        // sizes.
        for (std::size_t size = 0; size <= json.size(); size += 1 + size / 64)
            checkDecodes(std::string_view(json).substr(0, size));
    }
}

namespace {

enum class Mutation { flippedBit, steeringByte, insertedByte, erasedByte };

constexpr std::array mutations{Mutation::flippedBit, Mutation::steeringByte, Mutation::insertedByte, Mutation::erasedByte};
// By the mutations' order, for the cases' names.
constexpr std::array<const char*, mutations.size()> mutationNames{"FlippedBit", "SteeringByte", "InsertedByte", "ErasedByte"};

// A sample message, by its place in sampleMessages(), and one kind of mutation: each pair is a
// case of its own, so that no one case holds the whole search and the cases run side by side.
class MutatedMessage : public testing::TestWithParam<std::tuple<std::size_t, Mutation>> {};

} // namespace

TEST_P(MutatedMessage, DecodesWholeOrFails)
{
    // Mostly the bytes that steer a JSON reader, so the mutations reach deep paths.
    static constexpr char steering[] = {'{', '}', '[', ']', '"', ':', ',', '\\', '/', '=', 'n', 't', '0', '-', 'e',
        '.', ' ', '\x00', '\xC3', '\xFF'};
    // A quarter of each message's 3000 mutated copies, with one to three edits each.
    static constexpr int copies = 750;
    const auto [index, mutation] = GetParam();
    const std::string json = sampleMessages().at(index).encoded();
    ASSERT_FALSE(json.empty());
    // Each case seeds from its index and mutation, e.g. message 2 with insertedByte gives 17 + 2 ×
    // 4 + 2 = 27, so no two cases share a sequence.
    std::mt19937 random(static_cast<std::uint32_t>(17 + index * mutations.size() + static_cast<std::size_t>(mutation)));
    // The range covers the original length; the position is reduced modulo the current length
    // below, because insertions and erasures change it.
    std::uniform_int_distribution<std::size_t> position(0, json.size() - 1);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(steering) - 1);
    for (int copy = 0; copy < copies; ++copy) {
        std::string mutated = json;
        // Copies take one, two or three edits in turn, and stop early if erasures empty the
        // string.
        for (int edits = 1 + copy % 3; edits > 0 && !mutated.empty(); --edits) {
            const std::size_t at = position(random) % mutated.size();
            switch (mutation) {
            case Mutation::flippedBit:
                // The bit flipped cycles with copy % 8, so all eight bit positions get used.
                mutated[at] = static_cast<char>(mutated[at] ^ (1 << (copy % 8)));
                break;
            case Mutation::steeringByte:
                mutated[at] = steering[pick(random)];
                break;
            case Mutation::insertedByte:
                mutated.insert(at, 1, steering[pick(random)]);
                break;
            case Mutation::erasedByte:
                mutated.erase(at, 1);
                break;
            }
        }
        checkDecodes(mutated);
    }
}

INSTANTIATE_TEST_SUITE_P(CrewCodecFuzz, MutatedMessage,
    testing::Combine(testing::Range<std::size_t>(0, sampleMessages().size()), testing::ValuesIn(mutations)),
    [](const testing::TestParamInfo<MutatedMessage::ParamType>& info) {
        // A case is named after its message's kind with the first letter capitalised, an
        // underscore and the mutation's name.
        std::string kind(sampleMessages().at(std::get<0>(info.param)).kind());
        kind[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])));
        return kind + "_" + mutationNames.at(static_cast<std::size_t>(std::get<1>(info.param)));
    });

TEST(CrewCodecFuzz, FrameReaderTakesAnyStreamInAnyPieces)
{
    std::mt19937 random(4);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<std::size_t> pieceSize(1, 40);

    // Random streams: small announced lengths often, so frames complete.
    for (int round = 0; round < 3000; ++round) {
        // Streams are 0 to 200 bytes long.
        Bytes stream(std::uniform_int_distribution<std::size_t>(0, 200)(random));
        for (std::size_t i = 0; i < stream.size(); ++i)
            stream[i] = static_cast<std::uint8_t>(i % 4 < 2 && round % 2 == 0 ? 0 : anyByte(random));
        CrewFrameReader reader;
        bool ended = false;
        for (std::size_t offset = 0; offset < stream.size();) {
            std::size_t size = std::min(pieceSize(random), stream.size() - offset);
            ExactBuffer piece(std::span<const std::uint8_t>(stream).subspan(offset, size));
            offset += size;
            std::span<const std::uint8_t> input = piece.view();
            while (!input.empty()) {
                std::size_t before = input.size();
                auto result = reader.read(input);
                // Every read must consume at least one byte, or this loop would never end.
                ASSERT_LT(input.size(), before);
                // Once the reader reports tooLong, any later result other than tooLong fails the
                // test.
                if (result == CrewFrameReader::Result::tooLong)
                    ended = true;
                else
                    ASSERT_FALSE(ended);
                if (result == CrewFrameReader::Result::frame) {
                    // A completed frame never exceeds maximumLength, and what it holds must decode
                    // whole or fail.
                    ASSERT_LE(reader.frame().size(), CrewFraming::maximumLength);
                    checkDecodes(reader.frame());
                }
            }
        }
    }

    // Valid frames cut at random come back whole and in order.
    std::string stream;
    std::vector<std::string> expected;
    for (const CrewMessage& message : sampleMessages()) {
        // Four zero bytes after each frame announce an empty frame; expected lists only the
        // messages, so the reader must not hand these out as frames.
        stream += CrewFraming::frame(message) + std::string(4, '\0');
        expected.push_back(message.encoded());
    }
    for (int round = 0; round < 200; ++round) {
        CrewFrameReader reader;
        std::vector<std::string> frames;
        for (std::size_t offset = 0; offset < stream.size();) {
            // Pieces grow with the round, from 1–40 bytes up to 20–800 bytes at round % 20 == 19.
            std::size_t size = std::min(pieceSize(random) * (1 + round % 20), stream.size() - offset);
            ExactBuffer piece({reinterpret_cast<const std::uint8_t*>(stream.data()) + offset, size});
            offset += size;
            std::span<const std::uint8_t> input = piece.view();
            while (!input.empty())
                if (reader.read(input) == CrewFrameReader::Result::frame)
                    frames.emplace_back(reader.frame());
        }
        // The frames must equal the messages' encodings in the order they were written.
        ASSERT_EQ(frames, expected);
    }
}
