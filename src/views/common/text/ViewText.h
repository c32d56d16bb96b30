#pragma once

#include <string>
#include <string_view>

#include <QString>

#include "platform/OutsideText.h"

namespace viruro {

// Text that the measurement and model layers keep as UTF-8 views, for the screen.
inline QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A name or value from a peer or a file (a device, channel, station, cue or session name), for
// the screen among the program's own words: isolated, so that nothing inside it turns them around.
// The screen reader and window titles draw no isolates: their texts lose the bidi controls
// instead (OutsideText::withoutBidiControls).
inline QString fromOutside(const std::string& text)
{
    return OutsideText::isolated(QString::fromStdString(text));
}

} // namespace viruro
