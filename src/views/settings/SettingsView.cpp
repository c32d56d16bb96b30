/*
 * Builds the settings window: a row of tab buttons, a rule, and a PaneScrollArea holding one pane
 * per tab, at a fixed width so only the height varies. The buttons sit in an exclusive group whose
 * ids index both tabs and panes_; a click reaches setCurrentTab, which shows the pane and fits the
 * window's height to it. Layout requests while a tab is shown fit the height again, and growing or
 * first showing keeps the frame on its screen. The AppModel constructor gathers the parts and
 * wires export and errors to the model.
 */
#include "views/settings/SettingsView.h"

#include <algorithm>

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>

#include "model/AppModel.h"
#include "views/settings/AudioSettings.h"
#include "views/settings/calibration/CalibrationAssistant.h"
#include "views/settings/CrewSettings.h"
#include "views/settings/DisplaySettings.h"
#include "views/settings/MeterSettings.h"
#include "views/settings/MicSettings.h"
#include "views/settings/PaneScrollArea.h"
#include "views/settings/QLabSettings.h"
#include "views/common/WindowRegistry.h"

namespace viruro {

// Pane i in the constructor's list belongs to tab i, so this order and that one must agree.
const std::array<SettingsView::Tab, 8> SettingsView::tabs{{
    {"Audio", Symbol::mic},
    {"Calibration", Symbol::tuningfork},
    {"Meter", Symbol::gauge},
    {"QLab", Symbol::playRectangle},
    {"Mics", Symbol::micBadgeXmark},
    {"Crew", Symbol::person2Wave2},
    {"Display", Symbol::display},
    {"Data", Symbol::trayFull},
}};

SettingsView::SettingsView(Parts parts, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    const int padding = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    // Half the padding above the tabs.
    layout->setContentsMargins(padding, padding / 2, padding, padding);

    // Created without a parent; addPane puts each in the scroll area's layout, which reparents it.
    QWidget* panes[] = {
        new AudioSettings(parts.settings, parts.audio),
        new CalibrationSettings(
            parts.settings, parts.audio, parts.calibrationNeedsRunningAudio, parts.makeCalibrationAssistant),
        new MeterSettings(parts.settings),
        new QLabSettings(parts.settings, parts.qlab),
        new MicSettings(parts.settings, parts.mics),
        new CrewSettings(parts.settings, parts.crew, parts.computerName),
        new DisplaySettings(parts.settings),
        data_ = new DataSettings(parts.settings, parts.updater, std::move(parts.exporter)),
    };

    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addStretch();
    buttons_ = new QButtonGroup(this);
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("settingsTab"));
        button->setText(QString::fromLatin1(tabs[i].label));
        button->setIcon(Symbols::icon(tabs[i].symbol, ColorRole::secondary));
        button->setIconSize(QSize(22, 22));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setMinimumWidth(56);
        buttons_->addButton(button, static_cast<int>(i));
        row->addWidget(button);
        // Filled in the same loop, so panes_[i] always matches button i.
        panes_.push_back(panes[i]);
    }
    row->addStretch();
    layout->addLayout(row);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    layout->addWidget(rule);
    area_ = new PaneScrollArea(this);
    for (QWidget* pane : panes_)
        area_->addPane(pane);
    layout->addWidget(area_, 1);

    setFixedWidth(fixedWidth);
    connect(buttons_, &QButtonGroup::idClicked, this, &SettingsView::setCurrentTab);
    setCurrentTab(0);
}

void SettingsView::setCurrentTab(int index)
{
    // A click on the tab already shown returns here, so its pane keeps its scroll position.
    if (index < 0 || index >= tabCount() || index == current_)
        return;
    current_ = index;
    // Checking it here also marks the tab when the call comes from code; the exclusive group
    // unchecks the one before.
    buttons_->button(index)->setChecked(true);
    area_->showPane(panes_[static_cast<std::size_t>(index)]);
    fitHeight();
}

QAbstractButton& SettingsView::tabButton(int index) const
{
    // index must be a tab's, 0 to 7.
    return *buttons_->button(index);
}

SettingsView::SettingsView(AppModel& model, QWidget* parent) : SettingsView(parts(model), parent)
{
    connect(&model.sessionController(), &SessionController::canExportChanged, data_, &DataSettings::exportChanged);
    connect(data_, &DataSettings::errorOccurred, &model,
        [&model](const QString& message) { model.setErrorMessage(message); });
}

