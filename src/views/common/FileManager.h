#pragma once

#include <functional>

#include <QString>
#include <QUrl>

class QObject;

namespace viruro {

// Shows a file or folder to the user in the desktop's file manager: selected in its
// folder through the freedesktop FileManager1 interface on the session bus, or, where no
// file manager answers there, by opening the folder itself. Main thread.
class FileManager {
public:
    // Opens a folder; false when nothing could open it.
    using FolderOpener = std::function<bool(const QUrl& folder)>;

    // The desktop's file manager, opening folders through the desktop's URL handler.
    FileManager();
    // Asks `service` on the session bus, and `openFolder` where that fails.
    FileManager(QString service, FolderOpener openFolder);

    // Shows `path` and tells `done`, on the main thread and only while `context` exists,
    // whether it was shown. Never waits: the bus answers later.
    void showItem(const QString& path, QObject* context, std::function<void(bool shown)> done) const;

    // The sentence a window shows when `done` heard false.
    static const QString failureMessage;

private:
    QString service_;
    FolderOpener openFolder_;
};

} // namespace viruro
