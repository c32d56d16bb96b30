#include "views/monitors/MicAlertRows.h"

#include <algorithm>
#include <numeric>

namespace viruro {

namespace {

using Banner = MicAlertRows::Banner;

// The least width of `count` banners from `first` side by side, spaces included.
long leastWidth(const std::vector<Banner>& banners, std::size_t first, std::size_t count, int spacing)
{
    long width = count > 0 ? static_cast<long>(spacing) * static_cast<long>(count - 1) : 0;
    for (std::size_t i = first; i < first + count; ++i)
        width += banners[i].least;
    return width;
}

// The widths of `count` banners from `first` that share `room` (spaces already taken out):
// each gets its full width up to a common level, never less than its least width; the
// pixels left under the level go one each to the first banners that can still grow.
std::vector<int> share(const std::vector<Banner>& banners, std::size_t first, std::size_t count, int room)
{
    const auto begin = banners.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = begin + static_cast<std::ptrdiff_t>(count);
    std::vector<int> widths;
    const auto widthAt = [](const Banner& banner, int level) { return std::max(banner.least, std::min(banner.full, level)); };
    const auto total = [&](int level) {
        return std::accumulate(begin, end, 0L, [&](long sum, const Banner& banner) { return sum + widthAt(banner, level); });
    };
    room = std::max(room, 0);
    const long leastTotal = total(0);
    if (leastTotal > room) {
        // Narrower than any banner can name itself (a single banner in a tiny window):
        // everything shrinks alike, and nothing reaches past the row.
        for (auto banner = begin; banner != end; ++banner)
            widths.push_back(static_cast<int>(static_cast<long>(banner->least) * room / leastTotal));
        return widths;
    }
    int low = 0;
    int high = std::accumulate(begin, end, 0, [](int most, const Banner& banner) { return std::max(most, banner.full); });
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (total(middle) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    long left = room - total(low);
    for (auto banner = begin; banner != end; ++banner) {
        int width = widthAt(*banner, low);
        if (left > 0 && width == low && width < banner->full) {
            ++width;
            --left;
        }
        widths.push_back(width);
    }
    return widths;
}

// Rows filled in order with as many banners as fit (at least one each), at most `rows` of
// them; the count of banners each takes.
std::vector<std::size_t> packed(
    const std::vector<Banner>& banners, std::size_t first, int available, int spacing, std::size_t rows)
{
    std::vector<std::size_t> counts;
    std::size_t at = first;
    while (at < banners.size() && counts.size() < rows) {
        std::size_t count = 1;
        while (at + count < banners.size() && leastWidth(banners, at, count + 1, spacing) <= available)
            ++count;
        counts.push_back(count);
        at += count;
    }
    return counts;
}

// `total` banners in `rows` rows as even as counts go, the first rows taking one more.
std::vector<std::size_t> even(std::size_t total, std::size_t rows)
{
    std::vector<std::size_t> counts(rows, total / rows);
    for (std::size_t row = 0; row < total % rows; ++row)
        ++counts[row];
    return counts;
}

} // namespace

MicAlertRows MicAlertRows::arrange(const std::vector<Banner>& banners, int available, int spacing,
    std::size_t maximumRows, const std::function<int(std::size_t)>& moreWidth)
{
    MicAlertRows arranged;
    const std::size_t count = banners.size();
    if (count == 0 || maximumRows == 0)
        return arranged;
    const auto place = [&](const std::vector<std::size_t>& counts) {
        std::size_t first = 0;
        for (std::size_t taken : counts) {
            const int spaces = spacing * static_cast<int>(taken - 1);
            arranged.rows.push_back(Row{first, share(banners, first, taken, available - spaces)});
            first += taken;
        }
    };
    const auto fits = [&](const std::vector<std::size_t>& counts) {
        std::size_t first = 0;
        for (std::size_t taken : counts) {
            // A banner alone in its row narrows as far as it must.
            if (taken > 1 && leastWidth(banners, first, taken, spacing) > available)
                return false;
            first += taken;
        }
        return first == count;
    };

    for (std::size_t rows = 1; rows <= std::min(maximumRows, count); ++rows) {
        if (std::vector<std::size_t> counts = even(count, rows); fits(counts)) {
            place(counts);
            return arranged;
        }
        // Evenly they don't fit, but filled in order they may.
        if (std::vector<std::size_t> counts = packed(banners, 0, available, spacing, rows); fits(counts)) {
            place(counts);
            return arranged;
        }
    }

    // More than the rows hold: the last row ends in the capsule that counts the rest.
    std::vector<std::size_t> counts = packed(banners, 0, available, spacing, maximumRows - 1);
    place(counts);
    const std::size_t first = std::accumulate(counts.begin(), counts.end(), std::size_t{0});
    std::size_t taken = 0;
    while (first + taken + 1 < count
        && leastWidth(banners, first, taken + 1, spacing) + spacing + moreWidth(count - first - taken - 1) <= available)
        ++taken;
    arranged.hidden = count - first - taken;
    arranged.moreWidth = std::min(moreWidth(arranged.hidden), std::max(available, 0));
    const int spaces = spacing * static_cast<int>(taken);
    arranged.rows.push_back(Row{first, share(banners, first, taken, available - spaces - arranged.moreWidth)});
    return arranged;
}

int MicAlertRows::width(std::size_t row, int spacing) const
{
    const Row& shown = rows.at(row);
    int width = std::accumulate(shown.widths.begin(), shown.widths.end(), 0);
    std::size_t items = shown.widths.size();
    if (row + 1 == rows.size() && hidden > 0) {
        width += moreWidth;
        ++items;
    }
    return items > 0 ? width + spacing * static_cast<int>(items - 1) : 0;
}

} // namespace viruro
