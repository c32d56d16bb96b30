#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "qlab/OSCMessage.h"

using namespace viruro;

namespace {

Bytes bytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

Bytes encode(const OSCMessage& message)
{
    auto encoded = message.encoded();
    EXPECT_TRUE(encoded);
    return encoded.value_or(Bytes{});
}

std::optional<OSCMessage> decode(std::string_view text)
{
    Bytes packet = bytes(text);
    return OSCMessage::decode(packet);
}

using namespace std::string_view_literals;

} // namespace

TEST(OSCMessage, EncodesGoldenBytes)
{
    EXPECT_EQ(encode({"/updates", {OSCArgument::int32(1)}}), bytes("/updates\0\0\0\0,i\0\0\0\0\0\x01"sv));
    EXPECT_EQ(encode({"/workspaces", {}}), bytes("/workspaces\0,\0\0\0"sv));
    // A string whose length is a multiple of four still gets four NULs.
    EXPECT_EQ(encode({"/a", {OSCArgument::string("abcd")}}), bytes("/a\0\0,s\0\0abcd\0\0\0\0"sv));
    EXPECT_EQ(encode({"/a", {OSCArgument::blob({1, 2, 3, 4, 5})}}),
        bytes("/a\0\0,b\0\0\0\0\0\x05\x01\x02\x03\x04\x05\0\0\0"sv));
    EXPECT_EQ(encode({"/a", {OSCArgument::float32(1.0f), OSCArgument::int32(-2)}}),
        bytes("/a\0\0,fi\0\x3f\x80\0\0\xff\xff\xff\xfe"sv));
    EXPECT_EQ(encode({"/a", {OSCArgument::boolean(true), OSCArgument::boolean(false), OSCArgument::null()}}),
        bytes("/a\0\0,TFN\0\0\0\0"sv));
    EXPECT_EQ(encode({"no-slash", {}}), bytes("no-slash\0\0\0\0,\0\0\0"sv));
}

TEST(OSCMessage, RoundTripsEveryArgumentKind)
{
    OSCMessage message{"/reply/x", {OSCArgument::int32(std::numeric_limits<std::int32_t>::min()),
                                       OSCArgument::float32(0.1f), OSCArgument::string("Ünïcödé ✓"),
                                       OSCArgument::blob({}), OSCArgument::blob({0xC0, 0xDB, 0x00}),
                                       OSCArgument::boolean(true), OSCArgument::boolean(false), OSCArgument::null()}};
    Bytes packet = encode(message);
    EXPECT_EQ(packet.size() % 4, 0u);
    EXPECT_EQ(OSCMessage::decode(packet), message);
}

TEST(OSCMessage, DecodesTheTolerantForms)
{
    // Ends right after the padded address: no arguments.
    EXPECT_EQ(decode("/thump\0\0"sv), (OSCMessage{"/thump", {}}));
    // Ends right after the NUL, its padding missing.
    EXPECT_EQ(decode("/thump\0"sv), (OSCMessage{"/thump", {}}));
    EXPECT_EQ(decode("/a\0\0,\0\0\0"sv), (OSCMessage{"/a", {}}));
    // Bytes after the last argument are ignored.
    EXPECT_EQ(decode("/a\0\0,i\0\0\0\0\0\x07garbage"sv), (OSCMessage{"/a", {OSCArgument::int32(7)}}));
    // "h" keeps the low 32 bits; "d" becomes the nearest float.
    EXPECT_EQ(decode("/a\0\0,h\0\0\0\0\0\x01\0\0\0\x02"sv), (OSCMessage{"/a", {OSCArgument::int32(2)}}));
    EXPECT_EQ(decode("/a\0\0,t\0\0\xff\xff\xff\xff\xff\xff\xff\xff"sv), (OSCMessage{"/a", {OSCArgument::int32(-1)}}));
    EXPECT_EQ(decode("/a\0\0,d\0\0\x3f\xb9\x99\x99\x99\x99\x99\x9a"sv), (OSCMessage{"/a", {OSCArgument::float32(0.1f)}}));
    // A double beyond the float range rounds to the largest float or to infinity.
    EXPECT_EQ(decode("/a\0\0,d\0\0\x47\xef\xff\xff\xe8\0\0\0"sv),
        (OSCMessage{"/a", {OSCArgument::float32(std::numeric_limits<float>::max())}}));
    EXPECT_EQ(decode("/a\0\0,d\0\0\x47\xef\xff\xff\xf0\0\0\0"sv),
        (OSCMessage{"/a", {OSCArgument::float32(std::numeric_limits<float>::infinity())}}));
    EXPECT_EQ(decode("/a\0\0,d\0\0\xff\xef\xff\xff\xff\xff\xff\xff"sv),
        (OSCMessage{"/a", {OSCArgument::float32(-std::numeric_limits<float>::infinity())}}));
    EXPECT_EQ(decode("/a\0\0,SIT\0\0\0\0x\0\0\0"sv),
        (OSCMessage{"/a", {OSCArgument::string("x"), OSCArgument::null(), OSCArgument::boolean(true)}}));
    // A blob's padding may run past the end.
    EXPECT_EQ(decode("/a\0\0,b\0\0\0\0\0\x02\x01\x02"sv), (OSCMessage{"/a", {OSCArgument::blob({1, 2})}}));
    // Invalid UTF-8 is replaced, not rejected.
    EXPECT_EQ(decode("/a\0\0,s\0\0x\xff y\0\0\0\0"sv), (OSCMessage{"/a", {OSCArgument::string("x\uFFFD y")}}));
}

