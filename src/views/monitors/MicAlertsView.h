#pragma once

#include <vector>

#include <QString>
#include <QWidget>

#include "mics/MicIssue.h"
#include "views/monitors/MicAlertRows.h"

namespace viruro {

class AccessibleAnnouncer;
class AppSettings;
class MicAlertBanner;
class MicAlertMore;
class MicMonitor;

// The microphone issues as a centred row of capsule banners, one per issue in the monitor's
// order: red for a dropout or a receiver that doesn't respond, orange for a low signal or a
// low battery. Shows nothing while all is well or while alerts are not shown. Every new
// dropout and every receiver that stops responding is announced to the screen reader.
//
// Every shown issue stays identifiable by its mic: banners that do not fit whole are cut
// short with "…" down to their icon and the start of the name; when even that does not fit,
// the row wraps onto further centred rows, up to three, and the issues that still do not
// fit are counted in a last "+N more" capsule.
class MicAlertsView final : public QWidget {
    Q_OBJECT

public:
    MicAlertsView(MicMonitor& mics, AppSettings& settings, QWidget* parent = nullptr);
    ~MicAlertsView() override;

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

    static constexpr std::size_t maximumRows = 3;

    // The shown issues (banners that are leaving are not among them).
    const std::vector<MicIssue>& shownIssues() const { return shown_; }
    std::vector<MicAlertBanner*> banners() const;
    // The capsule that counts what does not fit; hidden while everything does.
    const MicAlertMore& more() const { return *more_; }
    // How the banners stand in the present width.
    const MicAlertRows& rows() const { return arranged_; }
    // The height the rows after the first take, which the view around makes room for.
    int furtherRowsHeight() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

signals:
    void announced(const QString& text);
    // The banners now stand in more or fewer rows.
    void rowsChanged();

private:
    void refresh();
    void applyTransition(MicAlertBanner& banner) const;
    MicAlertBanner* addBanner(const MicIssue& issue, std::size_t at, bool animated);
    MicAlertRows arrange(int width) const;
    int rowsHeight(std::size_t rows) const;
    // Places the banners and the capsule in the present width.
    void relayout();

    MicMonitor& mics_;
    AppSettings& settings_;
    bool showsAlerts_ = true;
    double scale_ = 1;
    bool reducesMotion_ = false;
    std::vector<MicIssue> shown_;
    // Every banner in order, those that are leaving included: they keep their place until
    // they are gone.
    std::vector<MicAlertBanner*> row_;
    MicAlertMore* more_;
    MicAlertRows arranged_;
    AccessibleAnnouncer* announcer_;
};

} // namespace viruro
