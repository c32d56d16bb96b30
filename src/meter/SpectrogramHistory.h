#pragma once

#include <optional>
#include <span>
#include <vector>

#include "common/Date.h"

namespace viruro {

// A ring of spectrum columns for the spectrogram: a fixed block of capacity × rows cells
// written in place, one column per spectrum, the oldest column overwritten when full.
// Cells are dB SPL as 32-bit floats, column-major: physical column p holds
// values()[p × rows … (p + 1) × rows), row 0 being the lowest band.
//
// Logical columns number the filled columns from 0 (the oldest) to count() − 1 (the newest).
class SpectrogramHistory {
public:
    SpectrogramHistory(int rows, int capacity);

    int rows() const { return rows_; }
    int capacity() const { return capacity_; }
    int count() const { return count_; }
    const std::vector<float>& values() const { return values_; }
    // One date per physical column; the distant past where nothing was written.
    const std::vector<Date>& dates() const { return dates_; }

    // The physical column of a logical column.
    int physicalColumn(int column) const { return (head_ - count_ + column + capacity_) % capacity_; }

    // The caller keeps 0 ≤ column < count() and 0 ≤ row < rows().
    float level(int column, int row) const
    {
        return values_[static_cast<std::size_t>(physicalColumn(column)) * static_cast<std::size_t>(rows_)
                       + static_cast<std::size_t>(row)];
    }
    Date date(int column) const { return dates_[static_cast<std::size_t>(physicalColumn(column))]; }

    // The largest cell of the filled columns; absent when nothing is filled.
    std::optional<float> maximum() const;

    // Stores one column; a column of another length than rows() is ignored.
    void append(std::span<const double> column, Date date);

    // Forgets every column and keeps the storage.
    void removeAll();

    // Changes the capacity (at least 1), keeping the newest columns with their dates.
    // Returns whether the capacity changed.
    bool resize(int capacity);

    bool operator==(const SpectrogramHistory&) const = default;

private:
    int rows_;
    int capacity_;
    std::vector<float> values_;
    std::vector<Date> dates_;
    int head_ = 0;
    int count_ = 0;
};

} // namespace viruro