TEST(OSCMessage, RejectsMalformedPackets)
{
    const std::string_view cases[] = {
        ""sv,                                    // nothing at all
        "/no-terminator"sv,                      // address without NUL
        "thump\0\0\0"sv,                         // no leading slash
        "/a\0\0\0\0\0\0"sv,                      // empty type-tag string
        "/a\0\0i\0\0\0\0\0\0\x01"sv,             // type tags without ","
        "/a\0\0,s\0"sv,                          // tag s, then nothing
        "/a\0\0,ic\0\0\0\0\0\x01"sv,             // unknown tag c after a readable int
        "/a\0\0,i\0\0\0\0\0"sv,                  // int cut short
        "/a\0\0,h\0\0\0\0\0\x01"sv,              // 64-bit value cut short
        "/a\0\0,b\0\0\0\0\0\x05\x01\x02"sv,      // blob count beyond what remains
        "/a\0\0,b\0\0\xff\xff\xff\xff"sv,        // blob count near 4 GiB
        "/a\0\0,b\0\0\0\0"sv,                    // blob without count
        "/a\0\0,ss\0x\0\0\0"sv,                  // second string past the end
    };
    for (std::string_view c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c)));
        EXPECT_EQ(decode(c), std::nullopt);
    }
}

TEST(OSCArgument, TextAndEquality)
{
    struct Case {
        OSCArgument argument;
        std::optional<std::string> text;
        char tag;
    };
    const Case cases[] = {
        {OSCArgument::int32(12), "12", 'i'},
        {OSCArgument::int32(-7), "-7", 'i'},
        {OSCArgument::float32(1.0f), "1.0", 'f'},
        {OSCArgument::float32(0.5f), "0.5", 'f'},
        {OSCArgument::float32(0.1f), "0.1", 'f'},
        {OSCArgument::float32(-0.0f), "-0.0", 'f'},
        {OSCArgument::float32(1e20f), "1e+20", 'f'},
        {OSCArgument::string("x"), "x", 's'},
        {OSCArgument::blob({1}), std::nullopt, 'b'},
        {OSCArgument::boolean(true), std::nullopt, 'T'},
        {OSCArgument::boolean(false), std::nullopt, 'F'},
        {OSCArgument::null(), std::nullopt, 'N'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(c.argument.stringValue(), c.text);
        EXPECT_EQ(c.argument.typeTag(), c.tag);
    }
    EXPECT_NE(OSCArgument::int32(1), OSCArgument::float32(1.0f));
    EXPECT_NE(OSCArgument::string("1"), OSCArgument::int32(1));
    EXPECT_NE(OSCArgument::float32(std::nanf("")), OSCArgument::float32(std::nanf("")));
    EXPECT_EQ(OSCArgument::float32(0.0f), OSCArgument::float32(-0.0f));
    EXPECT_EQ(OSCArgument::blob({1, 2}), OSCArgument::blob({1, 2}));
    EXPECT_NE(OSCArgument::blob({1, 2}), OSCArgument::blob({1, 3}));
}
