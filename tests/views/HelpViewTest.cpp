/*
 * Lays out HelpView at a narrow and a wide size and inspects the labels in its column. It checks
 * that text wraps without being cut, that the column keeps its maximum width at x 0, that titles
 * and section texts alternate with the right selectability, and that the logo has an accessible
 * name.
 */
#include "views/help/HelpView.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include "views/help/ViruroLogo.h"

namespace viruro {
namespace {

QList<QLabel*> labels(const HelpView& view)
{
    return view.column()->findChildren<QLabel*>();
}

// show followed by processEvents lets the layout run, so sizes can be read afterwards.
void layOut(HelpView& view, QSize size)
{
    view.resize(size);
    view.show();
    QApplication::processEvents();
}

TEST(HelpViewTest, ANarrowWindowWrapsEveryTextWithoutCuttingIt)
{
    HelpView view;
    layOut(view, QSize(460, 640));
    const auto all = labels(view);
    // 24 is two labels for each section, a title and its text.
    ASSERT_EQ(all.size(), 24);
    for (QLabel* label : all) {
        // The label's right edge, in the scrolled widget's coordinates, must stay inside the
        // viewport.
        const int right = label->mapTo(view.widget(), QPoint(label->width(), 0)).x();
        EXPECT_LE(right, view.viewport()->width()) << label->text().toStdString();
        if (label->wordWrap()) {
            // A wrapped label at least as tall as its text needs at its width shows every line.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
    }
}

TEST(HelpViewTest, AWideWindowKeepsTheColumnAtItsWidthOnTheLeadingEdge)
{
    HelpView view;
    layOut(view, QSize(1200, 640));
    EXPECT_EQ(view.column()->width(), HelpView::columnMaximumWidth);
    EXPECT_EQ(view.column()->x(), 0);
}

TEST(HelpViewTest, SectionTextsCanBeSelectedButTitlesCannot)
{
    HelpView view;
    const auto all = labels(view);
    ASSERT_EQ(std::size_t(all.size()), 2 * HelpView::sections().size());
    for (std::size_t i = 0; i < HelpView::sections().size(); ++i) {
        // Labels come as title then text for each section, so index 2i is a title and 2i+1 its
        // text.
        QLabel* title = all[2 * i];
        QLabel* text = all[2 * i + 1];
        EXPECT_EQ(title->text(), QString::fromUtf8(HelpView::sections()[i].title));
        EXPECT_FALSE(title->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(HelpView::sections().front().title, std::string_view("Getting Started"));
    EXPECT_EQ(HelpView::sections().back().title, std::string_view("Privacy"));
}

TEST(HelpViewTest, TheScreenReaderReadsTheHeaderPictureAsTheProgramsName)
{
    HelpView view;
    auto* logo = view.column()->findChild<ViruroLogo*>();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->accessibleName(), "Viruro Live");
    EXPECT_EQ(logo->height(), 180);
}

} // namespace
} // namespace viruro
