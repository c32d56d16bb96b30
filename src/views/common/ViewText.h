#pragma once

#include <string_view>

#include <QString>

namespace viruro {

// Text that the measurement and model layers keep as UTF-8 views, for the screen.
inline QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace viruro
