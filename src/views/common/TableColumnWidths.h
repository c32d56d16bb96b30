#pragma once

#include <limits>
#include <vector>

#include <QObject>

class QTableView;

namespace viruro {

// The widths a table's columns start at and the range the user may drag each one within.
struct ColumnWidth {
    static constexpr int unlimited = std::numeric_limits<int>::max();

    int minimum;
    int ideal;
    int maximum = unlimited;
};

// Sizes the columns of `table` at their ideal widths and holds every column the user drags
// within its range, except `stretched` (the one that takes what the window gives; -1 for none).
void applyColumnWidths(QTableView& table, std::vector<ColumnWidth> widths, int stretched = -1);

} // namespace viruro
