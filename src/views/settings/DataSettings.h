#pragma once

#include <cstdint>
#include <functional>

#include <QString>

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

    // Opens a folder for the user; tests stand in for the file manager.
    using FolderOpener = std::function<void(const QString& folder)>;
    void setFolderOpener(FolderOpener opener) { openFolder_ = std::move(opener); }

    // "About 51.3 MB per hour": the size of an hour's recording in decimal units, in the
    // user's locale.
    static QString recordingFooter(std::int64_t bytesPerHour);
    static QString storageFooter(bool recordsSessions);
    // Creates the sessions folder when it is missing, then opens it, also when it could not
    // be created.
    void showSavedSessions();

public slots:
    // The session store changed: a session began or ended.
    void exportChanged();

private:
    void refresh();

    AppSettings& settings_;
    AppUpdater& updater_;
    Export export_;
    FolderOpener openFolder_;
    QCheckBox* recordsSessions_;
    QCheckBox* recordsLevelHistory_;
    SettingsSection* storage_;
    QCheckBox* checksForUpdates_;
    QPushButton* exportButton_;
};

} // namespace viruro
