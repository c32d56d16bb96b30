#pragma once

#include <optional>

#include <QByteArrayView>
#include <QString>

namespace viruro::AtomicFile {

// Replaces the file at `path` with `bytes` in one step: they are written beside it, flushed
// to disk and renamed over it, so a crash or a full disk leaves either the old file or the
// new one, never a cut-off one. Nothing on success, else the reason. Any thread.
std::optional<QString> write(const QString& path, QByteArrayView bytes);

} // namespace viruro::AtomicFile
