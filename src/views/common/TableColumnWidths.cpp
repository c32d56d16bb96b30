/*
 * Sets a table's column widths from a list of ColumnWidth limits and keeps dragged columns inside
 * their limits by listening to the header's resize signal. The list is moved into the connected
 * lambda, which stays connected as long as the table and header exist, so later resizes still see
 * it.
 */
#include "views/common/TableColumnWidths.h"

#include <algorithm>

#include <QHeaderView>
#include <QTableView>

namespace viruro {

void applyColumnWidths(QTableView& table, std::vector<ColumnWidth> widths, int stretched)
{
    QHeaderView* header = table.horizontalHeader();
    // Last-section stretching is turned off so that only `stretched` takes the leftover width.
    header->setStretchLastSection(false);
    int smallest = ColumnWidth::unlimited;
    for (const ColumnWidth& width : widths)
        smallest = std::min(smallest, width.minimum);
    // The header's minimum applies to every section, so it is the smallest of all minimums; each
    // column's own minimum is enforced in the lambda.
    if (!widths.empty())
        header->setMinimumSectionSize(smallest);
    for (int column = 0; column < static_cast<int>(widths.size()); ++column)
        header->resizeSection(column, widths[static_cast<std::size_t>(column)].ideal);
    if (stretched >= 0)
        header->setSectionResizeMode(stretched, QHeaderView::Stretch);
    QObject::connect(header, &QHeaderView::sectionResized, &table,
        [header, widths = std::move(widths), stretched](int column, int, int width) {
            // Columns beyond the list and the stretched column are left as the header sizes them.
            if (column < 0 || column >= static_cast<int>(widths.size()) || column == stretched)
                return;
            const ColumnWidth& limits = widths[static_cast<std::size_t>(column)];
            const int clamped = std::clamp(width, limits.minimum, limits.maximum);
            // Only an out-of-range width is corrected; the correction fires sectionResized again
            // with an in-range width, which then stops here.
            if (clamped != width)
                header->resizeSection(column, clamped);
        });
}

} // namespace viruro
