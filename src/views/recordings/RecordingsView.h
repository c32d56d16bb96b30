#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "common/Clock.h"
#include "views/common/FileManager.h"
#include "sessions/Recording.h"
#include "views/recordings/ReplayView.h"
#include "views/common/WindowRegistry.h"

class QListWidget;
class QMenu;
class QVBoxLayout;

namespace viruro {

class AppModel;
class AppSettings;
class ContentUnavailableView;
class MeterModel;
class RecordingLibrary;
class SessionStore;

// The recordings window's content: every recording of the library beside the replay of the
// selected one. The selection is a folder name, so it holds across rescans and may name a
// recording the library does not list (yet); the replay then waits for it. A recording
// whose session is still running can be neither replayed nor moved to the Bin; a damaged
// one cannot be replayed but can be moved to the Bin.
class RecordingsView final : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        RecordingLibrary& library;
        SessionStore& sessions;
        MeterModel& liveMeter;
        AppSettings& settings;
        const Clock& clock;
        // Empty: players that play through the sound server.
        ReplayView::PlayerFactory makePlayer = {};
        // Shows a recording's folder.
        FileManager fileManager = {};
    };

    enum class Detail { selectRecording, recordingInProgress, damaged, replay };

    explicit RecordingsView(Environment environment, QWidget* parent = nullptr);
    ~RecordingsView() override;

    // The view over the application model: its library, session store, live meter and
    // settings; the selection is the model's selectedRecordingName both ways, and a failure
    // becomes its errorMessage.
    static RecordingsView* make(AppModel& model, QWidget* parent = nullptr);

    // Registers the window "Recordings" (identifier "recordings", 1180 × 760, Ctrl+Shift+R);
    // `makeContent` makes its view each time it opens.
    static void registerWindow(WindowRegistry& registry, std::function<RecordingsView*()> makeContent);
    static void registerWindow(WindowRegistry& registry, AppModel& model);

    const std::optional<QString>& selectedRecordingName() const { return selectedName_; }
    void setSelectedRecordingName(const std::optional<QString>& name);

    Detail detail() const { return detail_; }
    // The replay shown, while one is.
    ReplayView* replayView() const { return replay_; }
    // The placeholder shown, while no replay is.
    ContentUnavailableView* placeholder() const { return placeholder_; }
    QListWidget& list() const { return *list_; }
    // Shown over the list once the library has loaded and holds nothing.
    ContentUnavailableView& emptyLibrary() const { return *emptyLibrary_; }

    bool isRecordingInProgress(const Recording& recording) const;

    // The row's menu: "Show in Files", and "Move to Bin…" unless it is being recorded.
    std::unique_ptr<QMenu> contextMenu(const Recording& recording);
    // Shows the recording's folder in the file manager, or says that none could.
    void showInFileManager(const Recording& recording);

    const std::optional<Recording>& pendingDeletion() const { return pendingDeletion_; }
    // Asks, in a window-modal dialog, whether to move the recording to the Bin.
    void requestDeletion(const Recording& recording);
    // The dialog's answers.
    void confirmDeletion();
    // The open confirmation, while there is one.
    QMessageBox* confirmation() const { return confirmation_; }

    // "Move “Friday Matinee” to the Bin?" and "This frees 51.3 MB. You can …".
    static QString deletionTitle(const Recording& recording);
    static QString deletionMessage(const Recording& recording, const QLocale& locale = QLocale());

signals:
    void selectedRecordingNameChanged(const std::optional<QString>& name);
    // A sentence for the main window's error alert.
    void errorOccurred(const QString& message);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRecordings();
    void showSelectionInList();
    void showSelectedRows();
    void showDetail();
    void showTitle();
    void selectRow();
    void showContextMenu(const QPoint& point);
    void closeConfirmation();

    Environment environment_;
    std::optional<QString> selectedName_;
    std::optional<Recording> pendingDeletion_;
    Detail detail_ = Detail::selectRecording;
    // What the detail shows: a replay is made anew when the recording it replays changes,
    // as the one of a session that just ended does once its document is complete.
    std::optional<Recording> detailRecording_;

    QListWidget* list_;
    ContentUnavailableView* emptyLibrary_;
    QVBoxLayout* detailLayout_;
    ContentUnavailableView* placeholder_ = nullptr;
    ReplayView* replay_ = nullptr;
    QPointer<QMessageBox> confirmation_;
};

} // namespace viruro
