/*
 * Tests MicrophoneCorrection, which parses calibration text into sorted frequency and response
 * points with an optional sensitivity factor. Bad input yields one ParseError, taken in a fixed
 * order of checks. Responses are interpolated in log frequency relative to the 1 kHz value, and
 * the power gain that undoes them is limited. The JSON keyed form round-trips, and decoding
 * returns nullopt for any stored form that would fail as a file. The helpers build texts with an
 * exact point count or byte size so that the limits are hit exactly.
 */
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "measurement/filters/MicrophoneCorrection.h"

using namespace viruro;
using Point = MicrophoneCorrection::Point;
using ParseError = MicrophoneCorrection::ParseError;

namespace {

// Returns the error carried by the ParseFailure that parsing throws, or nullopt if parsing
// succeeds. Any other exception propagates.
std::optional<ParseError> parseError(const std::string& text)
{
    try {
        MicrophoneCorrection::parsing(text, "mic.txt");
    } catch (const MicrophoneCorrection::ParseFailure& failure) {
        return failure.error();
    }
    return std::nullopt;
}

// `count` points from 20 Hz up, 1 Hz apart, flat.
std::string pointLines(std::size_t count)
{
    // Frequencies run 20, 21, 22 and so on, all distinct and flat, so 10000 lines end at 10019 Hz.
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += std::to_string(20 + i) + " 0\n";
    return text;
}

// The text followed by a comment that makes it `size` bytes long.
std::string padded(std::string text, std::size_t size)
{
    // The '#' turns the padding into a comment, so only the byte count changes. size must exceed
    // the text's length, or resize cuts the text short.
    text += "#";
    text.resize(size, 'x');
    return text;
}

MicrophoneCorrection curve(std::vector<Point> points)
{
    return MicrophoneCorrection("curve", std::move(points));
}

} // namespace

TEST(MicrophoneCorrection, ParsesColumnsCommentsAndSeparators)
{
    // The text mixes a quoted title, lines starting with *, #, ; and /, a non-numeric row, blank
    // lines, comma, tab and semicolon separators, several kinds of line break and space, a third
    // column, a plus sign, a lone frequency and a sensitivity line.
    const std::string text = "\"Maker's calibration\"\r\n"
                             "* comment 1000 0\n"
                             "#1000 0\n"
                             ";1000 0\n"
                             "/1000 0\n"
                             "1000 abc\n"
                             "\n\n"
                             "  20,-2.1\t\r\n"
                             "1000;0\v"
                             "\xC2\xA0" "20000 \t 1.5  12.0\xE2\x80\xA8"
                             "15000 +0.5\xC2\x85"
                             "12000\n"
                             "Sens Factor =-1.5dB";
    auto correction = MicrophoneCorrection::parsing(text, "mic.txt");
    EXPECT_EQ(correction.name, "mic.txt");
    // The result is sorted by frequency. The row "1000 abc" and the lone "12000" are dropped, the
    // 12.0 column is ignored, and only one 1000 Hz point remains.
    EXPECT_EQ(correction.points,
        (std::vector<Point>{{20, -2.1}, {1000, 0}, {15000, 0.5}, {20000, 1.5}}));
    EXPECT_EQ(correction.sensitivityFactor, -1.5);
}

TEST(MicrophoneCorrection, ReadsTheSensitivityFactorAfterTheFirstEqualsSign)
{
    const std::string points = "\n100 0\n1000 0\n10000 0";
    struct Case {
        std::string line;
        std::optional<double> factor;
    };
    // The number is read after the first '=', with any case and an optional dB suffix. A colon, a
    // missing number or "1.2.3" give no factor, while "3 = 4" reads 3.
    for (const Case& c : std::vector<Case>{
             {"sens factor = -2.5 dB", -2.5},
             {"SENS FACTOR=+0.8", 0.8},
             {"sens factor: 1.2", std::nullopt},
             {"Sens factor = dB", std::nullopt},
             {"sens factor = 1.2.3", std::nullopt},
             {"sens factor = 3 = 4", 3.0},
         }) {
        EXPECT_EQ(MicrophoneCorrection::parsing(c.line + points, "m").sensitivityFactor, c.factor) << c.line;
    }
    // A later line wins, even without a number.
    EXPECT_EQ(MicrophoneCorrection::parsing("sens factor=1\nsens factor\n" + points, "m").sensitivityFactor, std::nullopt);
}

