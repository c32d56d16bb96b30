/*
 * Fuzzes the EWDX and G4 parsers with valid seeds and with random, truncated and bit-flipped
 * variants of them. The tests check rules about the state each parser builds rather than exact
 * results. Each input goes through ExactText, so the parsers only see a view over a heap buffer
 * that holds exactly its bytes.
 */
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "TestDates.h"
#include "mics/EWDXProtocol.h"
#include "mics/G4Protocol.h"

using namespace viruro;
using viruro::test::at;

namespace {

// A heap copy of exactly the text's bytes, so the address sanitizer catches any read past it.
class ExactText {
public:
    // An empty text still gets a one-byte buffer; since the view uses size_, it stays empty.
    explicit ExactText(const std::string& text) : data_(new char[text.empty() ? 1 : text.size()]), size_(text.size())
    {
        std::copy(text.begin(), text.end(), data_.get());
    }
    std::string_view view() const { return {data_.get(), size_}; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_;
};

// Valid messages, and random, truncated and bit-flipped variants of them.
std::vector<std::string> variants(const std::vector<std::string>& seeds, const std::string& alphabet, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> inputs = seeds;
    std::uniform_int_distribution<int> byte(0, 255);
    // Fixed seeds make the 400 noise strings repeatable: each is 0 to 199 characters long, about a
    // quarter random bytes and the rest taken from the alphabet.
    for (int i = 0; i < 400; ++i) {
        std::string noise(static_cast<std::size_t>(random() % 200), '\0');
        for (char& c : noise)
            c = random() % 4 == 0 ? static_cast<char>(byte(random)) : alphabet[random() % alphabet.size()];
        inputs.push_back(noise);
    }
    for (const std::string& valid : seeds) {
        // Every prefix from empty to whole, so a seed of length n adds n + 1 inputs.
        for (std::size_t cut = 0; cut <= valid.size(); ++cut)
            inputs.push_back(valid.substr(0, cut));
        for (int flip = 0; flip < 300; ++flip) {
            std::string flipped = valid;
            // Flips one random bit of one random byte; the modulo needs every seed to be
            // non-empty.
            flipped[random() % flipped.size()] ^= static_cast<char>(1 << (random() % 8));
            inputs.push_back(flipped);
        }
    }
    return inputs;
}

} // namespace

TEST(MicProtocolFuzz, EWDXStateMessagesNeverStoreAnIndexOutsideTheChannelRange)
{
    std::vector<std::string> seeds = {
        R"({"/channel/0/warnings":["NoLink","LowSignal"],"/transmitters/1/warnings":["LowBattery"]})",
        R"({"/api/channel/3":{"name":"Vox 4"},"/channel/63/warnings":null,"/channel/2/signalQualityIndicator":4})",
        R"({"/channel/1/warnings":[[]],"/transmitters/0/warnings":{"a":[1,2,{"b":"\u00e9"}]},"x":-1e308})",
    };
    // One state map is shared by all inputs, so an out-of-range index stored by any earlier input
    // would still fail the final loop.
    EWDXProtocol::ChannelStates states;
    for (const std::string& input : variants(seeds, "{}[]\":,/0123456789channeltrsmiwg NoLinkLowSignalBattery\\u-.e", 7)) {
        ExactText text(input);
        std::set<int> touched = EWDXProtocol::apply(text.view(), states);
        for (int index : touched) {
            ASSERT_GE(index, 0) << input;
            ASSERT_LT(index, EWDXProtocol::kChannelIndexLimit) << input;
            ASSERT_TRUE(states.contains(index)) << input;
        }
    }
    for (const auto& [index, state] : states) {
        ASSERT_GE(index, 0);
        ASSERT_LT(index, EWDXProtocol::kChannelIndexLimit);
        EXPECT_TRUE(!state.name || !state.name->empty());
    }
}

TEST(MicProtocolFuzz, G4DatagramsEitherAreHeardOrChangeNothing)
{
    std::vector<std::string> seeds = {
        "Name Lead Vox\rRF -60 12 1\rBat 3\rMsg Low_RF_Signal Low_Battery\r",
        "RF1 1 2;AF -10;States 0 1;Push 60 500 7\nMsg OK\r\n",
        "Name  \t x\rRF +99999999999999999999 0 0\rBat -3\r",
    };
    G4Protocol::Status status;
    for (const std::string& input : variants(seeds, "NameRFBatMsgPushAF;\r\n 0123456789+-_OKLow", 11)) {
        ExactText text(input);
        G4Protocol::Status before = status;
        // The time is the input's length in seconds, so a heard input must write exactly that time
        // into lastHeard.
        bool heard = G4Protocol::apply(text.view(), status, at(static_cast<double>(input.size())));
        if (heard) {
            ASSERT_EQ(status.lastHeard, at(static_cast<double>(input.size()))) << input;
        } else {
            // An input that is not heard must leave the whole status equal to what it was before.
            ASSERT_EQ(status, before) << input;
        }
        ASSERT_TRUE(!status.name || !status.name->empty());
        ASSERT_FALSE(status.warnings.contains("OK"));
    }
}
