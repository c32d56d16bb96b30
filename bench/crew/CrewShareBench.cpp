/*
 * Measures a primary CrewLink's own processor time while it shares intervals and snapshots with 0,
 * 1 or 16 secondaries on loopback. SilentDnsSd publishes and resolves nothing, so Secondaries
 * connects raw TCP sockets straight to the primary's listening port. Each socket sends a Hello
 * frame, and a separate thread then drains all of them. The benchmark pumps one shared
 * QCoreApplication until the link reports sharing with every secondary, and only then starts
 * timing.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include "common/Clock.h"
#include "crew/CrewFraming.h"
#include "crew/CrewLink.h"
#include "CrewSamples.h"

using namespace viruro;

namespace {

// Discovery that advertises nowhere: the secondaries connect to the port directly.
class SilentDnsSd final : public DnsSd {
    struct Publisher final : DnsSdPublisher {
        void setTxt(const TxtRecord&) override {}
    };
    struct Browser final : DnsSdBrowser {
        // Returning nullptr means no service is ever resolved, so every connection has to come
        // from Secondaries dialling the port.
        std::unique_ptr<DnsSdResolver> resolve(const std::string&) override { return nullptr; }
    };

public:
    std::unique_ptr<DnsSdBrowser> browse(const std::string&, const std::string&) override
    {
        return std::make_unique<Browser>();
    }
    std::unique_ptr<DnsSdPublisher> publish(const std::string&, const std::string&, std::uint16_t, const TxtRecord&) override
    {
        return std::make_unique<Publisher>();
    }
};

// Reads the calling thread's CPU time instead of wall time, so the reader thread's draining is not
// counted. For example, 2 s and 500000000 ns give 2.5.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Secondaries on loopback that say hello and then read and drop everything, on a thread of
// their own, so the main thread's time is the primary's alone.
class Secondaries {
public:
    Secondaries(int count, quint16 port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            int socket = ::socket(AF_INET, SOCK_STREAM, 0);
            ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
            // Each socket sends one Hello frame in the secondary role, named by its 1-based index.
            std::string hello = CrewFraming::frame(
                {CrewMessage::Hello{"Secondary " + std::to_string(i + 1), CrewRole::secondary}});
            ::send(socket, hello.data(), hello.size(), 0);
            sockets_.push_back(socket);
        }
        // The reader starts only after every socket is in sockets_, so read() can build its poll
        // list once without locking.
        reader_ = std::thread([this] { read(); });
    }
    ~Secondaries()
    {
        // read() checks stop_ at least every 20 ms, the poll timeout, so the join returns soon
        // afterwards. Sockets close only after the thread has ended, so it never polls a closed
        // descriptor.
        stop_ = true;
        reader_.join();
        for (int socket : sockets_)
            ::close(socket);
    }
    long long bytes() const { return bytes_; }

private:
    void read()
    {
        std::vector<pollfd> polled;
        for (int socket : sockets_)
            polled.push_back({socket, POLLIN, 0});
        std::vector<char> buffer(256 * 1024);
        while (!stop_) {
            // Timeouts and errors simply loop back to check stop_.
            if (::poll(polled.data(), polled.size(), 20) <= 0)
                continue;
            for (const pollfd& entry : polled)
                if (entry.revents & POLLIN) {
                    // MSG_DONTWAIT keeps a spurious readiness from blocking the thread. Data is
                    // counted and thrown away, so the receive buffers keep emptying.
                    ssize_t count = ::recv(entry.fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
                    if (count > 0)
                        bytes_ += count;
                }
        }
    }

    std::vector<int> sockets_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<long long> bytes_{0};
};

// Creates the QCoreApplication once, on the first call. argc and argv are static because Qt keeps
// references to them for the application's lifetime.
QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "viruro_bench_crew";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Ten seconds of a show shared with 0, 1 and 16 secondaries: 100 intervals and 20 snapshots,
// each followed by the event-loop turn that writes it out. The time is the primary's (the
// main thread's) processor time; "core" is that time as a share of one core over the 10 s.
void primaryShares(benchmark::State& state)
{
    application();
    SilentDnsSd dnsSd;
    CrewLinkOptions options;
    options.listenAddress = QHostAddress::LocalHost;
    CrewLink primary(dnsSd, AppClock::shared(), options);
    primary.configure(CrewRole::primary, "FOH", "");
    // state.range(0) is the secondary count from Arg(0), Arg(1) or Arg(16).
    const int count = static_cast<int>(state.range(0));
    Secondaries secondaries(count, primary.listeningPort());
    // Turns the event loop, up to 10 ms per turn, until the primary reports sharing with exactly
    // count secondaries. This keeps connection setup out of the measured time.
    while (primary.status() != CrewLinkStatus::sharing(count))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    const MeasurementInterval interval = bench::sampleInterval();
    const MirrorState snapshot = bench::sampleSnapshot();
    for (auto _ : state) {
        const double start = threadSeconds();
        for (int tick = 0; tick < 100; ++tick) {
            primary.share(interval);
            // Ticks 4, 9, …, 99 add a snapshot, which makes 20 snapshots per 100 intervals, or two
            // a second against ten intervals.
            if (tick % 5 == 4)
                primary.share(snapshot);
            QCoreApplication::processEvents();
        }
        const double used = threadSeconds() - start;
        // With UseManualTime this thread-CPU figure replaces wall time as the reported time.
        state.SetIterationTime(used);
        // The 100 ticks stand for 10 s, so used / 10 × 100 is the percent of one core. For
        // example, 0.05 s used gives 0.5. Each iteration overwrites the counter, so the last
        // iteration's value is the one reported.
        state.counters["core"] = benchmark::Counter(used / 10.0 * 100.0);
    }
    state.counters["received_MiB"] = benchmark::Counter(static_cast<double>(secondaries.bytes()) / (1 << 20));
}
BENCHMARK(primaryShares)->ArgName("secondaries")->Arg(0)->Arg(1)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
