#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace viruro {

// The texts of an enumeration's cases, one row per case: the first column is the raw value
// a case is stored or sent as, the others whatever else it is shown with (a title, a
// summary). Written once as a constant beside the enumeration, so a case and its texts
// cannot drift apart.
template <class Enum, std::size_t Columns> struct EnumTextRow {
    Enum value;
    std::array<std::string_view, Columns> texts;
};

template <class Enum, std::size_t Columns, std::size_t Rows> class EnumTable {
public:
    using Row = EnumTextRow<Enum, Columns>;

    constexpr explicit EnumTable(const std::array<Row, Rows>& rows) : rows_(rows) {}

    // The text of `value` in `column`; a value outside the enumeration reads as the first row.
    constexpr std::string_view text(Enum value, std::size_t column = 0) const
    {
        for (const Row& row : rows_)
            if (row.value == value)
                return row.texts[column];
        return rows_.front().texts[column];
    }

    // The case whose raw value is exactly `raw`; none for any other text.
    constexpr std::optional<Enum> value(std::string_view raw) const
    {
        for (const Row& row : rows_)
            if (row.texts[0] == raw)
                return row.value;
        return std::nullopt;
    }

private:
    std::array<Row, Rows> rows_;
};

} // namespace viruro
