#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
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
#include <QProxyStyle>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include "../audio/ScriptedAudioBackend.h"
#include "EventLoopWait.h"
#include "SettingsFixture.h"
#include "TestAppearances.h"
#include "common/Clock.h"
#include "mics/MicMonitor.h"
#include "model/AppModel.h"
#include "qlab/TimecodeRate.h"
#include "views/settings/calibration/CalibrationAssistant.h"
#include "views/settings/calibration/CalibrationSettings.h"
#include "views/settings/SegmentedPicker.h"
#include "views/settings/SettingsView.h"
#include "views/settings/ValueStepper.h"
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

// The settings window on `tab`, held at its least height as by a hand dragging its edge while
// the tab settles, and the pane scrolling.
void holdShortest(SettingsView& view, int tab, const QScrollArea& scrolls)
{
    view.setCurrentTab(tab);
    const QScrollBar& bar = *scrolls.verticalScrollBar();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const int least = view.minimumSizeHint().height();
            if (view.height() != least)
                view.resize(view.width(), least);
            return view.height() == least && bar.isVisible() && bar.maximum() > 0;
        },
        test::patience));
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
            holdShortest(view, tab, *scrolls);
            ASSERT_FALSE(HasFatalFailure()) << name(tab);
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

namespace {

// A stepper's arrow held down repeats only after a very long time, so that one press steps
// once however long a loaded machine takes to get from the press to the release.
class HeldArrowWaits final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* returned) const override
    {
        if (hint == SH_SpinBox_ClickAutoRepeatThreshold)
            return 3600 * 1000;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// Shows the settings window as the active one; the scroll area of its panes, or null.
QScrollArea* showActive(SettingsView& view)
{
    view.show();
    view.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view, test::patienceMilliseconds));
    return view.findChild<QScrollArea*>(QStringLiteral("paneScrollArea"));
}

// Where a control stands in its window.
QPoint placeOf(const QWidget& control)
{
    return control.mapTo(control.window(), QPoint(0, 0));
}

// Scrolls the pane so that its edge cuts `control` in half, the bottom edge or the top one.
void cutByEdge(const QScrollArea& scrolls, const QWidget& control, bool topEdge)
{
    QScrollBar& bar = *scrolls.verticalScrollBar();
    const int top = control.mapTo(scrolls.widget(), QPoint(0, 0)).y();
    const int half = control.height() / 2;
    const int value = topEdge ? top + half : top + half - scrolls.viewport()->height();
    ASSERT_GT(value, 0) << control.objectName().toStdString();
    ASSERT_LE(value, bar.maximum()) << control.objectName().toStdString();
    bar.setValue(value);
    QCoreApplication::sendPostedEvents();
    const QRect shown(control.mapTo(scrolls.viewport(), QPoint(0, 0)), control.size());
    ASSERT_TRUE(scrolls.viewport()->rect().intersects(shown));
    ASSERT_FALSE(scrolls.viewport()->rect().contains(shown));
}

} // namespace

