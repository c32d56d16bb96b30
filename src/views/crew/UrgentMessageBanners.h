#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "crew/CrewChat.h"

class QShortcut;
class QVBoxLayout;

namespace viruro {

class AccessibleAnnouncer;
class CrewLink;
class RoleLabel;
class UrgentBanner;

// The urgent crew messages that wait for this station's acknowledgement, over the top of
// the monitor: the three newest as red banners (the newest at the bottom), and a line that
// counts the older ones. "Got It" or Ctrl+Return (for the newest) acknowledges. Each new
// newest message is announced to the screen reader.
class UrgentMessageBanners final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t maximumBanners = 3;
    static constexpr double maximumWidth = 720;
    static inline const QString shortcut = QStringLiteral("Ctrl+Return");

    // The banners shown for the pending list: its newest three, oldest first, and how many
    // older ones wait without a banner.
    struct Slice {
        ChatMessages banners;
        std::size_t more = 0;
    };
    static Slice slice(const ChatMessages& pending);
    // "7 more urgent messages in the chat".
    static QString moreText(std::size_t more);

    explicit UrgentMessageBanners(CrewLink& crew, QWidget* parent = nullptr);

    void setScale(double scale);
    double scale() const { return scale_; }

    // Acknowledges the newest pending message, if any.
    void acknowledgeNewest();

    int bannerCount() const;
    UrgentBanner& banner(int index) const { return *banners_.at(static_cast<std::size_t>(index)); }
    const RoleLabel& moreLine() const { return *more_; }
    QShortcut& acknowledgeShortcut() const { return *shortcut_; }
    AccessibleAnnouncer& announcer() const { return *announcer_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    void refresh();

    CrewLink& crew_;
    double scale_ = 1;
    QVBoxLayout* stack_;
    std::vector<UrgentBanner*> banners_;
    RoleLabel* more_;
    QShortcut* shortcut_;
    AccessibleAnnouncer* announcer_;
    std::optional<Uuid> newest_;
};

} // namespace viruro
