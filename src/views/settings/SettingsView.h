#pragma once

#include <array>

#include <QString>
#include <QWidget>

#include "views/settings/CalibrationSettings.h"
#include "views/settings/DataSettings.h"

class QTabWidget;

namespace viruro {

class AppModel;
class AppSettings;
class AppUpdater;
class AudioInput;
class QLabClient;
class WindowRegistry;

// The settings window's content: one tab per group of settings, each a pane bound
// straight to the settings, so the window holds nothing of its own and saves nothing when
// it closes. Its width is fixed; its height follows the pane shown.
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    // What the panes bind to and call.
    struct Parts {
        AppSettings& settings;
        AudioInput& audio;
        QLabClient& qlab;
        AppUpdater& updater;
        // Live mode: calibrating needs the capture running.
        bool calibrationNeedsRunningAudio;
        CalibrationSettings::AssistantFactory makeCalibrationAssistant;
        DataSettings::Export exporter;
    };

    struct Tab {
        const char* label;
        // The icon theme's name for the tab's symbol.
        const char* symbol;
    };
    // In the order they appear. The Mics and Crew tabs join between QLab and Display once
    // the microphone monitor and the crew link exist.
    static const std::array<Tab, 6> tabs;
    static constexpr int fixedWidth = 500;

    explicit SettingsView(Parts parts, QWidget* parent = nullptr);
    // The window of the application: every pane bound to the root model's parts.
    explicit SettingsView(AppModel& model, QWidget* parent = nullptr);

    // What the panes take of the root model.
    static Parts parts(AppModel& model);

    QTabWidget* tabWidget() const { return tabs_; }

    // Registers the settings window under its identifier.
    static void registerWindow(WindowRegistry& registry, AppModel& model);

    DataSettings* dataSettings() const { return data_; }

private:
    void fitHeight();

    DataSettings* data_;
    QTabWidget* tabs_;
};

} // namespace viruro
