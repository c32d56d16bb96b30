#pragma once

#include <QObject>
#include <QVariantAnimation>

namespace viruro {

class AppSettings;
class CrewLink;
class LostConnectionBanner;
class MonitorView;
class UrgentMessageBanners;

// The crew's banners over the monitor: the urgent messages across its top (12 below the
// top, 24 in from the sides, scaled at most 1.4 times), and, while a secondary's mirror is
// not live, the lost-connection banner centred over the greyed monitor (scaled at most 1.6
// times), fading in and out. Both lie under the monitor's status in its corners.
class CrewOverlays final : public QObject {
public:
    static constexpr int fadeDuration = 400;

    CrewOverlays(MonitorView& monitor, CrewLink& crew, const AppSettings& settings);

    void setMirrorLive(bool live);
    // Whether the lost-connection banner is (or is fading) in.
    bool showsLostConnection() const { return !mirrorLive_; }

    LostConnectionBanner& lostConnection() const { return *lost_; }
    UrgentMessageBanners& urgent() const { return *urgent_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    MonitorView& monitor_;
    LostConnectionBanner* lost_;
    UrgentMessageBanners* urgent_;
    QVariantAnimation fade_;
    bool mirrorLive_ = true;
};

} // namespace viruro
