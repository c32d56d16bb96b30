#include "platform/OutsideText.h"

#include <QFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace viruro {
namespace {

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
    EXPECT_EQ(OutsideText::isolated(std::string("Amp\u202Etxt")), (fsi + "Amp" + rlo + "txt" + pdi).toStdString());
}

TEST(OutsideTextTest, RemovesEveryBidiControlWhereIsolatesCannotBeDrawn)
{
    EXPECT_EQ(OutsideText::withoutBidiControls("Amp" + rlo + "txt" + rle + "x" + QString(QChar(0x202C)) + fsi +
                                               pdi + QString(QChar(0x200F)) + QString(QChar(0x061C)) + "y"),
              "Amptxtxy");
    EXPECT_EQ(OutsideText::withoutBidiControls(std::string("\u05e9\u05dc\u05d5\u05dd \u202Eok")),
              "\u05e9\u05dc\u05d5\u05dd ok");
}

// Where the program's own words after an outside name end up on screen.
std::vector<qreal> xOfEachCharacter(const QString& text, qsizetype from, qsizetype count)
{
    QTextLayout layout(text, QFont());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();
    std::vector<qreal> xs;
    for (qsizetype i = from; i < from + count; ++i) {
        xs.push_back(line.cursorToX(int(i)));
    }
    return xs;
}

TEST(OutsideTextTest, OurWordsAfterAHostileNameStillReadLeftToRight)
{
    for (const QString& control : {rlo, rle}) {
        const QString name = OutsideText::isolated("Amp" + control + "txt.exe");
        const QString text = name + " offline";
        const auto xs = xOfEachCharacter(text, name.size() + 1, 7);
        for (size_t i = 1; i < xs.size(); ++i) {
            EXPECT_LT(xs[i - 1], xs[i]) << "character " << i << " of \"offline\"";
        }
        const auto nameXs = xOfEachCharacter(text, 1, 3);
        EXPECT_LT(nameXs.back(), xs.front()) << "the name stands before our words";
    }
}

} // namespace
} // namespace viruro
