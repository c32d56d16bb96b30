#pragma once

#include <string>

#include <QWidget>

class QAction;
class QSplitter;
class QStackedLayout;
class QTableView;
class QToolBar;

namespace viruro {

class AppSettings;
class ContentUnavailableView;
class DanteDeviceTableModel;
class DanteMonitor;
class DropoutLog;
class SymbolLine;
class WindowRegistry;

// The content of the "Dante Devices" window: every device of the Dante monitor in a table
// with its status, name, model, manufacturer, address and firmware, the dropout log under it,
// and the command that forgets offline devices. While monitoring is off, or before any device
// is seen, the window says so instead. While browsing is interrupted a note above the list
// says why, and that the devices are shown as last seen.
class DanteDevicesView final : public QWidget {
    Q_OBJECT

public:
    DanteDevicesView(const AppSettings& settings, DanteMonitor& dante, QWidget* parent = nullptr);

    // The window "dante", "Dante Devices", 760 × 460, with its entry in the Window menu.
    static void registerWindow(WindowRegistry& registry, const AppSettings& settings, DanteMonitor& dante);

    // The page shown: the note that monitoring is off, the note that no device is known,
    // or the table over the log.
    QWidget* shown() const;
    ContentUnavailableView& monitoringOff() const { return *off_; }
    ContentUnavailableView& noDevices() const { return *empty_; }
    QSplitter& devicesAndLog() const { return *split_; }
    QTableView& table() const { return *table_; }
    const DanteDeviceTableModel& tableModel() const { return *model_; }
    DropoutLog& log() const { return *log_; }
    // Shown only while monitoring is on and browsing interrupted.
    SymbolLine& interruptionNote() const { return *interruption_; }
    // "Monitoring interrupted: <cause>. Devices are shown as last seen."
    static QString interruptionText(const std::string& cause);
    // Shown only with the table.
    QToolBar& toolbar() const { return *toolbar_; }
    QAction& removeOfflineDevices() const { return *removeOffline_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // Changes of the roster come in bursts while a network comes up: they are shown once
    // per turn of the event loop.
    void scheduleRefresh();
    void refresh();
    void updateIcon();

    const AppSettings& settings_;
    DanteMonitor& dante_;
    bool refreshScheduled_ = false;
    QToolBar* toolbar_;
    QAction* removeOffline_;
    QWidget* interruptionRow_;
    SymbolLine* interruption_;
    QStackedLayout* stack_;
    ContentUnavailableView* off_;
    ContentUnavailableView* empty_;
    QSplitter* split_;
    QTableView* table_;
    DanteDeviceTableModel* model_;
    DropoutLog* log_;
};

} // namespace viruro
