/*
 * Builds the Data settings pane from three sections and keeps its controls in step with
 * AppSettings, AppUpdater and the Export callbacks. Each control writes straight to those objects
 * when clicked, and the pane holds no setting of its own. refresh re-reads every control from them
 * once at the end of construction, whenever either recording setting changes, and whenever
 * exportChanged is called. Show in Files goes through the FileManager member, which reports a
 * failure through errorOccurred.
 */
#include "views/settings/DataSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QLocale>
#include <QPushButton>

#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "sessions/RecordingLibrary.h"
#include "sessions/SessionArchive.h"
#include "views/settings/SettingsSection.h"

namespace viruro {

namespace {

// Names the box from a Latin-1 literal so it can be found by object name.
QCheckBox* toggleBox(const char* name, const QString& title, QWidget* parent)
{
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPushButton* button(const char* name, const QString& title, QWidget* parent)
{
    auto* pushButton = new QPushButton(title, parent);
    pushButton->setObjectName(QString::fromLatin1(name));
    // With auto-default off, the button does not become the dialog's default when it takes focus,
    // so Enter does not press it.
    pushButton->setAutoDefault(false);
    return pushButton;
}

} // namespace

DataSettings::DataSettings(AppSettings& settings, AppUpdater& updater, Export exporter, QWidget* parent)
    : SettingsForm(parent), settings_(settings), updater_(updater), export_(std::move(exporter))
{
    SettingsSection* recording = addSection();
    recordsSessions_ = toggleBox("recordsSessions", QStringLiteral("Record audio and spectrum during sessions"), this);
    recording->addRow(recordsSessions_);
    // The recording footer is set only here from RecordingLibrary::bytesPerHour; unlike the
    // storage footer, refresh never rewrites it.
    recording->setFooter(recordingFooter(RecordingLibrary::bytesPerHour));
    // clicked fires only on user action, not on setChecked, so refresh's updates to the box never
    // write back to the settings.
    connect(recordsSessions_, &QCheckBox::clicked, &settings_, &AppSettings::setRecordsSessions);

    SettingsSection* history = addSection();
    recordsLevelHistory_ = toggleBox("recordsLevelHistory", QStringLiteral("Record level history during sessions"), this);
    history->addRow(recordsLevelHistory_);
    history->setFooter(QStringLiteral("Stores one Leq and Max value per second, for CSV export."));
    connect(recordsLevelHistory_, &QCheckBox::clicked, &settings_, &AppSettings::setRecordsLevelHistory);

    storage_ = addSection();
    QPushButton* reveal = button("showInFiles", QStringLiteral("Show in Files"), this);
    storage_->addRow(QStringLiteral("Saved Sessions"), reveal);
    connect(reveal, &QPushButton::clicked, this, &DataSettings::showSavedSessions);
    checksForUpdates_ = toggleBox("checksForUpdates", QStringLiteral("Check for updates automatically"), this);
    storage_->addRow(checksForUpdates_);
    // When the updater is unavailable the row is hidden, not removed: the box still exists and
    // refresh still sets its state.
    storage_->setRowVisible(checksForUpdates_, updater_.isAvailable());
    // After writing the choice, the handler reads it back from the updater, so the box shows what
    // the updater kept rather than what was clicked.
    connect(checksForUpdates_, &QCheckBox::clicked, this, [this](bool checked) {
        updater_.setChecksAutomatically(checked);
        // An unavailable checker keeps its preference.
        checksForUpdates_->setChecked(updater_.checksAutomatically());
    });
    exportButton_ = button("exportSession", QStringLiteral("Export Session\u2026"), this);
    storage_->addRow(QStringLiteral("CSV Export"), exportButton_);
    // Either Export callback may be empty; with no exportSession the click does nothing.
    connect(exportButton_, &QPushButton::clicked, this, [this] {
        if (export_.exportSession)
            export_.exportSession();
    });

    // Only the two recording settings are watched here; the update preference is re-read in its
    // own click handler and in any later refresh.
    connect(&settings_, &AppSettings::recordsSessionsChanged, this, &DataSettings::refresh);
    connect(&settings_, &AppSettings::recordsLevelHistoryChanged, this, &DataSettings::refresh);
    refresh();
}

QString DataSettings::recordingFooter(std::int64_t bytesPerHour)
{
    // DataSizeSIFormat counts in powers of 1000, shown with one decimal in the user's locale:
    // 51,300,000 bytes give "51.3 MB".
    return QStringLiteral("Saves the microphone's audio with the level and spectrum ten times a second, so you can "
                          "replay a show in File \u203A Recordings. About %1 per hour.")
        .arg(QLocale().formattedDataSize(bytesPerHour, 1, QLocale::DataSizeSIFormat));
}

QString DataSettings::storageFooter(bool recordsSessions)
{
    // refresh sets this footer again each time the sessions setting changes.
    return recordsSessions ? QStringLiteral("Sessions and their recordings stay on this computer. Delete recordings in "
                                            "the Recordings window.")
                           : QStringLiteral("Viruro Live stores measurements only. Microphone audio is never "
                                            "recorded or saved.");
}

void DataSettings::showSavedSessions()
{
    const QString folder = SessionArchive::folder();
    // The result of mkpath is ignored, so the folder is shown even when it could not be made.
    QDir().mkpath(folder);
    // showItem reports through the callback whether the folder was shown; only a false result
    // raises errorOccurred, with FileManager's fixed message.
    fileManager_.showItem(folder, this, [this](bool shown) {
        if (!shown)
            emit errorOccurred(FileManager::failureMessage);
    });
}

void DataSettings::exportChanged()
{
    // The whole pane is refreshed, which also recomputes the export button's enabled state.
    refresh();
}

void DataSettings::refresh()
{
    recordsSessions_->setChecked(settings_.recordsSessions());
    recordsLevelHistory_->setChecked(settings_.recordsLevelHistory());
    storage_->setFooter(storageFooter(settings_.recordsSessions()));
    checksForUpdates_->setChecked(updater_.checksAutomatically());
    // The short-circuit disables the button when canExport is empty instead of calling an empty
    // std::function, which would throw bad_function_call.
    exportButton_->setEnabled(export_.canExport && export_.canExport());
}

} // namespace viruro