TEST(MicrophoneCorrection, ReportsOneErrorInOrder)
{
    struct Case {
        std::string text;
        std::optional<ParseError> error;
    };
    // In order, the cases show that an empty or comment-only text has no data. After zero,
    // negative and repeated frequencies are dropped, two points remain, which is too few.
    // Responses of ±40 dB and a frequency of 100000 Hz are implausible, while 39.99 dB and 99999
    // Hz pass. A repeated frequency keeps its first response, so 41 fails and 99 is ignored. The
    // curve may hold 10000 distinct points, and the file may hold 1 << 20 = 1048576 bytes.
    for (const Case& c : std::vector<Case>{
             {"", ParseError::noData},
             {"Sens Factor =-1.5dB\n* 1000 0\n# comment", ParseError::noData},
             {"0 1\n50 1\n50 2\n1000 0", ParseError::tooFewPoints},
             {"-5 1\n100 1\n1000 0", ParseError::tooFewPoints},
             {"100 0\n1000 0\n200 40", ParseError::implausibleValues},
             {"100 0\n1000 0\n200 -40", ParseError::implausibleValues},
             {"100 0\n1000 0\n100000 1", ParseError::implausibleValues},
             {"100 0\n1000 0\n200 41\n200 0", ParseError::implausibleValues},
             {"100 0\n1000 0\n200 39.99\n99999 -39.99", std::nullopt},
             // The implausible duplicate comes second, so the first one wins and nothing is wrong.
             {"100 0\n1000 0\n200 1\n200 99", std::nullopt},
             {pointLines(10'000), std::nullopt},
             {pointLines(10'001), ParseError::tooManyPoints},
             // Repeated frequencies do not count: the curve is what is limited.
             {pointLines(10'000) + pointLines(5), std::nullopt},
             {padded("100 0\n1000 0\n200 1\n", 1 << 20), std::nullopt},
             {padded("100 0\n1000 0\n200 1\n", (1 << 20) + 1), ParseError::fileTooLarge},
         }) {
        EXPECT_EQ(parseError(c.text), c.error) << c.text.substr(0, 60) << " (" << c.text.size() << " bytes)";
    }
}

TEST(MicrophoneCorrection, KeepsTheFirstOfRepeatedFrequenciesAfterSorting)
{
    // The 0 Hz point is dropped, and 50 Hz keeps the response 1 from its first line before
    // sorting.
    auto correction = MicrophoneCorrection::parsing("1000 0\n50 1\n20 3\n50 2\n0 7", "m");
    EXPECT_EQ(correction.points, (std::vector<Point>{{20, 3}, {50, 1}, {1000, 0}}));
}

TEST(MicrophoneCorrection, InterpolatesInLogFrequencyRelativeTo1kHz)
{
    // 3162.28 Hz is halfway between 1000 and 10000 in log frequency, so it reads (0 + 3) / 2 =
    // 1.5, and 316.23 Hz reads −1 the same way. Outside the curve the end values hold, so 50 Hz
    // reads −2 and 20000 Hz reads 3. powerGain(10000) = 10^(−3/10) undoes the +3 dB. The range
    // runs from the first point to the last, and an empty curve gives 20 to 20000 Hz, a response
    // of 0 and a gain of 1.
    auto correction = curve({{10000, 3}, {100, -2}, {1000, 0}}); // sorted by the initialiser
    struct Case {
        double frequency;
        double response;
    };
    for (const Case& c : std::vector<Case>{
             {1000, 0}, {3162.2776601683795, 1.5}, {316.22776601683796, -1}, {50, -2}, {100, -2}, {20000, 3}}) {
        EXPECT_NEAR(correction.response(c.frequency), c.response, 1e-12) << c.frequency;
    }
    EXPECT_NEAR(correction.powerGain(10000), std::pow(10.0, -0.3), 1e-12);
    EXPECT_NEAR(correction.powerGain(10000), 0.5012, 1e-4);
    EXPECT_EQ(correction.frequencyRange(), (MicrophoneCorrection::FrequencyRange{100, 10000}));

    auto shifted = curve({{100, 1}, {1000, 2}, {10000, 4}});
    // response subtracts the 1 kHz value of 2, so 1 becomes −1, while rawResponse keeps 1.
    EXPECT_NEAR(shifted.response(100), -1, 1e-12);
    EXPECT_NEAR(shifted.rawResponse(100), 1, 1e-12);

    auto empty = curve({});
    EXPECT_EQ(empty.response(5000), 0);
    EXPECT_EQ(empty.powerGain(5000), 1);
    EXPECT_EQ(empty.frequencyRange(), (MicrophoneCorrection::FrequencyRange{20, 20000}));
}

TEST(MicrophoneCorrection, PowerGainIsLimitedTo20dB)
{
    // Undoing −25 dB would need a gain of 10^2.5 ≈ 316, so it is limited to 10^2 = 100. Undoing
    // +30 dB would need 10^−3, so it is limited to 10^−2 = 0.01.
    auto dip = curve({{100, 0}, {1000, 0}, {16000, -25}, {18000, 30}});
    EXPECT_NEAR(dip.powerGain(16000), 100, 1e-9);  // a 25 dB dip is boosted by 20 dB only
    EXPECT_NEAR(dip.powerGain(18000), 0.01, 1e-12);
}

TEST(MicrophoneCorrection, KeyedFormRoundTrips)
{
    auto correction = MicrophoneCorrection("ECM8000.txt", {{20, -2.5}, {1000, 0}, {20000, 1.25}}, -1.5);
    Json json = correction.toJson();
    // The keys come out as name, points, sensitivityFactor, and frequencies are written as doubles
    // such as 20.0.
    EXPECT_EQ(json::dump(json),
        R"({"name":"ECM8000.txt","points":[{"frequency":20.0,"response":-2.5},{"frequency":1000.0,"response":0.0},)"
        R"({"frequency":20000.0,"response":1.25}],"sensitivityFactor":-1.5})");
    EXPECT_EQ(MicrophoneCorrection::fromJson(json), correction);

    // With the factor reset, its key is left out, and decoding still yields an equal correction.
    correction.sensitivityFactor.reset();
    EXPECT_FALSE(correction.toJson().contains("sensitivityFactor"));
    EXPECT_EQ(MicrophoneCorrection::fromJson(correction.toJson()), correction);
}

TEST(MicrophoneCorrection, StoredFormThatWouldNotPassAsAFileReadsAsAbsent)
{
    const std::string points = R"([{"frequency":20,"response":-2},{"frequency":1000,"response":0},{"frequency":20000,"response":1}])";
    EXPECT_TRUE(MicrophoneCorrection::fromJson(json::parse(R"({"name":"m","points":)" + points + "}")));
    EXPECT_TRUE(MicrophoneCorrection::fromJson(json::parse(R"({"name":"m","points":)" + points + R"(,"sensitivityFactor":null})")));
    // Each of these texts decodes to nullopt. In order, they lack the name, lack the points, have
    // a numeric name, have a string factor, have only two points, have a point without a response,
    // have a repeated and a zero frequency that leave one point, have a response of 45 dB, have a
    // frequency of 1e6 Hz, or are an array.
    for (const std::string& text : std::vector<std::string>{
             R"({"points":)" + points + "}",
             std::string(R"({"name":"m"})"),
             R"({"name":3,"points":)" + points + "}",
             R"({"name":"m","points":)" + points + R"(,"sensitivityFactor":"x"})",
             std::string(R"({"name":"m","points":[{"frequency":20,"response":-2},{"frequency":1000,"response":0}]})"),
             std::string(R"({"name":"m","points":[{"frequency":20,"response":-2},{"frequency":1000},{"frequency":9,"response":0}]})"),
             std::string(R"({"name":"m","points":[{"frequency":20,"response":1},{"frequency":20,"response":0},{"frequency":0,"response":0}]})"),
             std::string(R"({"name":"m","points":[{"frequency":20,"response":1},{"frequency":30,"response":0},{"frequency":40,"response":45}]})"),
             std::string(R"({"name":"m","points":[{"frequency":20,"response":1},{"frequency":30,"response":0},{"frequency":1e6,"response":0}]})"),
             std::string(R"([1,2,3])"),
         }) {
        EXPECT_EQ(MicrophoneCorrection::fromJson(json::parse(text)), std::nullopt) << text;
    }
    // A curve too long to be a microphone's, as older versions stored it.
    std::vector<Point> dense;
    // 10001 distinct frequencies exceed the 10000-point limit that parsing enforces.
    for (std::size_t i = 0; i < 10'001; ++i)
        dense.push_back({20.0 + double(i), 0});
    EXPECT_EQ(MicrophoneCorrection::fromJson(MicrophoneCorrection("m", dense).toJson()), std::nullopt);
    // A NaN can only come from memory, never from text; it is not a plausible response either.
    Json withNaN = MicrophoneCorrection("m", {{20, 0}, {30, 0}, {40, 0}}).toJson();
    // The NaN replaces one response after toJson, so only the decoding check can reject it.
    withNaN["points"][1]["response"] = std::nan("");
    EXPECT_EQ(MicrophoneCorrection::fromJson(withNaN), std::nullopt);
}

TEST(MicrophoneCorrection, StoredPointsOutOfOrderAreSortedOnReading)
{
    // The stored points are out of order and are sorted by frequency when read, as a parsed file
    // would be.
    auto read = MicrophoneCorrection::fromJson(json::parse(
        R"({"name":"m","points":[{"frequency":1000,"response":0},{"frequency":20,"response":1},{"frequency":500,"response":2}]})"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->points, (std::vector<Point>{{20, 1}, {500, 2}, {1000, 0}}));
}
