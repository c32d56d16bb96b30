#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace viruro {
class ViruroApp;
}

namespace viruro::launcher {

// Lines on standard input act on the crew chat as the user would: "say <text>" sends from
// the composer, "urgent <text>" sends it with the urgent toggle on, "alert <raw name>" presses
// a quick alert, "gotit" acknowledges the newest urgent banner as Ctrl+Return does, "gotit
// <n>" presses Got It on the banner n from the top (0 first), "name <text>" types a new
// station name in the Crew settings. Each opens the chat first. Main thread.
class ChatCommands final : public QObject {
    Q_OBJECT

public:
    explicit ChatCommands(ViruroApp& app);

private:
    void readInput();
    void perform(const QString& command);

    ViruroApp& app_;
    QSocketNotifier* input_;
    QByteArray pending_;
};

} // namespace viruro::launcher
