#include <functional>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "../views/RecordingFixture.h"
#include "EventLoopWait.h"
#include "app/MainWindow.h"
#include "app/ViruroApp.h"
#include "model/AppModel.h"
#include "views/common/MenuButton.h"
#include "views/common/WindowRegistry.h"
#include "views/recordings/RecordingsView.h"
#include "views/settings/AddReceiverSheet.h"
#include "views/settings/MicSettings.h"
#include "views/settings/SettingsView.h"
#include "views/show/SessionSummaryView.h"

namespace viruro {
namespace {

class PopupEscapeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.record("Friday", test::utc("2026-05-01T19:30:00Z"), 2);
        AppModelEnvironment environment;
        environment.clock = &clock;
        environment.libraryFolder = fixture.library();
        app = std::make_unique<ViruroApp>(
            *qApp, std::make_unique<AppModel>(AppModel::Mode::inert, nullptr, std::move(environment)));
        app->show();
    }

    test::RecordingFixture fixture;
    ManualClock clock;
    std::unique_ptr<ViruroApp> app;
};

// Opens a popup with `open` and presses Escape once it shows, in the popup's window, which
// holds the keyboard while it is open; true when that closed it. A menu opened with exec()
// keeps `open` from returning until it closes, so the key is pressed from a timer that runs
// inside the menu's own event loop.
bool escapeClosesPopup(QWindow& window, const std::function<void()>& open)
{
    bool pressed = false;
    bool closed = false;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QPointer<QWidget> popup = QApplication::activePopupWidget();
        if (popup == nullptr || !popup->isVisible())
            return;
        poll.stop();
        QTest::keyClick(&window, Qt::Key_Escape);
        pressed = true;
        closed = popup.isNull() || !popup->isVisible();
    });
    poll.start();
    open();
    EXPECT_TRUE(test::waitUntil([&] { return pressed; }, test::patience)) << "the popup never showed";
    return closed;
}

// A right click at the middle of `widget`, through its window.
void rightClick(QWidget& widget, QPoint at)
{
    QWidget& window = *widget.window();
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, widget.mapTo(&window, at));
}

// Every kind of popup that the windows closed by Escape have: the first Escape closes only the
// popup, the picker keeps its choice, and the next Escape closes the window.
TEST_F(PopupEscapeTest, EscapeClosesAnOpenPopupAndOnlyTheNextOneItsWindow)
{
    struct Case {
        std::string name;
        // A sheet closes alone, leaving the window it hangs from open.
        bool sheet;
        // Shows the window and returns it.
        std::function<QWidget*()> window;
        // Opens the popup in it.
        std::function<void(QWidget&)> open;
    };
    const auto settingsTab = [this](int tab) {
        return [this, tab] {
            auto* view = qobject_cast<SettingsView*>(app->windows().open(WindowIdentifier::settings));
            view->setCurrentTab(tab);
            return static_cast<QWidget*>(view);
        };
    };
    constexpr int qlab = 3;
    constexpr int mics = 4;
    constexpr int display = 6;
    int chosen = -1;
    QComboBox* picker = nullptr;
    const auto openPicker = [&](QComboBox& box) {
        picker = &box;
        chosen = box.currentIndex();
        box.showPopup();
    };

    const Case cases[] = {
        {"a picker's list in Settings", false, settingsTab(display),
            [&](QWidget& window) { openPicker(*window.findChild<QComboBox*>(QStringLiteral("graphDuration"))); }},
        {"a text field's own menu in Settings", false, settingsTab(qlab),
            [](QWidget& window) {
                auto& field = *window.findChild<QLineEdit*>(QStringLiteral("qlabHost"));
                rightClick(field, field.rect().center());
            }},
        {"a picker's list in a sheet", true,
            [&] {
                QWidget* settings = settingsTab(mics)();
                settings->findChild<MicSettings*>()->addReceiver();
                return static_cast<QWidget*>(settings->findChild<MicSettings*>()->sheet());
            },
            [&](QWidget& sheet) { openPicker(*static_cast<AddReceiverSheet&>(sheet).kindPicker()); }},
        {"the recordings list's menu", false, [this] { return app->windows().open(WindowIdentifier::recordings); },
            [](QWidget& window) {
                auto* view = qobject_cast<RecordingsView*>(&window);
                ASSERT_NE(view, nullptr);
                QListWidget& list = view->list();
                ASSERT_TRUE(test::waitUntil([&] { return list.count() > 0; }, test::patience));
                rightClick(*list.viewport(), list.visualItemRect(list.item(0)).center());
            }},
        {"a menu button's menu in a sheet", true,
            [this] {
                app->model().sessionController().startSession(QStringLiteral("Saturday"));
                app->model().endSession();
                return static_cast<QWidget*>(app->mainWindow().findChild<SessionSummaryView*>());
            },
            [](QWidget& sheet) {
                auto& button = *sheet.findChild<MenuButton*>();
                QTest::mouseClick(sheet.windowHandle(), Qt::LeftButton, {}, button.mapTo(&sheet, button.rect().center()));
            }},
    };
    for (const Case& popup : cases) {
        const QPointer<QWidget> window = popup.window();
        ASSERT_NE(window, nullptr) << popup.name;
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, test::patienceMilliseconds)) << popup.name;
        picker = nullptr;

        EXPECT_TRUE(escapeClosesPopup(*window->windowHandle(), [&] { popup.open(*window); })) << popup.name;
        ASSERT_FALSE(HasFatalFailure()) << popup.name;
        QCoreApplication::processEvents();
        if (window.isNull() || !window->isVisible()) {
            ADD_FAILURE() << popup.name << ": the window went with the popup";
            continue;
        }
        if (picker != nullptr) {
            EXPECT_EQ(picker->currentIndex(), chosen) << popup.name;
        }

        const QPointer<QWidget> owner = popup.sheet ? window->parentWidget()->window() : nullptr;
        // A desktop gives the keyboard back to the window as its popup closes; the offscreen
        // platform leaves it with the hidden popup.
        window->activateWindow();
        ASSERT_TRUE(test::waitUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); },
            test::patience)) << popup.name;
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(test::waitUntil([&] { return window.isNull() || !window->isVisible(); }, test::patience))
            << popup.name << ": the second Escape leaves the window open";
        if (popup.sheet) {
            ASSERT_FALSE(owner.isNull()) << popup.name;
            EXPECT_TRUE(owner->isVisible()) << popup.name << ": the window under the sheet closed with it";
            if (owner != &app->mainWindow())
                owner->close();
        }
    }
}

} // namespace
} // namespace viruro
