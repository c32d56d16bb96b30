#include "platform/AtomicFile.h"

#include <QSaveFile>

namespace viruro::AtomicFile {

std::optional<QString> write(const QString& path, QByteArrayView bytes)
{
    // Unbuffered, so a short write on a full disk shows in write()'s count: a buffered
    // QSaveFile flushes on commit, takes a short write for success and renames a cut-off
    // file over the good one.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        && file.write(bytes.data(), bytes.size()) == bytes.size() && file.commit())
        return std::nullopt;
    QString reason = file.errorString();
    file.cancelWriting();
    return reason;
}

} // namespace viruro::AtomicFile
