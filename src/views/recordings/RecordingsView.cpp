/*
 * The recordings window: a sidebar list of the library's recordings beside a detail pane, which
 * holds a replay of the selected recording or a placeholder. selectedName_, a recording's folder
 * name, is the one piece of selection state. List clicks, the model through make(), and deletion
 * all set it through setSelectedRecordingName, which marks the list row, rebuilds the detail and
 * emits the change. showRecordings rebuilds the whole list whenever the library's recordings, its
 * loading or the active session change. A deletion waits in pendingDeletion_ while a window-modal
 * confirmation is open.
 */
#include "views/recordings/RecordingsView.h"

#include <QBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSplitter>

#include "model/AppModel.h"
#include "sessions/RecordingLibrary.h"
#include "sessions/SessionStore.h"
#include "views/common/text/ByteCountText.h"
#include "views/common/ContentUnavailableView.h"
#include "views/common/color/StyleBackdrop.h"
#include "views/common/text/ViewText.h"
#include "views/recordings/RecordingRow.h"
#include "views/recordings/ReplayContent.h"

namespace viruro {

namespace {

// Each item keeps its recording's folder name under this role; it is how an item leads back to a
// recording and to selectedName_.
constexpr int folderRole = Qt::UserRole;

} // namespace

RecordingsView::RecordingsView(Environment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment))
{
    setMinimumSize(980, 640);

    list_ = new QListWidget;
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setAccessibleName(QStringLiteral("Recordings"));
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Needed to catch viewport resizes; see eventFilter.
    list_->viewport()->installEventFilter(this);
    emptyLibrary_ = new ContentUnavailableView(Symbol::waveform, QStringLiteral("No Recordings"),
        QStringLiteral("Start a session to record a show's audio, levels and spectrum."));
    // The message lies over the list in the same grid cell, so clicks pass through it to the list.
    emptyLibrary_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* sidebar = new QWidget;
    sidebar->setMinimumWidth(220);
    auto* sidebarStack = new QGridLayout(sidebar);
    sidebarStack->setContentsMargins(0, 0, 0, 0);
    sidebarStack->addWidget(list_, 0, 0);
    sidebarStack->addWidget(emptyLibrary_, 0, 0);

    auto* detail = new QWidget;
    detailLayout_ = new QVBoxLayout(detail);
    detailLayout_->setContentsMargins(0, 0, 0, 0);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(sidebar);
    splitter->addWidget(detail);
    // Only the detail pane grows when the window widens, and neither side can be collapsed.
    splitter->setStretchFactor(1, 1);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);
    splitter->setSizes({260, 920});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(list_, &QListWidget::itemSelectionChanged, this, &RecordingsView::selectRow);
    connect(list_, &QListWidget::customContextMenuRequested, this, &RecordingsView::showContextMenu);
    RecordingLibrary& library = environment_.library;
    connect(&library, &RecordingLibrary::recordingsChanged, this, &RecordingsView::showRecordings);
    connect(&library, &RecordingLibrary::hasLoadedChanged, this, &RecordingsView::showRecordings);
    connect(&environment_.sessions, &SessionStore::activeSessionChanged, this, &RecordingsView::showRecordings);
    showRecordings();
}

RecordingsView::~RecordingsView()
{
    // The list goes after this object's own members; its last signals must find nobody.
    list_->disconnect(this);
}

RecordingsView* RecordingsView::make(AppModel& model, QWidget* parent)
{
    auto* view = new RecordingsView(
        Environment{model.library(), model.sessions(), model.meter(), model.settings(), model.clock()}, parent);
    // Set before the connections exist, so this first value is not written back to the model.
    // Afterwards the model's echo of a change ends in setSelectedRecordingName's equality check.
    view->setSelectedRecordingName(model.selectedRecordingName());
    connect(&model, &AppModel::selectedRecordingNameChanged, view,
        [view, &model] { view->setSelectedRecordingName(model.selectedRecordingName()); });
    connect(view, &RecordingsView::selectedRecordingNameChanged, &model,
        [&model](const std::optional<QString>& name) { model.setSelectedRecordingName(name); });
    connect(view, &RecordingsView::errorOccurred, &model,
        [&model](const QString& message) { model.setErrorMessage(message); });
    return view;
}

void RecordingsView::registerWindow(WindowRegistry& registry, AppModel& model)
{
    // The lambda captures the model by reference.
    registerWindow(registry, [&model] { return make(model); });
}

void RecordingsView::registerWindow(WindowRegistry& registry, std::function<RecordingsView*()> makeContent)
{
    registry.add(WindowRegistry::Window{WindowIdentifier::recordings, QStringLiteral("Recordings"), QSize(1180, 760),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), true, std::move(makeContent)});
}

void RecordingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only shows the program makes reload the library; spontaneous ones from the window system do
    // not.
    if (!event->spontaneous())
        environment_.library.refresh();
}

