#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace viruro {

// Where the microphone banners go in the width there is. They stand in one row while each
// can show at least its icon and the start of its name, narrowed as evenly as that allows
// (a banner that needs less than its share keeps its full width). When even that does not
// fit, they wrap onto further rows, as evenly filled as they fit, up to a limit; what still
// does not fit is counted in a last capsule ("+N more") at the end of the last row: the
// last banners of the list, which are its least urgent ones. Plain arithmetic in whole
// pixels.
struct MicAlertRows {
    // The widths one banner may take: all of its title, and the least that still names it.
    struct Banner {
        int full = 0;
        int least = 0;
    };
    struct Row {
        // The banners [first, first + widths.size()) of the list, in order.
        std::size_t first = 0;
        std::vector<int> widths;
    };

    std::vector<Row> rows;
    // How many banners, from the end of the list, the last capsule counts; 0: no capsule.
    std::size_t hidden = 0;
    int moreWidth = 0;

    // `moreWidth` gives the capsule's width for a count.
    static MicAlertRows arrange(const std::vector<Banner>& banners, int available, int spacing, std::size_t maximumRows,
        const std::function<int(std::size_t)>& moreWidth);

    // The width a row takes, spaces and the capsule included.
    int width(std::size_t row, int spacing) const;
};

} // namespace viruro
