/*
 * Main-thread half of a publisher. The constructor, setTxt and the destructor post jobs holding
 * the core to the Avahi thread in call order. The core's reports come back here through reports_.
 */
#include "network/AvahiPublisher.h"

#include "network/AvahiPublisherCore.h"
#include "network/AvahiThread.h"

namespace viruro {

AvahiPublisher::AvahiPublisher(std::shared_ptr<AvahiThread> thread, std::string name, std::string type,
    std::uint16_t port, TxtRecord txt)
    : thread_(std::move(thread)),
      core_(std::make_shared<AvahiPublisherCore>(reports_.sender(), this, std::move(name), std::move(type), port,
          std::move(txt)))
{
    thread_->post([core = core_] { core->open(); });
}

AvahiPublisher::~AvahiPublisher()
{
    // Set before the release job is posted, so open or setTxt jobs still queued ahead of it return
    // at once.
    core_->close();
    thread_->post([core = std::move(core_)] { core->release(); });
}

void AvahiPublisher::setTxt(const TxtRecord& txt)
{
    thread_->post([core = core_, txt] { core->setTxt(txt); });
}

void AvahiPublisher::registered(const std::string& name)
{
    // A registration arriving after a failure is dropped.
    if (!reports_.failed() && onRegistered)
        onRegistered(name);
}

void AvahiPublisher::fail(const std::string& error)
{
    reports_.fail(onFailed, error);
}

} // namespace viruro
