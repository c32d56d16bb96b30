#pragma once

#include <string>

namespace viruro {

// What the crew link is doing: a primary shares (with how many named secondaries), a
// secondary searches, connects to or is connected to a primary, or the link is off.
struct CrewLinkStatus {
    enum class Kind { off, sharing, connecting, connected, searching };

    Kind kind = Kind::off;
    int secondaries = 0; // sharing: the connected secondaries that said hello
    std::string name;    // connecting, connected: the primary

    static CrewLinkStatus off() { return {}; }
    static CrewLinkStatus searching() { return {Kind::searching, 0, {}}; }
    static CrewLinkStatus sharing(int secondaries) { return {Kind::sharing, secondaries, {}}; }
    static CrewLinkStatus connecting(std::string to) { return {Kind::connecting, 0, std::move(to)}; }
    static CrewLinkStatus connected(std::string to) { return {Kind::connected, 0, std::move(to)}; }

    // A primary that shares, or a secondary linked to its primary, can send to the crew.
    bool isConnectedEnoughToSend() const { return kind == Kind::sharing || kind == Kind::connected; }

    bool operator==(const CrewLinkStatus&) const = default;
};

} // namespace viruro
