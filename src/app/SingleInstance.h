#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace viruro {

// One program per settings and data folders. The first start listens on a local socket
// named after both folders; a later start with the same folders reaches it, asks it to
// bring its window forward and leaves, while a start with other folders runs beside it.
// Main thread.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // The socket for these folders: in the user's runtime folder (or the temporary folder
    // without one), named by a hash of both paths, so it stays short and holds no path.
    static QString socketPath(const QString& settingsFolder, const QString& dataFolder);

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process runs for its folders (and now listens for later starts);
    // false when another process already does and was asked to come forward. A socket left
    // behind by a program that ended abnormally is taken over. Waits at most a few seconds.
    bool claim();

    bool isListening() const;

signals:
    // A later start with the same folders asked for the window.
    void activationRequested();

private:
    void accept();

    const QString path_;
    QLocalServer* server_ = nullptr;
};

} // namespace viruro