// A press and a release at one spot on the part of a control that the pane's edge leaves
// showing act on it once, as in a window tall enough, and the pane stays where it is. The
// program still brings a control it gives the focus into view, as the keyboard does (above);
// the window's focus coming back does not move the pane.
TEST_F(SettingsWindow, AClickOnAControlTheEdgeCutsActsOnItAndLeavesThePaneWhereItIs)
{
    HeldArrowWaits style;
    SettingsView view(*model);
    QScrollArea* scrolls = showActive(view);
    ASSERT_NE(scrolls, nullptr);
    QWindow& window = *view.windowHandle();
    QScrollBar& bar = *scrolls->verticalScrollBar();
    const QWidget& viewport = *scrolls->viewport();
    constexpr int display = 6;
    ASSERT_EQ(view.tabButton(display).text(), "Display");

    struct Case {
        int tab;
        const char* control;
        bool topEdge;
    };
    const Case cases[] = {
        {display, "showsGraph", false},
        {2, "response", false},
        {display, "spectrumStyle", false},
        {display, "highThreshold", false},
        {display, "elevatedThreshold", true},
    };
    for (const Case& cut : cases) {
        holdShortest(view, cut.tab, *scrolls);
        ASSERT_FALSE(HasFatalFailure());
        auto* control = view.pane(cut.tab).findChild<QWidget*>(QString::fromLatin1(cut.control));
        ASSERT_NE(control, nullptr) << cut.control;
        // A segmented picker's first segment is a push button.
        if (auto* picker = qobject_cast<SegmentedPicker*>(control))
            control = picker->findChildren<QPushButton*>().front();
        // The press gives the focus anew.
        view.tabButton(cut.tab).setFocus(Qt::OtherFocusReason);
        cutByEdge(*scrolls, *control, cut.topEdge);
        ASSERT_FALSE(HasFatalFailure());

        auto* box = qobject_cast<QCheckBox*>(control);
        auto* button = qobject_cast<QPushButton*>(control);
        auto* choices = qobject_cast<QComboBox*>(control);
        auto* stepper = qobject_cast<ValueStepper*>(control);
        if (stepper != nullptr)
            stepper->setStyle(&style);
        const bool checked = box != nullptr && box->isChecked();
        const int chosen = choices != nullptr ? choices->currentIndex() : -1;
        const double value = stepper != nullptr ? stepper->value() : 0;
        std::unique_ptr<QSignalSpy> clicked;
        if (auto* pressable = qobject_cast<QAbstractButton*>(control))
            clicked = std::make_unique<QSignalSpy>(pressable, &QAbstractButton::clicked);
        std::unique_ptr<QSignalSpy> stepped;
        if (stepper != nullptr)
            stepped = std::make_unique<QSignalSpy>(stepper, &ValueStepper::stepped);

        // Just inside the edge, on the half that shows: a stepper's arrow up where the
        // bottom edge cuts it, its arrow down where the top edge does.
        const int x = stepper != nullptr ? control->width() - 4 : std::min(10, control->width() / 2);
        const int y = control->height() / 2 + (cut.topEdge ? 2 : -2);
        const QPoint spot = control->mapTo(&view, QPoint(x, y));
        const QPoint place = placeOf(*control);
        const int scrolled = bar.value();
        const std::string name = cut.control;

        QTest::mousePress(&window, Qt::LeftButton, {}, spot);
        EXPECT_EQ(placeOf(*control), place) << name << " moved on the press";
        // A picker's list has the focus while it is open.
        if (choices != nullptr) {
            EXPECT_TRUE(choices->view()->isVisible()) << name << " opens on the press";
        } else {
            const QWidget* focused = QApplication::focusWidget();
            EXPECT_TRUE(focused == control || control->isAncestorOf(focused)) << name << " takes the focus as before";
        }
        QCoreApplication::sendPostedEvents();
        QTest::mouseRelease(&window, Qt::LeftButton, {}, spot);
        EXPECT_EQ(placeOf(*control), place) << name;
        EXPECT_EQ(bar.value(), scrolled) << name;

        if (box != nullptr) {
            EXPECT_EQ(clicked->size(), 1) << name;
            EXPECT_NE(box->isChecked(), checked) << name;
        } else if (button != nullptr) {
            EXPECT_EQ(clicked->size(), 1) << name;
            EXPECT_TRUE(button->isChecked()) << name;
        } else if (choices != nullptr) {
            EXPECT_EQ(choices->currentIndex(), chosen) << name;
            choices->hidePopup();
            EXPECT_TRUE(choices->hasFocus()) << name;
            EXPECT_EQ(placeOf(*control), place) << name << " moved as its list closed";
        } else {
            ASSERT_EQ(stepped->size(), 1) << name;
            EXPECT_EQ(stepped->front().front().toDouble(), value + (cut.topEdge ? -1 : 1)) << name;
        }
    }

    // The program gives the focus to a control the edge cuts: the pane brings it into view.
    holdShortest(view, display, *scrolls);
    QWidget& box = child<QWidget>(view.pane(display), "showsGraph");
    cutByEdge(*scrolls, box, false);
    ASSERT_FALSE(HasFatalFailure());
    box.setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(viewport.rect().contains(QRect(box.mapTo(&viewport, QPoint(0, 0)), box.size())));

    // The hand scrolls away from the focused control and works in another window: coming back,
    // the window's focus returns to that control and the pane stays where the hand left it.
    bar.setValue(bar.maximum());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, test::patienceMilliseconds));
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, test::patienceMilliseconds));
    EXPECT_EQ(QApplication::focusWidget(), &box);
    EXPECT_EQ(bar.value(), bar.maximum());
}

