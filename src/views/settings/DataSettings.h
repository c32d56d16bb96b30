#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "views/common/FileManager.h"
#include "views/settings/SettingsForm.h"

class QCheckBox;
class QPushButton;

namespace viruro {

class AppSettings;
class AppUpdater;
class SettingsSection;

// The Data tab: what a show session stores, how much room a recording takes, the folder
// of saved sessions, the automatic update check when updates are available, and the CSV
// export of the current session.
class DataSettings final : public SettingsForm {
    Q_OBJECT

public:
    // What the pane asks of the application: whether there is a session to export, and
    // the export itself. The pane re-reads canExport whenever exportChanged is emitted.
    struct Export {
        std::function<bool()> canExport;
        std::function<void()> exportSession;
    };

    DataSettings(AppSettings& settings, AppUpdater& updater, Export exporter, QWidget* parent = nullptr);

    // What shows the folder; tests stand in for the desktop's file manager.
    void setFileManager(FileManager fileManager) { fileManager_ = std::move(fileManager); }

    // "About 51.3 MB per hour": the size of an hour's recording in decimal units, in the
    // user's locale.
    static QString recordingFooter(std::int64_t bytesPerHour);
    static QString storageFooter(bool recordsSessions);
    // Creates the sessions folder when it is missing, then shows it in the file manager,
    // also when it could not be created.
    void showSavedSessions();

public slots:
    // The session store changed: a session began or ended.
    void exportChanged();

signals:
    // No file manager could show the folder: a sentence for the error alert.
    void errorOccurred(const QString& message);

private:
    void refresh();

    AppSettings& settings_;
    AppUpdater& updater_;
    Export export_;
    FileManager fileManager_;
    QCheckBox* recordsSessions_;
    QCheckBox* recordsLevelHistory_;
    SettingsSection* storage_;
    QCheckBox* checksForUpdates_;
    QPushButton* exportButton_;
};

} // namespace viruro
