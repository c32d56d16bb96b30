#pragma once

#include <QString>
#include <QToolButton>

class QAction;

namespace viruro {

class CrewChat;

// The toolbar button that shows and hides the crew chat (also Ctrl+Shift+T), with a red
// badge counting the unread messages: the count up to 99, then "99+". The screen reader
// hears the exact count.
class CrewChatToolbarButton final : public QToolButton {
    Q_OBJECT

public:
    static inline const QString shortcut = QStringLiteral("Ctrl+Shift+T");

    explicit CrewChatToolbarButton(const CrewChat& chat, QWidget* parent = nullptr);

    // Nothing for no unread message, the count up to 99, "99+" above.
    static QString badgeText(int unread);
    // "100 unread", or nothing.
    static QString spokenValue(int unread);

    // Checked while the chat is shown; toggling it asks for the other state.
    QAction& toggleAction() const { return *action_; }
    bool isPresented() const;
    void setPresented(bool presented);

signals:
    void presentedChanged(bool presented);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshBadge();
    QRectF badgeRect() const;

    const CrewChat& chat_;
    QAction* action_;
    QString badge_;
};

} // namespace viruro
