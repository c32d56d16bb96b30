#include <gtest/gtest.h>

#include "qlab/SLIP.h"
#include "qlab/SLIPDecoder.h"

using namespace viruro;

TEST(SLIP, EncodesWithEscapes)
{
    EXPECT_EQ(SLIP::encode(Bytes{0x01, 0xC0, 0xDB, 0x02}), (Bytes{0xC0, 0x01, 0xDB, 0xDC, 0xDB, 0xDD, 0x02, 0xC0}));
    EXPECT_EQ(SLIP::encode(Bytes{}), (Bytes{0xC0, 0xC0}));
}

TEST(SLIPDecoder, CutsAStreamSplitAnywhere)
{
    SLIPDecoder decoder(4 * 1024 * 1024);
    EXPECT_TRUE(decoder.feed(Bytes{0xC0, 0xC0, 0xC0}).empty());
    EXPECT_TRUE(decoder.feed(Bytes{0xC0, 0x41, 0xDB}).empty());
    EXPECT_EQ(decoder.feed(Bytes{0xDC, 0xC0}), std::vector<Bytes>{(Bytes{0x41, 0xC0})});

    // An escaped END is data; an ESC before an ordinary byte yields that byte.
    EXPECT_EQ(decoder.feed(Bytes{0xDB, 0xC0, 0x41, 0xC0}), std::vector<Bytes>{(Bytes{0xC0, 0x41})});
    EXPECT_EQ(decoder.feed(Bytes{0xDB, 0x41, 0xC0}), std::vector<Bytes>{(Bytes{0x41})});

    // Several packets in one chunk, and a partial one carried to the next.
    auto packets = decoder.feed(Bytes{0xC0, 0x01, 0xC0, 0xC0, 0x02, 0xDB, 0xDD, 0xC0, 0x03});
    EXPECT_EQ(packets, (std::vector<Bytes>{{0x01}, {0x02, 0xDB}}));
    EXPECT_EQ(decoder.feed(Bytes{0x04, 0xC0}), std::vector<Bytes>{(Bytes{0x03, 0x04})});

    // Every split point of an encoded stream gives back the same packets.
    Bytes stream;
    for (const Bytes& packet : {Bytes{0xC0, 0xDB, 0xDC, 0xDD}, Bytes{'/', 'a'}, Bytes{0xDB}}) {
        Bytes framed = SLIP::encode(packet);
        stream.insert(stream.end(), framed.begin(), framed.end());
    }
    for (std::size_t split = 0; split <= stream.size(); ++split) {
        SLIPDecoder fresh(64);
        auto first = fresh.feed(ByteView(stream).first(split));
        auto second = fresh.feed(ByteView(stream).subspan(split));
        first.insert(first.end(), second.begin(), second.end());
        ASSERT_EQ(first, (std::vector<Bytes>{{0xC0, 0xDB, 0xDC, 0xDD}, {'/', 'a'}, {0xDB}})) << split;
    }
}

TEST(SLIPDecoder, DiscardsOnlyAnOversizedUnfinishedPacket)
{
    SLIPDecoder decoder(4);
    EXPECT_TRUE(decoder.feed(Bytes{0x01, 0x02, 0x03, 0x04, 0x05}).empty());
    // The discarded bytes are gone: what follows up to the next END is a packet of its own.
    EXPECT_EQ(decoder.feed(Bytes{0x06, 0xC0}), std::vector<Bytes>{(Bytes{0x06})});

    EXPECT_EQ(decoder.feed(Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0xC0}),
        std::vector<Bytes>{(Bytes{0x01, 0x02, 0x03, 0x04, 0x05})});
    EXPECT_TRUE(decoder.feed(Bytes{0x01, 0x02, 0x03, 0x04}).empty()); // at the limit: kept
    EXPECT_EQ(decoder.feed(Bytes{0xC0}), std::vector<Bytes>{(Bytes{0x01, 0x02, 0x03, 0x04})});

    // The 4 MiB limit of the QLab link: a runaway packet is dropped, the stream recovers.
    SLIPDecoder link(4 * 1024 * 1024);
    Bytes chunk(65536, 0x41);
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(link.feed(chunk).empty());
    EXPECT_TRUE(link.feed(Bytes{0x41}).empty()); // one byte over: discarded
    EXPECT_EQ(link.feed(Bytes{0xC0, 0x42, 0xC0}), std::vector<Bytes>{(Bytes{0x42})});
}

TEST(SLIPDecoder, ResetForgetsThePartialPacketAndEscape)
{
    SLIPDecoder decoder(64);
    decoder.feed(Bytes{0x01, 0x02, 0xDB});
    decoder.reset();
    EXPECT_EQ(decoder.feed(Bytes{0xDC, 0xC0}), std::vector<Bytes>{(Bytes{0xDC})});
}
