#pragma once

#include <QListView>
#include <QVariantAnimation>

namespace viruro {

class ChatBubbleDelegate;
class ChatListModel;
class CrewLink;
class RoleLabel;

// The scrolling list of the crew chat, one bubble per message, oldest at the top. It keeps
// the newest message in view: at once when it comes on screen, with a short glide when a
// newer message arrives. The keyboard moves through the messages; Space presses the
// current one's "Got It", the copy command copies its text.
class ChatListView final : public QListView {
    Q_OBJECT

public:
    static constexpr int scrollDuration = 200;

    explicit ChatListView(CrewLink& crew, QWidget* parent = nullptr);

    ChatListModel& chatModel() const { return *model_; }
    ChatBubbleDelegate& bubbles() const { return *delegate_; }
    const RoleLabel& placeholder() const { return *placeholder_; }

    // Copies the current message's text.
    void copyCurrent() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void followNewest();
    void refreshPlaceholder();

    CrewLink& crew_;
    ChatListModel* model_;
    ChatBubbleDelegate* delegate_;
    RoleLabel* placeholder_;
    QVariantAnimation glide_;
};

} // namespace viruro
