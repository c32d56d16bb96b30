#pragma once

#include <optional>

#include <QString>

namespace viruro {
class ViruroApp;
}

// What the launcher prints of a running application, one line each, for the end-to-end tests
// to read as a user would read the window.
namespace viruro::launcher {

// "readout: <the big level number's text>", once the meter shows it.
std::optional<QString> readoutLine(const ViruroApp& app);

// "crew: <the link's state> | stations: [...] | receiving: yes|no | clash: <name> | warning:
// <the Crew tab's warning about the station name> [| banner: <the lost-connection banner's
// title, while it shows>] | cue: <current cue>".
QString crewLine(const ViruroApp& app);

// "chat: <count> | [last: <sender>: <text> |] banners: [...] | seen: [<text>: Seen by ...]":
// the newest message, the urgent banners that can be seen (whole, in the window), and who saw
// which of this station's own urgent messages.
QString chatLine(const ViruroApp& app);

} // namespace viruro::launcher
