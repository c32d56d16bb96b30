/*
 * Implements the spectrogram ring: the constructor allocates the whole block of cells and dates
 * once, append writes one column at head_ and advances it modulo the capacity, maximum scans only
 * the filled columns through physicalColumn, and resize builds a fresh ring that receives the
 * newest columns oldest first and then replaces this one.
 */
#include "meter/SpectrogramHistory.h"

#include <algorithm>
#include <limits>

namespace viruro {

// Negative rows become 0 and a capacity below 1 becomes 1, so the modulo in physicalColumn never
// divides by zero.
SpectrogramHistory::SpectrogramHistory(int rows, int capacity)
    : rows_(std::max(rows, 0))
    , capacity_(std::max(capacity, 1))
    , values_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(capacity_), 0.0f)
    , dates_(static_cast<std::size_t>(capacity_), distantPast)
{
}

std::optional<float> SpectrogramHistory::maximum() const
{
    if (count_ == 0 || rows_ == 0)
        return std::nullopt;
    // Seeding from logical column 0, row 0 is valid only because count_ and rows_ were both
    // checked nonzero above.
    float largest = level(0, 0);
    for (int column = 0; column < count_; ++column) {
        auto start = values_.begin() + static_cast<std::ptrdiff_t>(physicalColumn(column)) * rows_;
        largest = std::max(largest, *std::max_element(start, start + rows_));
    }
    return largest;
}

void SpectrogramHistory::append(std::span<const double> column, Date date)
{
    if (column.size() != static_cast<std::size_t>(rows_))
        return;
    auto cell = values_.begin() + static_cast<std::ptrdiff_t>(head_) * rows_;
    // Converting a level beyond the float range is undefined, and only a corrupt input
    // makes one: it is kept at the largest float instead.
    constexpr double largest = std::numeric_limits<float>::max();
    for (double value : column)
        *cell++ = static_cast<float>(std::clamp(value, -largest, largest));
    dates_[static_cast<std::size_t>(head_)] = date;
    // With capacity 3, count 3 and head 1, physical column 1 held the oldest column; after this
    // write head moves to 2 and count stays 3.
    head_ = (head_ + 1) % capacity_;
    count_ = std::min(count_ + 1, capacity_);
}

void SpectrogramHistory::removeAll()
{
    // The cells and dates stay in storage; only the logical view is emptied.
    head_ = 0;
    count_ = 0;
}

bool SpectrogramHistory::resize(int capacity)
{
    int newCapacity = std::max(capacity, 1);
    if (newCapacity == capacity_)
        return false;
    SpectrogramHistory resized(rows_, newCapacity);
    // Shrinking five filled columns to capacity 2 copies logical columns 3 and 4 to physical 0 and
    // 1, leaving head at 0 and count at 2.
    int kept = std::min(count_, newCapacity);
    for (int column = count_ - kept; column < count_; ++column) {
        auto start = values_.begin() + static_cast<std::ptrdiff_t>(physicalColumn(column)) * rows_;
        auto target = resized.values_.begin() + static_cast<std::ptrdiff_t>(resized.head_) * rows_;
        std::copy(start, start + rows_, target);
        resized.dates_[static_cast<std::size_t>(resized.head_)] = date(column);
        resized.head_ = (resized.head_ + 1) % newCapacity;
        ++resized.count_;
    }
    *this = std::move(resized);
    return true;
}

} // namespace viruro
