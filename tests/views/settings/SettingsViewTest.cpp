#include <algorithm>
#include <cmath>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QPushButton>
#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "../audio/ScriptedAudioBackend.h"
#include "EventLoopWait.h"
#include "SettingsFixture.h"
#include "TestAppearances.h"
#include "common/Clock.h"
#include "mics/MicMonitor.h"
#include "model/AppModel.h"
#include "views/settings/calibration/CalibrationAssistant.h"
#include "views/settings/calibration/CalibrationSettings.h"
#include "views/settings/SettingsView.h"
#include "views/common/WindowRegistry.h"

using namespace viruro;
using namespace viruro::test;

namespace {

// The root model in inert mode over the fixture's settings, on a clock the test moves.
struct SettingsWindow : SettingsFixture {
    QTemporaryDir library;
    ManualClock clock;
    std::unique_ptr<AppModel> model;

    void SetUp() override
    {
        SettingsFixture::SetUp();
        AppModelEnvironment environment;
        environment.clock = &clock;
        environment.audioBackend = std::make_unique<ScriptedAudioBackend>();
        environment.libraryFolder = library.path();
        environment.calibrationStep = std::chrono::milliseconds(1);
        model = std::make_unique<AppModel>(AppModel::Mode::inert, std::move(settings), std::move(environment));
    }
    void TearDown() override
    {
        model.reset();
        SettingsFixture::TearDown();
    }

    // A tenth of a second of a calibrator tone at `dbfs`, as the capture would hand it over.
    void play(double dbfs, double seconds)
    {
        for (long i = 0; i < std::lround(seconds * 10); ++i) {
            clock.advance(Seconds(0.1));
            MeasurementInterval interval;
            interval.sampleCount = 4800;
            interval.sampleRate = 48000;
            interval.rawEnergy = 4800 * std::pow(10.0, dbfs / 10);
            model->intervalRouter().ingest(interval, clock.now());
        }
    }
};

// Whether the window has taken the height of the pane shown, as far as the screen lets it.
bool settled(QWidget& view)
{
    const int frame = view.frameGeometry().height() - view.height();
    const int room = view.screen()->availableGeometry().height() - frame;
    return view.height() == std::min(view.sizeHint().height(), room);
}

} // namespace

TEST_F(SettingsWindow, TabsComeInTheirOrderKeepTheWidthAndTakeTheHeightOfThePaneShown)
{
    SettingsView view(*model);
    QStringList labels;
    for (int i = 0; i < view.tabCount(); ++i)
        labels << view.tabButton(i).text();
    EXPECT_EQ(labels, (QStringList{"Audio", "Calibration", "Meter", "QLab", "Mics", "Crew", "Display", "Data"}));
    view.show();
    // Clicking each tab, then going back from the tallest to a short one.
    std::vector<int> heights;
    for (int i = 0; i < view.tabCount(); ++i) {
        view.tabButton(i).click();
        QApplication::processEvents();
        EXPECT_EQ(view.currentTab(), i);
        EXPECT_TRUE(view.tabButton(i).isChecked());
        EXPECT_EQ(view.width(), SettingsView::fixedWidth) << labels[i].toStdString();
        heights.push_back(view.height());
    }
    const auto tallest = std::max_element(heights.begin(), heights.end()) - heights.begin();
    const auto shortest = std::min_element(heights.begin(), heights.end()) - heights.begin();
    ASSERT_LT(heights[shortest], heights[tallest]) << "the panes differ in height";
    view.tabButton(static_cast<int>(tallest)).click();
    view.tabButton(static_cast<int>(shortest)).click();
    QApplication::processEvents();
    EXPECT_EQ(view.height(), heights[shortest]) << "a short pane does not keep the tallest one's height";
    QWidget& pane = view.pane(static_cast<int>(shortest));
    const int needed = pane.hasHeightForWidth() ? pane.heightForWidth(pane.width()) : pane.sizeHint().height();
    EXPECT_GE(pane.height(), needed) << "nor is it cut";
}

TEST_F(SettingsWindow, OpensByItsIdentifierOnceAndAfresh)
{
    WindowRegistry registry;
    SettingsView::registerWindow(registry, *model);
    QWidget* window = registry.open(WindowIdentifier::settings);
    ASSERT_NE(qobject_cast<SettingsView*>(window), nullptr);
    EXPECT_EQ(window->windowTitle(), "Settings");
    EXPECT_EQ(registry.open(WindowIdentifier::settings), window);
}

