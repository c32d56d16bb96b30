#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mics/LineReader.h"

using namespace viruro;

namespace {

struct Outcome {
    std::vector<std::string> lines;
    bool overflowed = false;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    for (const std::string& line : outcome.lines)
        out << '[' << line << ']';
    return out << (outcome.overflowed ? " overflowed" : "");
}

// Offers `input` in pieces of at most `piece` bytes, as a stream reader does: what does not
// fit waits until the lines held are taken out. Then ends the stream.
Outcome read(const std::string& input, std::size_t lineLimit, std::size_t piece)
{
    LineReader reader(lineLimit);
    Outcome outcome;
    auto drain = [&] {
        while (auto line = reader.next())
            outcome.lines.emplace_back(*line);
        EXPECT_LE(reader.buffered(), lineLimit + 1);
    };
    std::size_t at = 0;
    while (at < input.size() && !reader.overflowed()) {
        const std::size_t taken = reader.append(std::string_view(input).substr(at, piece));
        at += taken;
        drain();
        if (taken == 0 && !reader.overflowed()) {
            ADD_FAILURE() << "no room, yet no line to take out";
            break;
        }
    }
    reader.finish();
    drain();
    outcome.overflowed = reader.overflowed();
    return outcome;
}

} // namespace

TEST(LineReader, SplitsAtEveryLineEndingHoweverTheStreamIsCut)
{
    struct Case {
        std::string input;
        std::size_t lineLimit;
        Outcome expected;
    };
    const Case cases[] = {
        {"", 64, {}},
        {"event: open\ndata: {}\n\n", 64, {{"event: open", "data: {}", ""}}},
        {"a\r\nb\rc\n", 64, {{"a", "b", "c"}}},
        {"\r\n\r\n", 64, {{"", ""}}},
        {"\r\r\n\n", 64, {{"", "", ""}}},
        {"\n\r", 64, {{"", ""}}},
        // The last line needs no ending; a carriage return at the very end is one.
        {"a\nlast", 64, {{"a", "last"}}},
        {"a\r", 64, {{"a"}}},
        // A line of exactly the limit passes, with either ending; one byte more does not,
        // whether or not its ending has come.
        {"12345678\r\nab\n", 8, {{"12345678", "ab"}}},
        {"ab\n12345678", 8, {{"ab", "12345678"}}},
        {"ab\n123456789\ncd\n", 8, {{"ab"}, true}},
        {"ab\n123456789", 8, {{"ab"}, true}},
        {std::string(20, '\n'), 1, Outcome{std::vector<std::string>(20)}},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {c.input.size() + 1, std::size_t{3}, std::size_t{1}})
            EXPECT_EQ(read(c.input, c.lineLimit, piece), c.expected) << "[" << c.input << "] in pieces of " << piece;
    }
}

TEST(LineReader, HoldsNoMoreThanOneLineWhileItsLinesAreNotTaken)
{
    LineReader reader(8);
    EXPECT_EQ(reader.append("a\nb\nc\nd\ne\nf\n"), 9u);
    EXPECT_EQ(reader.room(), 0u);
    EXPECT_EQ(reader.append("more"), 0u);
    EXPECT_EQ(reader.next(), "a");
    EXPECT_EQ(reader.next(), "b");
    EXPECT_EQ(reader.room(), 4u);
    EXPECT_EQ(reader.append("\nf\nmore"), 4u);
    std::vector<std::string> rest;
    while (auto line = reader.next())
        rest.emplace_back(*line);
    EXPECT_EQ(rest, (std::vector<std::string>{"c", "d", "e", "f"}));
    EXPECT_EQ(reader.buffered(), 1u);
    EXPECT_FALSE(reader.overflowed());
}
