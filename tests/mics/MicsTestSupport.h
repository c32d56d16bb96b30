#pragma once

#include <memory>
#include <optional>
#include <string>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "EventLoopWait.h"
#include "fakes/FakeEWDXReceiver.h"

namespace viruro::test {

// Runs the event loop until `done`, for at most ten seconds.
inline bool waitFor(const std::function<bool()>& done)
{
    return waitUntil(done, std::chrono::seconds(10));
}

// One reachability callback of a receiver client.
struct Reachability {
    bool reachable;
    std::string name;
    bool operator==(const Reachability&) const = default;
};

// Certificates cost an openssl run each: made once per test program.
inline const TestCertificate& firstCertificate()
{
    static const TestCertificate certificate = TestCertificate::make(QStringLiteral("rx-one"));
    return certificate;
}

inline const TestCertificate& secondCertificate()
{
    static const TestCertificate certificate = TestCertificate::make(QStringLiteral("rx-two"));
    return certificate;
}

// A state message naming channel `index`'s warnings.
inline QByteArray channelWarnings(int index, const std::string& warnings)
{
    return QByteArray::fromStdString(R"({"/channel/)" + std::to_string(index) + R"(/warnings":[)" + warnings + "]}");
}

} // namespace viruro::test