namespace {

// Notches of a mouse wheel, handed to the window at `spot` as the window system hands it over.
void turnWheel(QWindow& window, QPoint spot, int notches)
{
    QWindowSystemInterface::handleWheelEvent(
        &window, spot, window.mapToGlobal(spot), QPoint(), QPoint(0, notches * QWheelEvent::DefaultDeltasPerStep));
    QWindowSystemInterface::flushWindowSystemEvents();
}

} // namespace

// The wheel over a picker, stepper or slider that lacks the keyboard's focus scrolls the pane
// and leaves the setting alone; once the control has the focus, the wheel changes it and the
// pane stays.
TEST_F(SettingsWindow, TheWheelChangesOnlyTheFocusedControlAndElseScrollsThePane)
{
    SettingsView view(*model);
    QScrollArea* scrolls = showActive(view);
    ASSERT_NE(scrolls, nullptr);
    QWindow& window = *view.windowHandle();
    QScrollBar& bar = *scrolls->verticalScrollBar();
    AppSettings& settings = model->settings();

    struct Case {
        int tab;
        const char* control;
        std::function<double()> setting;
    };
    const Case cases[] = {
        {6, "highThreshold", [&] { return settings.highThreshold(); }},
        {6, "spectrumStyle", [&] { return double(static_cast<int>(settings.spectrumStyle())); }},
        {6, "brightness", [&] { return settings.screenBrightness(); }},
        {3, "timecodeRate", [&] { return double(rawValue(settings.timecodeFallbackRate())); }},
    };
    for (const Case& wheeled : cases) {
        const std::string name = wheeled.control;
        holdShortest(view, wheeled.tab, *scrolls);
        ASSERT_FALSE(HasFatalFailure()) << name;
        QWidget& control = child<QWidget>(view.pane(wheeled.tab), wheeled.control);
        // In view, with room for the pane to scroll in the wheel's direction (down while it
        // can, up at the bottom).
        bar.setValue(std::clamp(control.mapTo(scrolls->widget(), QPoint(0, 0)).y(), 0, bar.maximum()));
        QCoreApplication::sendPostedEvents();
        const int notches = bar.value() < bar.maximum() ? -1 : 1;
        const auto spot = [&] { return control.mapTo(&view, control.rect().center()); };
        ASSERT_TRUE(scrolls->viewport()->rect().contains(control.mapTo(scrolls->viewport(), control.rect().center())))
            << name;

        view.tabButton(wheeled.tab).setFocus(Qt::OtherFocusReason);
        const double before = wheeled.setting();
        const int scrolled = bar.value();
        turnWheel(window, spot(), notches);
        EXPECT_EQ(wheeled.setting(), before) << name << " changed under a wheel meant for the pane";
        EXPECT_NE(bar.value(), scrolled) << name << ": the pane did not scroll";
        EXPECT_FALSE(control.hasFocus()) << name << " took the focus from the wheel";

        // Back in view and given the focus, as by a click: now the wheel is meant for it.
        bar.setValue(scrolled);
        control.setFocus(Qt::MouseFocusReason);
        const int shown = bar.value();
        turnWheel(window, spot(), notches);
        EXPECT_NE(wheeled.setting(), before) << name << " kept its value under the wheel with the focus";
        EXPECT_EQ(bar.value(), shown) << name << ": the pane scrolled";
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
