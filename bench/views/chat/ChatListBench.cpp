#include <memory>
#include <string>

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include "common/Clock.h"
#include "crew/CrewLink.h"
#include "network/DnsSd.h"
#include "views/crew/ChatListView.h"

using namespace viruro;

namespace {

const Date origin{Seconds(1'700'000'000)};

QApplication& application()
{
    static int argc = 1;
    static char name[] = "viruro_bench_chat";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A station outside a crew never browses or advertises.
class NoDnsSd final : public DnsSd {
public:
    std::unique_ptr<DnsSdBrowser> browse(const std::string&, const std::string&) override { return nullptr; }
    std::unique_ptr<DnsSdPublisher> publish(const std::string&, const std::string&, std::uint16_t,
        const TxtRecord&) override
    {
        return nullptr;
    }
};

// The k-th message of a busy show: three stations, texts from a word to a paragraph, some
// urgent quick alerts with acknowledgements, some under a cue.
ChatMessage showMessage(int k)
{
    static const char* senders[] = {"FOH", "Stage left", "Monitors"};
    static const char* texts[] = {"Go", "Standing by for the storm cue",
        ("The band is a little late tonight, hold the house lights until the drummer is back on the riser and "
         "the MD gives the nod"),
        "Mic dead: Anna", "Swapping pack: Ben", "Done"};
    const std::string text = texts[k % 6];
    const bool urgent = k % 6 == 3;
    std::optional<QuickAlert> alert;
    if (k % 6 == 3)
        alert = QuickAlert::micDead;
    else if (k % 6 == 4)
        alert = QuickAlert::swappingPack;
    std::optional<std::string> cue;
    if (k % 4 == 0)
        cue = std::to_string(10 + k / 4);
    ChatMessage message = ChatMessage::make(senders[k % 3], text, origin + Seconds(k), urgent, alert, cue);
    if (urgent && k % 12 == 3)
        message.acknowledgedBy = {"FOH", "Monitors"};
    return message;
}

// The chat panel's list, as wide as the panel usually is, holding a full chat of 500.
struct ChatList {
    ChatList()
    {
        application();
        crew.configure(CrewRole::standalone, "FOH", "");
        for (; next < static_cast<int>(CrewChat::capacity); ++next)
            crew.chat().receive(showMessage(next), false);
        list = std::make_unique<ChatListView>(crew);
        list->resize(316, 640);
        list->show();
        QApplication::processEvents();
    }

    ManualClock clock{origin};
    NoDnsSd dnsSd;
    CrewLink crew{dnsSd, clock};
    std::unique_ptr<ChatListView> list;
    int next = 0;
};

// One whole repaint of the list scrolled to the newest messages.
void ChatListPaint(benchmark::State& state)
{
    ChatList chat;
    QImage image(chat.list->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        chat.list->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(ChatListPaint)->Unit(benchmark::kMicrosecond);

// One more message arrives in a full chat: the oldest leaves, the new one is laid out at the
// bottom and the list lays itself out again.
void ChatListAppend(benchmark::State& state)
{
    ChatList chat;
    for (auto _ : state) {
        chat.crew.chat().receive(showMessage(chat.next++), true);
        chat.list->doItemsLayout();
    }
}
BENCHMARK(ChatListAppend)->Unit(benchmark::kMicrosecond);

} // namespace
