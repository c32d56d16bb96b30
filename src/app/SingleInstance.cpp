#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace viruro {

namespace {

const QByteArray activateLine = QByteArrayLiteral("activate\n");
constexpr int waitMilliseconds = 2000;

} // namespace

QString SingleInstance::socketPath(const QString& settingsFolder, const QString& dataFolder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QDir::cleanPath(QFileInfo(settingsFolder).absoluteFilePath()).toUtf8());
    hash.addData(QByteArrayLiteral("\n"));
    hash.addData(QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath()).toUtf8());
    const QString name
        = QStringLiteral("viruro-live-%1.socket").arg(QString::fromLatin1(hash.result().toHex().left(20)));
    // The runtime folder is private to the user; QStandardPaths would warn on the terminal
    // where it is missing, so the variable is read directly.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    return QDir(folder).filePath(name);
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), path_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isListening() const
{
    return server_ != nullptr && server_->isListening();
}

bool SingleInstance::claim()
{
    if (isListening())
        return true;
    // Two starts at the same moment take turns, so exactly one of them listens.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    const bool locked = lock.tryLock(waitMilliseconds);

    QLocalSocket running;
    running.connectToServer(path_);
    if (running.waitForConnected(waitMilliseconds)) {
        running.write(activateLine);
        running.waitForBytesWritten(waitMilliseconds);
        running.disconnectFromServer();
        return false;
    }

    // Nobody answers: whatever is at the path was left by a program that ended.
    QLocalServer::removeServer(path_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    if (!server_->listen(path_)) {
        // Better two programs than none: this one runs without the check.
        delete server_;
        server_ = nullptr;
    }
    if (locked)
        lock.unlock();
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the one request is understood; anything else ends the conversation.
            if (socket->bytesAvailable() < activateLine.size())
                return;
            if (socket->read(activateLine.size()) == activateLine)
                emit activationRequested();
            socket->disconnectFromServer();
        });
    }
}

} // namespace viruro
