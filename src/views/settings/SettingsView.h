#pragma once

#include <array>
#include <vector>

#include <QString>
#include <QWidget>

#include "views/settings/calibration/CalibrationSettings.h"
#include "views/common/Symbol.h"
#include "views/settings/DataSettings.h"

class QAbstractButton;
class QButtonGroup;

namespace viruro {

class AppModel;
class AppSettings;
class AppUpdater;
class AudioInput;
class CrewLink;
class MicMonitor;
class PaneScrollArea;
class QLabClient;
class WindowRegistry;

// The settings window's content: one tab per group of settings, each a pane bound
// straight to the settings, so the window holds nothing of its own and saves nothing when
// it closes. The tabs stand in a row of symbols over their labels; the width is fixed and
// the height follows the pane shown, which scrolls where the window is shorter. As a window
// it opens centred on the screen of the window it was opened from and stays within that
// screen's free area as it grows.
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    // What the panes bind to and call.
    struct Parts {
        AppSettings& settings;
        AudioInput& audio;
        QLabClient& qlab;
        MicMonitor& mics;
        CrewLink& crew;
        AppUpdater& updater;
        // Live mode: calibrating needs the capture running.
        bool calibrationNeedsRunningAudio;
        CalibrationSettings::AssistantFactory makeCalibrationAssistant;
        DataSettings::Export exporter;
        // The station name the crew takes when none is typed.
        QString computerName;
    };

    struct Tab {
        const char* label;
        Symbol symbol;
    };
    // In the order they appear.
    static const std::array<Tab, 8> tabs;
    static constexpr int fixedWidth = 500;

    explicit SettingsView(Parts parts, QWidget* parent = nullptr);
    // The window of the application: every pane bound to the root model's parts.
    explicit SettingsView(AppModel& model, QWidget* parent = nullptr);

    // What the panes take of the root model.
    static Parts parts(AppModel& model);

    int tabCount() const { return static_cast<int>(panes_.size()); }
    int currentTab() const { return current_; }
    void setCurrentTab(int index);
    QAbstractButton& tabButton(int index) const;
    QWidget& pane(int index) const { return *panes_.at(static_cast<std::size_t>(index)); }

    // Registers the settings window under its identifier.
    static void registerWindow(WindowRegistry& registry, AppModel& model);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    // Moves the window, frame and all, as little as it takes to lie within `area`.
    void keepWithin(const QRect& area);

    DataSettings* data_;
    QButtonGroup* buttons_;
    PaneScrollArea* area_;
    // Only the pane shown is visible, so only its size counts.
    std::vector<QWidget*> panes_;
    int current_ = -1;
    bool placed_ = false;
};

} // namespace viruro
