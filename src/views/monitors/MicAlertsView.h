#pragma once

#include <vector>

#include <QString>
#include <QWidget>

#include "mics/MicIssue.h"

class QHBoxLayout;

namespace viruro {

class AccessibleAnnouncer;
class AppSettings;
class MicAlertBanner;
class MicMonitor;

// The microphone issues as a centred row of capsule banners, one per issue in the monitor's
// order: red for a dropout or a receiver that doesn't respond, orange for a low signal or a
// low battery. Shows nothing while all is well or while alerts are not shown. Every new
// dropout and every receiver that stops responding is announced to the screen reader.
class MicAlertsView final : public QWidget {
    Q_OBJECT

public:
    MicAlertsView(MicMonitor& mics, AppSettings& settings, QWidget* parent = nullptr);

    // Whether alerts are shown at all (the microphone monitoring setting, or a primary's).
    void setShowsAlerts(bool shows);
    bool showsAlerts() const { return showsAlerts_; }
    void setScale(double scale);
    double scale() const { return scale_; }
    // A short ease in place of the spring.
    void setReducesMotion(bool reduces);

    // What to announce when the shown list goes from `before` to `after`: each issue of
    // `after`, in order, whose id was not in `before` and that is a dropout or a receiver
    // that stopped responding.
    static std::vector<QString> announcements(const std::vector<MicIssue>& before, const std::vector<MicIssue>& after);

    // The shown issues (banners that are leaving are not among them).
    const std::vector<MicIssue>& shownIssues() const { return shown_; }
    std::vector<MicAlertBanner*> banners() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void announced(const QString& text);

private:
    void refresh();
    void applyTransition(MicAlertBanner& banner) const;

    MicMonitor& mics_;
    AppSettings& settings_;
    bool showsAlerts_ = true;
    double scale_ = 1;
    bool reducesMotion_ = false;
    std::vector<MicIssue> shown_;
    QHBoxLayout* row_;
    AccessibleAnnouncer* announcer_;
};

} // namespace viruro
