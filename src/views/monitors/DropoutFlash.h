#pragma once

#include <string>
#include <vector>

#include <QWidget>

#include "views/monitors/DropoutFlashTimeline.h"

class QVariantAnimation;

namespace viruro {

class AppSettings;
class CrewChat;
class DanteMonitor;

// Pulses the monitor red when a Dante device drops out (while the user's flash setting is
// on) and when an urgent message from another crew station arrives (whatever the setting). A red layer behind the
// monitor's content, over its whole area: it takes no clicks and is no accessible element.
// A flash runs on a QVariantAnimation, so it follows Qt's animation clock; hiding the
// monitor ends it. Main thread.
class DropoutFlash final : public QWidget {
    Q_OBJECT

public:
    // Lies under every other child of `host` and follows its size.
    DropoutFlash(DanteMonitor& dante, const AppSettings& settings, QWidget& host);

    void setReducesMotion(bool reduces) { reducesMotion_ = reduces; }
    // Flashes on every rise of the chat's urgent count from now on; once.
    void followUrgentMessages(const CrewChat& chat);
    // Starts the pulses again from the present opacity, replacing a flash in progress.
    void flash();

    double opacity() const { return opacity_; }
    bool isFlashing() const;
    // The running flash; it follows Qt's animation clock, and tests move it by hand.
    QVariantAnimation& animation() const { return *animation_; }

signals:
    void flashStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void offlineDevicesChanged();
    void urgentCountChanged();
    void setOpacity(double opacity);

    DanteMonitor& dante_;
    const AppSettings& settings_;
    QWidget& host_;
    bool reducesMotion_ = false;
    std::vector<std::string> offline_;
    const CrewChat* chat_ = nullptr;
    int urgentCount_ = 0;
    DropoutFlashTimeline timeline_;
    double startOpacity_ = 0;
    double opacity_ = 0;
    QVariantAnimation* animation_;
};

} // namespace viruro
