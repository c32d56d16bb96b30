/*
 * Reveals a file or folder in the desktop file manager by asking a FileManager1 D-Bus service to
 * show the item. When the session bus is absent or the call fails, it opens the containing folder
 * through the injected opener. The outcome reaches `done` unless `context` has been destroyed by
 * then.
 */
#include "views/common/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>

namespace viruro {

const QString FileManager::failureMessage
    = QStringLiteral("The folder couldn't be shown because no file manager answered.");

FileManager::FileManager()
    : FileManager(QStringLiteral("org.freedesktop.FileManager1"), [](const QUrl& folder) {
          return QDesktopServices::openUrl(folder);
      })
{
}

FileManager::FileManager(QString service, FolderOpener openFolder)
    : service_(std::move(service)), openFolder_(std::move(openFolder))
{
}

void FileManager::showItem(const QString& path, QObject* context, std::function<void(bool shown)> done) const
{
    // The path is made absolute first, so a relative one resolves against the current directory.
    const QUrl item = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    const QPointer<QObject> alive(context);
    // The fallback opens the item itself when it is a folder, else the folder it is in.
    auto fallBack = [alive, item, path, openFolder = openFolder_, done] {
        if (!alive)
            return;
        const QFileInfo info(path);
        const QUrl folder = info.isDir() ? item : QUrl::fromLocalFile(info.absolutePath());
        // An empty opener reports false instead of being called.
        done(openFolder && openFolder(folder));
    };

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fallBack();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        service_, QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, left empty here.
    call << QStringList{item.toString()} << QString();
    // Parented to context, so the watcher goes away with it even if no reply ever comes.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
        [watcher, alive, fallBack, done](QDBusPendingCallWatcher*) {
            // deleteLater because the watcher is still emitting finished.
            watcher->deleteLater();
            if (!alive)
                return;
            // Any D-Bus error, such as no service owning the name, falls back to opening the
            // folder.
            if (watcher->isError())
                fallBack();
            else
                done(true);
        });
}

} // namespace viruro
