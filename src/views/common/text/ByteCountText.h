#pragma once

#include <cstdint>

#include <QLocale>
#include <QString>

namespace viruro {

// A file size as the file manager writes it: decimal units (1 kB = 1000 bytes), the
// largest unit that keeps the number at least 1, no decimals for bytes and kilobytes,
// one for megabytes and two above, trailing zeros dropped; nothing at all reads "Zero KB".
// "150 GB", "12.3 MB", "1.23 GB", "512 bytes".
namespace ByteCountText {

QString file(std::int64_t bytes, const QLocale& locale = QLocale());

} // namespace ByteCountText
} // namespace viruro
