#include "views/monitors/MicAlertsView.h"

#include <algorithm>

#include <QBoxLayout>
#include <QEasingCurve>

#include "mics/MicMonitor.h"
#include "model/AppSettings.h"
#include "views/common/AccessibleAnnouncer.h"
#include "views/common/ViewText.h"
#include "views/monitors/MicAlertBanner.h"

namespace viruro {

namespace {

bool sameIds(const std::vector<MicIssue>& a, const std::vector<MicIssue>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const MicIssue& x, const MicIssue& y) { return x.id() == y.id(); });
}

bool contains(const std::vector<MicIssue>& issues, const std::string& id)
{
    return std::any_of(issues.begin(), issues.end(), [&id](const MicIssue& issue) { return issue.id() == id; });
}

} // namespace

MicAlertsView::MicAlertsView(MicMonitor& mics, AppSettings& settings, QWidget* parent)
    : QWidget(parent), mics_(mics), settings_(settings)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setAlignment(Qt::AlignCenter);
    announcer_ = new AccessibleAnnouncer(this);
    connect(announcer_, &AccessibleAnnouncer::announced, this, &MicAlertsView::announced);

    connect(&mics_, &MicMonitor::issuesChanged, this, &MicAlertsView::refresh);
    connect(&settings_, &AppSettings::unhingedModeChanged, this, [this] {
        for (MicAlertBanner* banner : banners())
            banner->setUnhinged(settings_.unhingedMode());
    });

    // What shows when the view first appears is not announced.
    shown_ = mics_.issues();
    for (const MicIssue& issue : shown_) {
        auto* banner = new MicAlertBanner(issue, this);
        banner->setUnhinged(settings_.unhingedMode());
        applyTransition(*banner);
        row_->addWidget(banner, 0, Qt::AlignVCenter);
        banner->appear(false);
    }
    setScale(1);
}

void MicAlertsView::setShowsAlerts(bool shows)
{
    if (shows == showsAlerts_)
        return;
    showsAlerts_ = shows;
    refresh();
}

void MicAlertsView::setScale(double scale)
{
    scale_ = scale;
    row_->setSpacing(static_cast<int>(std::lround(MicAlertBanner::metrics(scale).spacing)));
    for (MicAlertBanner* banner : banners())
        banner->setScale(scale);
    updateGeometry();
}

void MicAlertsView::setReducesMotion(bool reduces)
{
    reducesMotion_ = reduces;
    for (MicAlertBanner* banner : banners())
        applyTransition(*banner);
}

void MicAlertsView::applyTransition(MicAlertBanner& banner) const
{
    // The spring of the row settles without overshoot in about its response time.
    if (reducesMotion_)
        banner.setTransition(200, QEasingCurve(QEasingCurve::InOutQuad));
    else
        banner.setTransition(350, QEasingCurve(QEasingCurve::OutCubic));
}

std::vector<QString> MicAlertsView::announcements(const std::vector<MicIssue>& before, const std::vector<MicIssue>& after)
{
    std::vector<QString> texts;
    for (const MicIssue& issue : after) {
        if (issue.kind != MicIssue::Kind::dropout && issue.kind != MicIssue::Kind::receiverOffline)
            continue;
        if (contains(before, issue.id()))
            continue;
        texts.push_back(OutsideText::withoutBidiControls(QString::fromStdString(issue.name)) + QLatin1Char(' ')
            + fromView(title(issue.kind)));
    }
    return texts;
}

std::vector<MicAlertBanner*> MicAlertsView::banners() const
{
    std::vector<MicAlertBanner*> list;
    for (int i = 0; i < row_->count(); ++i) {
        auto* banner = qobject_cast<MicAlertBanner*>(row_->itemAt(i)->widget());
        if (banner != nullptr && !banner->isLeaving())
            list.push_back(banner);
    }
    return list;
}

void MicAlertsView::refresh()
{
    // Monitoring switched off hides the issues without reading them.
    std::vector<MicIssue> issues = showsAlerts_ ? mics_.issues() : std::vector<MicIssue>{};
    if (sameIds(issues, shown_)) {
        // Same banners; a name may have changed.
        const std::vector<MicAlertBanner*> current = banners();
        for (std::size_t i = 0; i < current.size() && i < issues.size(); ++i)
            current[i]->setIssue(issues[i]);
        shown_ = std::move(issues);
        return;
    }
    for (const QString& text : announcements(shown_, issues))
        announcer_->announce(text);

    const bool animated = isVisible();
    std::vector<MicAlertBanner*> current = banners();
    for (MicAlertBanner* banner : current) {
        if (!contains(issues, banner->issue().id())) {
            banner->leave(animated);
            if (!animated)
                row_->removeWidget(banner);
        }
    }
    // Place every issue in list order after the banners before it; leaving banners keep
    // their place until they are gone.
    int at = 0;
    for (const MicIssue& issue : issues) {
        MicAlertBanner* banner = nullptr;
        for (MicAlertBanner* candidate : current)
            if (!candidate->isLeaving() && candidate->issue().id() == issue.id())
                banner = candidate;
        if (banner == nullptr) {
            banner = new MicAlertBanner(issue, this);
            banner->setScale(scale_);
            banner->setUnhinged(settings_.unhingedMode());
            applyTransition(*banner);
            row_->insertWidget(std::min(at, row_->count()), banner, 0, Qt::AlignVCenter);
            banner->show();
            banner->appear(animated);
        } else {
            banner->setIssue(issue);
            const int index = row_->indexOf(banner);
            if (index != at && index >= 0) {
                row_->removeWidget(banner);
                row_->insertWidget(std::min(at, row_->count()), banner, 0, Qt::AlignVCenter);
            }
        }
        at = row_->indexOf(banner) + 1;
    }
    shown_ = std::move(issues);
    updateGeometry();
}

QSize MicAlertsView::sizeHint() const
{
    const QMargins margins = contentsMargins();
    int height = 0;
    for (int i = 0; i < row_->count(); ++i)
        if (QWidget* banner = row_->itemAt(i)->widget())
            height = std::max(height, banner->sizeHint().height());
    return QSize(0, height + margins.top() + margins.bottom());
}

QSize MicAlertsView::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

} // namespace viruro
