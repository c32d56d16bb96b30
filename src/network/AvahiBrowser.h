#pragma once

#include <memory>
#include <string>

#include <QTimer>

#include "network/AvahiDnsSdTiming.h"
#include "network/AvahiReports.h"
#include "network/DnsSdBrowser.h"

namespace viruro {

class AvahiBrowserCore;
class AvahiThread;

// Browses one service type through the Avahi daemon, on its own connection on the Avahi
// thread; this half lives on the main thread and hands the owner what the other half
// (AvahiBrowserCore) reports. A daemon that cannot be reached, goes, or owes an answer for
// longer than the timing allows is reported as a failure from the event loop. Nothing here
// waits on the daemon: going away only leaves the freeing to the Avahi thread.
class AvahiBrowser final : public DnsSdBrowser {
public:
    AvahiBrowser(std::shared_ptr<AvahiThread> thread, AvahiDnsSdTiming timing, std::string type, std::string domain);
    ~AvahiBrowser() override;

    std::unique_ptr<DnsSdResolver> resolve(const std::string& name) override;

private:
    // The core's reports, on the main thread.
    friend class AvahiBrowserCore;
    void began();
    void changed();
    void fail(const std::string& error);

    void checkAnswering();

    std::shared_ptr<AvahiThread> thread_;
    AvahiDnsSdTiming timing_;
    std::string type_;
    std::string domain_;
    AvahiReports reports_;
    std::shared_ptr<AvahiBrowserCore> core_;
    QTimer answering_;
};

} // namespace viruro