TEST_F(SettingsWindow, ACalibratorHeardThroughTheModelSetsTheOffset)
{
    SettingsView view(*model);
    auto* pane = view.findChild<CalibrationSettings*>();
    ASSERT_NE(pane, nullptr);
    auto& calibrate = child<QPushButton>(*pane, "calibrate");
    // Not live: no capture is needed.
    ASSERT_TRUE(calibrate.isEnabled());
    calibrate.click();
    auto* sheet = qobject_cast<CalibrationAssistant*>(pane->assistant());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(model->meter().suspendsFeedbackDetection());
    sheet->primaryButton()->click();
    sheet->primaryButton()->click();
    sheet->primaryButton()->click();
    ASSERT_TRUE(model->calibrationController().isMeasuring());

    play(-20, 4.2);
    // The measurement ends on its next step, which a timer drives.
    ASSERT_TRUE(test::waitUntil(
        [&] { return sheet->step() == CalibrationAssistant::Step::finished; }, test::patience));
    ASSERT_TRUE(sheet->isFinishedSuccessfully());
    EXPECT_NEAR(sheet->result()->offset, 114, 0.01);
    EXPECT_EQ(child<QLabel>(*sheet, "measured").text(), "Measured -20.0 dBFS at 94.0 dB SPL");

    sheet->primaryButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NEAR(model->settings().calibrationOffset(), 114, 0.01);
    EXPECT_TRUE(model->settings().isCalibrated());
    EXPECT_FALSE(model->meter().suspendsFeedbackDetection());
    EXPECT_EQ(child<QLabel>(*pane, "calibrationOffset").text(), "+114.0 dB");
}

TEST_F(SettingsWindow, CancellingTheModelsMeasurementKeepsTheCalibration)
{
    SettingsView view(*model);
    auto* pane = view.findChild<CalibrationSettings*>();
    pane->calibrate();
    auto* sheet = qobject_cast<CalibrationAssistant*>(pane->assistant());
    for (int i = 0; i < 3; ++i)
        sheet->primaryButton()->click();
    play(-20, 1);
    sheet->cancelButton()->click();
    EXPECT_FALSE(model->calibrationController().isMeasuring());
    EXPECT_EQ(model->settings().calibrationOffset(), 120.0);
    EXPECT_FALSE(model->settings().isCalibrated());
    EXPECT_FALSE(model->meter().suspendsFeedbackDetection());
}

namespace {

// The controls of the pane shown that are short of the height their layout owes them: the
// height they ask for, or the least they take where they can shrink.
QStringList squeezedControls(SettingsView& view)
{
    QStringList squeezed;
    QWidget& pane = view.pane(view.currentTab());
    for (QWidget* control : pane.findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(control) == nullptr && qobject_cast<QComboBox*>(control) == nullptr
            && qobject_cast<QAbstractSpinBox*>(control) == nullptr && qobject_cast<QLineEdit*>(control) == nullptr
            && qobject_cast<QSlider*>(control) == nullptr)
            continue;
        if (!control->isVisibleTo(&pane) || qobject_cast<QLineEdit*>(control->parentWidget()) != nullptr
            || qobject_cast<QAbstractSpinBox*>(control->parentWidget()) != nullptr)
            continue;
        const bool shrinks = control->sizePolicy().verticalPolicy() & QSizePolicy::ShrinkFlag;
        const int owed = shrinks ? control->minimumSizeHint().height() : control->sizeHint().height();
        if (control->height() < owed)
            squeezed << QStringLiteral("%1 %2: %3 of %4 px")
                            .arg(QString::fromLatin1(control->metaObject()->className()),
                                control->accessibleName().isEmpty() ? control->objectName() : control->accessibleName())
                            .arg(control->height())
                            .arg(owed);
    }
    return squeezed;
}

} // namespace

