#include "network/AvahiBrowser.h"

#include "network/AvahiBrowserCore.h"
#include "network/AvahiResolver.h"
#include "network/AvahiThread.h"

namespace viruro {

AvahiBrowser::AvahiBrowser(std::shared_ptr<AvahiThread> thread, AvahiDnsSdTiming timing, std::string type,
    std::string domain)
    : thread_(std::move(thread)),
      timing_(timing),
      type_(std::move(type)),
      domain_(std::move(domain)),
      core_(std::make_shared<AvahiBrowserCore>(reports_.sender(), this))
{
    thread_->post([core = core_, type = type_, domain = domain_] { core->open(type, domain); });
    answering_.setInterval(timing_.checkInterval);
    QObject::connect(&answering_, &QTimer::timeout, [this] { checkAnswering(); });
    answering_.start();
}

AvahiBrowser::~AvahiBrowser()
{
    core_->close();
    // The core's last reference goes on the Avahi thread, with the job.
    thread_->post([core = std::move(core_)] { core->release(); });
}

std::unique_ptr<DnsSdResolver> AvahiBrowser::resolve(const std::string& name)
{
    return std::make_unique<AvahiResolver>(thread_, core_, timing_, name, type_, domain_);
}

void AvahiBrowser::began()
{
    if (!reports_.failed() && onReady)
        onReady();
}

void AvahiBrowser::changed()
{
    auto batch = core_->takeChanges();
    if (!reports_.failed() && !batch.empty() && onChanges)
        onChanges(batch);
}

void AvahiBrowser::fail(const std::string& error)
{
    answering_.stop();
    reports_.fail(onFailed, error);
}

void AvahiBrowser::checkAnswering()
{
    // A daemon that is stopped or hung takes every request and answers none: nothing fails,
    // and a browser hears nothing while devices come and go.
    const auto since = thread_->waitingSince();
    if (!since) {
        thread_->post([core = core_] { core->probe(); });
        return;
    }
    if (AvahiThread::Clock::now() - *since >= timing_.unansweredAfter)
        fail("Daemon not answering");
}

} // namespace viruro
