#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/DnsSdResolver.h"

namespace viruro {

// Browses one service type. Services are reported by instance name: a name is added when its
// first instance (network interface and IP version) appears and removed when its last one
// goes, so an instance expiring on one interface while another stays is no change. Ends when
// destroyed, at once whatever the daemon does.
class DnsSdBrowser {
public:
    struct Change {
        enum class Kind { added, removed };
        Kind kind;
        std::string name;

        bool operator==(const Change&) const = default;
    };

    virtual ~DnsSdBrowser() = default;

    // A resolver for the service `name` of this browser's type and domain. It may outlive
    // the browser.
    virtual std::unique_ptr<DnsSdResolver> resolve(const std::string& name) = 0;

    // Set by the owner right after making the browser. Changes arrive in batches, in the
    // order they happened.
    std::function<void(const std::vector<Change>&)> onChanges;
    // The daemon answered and browsing runs; reported once, before any change.
    std::function<void()> onReady;
    // Browsing stopped for good (no daemon, daemon gone, or a daemon that stopped answering:
    // one that answers again does not report again what this browser already heard of); the
    // owner makes a new browser to retry.
    std::function<void(const std::string& error)> onFailed;
};

} // namespace viruro