bool RecordingsView::eventFilter(QObject* watched, QEvent* event)
{
    // A list lays its rows out again when it grows taller, not when only its width changes
    // (the sidebar dragged narrower, the replay's controls taking room, the scroll bar
    // coming): the rows would keep their old width, and a long name its ellipsis out of view.
    if (watched == list_->viewport() && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // Width changes only. The list lays its items out again after the resize has been handled,
        // through the event queue.
        if (resize->size().width() != resize->oldSize().width())
            QMetaObject::invokeMethod(list_, [list = list_] { list->doItemsLayout(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void RecordingsView::setSelectedRecordingName(const std::optional<QString>& name)
{
    // An equal name, nullopt included, returns here. This ends the loop with the model and keeps a
    // replay from being rebuilt.
    if (name == selectedName_)
        return;
    selectedName_ = name;
    showSelectionInList();
    showDetail();
    emit selectedRecordingNameChanged(selectedName_);
}

bool RecordingsView::isRecordingInProgress(const Recording& recording) const
{
    const auto& active = environment_.sessions.activeSession();
    // A recording is in progress while its session is the active one.
    return active && active->id == recording.session.id;
}

void RecordingsView::showRecordings()
{
    const RecordingLibrary& library = environment_.library;
    const Date now = environment_.clock.now();
    {
        // Without the blocker, clear() would change the selection, and selectRow would reset
        // selectedName_ to nullopt.
        const QSignalBlocker blocker(list_);
        list_->clear();
        for (const Recording& recording : library.recordings()) {
            auto* item = new QListWidgetItem(list_);
            item->setData(folderRole, recording.folderName());
            auto* row = new RecordingRow(recording, isRecordingInProgress(recording), now);
            // The list outlives its rows, which are its viewport's children.
            row->setBackdrop([list = list_](const QPalette& palette) { return StyleBackdrop::rows(*list, palette); });
            // As wide as the row can shrink: the row takes the list's width, and a long name
            // ends in an ellipsis rather than making the list scroll sideways.
            item->setSizeHint(QSize(row->minimumSizeHint().width(), row->sizeHint().height()));
            // The list reports the row's accessible name for the item.
            item->setData(Qt::AccessibleTextRole, row->accessibleName());
            list_->setItemWidget(item, row);
        }
    }
    // The message waits for the first load, so a library still loading shows an empty list
    // instead.
    emptyLibrary_->setVisible(library.hasLoaded() && library.recordings().empty());
    // The items are new, so the selection is found again by name.
    showSelectionInList();
    showDetail();
}

void RecordingsView::showSelectionInList()
{
    // Blocked so that marking the row does not come back through selectRow.
    const QSignalBlocker blocker(list_);
    list_->clearSelection();
    // Only the first item with the name is selected; with no name or no match, nothing is.
    for (int row = 0; selectedName_ && row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        if (item->data(folderRole).toString() == *selectedName_) {
            item->setSelected(true);
            list_->setCurrentItem(item);
            list_->scrollToItem(item);
            break;
        }
    }
    showSelectedRows();
}

void RecordingsView::showSelectedRows()
{
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        // Each row draws its own selected colours, so every row widget is told whether its item is
        // selected.
        if (auto* shown = dynamic_cast<RecordingRow*>(list_->itemWidget(item)))
            shown->setSelected(item->isSelected());
    }
}

void RecordingsView::selectRow()
{
    showSelectedRows();
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // The list allows one selection at most, so the front item is the selected one.
    setSelectedRecordingName(
        selected.isEmpty() ? std::nullopt : std::optional<QString>(selected.front()->data(folderRole).toString()));
}

void RecordingsView::showDetail()
{
    const std::optional<Recording> recording
        = selectedName_ ? environment_.library.recording(*selectedName_) : std::nullopt;
    Detail detail = Detail::selectRecording;
    if (recording)
        detail = isRecordingInProgress(*recording) ? Detail::recordingInProgress
            : recording->isDamaged                 ? Detail::damaged
                                                   : Detail::replay;
    // Nothing changed: the widget stays, so a replay is not restarted each time the list is
    // rebuilt. The last condition forces a build on the first call, when neither widget exists
    // yet.
    if (detail == detail_ && recording == detailRecording_ && (replay_ != nullptr || placeholder_ != nullptr))
        return;
    detail_ = detail;
    detailRecording_ = recording;

    // The previous replay goes first, so its player stops before another one starts.
    delete replay_;
    replay_ = nullptr;
    delete placeholder_;
    placeholder_ = nullptr;
    switch (detail) {
    case Detail::selectRecording:
        placeholder_ = new ContentUnavailableView(Symbol::waveform,
            QStringLiteral("Select a Recording"), QStringLiteral("Choose a show to replay it."));
        break;
    case Detail::recordingInProgress:
        placeholder_ = new ContentUnavailableView(Symbol::recordCircle,
            QStringLiteral("Recording in Progress"), QStringLiteral("You can replay this session once it ends."));
        break;
    case Detail::damaged:
        placeholder_ = new ContentUnavailableView(Symbol::warning, QStringLiteral("Recording Damaged"),
            QStringLiteral("This recording's session couldn't be read, so it can't be replayed. You can move it to the Bin."));
        break;
    case Detail::replay:
        replay_ = new ReplayView(*recording, environment_.liveMeter, environment_.settings, environment_.clock,
            environment_.makePlayer);
        break;
    }
    // Exactly one of the two was created by the switch.
    detailLayout_->addWidget(replay_ != nullptr ? static_cast<QWidget*>(replay_) : placeholder_);
    if (replay_ != nullptr)
        connect(replay_, &ReplayView::contentChanged, this, &RecordingsView::showTitle);
    showTitle();
}

void RecordingsView::showTitle()
{
    // The window is titled after the show while its replay is on screen.
    window()->setWindowTitle(replay_ != nullptr && replay_->content() != nullptr ? replay_->content()->windowTitle()
                                                                               : QStringLiteral("Recordings"));
}

void RecordingsView::showContextMenu(const QPoint& point)
{
    QListWidgetItem* item = list_->itemAt(point);
    // A right click off the items, or on a recording the library no longer has, opens nothing.
    if (item == nullptr)
        return;
    const std::optional<Recording> recording = environment_.library.recording(item->data(folderRole).toString());
    if (!recording)
        return;
    // exec blocks until the menu closes, then the unique_ptr deletes it.
    contextMenu(*recording)->exec(list_->viewport()->mapToGlobal(point));
}

std::unique_ptr<QMenu> RecordingsView::contextMenu(const Recording& recording)
{
    auto menu = std::make_unique<QMenu>(this);
    // The recording is captured by value, so the actions use it as it was when the menu opened.
    connect(menu->addAction(QStringLiteral("Show in Files")), &QAction::triggered, this,
        [this, recording] { showInFileManager(recording); });
    menu->addSeparator();
    QAction* trash = menu->addAction(QStringLiteral("Move to Bin…"));
    // A recording still in progress cannot be moved.
    trash->setEnabled(!isRecordingInProgress(recording));
    connect(trash, &QAction::triggered, this, [this, recording] { requestDeletion(recording); });
    return menu;
}

void RecordingsView::showInFileManager(const Recording& recording)
{
    environment_.fileManager.showItem(recording.folder, this, [this](bool shown) {
        // Only a failure is reported, as an error message.
        if (!shown)
            emit errorOccurred(FileManager::failureMessage);
    });
}

QString RecordingsView::deletionTitle(const Recording& recording)
{
    // Curly quotes around the show's name.
    return QStringLiteral("Move \u201C%1\u201D to the Bin?").arg(fromOutside(recording.session.name));
}

QString RecordingsView::deletionMessage(const Recording& recording, const QLocale& locale)
{
    return QStringLiteral("This frees %1. You can restore it from the Bin until you empty it.")
        .arg(ByteCountText::file(recording.size, locale));
}

void RecordingsView::requestDeletion(const Recording& recording)
{
    // Any earlier box is closed before the new recording is stored, so whatever its finished
    // handler does to pendingDeletion_ happens first.
    closeConfirmation();
    pendingDeletion_ = recording;
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Blocks only this window while it is open.
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    // The name comes from outside the program, so it is shown as plain text.
    box->setTextFormat(Qt::PlainText);
    box->setText(deletionTitle(recording));
    box->setInformativeText(deletionMessage(recording));
    QPushButton* move = box->addButton(QStringLiteral("Move to Bin"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // Return cancels; the move takes a deliberate click.
    box->setDefaultButton(QMessageBox::Cancel);
    // Every way of closing it (the action, Cancel, Escape) ends the pending deletion.
    connect(box, &QMessageBox::finished, this, [this, box, move] {
        // A newer box may already be in confirmation_; only this box's own pointer is cleared.
        if (confirmation_ == box)
            confirmation_ = nullptr;
        if (box->clickedButton() == move)
            confirmDeletion();
        else
            pendingDeletion_.reset();
    });
    confirmation_ = box;
    box->open();
}

void RecordingsView::confirmDeletion()
{
    // Runs once per request: the pending recording is copied and cleared before anything else can
    // reach back here.
    if (!pendingDeletion_)
        return;
    const Recording recording = *pendingDeletion_;
    pendingDeletion_.reset();
    closeConfirmation();
    if (!environment_.library.moveToTrash(recording)) {
        // On failure the selection is kept.
        emit errorOccurred(QStringLiteral("The recording couldn't be moved to the Bin."));
        return;
    }
    // A deleted recording that was selected is deselected, which empties the detail pane.
    if (selectedName_ == recording.folderName())
        setSelectedRecordingName(std::nullopt);
}

void RecordingsView::closeConfirmation()
{
    if (confirmation_) {
        QMessageBox* box = confirmation_;
        // The pointer is cleared before close, so code reached from the box's finished handler
        // sees no open confirmation.
        confirmation_ = nullptr;
        box->close();
    }
}

} // namespace viruro
