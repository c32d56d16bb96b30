#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

#include "common/Clock.h"
#include "common/Json.h"
#include "fakes/FakeQLab.h"
#include "qlab/QLabClient.h"

namespace viruro::test {

using namespace std::chrono_literals;

// Timings a hundred times shorter than the application's. The heartbeat and the poll stay
// slow so they do not mix into the request orders a test checks; tests that need them set
// their own.
inline QLabClientTiming fastTiming()
{
    QLabClientTiming timing;
    timing.configureDelay = 6ms;
    timing.connectTimeout = 2000ms;
    timing.reconnectDelay = 30ms;
    timing.heartbeatInterval = 60s;
    timing.silenceLimit = 120s;
    timing.pollInterval = 60s;
    timing.cueStopRefreshDelay = 10ms;
    timing.updateRefreshDelay = 15ms;
    return timing;
}

// One cue object of a running-cue answer, as QLab writes it.
inline Json qlabCue(const std::string& id, const std::string& number, const std::string& type = "Audio")
{
    return Json{{"uniqueID", id}, {"number", number}, {"name", "Cue " + number}, {"type", type}};
}

// A QLab client with a fake QLab of its own on an ephemeral loopback port, so tests run in
// parallel without sharing anything.
class QLabClientFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fake.listen()); }

    void makeClient(QLabClientTiming timing = fastTiming())
    {
        client = std::make_unique<QLabClient>(clock, timing);
        client->onRunningCuesChanged = [this](const QLabCues& cues) { published.push_back(cues); };
        QObject::connect(client.get(), &QLabClient::stateChanged, client.get(), [this] { states.push_back(client->state()); });
    }

    void enable(const QString& passcode = {}, const QString& workspace = {})
    {
        client->configure(true, QStringLiteral("127.0.0.1"), fake.port(), passcode, workspace);
    }

    bool waitForState(QLabClient::State state, int timeoutMs = 10000)
    {
        return FakeQLab::waitFor([&] { return client->state() == state; }, timeoutMs);
    }

    // Connects to the fake and waits until the first running-cue list has been applied.
    void connectClient(QLabClientTiming timing = fastTiming())
    {
        makeClient(timing);
        enable();
        ASSERT_TRUE(waitForState(QLabClient::State::connected));
        ASSERT_TRUE(fake.waitForAddress("/workspace/W1/runningOrPausedCues/shallow"));
        if (!fake.runningCues.empty()) {
            ASSERT_TRUE(FakeQLab::waitFor([&] { return !published.empty(); }));
        }
    }

    std::vector<std::string> cueIDs(const QLabCues& cues) const
    {
        std::vector<std::string> ids;
        for (const QLabCue& cue : cues)
            ids.push_back(cue.id);
        return ids;
    }

    ManualClock clock;
    FakeQLab fake;
    std::vector<QLabCues> published;
    std::vector<QLabClient::State> states;
    std::unique_ptr<QLabClient> client; // last, so it goes before the clock and the fake
};

} // namespace viruro::test
