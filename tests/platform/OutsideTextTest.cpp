/*
 * Tests OutsideText, which wraps each paragraph of outside text in a first-strong isolate and can
 * instead strip every bidi control. The BidiReading helpers then check that our words after a
 * hostile name keep their left-to-right order, and that a right-to-left name stays right-to-left.
 */
#include "platform/OutsideText.h"

#include <gtest/gtest.h>

#include "BidiReading.h"

namespace viruro {
namespace {

// Unicode bidi controls: first-strong isolate, pop directional isolate, right-to-left override,
// right-to-left embedding and right-to-left isolate.
const QString fsi = QChar(0x2068);
const QString pdi = QChar(0x2069);
const QString rlo = QChar(0x202E);
const QString rle = QChar(0x202B);
const QString rli = QChar(0x2067);

TEST(OutsideTextTest, IsolatesEachParagraphAndBalancesItsOwnIsolates)
{
    struct Case {
        QString outside;
        QString expected;
    };
    // Even empty text gets an isolate pair. A stray PDI is removed, an unclosed RLI gets a PDI of
    // its own before the closing one, and each line is isolated on its own, with the newline left
    // outside.
    const Case cases[] = {
        {"", fsi + pdi},
        {"Lead Vox", fsi + "Lead Vox" + pdi},
        {"Amp" + rlo + "txt.exe", fsi + "Amp" + rlo + "txt.exe" + pdi},
        // A stray pop would close the isolate early; an unclosed one is closed inside it.
        {"a" + pdi + "b", fsi + "ab" + pdi},
        {"a" + rli + "b", fsi + "a" + rli + "b" + pdi + pdi},
        {"one\ntwo", fsi + "one" + pdi + "\n" + fsi + "two" + pdi},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutsideText::isolated(c.outside), c.expected) << c.outside.toStdString();
    }
    // The std::string overload takes and returns UTF-8 and gives the same result as the QString
    // form.
    EXPECT_EQ(OutsideText::isolated(std::string("Amp\u202Etxt")), (fsi + "Amp" + rlo + "txt" + pdi).toStdString());
}

TEST(OutsideTextTest, RemovesEveryBidiControlWhereIsolatesCannotBeDrawn)
{
    // Embeddings, overrides, pops, isolates and the marks 0x200F and 0x061C are all dropped, and
    // the letters are kept.
    EXPECT_EQ(OutsideText::withoutBidiControls("Amp" + rlo + "txt" + rle + "x" + QString(QChar(0x202C)) + fsi +
                                               pdi + QString(QChar(0x200F)) + QString(QChar(0x061C)) + "y"),
              "Amptxtxy");
    EXPECT_EQ(OutsideText::withoutBidiControls(std::string("\u05e9\u05dc\u05d5\u05dd \u202Eok")),
              "\u05e9\u05dc\u05d5\u05dd ok");
}

TEST(OutsideTextTest, OurWordsAfterAHostileNameStillReadLeftToRight)
{
    for (const QString& name : {"Amp" + rlo + "txt.exe", "Mix" + rle + "\u05D0\u05D1 2", rle + rlo + "1 \u05D2"}) {
        // With the isolate, the name and " offline" are drawn as two runs in their written order;
        // the raw form on the next line is drawn out of order.
        EXPECT_TRUE(test::drawnAsComposed(OutsideText::isolated(name) + " offline",
            {test::outside(name), test::ours(" offline")}))
            << name.toStdString();
        EXPECT_FALSE(test::drawnAsComposed(name + " offline", {test::outside(name), test::ours(" offline")}))
            << "the same text without the isolate is turned around: " << name.toStdString();
    }
}

TEST(OutsideTextTest, ARightToLeftNameStillReadsRightToLeft)
{
    const QString name = "2 \u05D1\u05DE\u05D4";
    // The isolate keeps the name reading right to left; drawn bare on a left-to-right line, its
    // leading number comes first.
    EXPECT_TRUE(test::readsRightToLeft(OutsideText::isolated(name)));
    EXPECT_FALSE(test::readsRightToLeft(name)) << "drawn alone on a left-to-right line, its number leads";
}

} // namespace
} // namespace viruro
