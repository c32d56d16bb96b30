#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

namespace viruro {

class ChatComposer;
class ChatListView;
class CrewHeader;
class CrewLink;
class MicMonitor;
class QuickAlertBar;

// The crew chat column: the crew's names and the link's state, the messages, the quick
// alerts and the row to write in. While it is on screen the chat counts as seen, so nothing
// counts as unread; coming on screen it puts the cursor in the message field. The composer
// and the alerts are disabled while the link cannot send; the list can still be read.
class CrewChatPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 280;
    static constexpr int idealWidth = 320;

    // `currentCue` gives the label of the running cue that a message is sent under.
    CrewChatPanel(CrewLink& crew, const MicMonitor& mics, std::function<std::optional<std::string>()> currentCue,
        QWidget* parent = nullptr);

    CrewHeader& header() const { return *header_; }
    ChatListView& list() const { return *list_; }
    QuickAlertBar& alerts() const { return *alerts_; }
    ChatComposer& composer() const { return *composer_; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshEnabled();

    CrewLink& crew_;
    std::function<std::optional<std::string>()> currentCue_;
    CrewHeader* header_;
    ChatListView* list_;
    QuickAlertBar* alerts_;
    ChatComposer* composer_;
};

} // namespace viruro
