/*
 * Fuzzes the OSC decoder, QLabProtocol's parsers and the SLIP stream decoder with random,
 * truncated and bit-flipped input. Every input is copied into an ExactBuffer so the address
 * sanitizer flags reads past its end. Every message that decodes must re-encode and decode back to
 * an equal message. Fixed seeds make each run see the same inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "qlab/OSCMessage.h"
#include "qlab/QLabProtocol.h"
#include "qlab/SLIP.h"
#include "qlab/SLIPDecoder.h"

using namespace viruro;

namespace {

// A heap copy of exactly `size` bytes, so the address sanitizer catches any read past it.
class ExactBuffer {
public:
    // An empty input still gets a one-byte allocation so the pointer refers to real storage, while
    // size_ stays 0 and the view is empty.
    ExactBuffer(const std::uint8_t* data, std::size_t size) : data_(new std::uint8_t[size == 0 ? 1 : size]), size_(size)
    {
        std::copy(data, data + size, data_.get());
    }
    ByteView view() const { return ByteView(data_.get(), size_); }

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_;
};

// NaN arguments compare unequal even to themselves, so a message holding one could never pass the
// round-trip equality below.
bool hasNaN(const OSCMessage& message)
{
    for (const OSCArgument& argument : message.arguments)
        if (const float* value = argument.float32Value(); value && std::isnan(*value))
            return true;
    return false;
}

// Whatever decodes must survive its own encoding unchanged, and QLab's reading of it.
void checkDecodes(ByteView bytes)
{
    ExactBuffer exact(bytes.data(), bytes.size());
    auto message = OSCMessage::decode(exact.view());
    if (!message)
        return;
    // The parse results are thrown away; only crashes or sanitizer reports during parsing count
    // here.
    if (auto meaning = QLabProtocol::parse(*message, Date{}))
        if (const auto* reply = std::get_if<QLabReply>(&meaning->value))
            QLabProtocol::parseCues(reply->data, Date{});
    if (hasNaN(*message))
        return;
    // Anything that decoded must also be encodable.
    auto encoded = message->encoded();
    ASSERT_TRUE(encoded);
    ASSERT_EQ(OSCMessage::decode(*encoded), message);
}

// The OSC alphabet has 25 entries, three of them NUL, weighted toward OSC type tags and SLIP
// control bytes. Otherwise bytes are uniform over 0–255.
Bytes randomBytes(std::mt19937& random, std::size_t size, bool oscAlphabet)
{
    // Mostly the bytes that steer the decoders, so the fuzzing reaches deep paths.
    static constexpr std::uint8_t alphabet[] = {0, 0, 0, '/', ',', 'i', 'f', 's', 'S', 'b', 'h', 't', 'd', 'T', 'F',
        'N', 'I', 'x', 0xC0, 0xDB, 0xDC, 0xDD, 0xFF, 0x01, 0x80};
    std::uniform_int_distribution<int> any(0, 255);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    Bytes bytes(size);
    for (auto& byte : bytes)
        byte = oscAlphabet ? alphabet[pick(random)] : static_cast<std::uint8_t>(any(random));
    return bytes;
}

} // namespace

// Lengths run 0–96 bytes. Even rounds use the alphabet and odd rounds use uniform bytes. Every
// third nonempty round forces a leading '/', so decoding gets past the address check.
TEST(CodecFuzz, RandomBytesNeverReadOutOfBounds)
{
    std::mt19937 random(20240601);
    std::uniform_int_distribution<std::size_t> length(0, 96);
    for (int round = 0; round < 20000; ++round) {
        Bytes bytes = randomBytes(random, length(random), round % 2 == 0);
        if (round % 3 == 0 && !bytes.empty())
            bytes[0] = '/';
        checkDecodes(bytes);
    }
}

// For each valid packet, every prefix from empty to full is decoded. Then 5000 variants are tried,
// each with one bit flipped, cycling bits 0–7, and cut at a random length.
TEST(CodecFuzz, EveryTruncationAndBitFlipOfValidMessages)
{
    const OSCMessage messages[] = {
        {"/reply/workspace/W/runningOrPausedCues/shallow",
            {OSCArgument::string(R"({"status":"ok","data":[{"uniqueID":"C","number":"1"}]})")}},
        {"/a", {OSCArgument::int32(5), OSCArgument::blob({1, 2, 3, 4, 5}), OSCArgument::float32(2.5f),
                   OSCArgument::boolean(true), OSCArgument::null(), OSCArgument::string("abc")}},
    };
    std::mt19937 random(7);
    for (const OSCMessage& message : messages) {
        Bytes packet = *message.encoded();
        for (std::size_t size = 0; size <= packet.size(); ++size)
            checkDecodes(ByteView(packet).first(size));
        std::uniform_int_distribution<std::size_t> position(0, packet.size() - 1);
        for (int flip = 0; flip < 5000; ++flip) {
            Bytes mutated = packet;
            mutated[position(random)] ^= static_cast<std::uint8_t>(1u << (flip % 8));
            std::size_t cut = std::uniform_int_distribution<std::size_t>(0, mutated.size())(random);
            checkDecodes(ByteView(mutated).first(cut));
        }
    }
}

// A decoder limited to 48 bytes is fed random chunks. Every packet it yields must be nonempty,
// bounded and safe to decode. The second half frames random packets with SLIP::encode and expects
// each one back exactly.
TEST(CodecFuzz, SLIPDecoderKeepsEveryByteWithinItsLimit)
{
    std::mt19937 random(99);
    std::uniform_int_distribution<std::size_t> length(0, 64);
    SLIPDecoder decoder(48);
    for (int round = 0; round < 20000; ++round) {
        Bytes chunk = randomBytes(random, length(random), round % 2 == 0);
        ExactBuffer exact(chunk.data(), chunk.size());
        for (const Bytes& packet : decoder.feed(exact.view())) {
            ASSERT_FALSE(packet.empty());
            // A packet is at most what was left over plus this chunk.
            ASSERT_LE(packet.size(), decoder.maximumPacketSize() + chunk.size());
            checkDecodes(packet);
        }
    }

    // Random packets framed and fed in random pieces come back intact.
    SLIPDecoder stream(4096);
    for (int round = 0; round < 2000; ++round) {
        // Adding 1 keeps packets nonempty, matching the rule above that yielded packets are never
        // empty.
        Bytes packet = randomBytes(random, length(random) + 1, true);
        Bytes framed = SLIP::encode(packet);
        std::vector<Bytes> received;
        std::size_t offset = 0;
        while (offset < framed.size()) {
            // Each piece is 1 to all remaining bytes, so the loop always advances and ends exactly
            // at the frame's end.
            std::size_t piece = std::uniform_int_distribution<std::size_t>(1, framed.size() - offset)(random);
            ExactBuffer exact(framed.data() + offset, piece);
            for (Bytes& p : stream.feed(exact.view()))
                received.push_back(std::move(p));
            offset += piece;
        }
        // Exactly one packet per frame. The decoder carries over between rounds, so leftover or
        // duplicated bytes from a previous frame would fail here.
        ASSERT_EQ(received, std::vector<Bytes>{packet});
    }
}