// Every control of every tab has its full height: in the window's own height, where the pane
// fits without scrolling (wrapped footers take their lines at the window's width, not at the
// width they would like), and in the shortest window, where the pane scrolls rather than
// squeezing them.
TEST_F(SettingsWindow, NoTabSqueezesItsControlsAndAPaneThatDoesNotFitScrolls)
{
    for (const auto& [appearance, palette] : appearances()) {
        const AppearanceScope scope(palette);
        SettingsView view(*model);
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view, test::patienceMilliseconds));
        const QScrollArea* scrolls = nullptr;
        for (QWidget* around = view.pane(0).parentWidget(); around != &view; around = around->parentWidget())
            scrolls = scrolls != nullptr ? scrolls : qobject_cast<QScrollArea*>(around);
        const std::string in = " in " + appearance.toStdString();
        const auto name = [&](int tab) { return view.tabButton(tab).text().toStdString() + in; };
        for (int tab = 0; tab < view.tabCount(); ++tab) {
            view.setCurrentTab(tab);
            EXPECT_TRUE(test::waitUntil([&] { return settled(view); }, test::patience)) << name(tab);
            EXPECT_EQ(squeezedControls(view), QStringList()) << name(tab);
            EXPECT_TRUE(scrolls == nullptr || scrolls->verticalScrollBar()->maximum() == 0) << name(tab);
            keepRender(view.grab().toImage(), QStringLiteral("settings-%1-%2.png").arg(tab).arg(appearance));
        }
        ASSERT_NE(scrolls, nullptr) << "the panes scroll";
        for (int tab = 0; tab < view.tabCount(); ++tab) {
            view.setCurrentTab(tab);
            // Held at its least height, as by a hand dragging its edge, while the tab settles.
            const QScrollBar& bar = *scrolls->verticalScrollBar();
            ASSERT_TRUE(test::waitUntil(
                [&] {
                    const int least = view.minimumSizeHint().height();
                    if (view.height() != least)
                        view.resize(view.width(), least);
                    return view.height() == least && bar.isVisible() && bar.maximum() > 0;
                },
                test::patience))
                << name(tab);
            EXPECT_EQ(squeezedControls(view), QStringList()) << name(tab) << " in the shortest window";
            keepRender(view.grab().toImage(), QStringLiteral("settings-%1-shortest-%2.png").arg(tab).arg(appearance));

            // The keyboard goes from control to control, never to the scroll area itself, and
            // the pane scrolls to each control it reaches (in either appearance alike).
            if (appearance != appearances().front().first)
                continue;
            view.tabButton(tab).setFocus(Qt::TabFocusReason);
            const QWidget& viewport = *scrolls->viewport();
            for (int step = 0; step < 16; ++step) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                const QWidget* focused = QApplication::focusWidget();
                ASSERT_NE(focused, nullptr) << name(tab);
                EXPECT_NE(focused, scrolls) << name(tab);
                if (!view.pane(tab).isAncestorOf(focused))
                    continue;
                const QRect shown(focused->mapTo(&viewport, QPoint(0, 0)), focused->size());
                EXPECT_TRUE(shown.height() <= viewport.height() ? viewport.rect().contains(shown)
                                                                : viewport.rect().intersects(shown))
                    << name(tab) << ": " << focused->metaObject()->className();
            }
        }
    }
}

TEST_F(SettingsWindow, APaneThatGrowsOrShrinksTakesTheWindowWithIt)
{
    SettingsView view(*model);
    view.show();
    view.setCurrentTab(4);
    QApplication::processEvents();
    const int empty = view.height();
    // The layouts settle over a few turns of the loop.
    const MicReceiver receiver{Uuid::random(), MicReceiver::Kind::g4, "10.0.0.7", "Rack A"};
    model->mics().addReceiver(receiver, std::nullopt);
    EXPECT_TRUE(test::waitUntil([&] { return view.height() > empty; }, test::patience));
    model->mics().removeReceiver(receiver.id);
    EXPECT_TRUE(test::waitUntil([&] { return view.height() == empty; }, test::patience))
        << view.height() << " for " << empty;
    EXPECT_EQ(view.width(), SettingsView::fixedWidth);
}