SettingsView::Parts SettingsView::parts(AppModel& model)
{
    // Every callback captures the model by reference, so the model has to outlive the view and its
    // assistant.
    CalibrationAssistant::Calibration calibration{
        [&model](bool calibrating) { model.calibrationController().setCalibrating(calibrating); },
        [&model](double duration, std::function<void(double)> progress,
            std::function<void(const CalibrationResult&)> finished) {
            model.calibrationController().measure(duration, std::move(progress), std::move(finished));
            // The measurement hands back a function that cancels it.
            return std::function<void()>([&model] { model.calibrationController().cancel(); });
        },
        [&model](double offset) { model.calibrationController().apply(offset); },
    };
    return {model.settings(), model.audio(), model.qlab(), model.mics(), model.crew(), model.updater(),
        model.mode() == AppModel::Mode::live,
        [&model, calibration](QWidget* parent) {
            return new CalibrationAssistant(model.settings(), model.audio(), calibration, parent);
        },
        DataSettings::Export{[&model] { return model.sessionController().canExport(); },
            [&model] { model.sessionController().exportSession(); }},
        QString::fromStdString(CrewLink::computerName(CrewLinkOptions().machineInfoPath))};
}

bool SettingsView::event(QEvent* event)
{
    // The base handles the event first, so the layout has done its own work before the height is
    // fitted.
    const bool handled = QWidget::event(event);
    // A pane that grows or shrinks while it is shown (a receiver added, a crew role chosen)
    // takes the window with it.
    if (event->type() == QEvent::LayoutRequest && current_ >= 0)
        fitHeight();
    return handled;
}

void SettingsView::fitHeight()
{
    // The hidden panes take no part, so a short pane does not keep the height of a tall one.
    if (QLayout* own = layout())
        own->activate();
    QWidget* shown = window();
    // As tall as the pane shown asks (adjustSize() would stop at two thirds of the screen),
    // never taller than the screen: what scrolls in the pane gives up its height first, then
    // the pane scrolls.
    int height = shown->sizeHint().height();
    if (const QScreen* screen = shown->screen()) {
        // The difference is the frame's title bar and borders: a frame 828 tall around 800 leaves
        // 28, so on an available height of 1000 the window gets at most 972.
        const int frame = shown->frameGeometry().height() - shown->height();
        height = std::min(height, screen->availableGeometry().height() - frame);
    }
    // Never below the least height its layout can take, even on a screen shorter than that.
    shown->resize(shown->width(), std::max(height, shown->minimumSizeHint().height()));
}

void SettingsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // It grows downward: near the bottom of the screen it moves up instead. Where the user
    // put it is left alone otherwise.
    if (isWindow() && isVisible() && event->size().height() > event->oldSize().height())
        if (const QScreen* shown = screen())
            keepWithin(shown->availableGeometry());
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Once, on the first show made by the program; the system's own shows, as after minimising,
    // leave it where it is.
    if (placed_ || !isWindow() || event->spontaneous())
        return;
    placed_ = true;
    // Where a window manager would put it is anybody's guess, partly off the screen
    // included: it opens centred on the screen of the window it was opened from.
    const QWidget* opener = QApplication::activeWindow();
    // The opener is the active window when that is another one; failing that, the view's own
    // screen.
    const QScreen* screen = opener != nullptr && opener != this ? opener->screen() : this->screen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    // Centred first, then kept within, since a frame taller than the area can't be centred inside
    // it and is moved to the area's top.
    move(frame.topLeft());
    keepWithin(area);
}

void SettingsView::keepWithin(const QRect& area)
{
    const QRect frame = frameGeometry();
    // With an area from 0 to 1919 and a frame 800 wide at x 1500, x becomes 1120; the max keeps
    // the bounds in order for a frame wider than the area, which is put at its left edge.
    const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.x() || y != frame.y())
        move(x, y);
}

void SettingsView::registerWindow(WindowRegistry& registry, AppModel& model)
{
    // Opened with the platform's Preferences shortcut and kept out of the window menu, with no
    // default size of its own.
    registry.add({.identifier = WindowIdentifier::settings,
        .title = QStringLiteral("Settings"),
        .defaultSize = {},
        .shortcut = QKeySequence(QKeySequence::Preferences),
        .listedInWindowMenu = false,
        .makeContent = [&model] { return new SettingsView(model); }});
}

} // namespace viruro
