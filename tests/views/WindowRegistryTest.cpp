/*
 * Tests the window registry, which keeps one window per identifier, built by a registered factory
 * with a title, size and shortcut. Opening returns the live window and raises it, or makes one
 * when there is none. A closed and deleted window is made again on the next open. A later
 * registration replaces an earlier one in its slot, unknown identifiers and null factories open
 * nothing, and adopted windows outlive the registry.
 */
#include "views/common/WindowRegistry.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace viruro {
namespace {

struct WindowRegistryTest : ::testing::Test {
    WindowRegistry registry;
    // Counts factory runs, so a test can tell a reused window from a new one.
    int made = 0;

    void SetUp() override
    {
        registry.add({WindowIdentifier::history, "Cue History", QSize(720, 420), QKeySequence("Ctrl+Y"), true,
            [this] {
                ++made;
                return new QLabel("history");
            }});
    }
};

TEST_F(WindowRegistryTest, OpensOneWindowPerIdentifierAndRaisesItAgain)
{
    QWidget* first = registry.open(WindowIdentifier::history);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isWindow());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Cue History");
    EXPECT_EQ(first->size(), QSize(720, 420));

    // Minimized first, so reopening must also restore it, not just hand it back.
    first->showMinimized();
    EXPECT_EQ(registry.open(WindowIdentifier::history), first);
    EXPECT_FALSE(first->isMinimized());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(registry.find(WindowIdentifier::history), first);
}

TEST_F(WindowRegistryTest, AClosedWindowIsMadeAnewNextTime)
{
    QPointer<QWidget> first = registry.open(WindowIdentifier::history);
    first->close();
    // The test expects closing to schedule deletion; flushing deferred deletes makes it happen
    // now, so the QPointer can see it go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(registry.find(WindowIdentifier::history), nullptr);

    QWidget* second = registry.open(WindowIdentifier::history);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(made, 2);
}

TEST_F(WindowRegistryTest, UnknownIdentifiersOpenNothing)
{
    // An identifier that was never registered returns null and is not added by the attempt.
    EXPECT_EQ(registry.open("dante"), nullptr);
    EXPECT_FALSE(registry.contains("dante"));
    // A factory that returns null gives no window, not an empty one.
    registry.add({"empty", "Empty", {}, {}, true, [] { return nullptr; }});
    EXPECT_EQ(registry.open("empty"), nullptr);
}

TEST_F(WindowRegistryTest, ALaterRegistrationReplacesTheFirstInPlace)
{
    registry.add({WindowIdentifier::help, "Help", {}, {}, false, [] { return new QLabel("help"); }});
    registry.add({WindowIdentifier::history, "History", {}, {}, true, [] { return new QLabel("other"); }});
    ASSERT_EQ(registry.windows().size(), 2u);
    // The replacement keeps the first slot, ahead of help, and the fixture's factory never runs.
    EXPECT_EQ(registry.windows()[0].title, "History");
    auto* window = qobject_cast<QLabel*>(registry.open(WindowIdentifier::history));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(), "other");
    EXPECT_EQ(made, 0);
}

TEST_F(WindowRegistryTest, AnAdoptedWindowIsRaisedButNeverDeleted)
{
    QPointer<QWidget> main = new QWidget;
    main->setWindowTitle("Viruro Live");
    {
        WindowRegistry local;
        // Adopting takes the title from the existing window.
        local.adopt(WindowIdentifier::main, main);
        EXPECT_EQ(local.windows().front().title, "Viruro Live");
        EXPECT_EQ(local.open(WindowIdentifier::main), main.data());
        EXPECT_TRUE(main->isVisible());
    }
    // Destroying the registry leaves the adopted window alive, so the test deletes it itself.
    ASSERT_FALSE(main.isNull());
    delete main.data();
}

} // namespace
} // namespace viruro