TEST_F(SettingsWindow, ALongReceiverListScrollsInTheMicsTabAndTheWindowStaysOnTheScreen)
{
    SettingsView view(*model);
    view.show();
    view.setCurrentTab(4);
    // A rack of receivers, every other one asking for its password. (The G4 clients send to
    // their addresses, which stay on this machine.)
    for (int i = 0; i < 24; ++i) {
        const auto kind = i % 2 == 0 ? MicReceiver::Kind::ewdx : MicReceiver::Kind::g4;
        model->mics().addReceiver(
            MicReceiver{Uuid::random(), kind, "127.0.0." + std::to_string(i + 10), "Rack " + std::to_string(i)}, QString());
    }
    model->mics().setEnabled(true);
    ASSERT_TRUE(test::waitUntil([&] { return model->mics().problems().size() == 12; }, viruro::test::patience));
    const int rows = 24;
    ASSERT_TRUE(test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return view.findChildren<QWidget*>(QStringLiteral("receiverRow")).size() == rows;
    }, test::patience));
    const auto* list = view.findChild<QScrollArea*>(QStringLiteral("receiverList"));
    ASSERT_NE(list, nullptr);
    // The layouts settle over a few turns of the loop: the list takes the height of its rows,
    // and the window the height of the pane, as far as the screen lets it.
    ASSERT_TRUE(test::waitUntil([&] { return list->height() >= list->minimumSizeHint().height() && settled(view); },
        test::patience));

    EXPECT_LE(view.window()->frameGeometry().height(), view.screen()->availableGeometry().height());
    const auto* add = view.findChild<QPushButton*>(QStringLiteral("addReceiver"));
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isVisible());
    EXPECT_TRUE(view.rect().contains(QRect(add->mapTo(&view, QPoint(0, 0)), add->size())));

    // The list scrolls, no taller than about eight rows, and no row is squeezed.
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
    const auto shown = view.findChildren<QWidget*>(QStringLiteral("receiverRow"));
    // The first eight rows with the spaces between them.
    const int eight = shown[7]->geometry().bottom() + 1 - shown[0]->geometry().top();
    EXPECT_LE(list->viewport()->height(), eight * 11 / 10);
    for (const QWidget* row : shown) {
        const int needs = row->hasHeightForWidth() ? row->heightForWidth(row->width()) : row->minimumSizeHint().height();
        EXPECT_GE(row->height(), needs);
    }
}

namespace {

// The screen's free area at a quarter of its size, the window drawn where it stands: what
// lies outside the free area is on the darker ground.
QImage placement(QWidget& window)
{
    const QRect area = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    const QRect all = area.united(frame);
    QImage image(all.size() / 4, QImage::Format_ARGB32);
    image.fill(QColor(60, 60, 60));
    QPainter painter(&image);
    painter.scale(0.25, 0.25);
    painter.translate(-all.topLeft());
    painter.fillRect(area, QColor(200, 210, 225));
    painter.setOpacity(0.9);
    painter.drawImage(QRect(window.mapToGlobal(QPoint(0, 0)), window.size()), window.grab().toImage());
    painter.setOpacity(1);
    painter.setPen(QPen(Qt::red, 8));
    painter.drawRect(frame);
    return image;
}

} // namespace

// The window opens within the screen's free area and stays there as its tabs grow: one in
// the bottom-right corner moves up.
TEST_F(SettingsWindow, OpensAndStaysWithinTheScreen)
{
    for (const auto& [appearance, palette] : appearances()) {
        const AppearanceScope scope(palette);
        WindowRegistry registry;
        SettingsView::registerWindow(registry, *model);
        auto* view = qobject_cast<SettingsView*>(registry.open(WindowIdentifier::settings));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view, 10000));
        const QRect area = view->screen()->availableGeometry();
        EXPECT_TRUE(area.contains(view->frameGeometry())) << "opened at " << view->frameGeometry().x() << ","
                                                           << view->frameGeometry().y();
        keepRender(placement(*view), QStringLiteral("settings-placement-opened-%1.png").arg(appearance));

        // Put in the bottom-right corner, as a window manager may: about 1420, 1020 on a
        // screen of 1920 × 1200.
        const QSize opened = view->frameGeometry().size();
        view->move(area.right() + 1 - opened.width(), area.bottom() + 1 - opened.height());
        QApplication::processEvents();
        ASSERT_TRUE(area.contains(view->frameGeometry()));
        int tallest = 0;
        int tallestHeight = 0;
        for (int i = 0; i < view->tabCount(); ++i) {
            view->tabButton(i).click();
            QApplication::processEvents();
            const QRect frame = view->frameGeometry();
            EXPECT_TRUE(area.contains(frame)) << view->tabButton(i).text().toStdString() << " at " << frame.x() << ","
                                              << frame.y() << " " << frame.width() << " × " << frame.height();
            if (frame.height() > tallestHeight) {
                tallest = i;
                tallestHeight = frame.height();
            }
        }
        view->tabButton(tallest).click();
        QApplication::processEvents();
        keepRender(placement(*view), QStringLiteral("settings-placement-grown-%1.png").arg(appearance));
        view->close();
    }
}
