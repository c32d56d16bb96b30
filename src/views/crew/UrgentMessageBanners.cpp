/*
 * Keeps a fixed pool of banners in a vertical stack, with a red line below them counting older
 * messages. refresh fills this stack from the chat's pending urgent list whenever the chat's
 * messages or the station name change. slice chooses which messages get a banner. refresh then
 * shows or hides each banner, the count line and the whole widget. It also compares the newest
 * pending id with newest_ to decide whether to announce. A banner's button and the window-wide
 * shortcut both acknowledge through CrewLink::acknowledge.
 */
#include "views/crew/UrgentMessageBanners.h"

#include <QShortcut>
#include <QVBoxLayout>

#include "crew/CrewLink.h"
#include "views/common/AccessibleAnnouncer.h"
#include "views/common/RoleLabel.h"
#include "views/common/Typography.h"
#include "views/common/WindowScale.h"
#include "views/crew/PanelShadow.h"
#include "views/crew/UrgentBanner.h"

namespace viruro {

UrgentMessageBanners::UrgentMessageBanners(CrewLink& crew, QWidget* parent) : QWidget(parent), crew_(crew)
{
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    // The banners are created once and reused; refresh changes only their content and visibility.
    for (std::size_t i = 0; i < maximumBanners; ++i) {
        auto* banner = new UrgentBanner(this);
        banner->hide();
        connect(banner, &UrgentBanner::acknowledged, this, [this](Uuid id) { crew_.acknowledge(id); });
        stack_->addWidget(banner);
        banners_.push_back(banner);
    }
    more_ = new RoleLabel(ColorRole::red, this);
    more_->setAlignment(Qt::AlignHCenter);
    more_->hide();
    stack_->addWidget(more_, 0, Qt::AlignHCenter);
    announcer_ = new AccessibleAnnouncer(this);

    // WindowShortcut lets the key work anywhere in this widget's window, not only when a banner
    // has focus.
    shortcut_ = new QShortcut(QKeySequence(shortcut), this, this, &UrgentMessageBanners::acknowledgeNewest,
        Qt::WindowShortcut);
    shortcut_->setObjectName(QStringLiteral("Acknowledge the newest urgent message"));

    connect(&crew.chat(), &CrewChat::messagesChanged, this, &UrgentMessageBanners::refresh);
    connect(&crew, &CrewLink::stationNameChanged, this, &UrgentMessageBanners::refresh);
    // What waits already when the banners first show is not announced.
    const ChatMessages pending = crew.chat().pendingUrgent();
    if (!pending.empty())
        newest_ = pending.back().id;
    setScale(1);
    refresh();
}

UrgentMessageBanners::Slice UrgentMessageBanners::slice(const ChatMessages& pending)
{
    Slice result;
    // Example: with 5 pending and a maximum of 3, first is 2, the banners are the last three
    // (oldest first) and more is 2; with 2 pending, first is 0 and more is 0.
    const std::size_t first = pending.size() > maximumBanners ? pending.size() - maximumBanners : 0;
    result.banners.assign(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    result.more = first;
    return result;
}

QString UrgentMessageBanners::moreText(std::size_t more)
{
    return QStringLiteral("%1 more urgent messages in the chat").arg(more);
}

void UrgentMessageBanners::setScale(double scale)
{
    scale_ = scale;
    // 8 between the panels; each banner's widget holds room for its shadow, which overlaps.
    const QMarginsF shadow = PanelShadow().margins();
    // Subtracting the shadow's top and bottom margins lets neighbouring shadow bands overlap, so
    // the red panels themselves sit 8 scaled units apart; the spacing can be negative.
    stack_->setSpacing(WindowScale::scaled(8, scale) - static_cast<int>(shadow.top() + shadow.bottom()));
    for (UrgentBanner* banner : banners_)
        banner->setScale(scale);
    more_->setFont(Typography::font(13 * scale, QFont::DemiBold));
    setMaximumWidth(WindowScale::scaled(maximumWidth, scale));
    updateGeometry();
}

void UrgentMessageBanners::acknowledgeNewest()
{
    const ChatMessages pending = crew_.chat().pendingUrgent();
    // The back of the list is the newest message, the one refresh shows in the lowest banner.
    if (!pending.empty())
        crew_.acknowledge(pending.back().id);
}

int UrgentMessageBanners::bannerCount() const
{
    int shown = 0;
    for (const UrgentBanner* banner : banners_)
        shown += banner->isVisibleTo(this) ? 1 : 0;
    return shown;
}

QSize UrgentMessageBanners::sizeHint() const
{
    const int width = WindowScale::scaled(maximumWidth, scale_);
    // The height comes from the layout's height-for-width, so wrapped banner text gets its room.
    return QSize(width, heightForWidth(width));
}

int UrgentMessageBanners::heightForWidth(int width) const
{
    return stack_->totalHeightForWidth(width);
}

void UrgentMessageBanners::refresh()
{
    const ChatMessages pending = crew_.chat().pendingUrgent();
    const Slice shown = slice(pending);
    for (std::size_t i = 0; i < banners_.size(); ++i) {
        UrgentBanner& banner = *banners_[i];
        // Banner i shows slice entry i, so the oldest shown message is at the top and the newest
        // at the bottom.
        const bool used = i < shown.banners.size();
        if (used)
            banner.present(shown.banners[i]);
        banner.setVisible(used);
    }
    more_->setText(moreText(shown.more));
    more_->setVisible(shown.more > 0);
    // With nothing pending, the whole widget hides.
    setVisible(!pending.empty());
    updateGeometry();

    std::optional<Uuid> newest;
    if (!pending.empty())
        newest = pending.back().id;
    // An announcement is made only when a newest message exists and its id differs from the last
    // one seen. Acknowledging the newest of several makes the next older one newest, and that one
    // is announced too.
    if (newest && newest != newest_)
        announcer_->announce(UrgentBanner::spokenText(pending.back()));
    // newest_ is stored even when empty, so a message arriving after the list emptied counts as
    // new.
    newest_ = newest;
}

} // namespace viruro
