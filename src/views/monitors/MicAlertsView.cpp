/*
 * Keeps one banner widget per microphone issue, in the monitor's order, and lays them out in
 * centred rows with a "+N more" capsule. The row_ list also holds banners still playing their
 * leave transition. refresh pulls the issue list from the monitor whenever it changes, announces
 * new dropouts and offline receivers, then removes, adds and reorders banners in row_. relayout
 * then asks MicAlertRows for the rows in the contents width and places each banner. heightForWidth
 * runs the same arrangement for any width, so the layout around reserves exactly the rows' height,
 * and rowsChanged tells it when the row count moves. shown_ is the list last shown, which the next
 * refresh compares against.
 */
#include "views/monitors/MicAlertsView.h"

#include <algorithm>
#include <cmath>

#include <QEasingCurve>
#include <QResizeEvent>

#include "mics/MicMonitor.h"
#include "model/AppSettings.h"
#include "views/common/AccessibleAnnouncer.h"
#include "views/common/text/ViewText.h"
#include "views/monitors/MicAlertBanner.h"
#include "views/monitors/MicAlertMore.h"

namespace viruro {

namespace {

// True only for lists of equal length with the same ids in the same order; fields other than the
// id are not compared.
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
    // The width is taken from the parent, and the height is derived from it through
    // heightForWidth, so the view is as tall as its rows and no taller.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The capsule starts hidden; relayout shows it only when the arrangement leaves banners out.
    more_ = new MicAlertMore(this);
    more_->hide();
    announcer_ = new AccessibleAnnouncer(this);
    connect(announcer_, &AccessibleAnnouncer::announced, this, &MicAlertsView::announced);

    connect(&mics_, &MicMonitor::issuesChanged, this, &MicAlertsView::refresh);
    // The banners are laid out again after the setting reaches them, since arrange reads their
    // size hints afresh.
    connect(&settings_, &AppSettings::unhingedModeChanged, this, [this] {
        for (MicAlertBanner* banner : row_)
            banner->setUnhinged(settings_.unhingedMode());
        relayout();
    });

    // What shows when the view first appears is not announced.
    shown_ = mics_.issues();
    // These banners appear without a transition, and shown_ already holds them, so the next
    // refresh does not announce them as new.
    for (std::size_t i = 0; i < shown_.size(); ++i)
        addBanner(shown_[i], i, false);
    // Sets the capsule's scale and runs the first layout.
    setScale(1);
}

MicAlertsView::~MicAlertsView()
{
    // The banners go with the widget, after the list that follows them (and those that
    // left without a transition are no longer in it).
    for (MicAlertBanner* banner : findChildren<MicAlertBanner*>(Qt::FindDirectChildrenOnly))
        banner->disconnect(this);
}

// Gives the banner the view's scale, setting and transition before it shows, and returns it so
// refresh can find where it landed.
MicAlertBanner* MicAlertsView::addBanner(const MicIssue& issue, std::size_t at, bool animated)
{
    auto* banner = new MicAlertBanner(issue, this);
    banner->setScale(scale_);
    banner->setUnhinged(settings_.unhingedMode());
    applyTransition(*banner);
    // The position is clamped to the end: asking for 5 in a row of 3 appends at index 3.
    row_.insert(row_.begin() + static_cast<std::ptrdiff_t>(std::min(at, row_.size())), banner);
    // A banner that has left takes its place with it.
    connect(banner, &QObject::destroyed, this, [this, banner] {
        // Banners that refresh already took out of row_ (removed while the view was hidden) are
        // not found here, and the erase does nothing.
        std::erase(row_, banner);
        updateGeometry();
        relayout();
    });
    banner->show();
    banner->appear(animated);
    return banner;
}

void MicAlertsView::setShowsAlerts(bool shows)
{
    // Only a real change refreshes. Switching off refreshes with an empty list, so every banner
    // leaves. Switching on again compares against that empty list, so each dropout or offline
    // receiver present is announced.
    if (shows == showsAlerts_)
        return;
    showsAlerts_ = shows;
    refresh();
}

void MicAlertsView::setScale(double scale)
{
    scale_ = scale;
    for (MicAlertBanner* banner : row_)
        banner->setScale(scale);
    more_->setScale(scale);
    // Banner heights and spacing follow the scale, so the height for a width changes with it.
    updateGeometry();
    relayout();
}

void MicAlertsView::setReducesMotion(bool reduces)
{
    reducesMotion_ = reduces;
    // Later banners get the same transition through addBanner; nothing is laid out again here.
    for (MicAlertBanner* banner : row_)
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
    // The text is the mic's name with bidi controls removed, a space, then the kind's title. For
    // example, before {A dropout} and after {A dropout, B receiver offline, C low battery} give a
    // single text, for B.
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
    // Leaving banners are skipped, so after a refresh this list runs parallel to shown_.
    std::copy_if(row_.begin(), row_.end(), std::back_inserter(list),
        [](const MicAlertBanner* banner) { return !banner->isLeaving(); });
    return list;
}

void MicAlertsView::refresh()
{
    // Monitoring switched off hides the issues without reading them.
    std::vector<MicIssue> issues = showsAlerts_ ? mics_.issues() : std::vector<MicIssue>{};
    // Same ids in the same order means no banner is added, removed or moved; setIssue only passes
    // on the new data, and nothing is announced.
    if (sameIds(issues, shown_)) {
        // Same banners; a name may have changed.
        const std::vector<MicAlertBanner*> current = banners();
        for (std::size_t i = 0; i < current.size() && i < issues.size(); ++i)
            current[i]->setIssue(issues[i]);
        shown_ = std::move(issues);
        relayout();
        return;
    }
    // Announced before the banners change, against the list shown until now.
    for (const QString& text : announcements(shown_, issues))
        announcer_->announce(text);

    // While the view is hidden nothing animates: removed banners leave row_ at once, so relayout
    // does not place them. When animated, a banner stays in row_ until its destroyed handler
    // erases it.
    const bool animated = isVisible();
    std::vector<MicAlertBanner*> current = banners();
    for (MicAlertBanner* banner : current) {
        if (!contains(issues, banner->issue().id())) {
            if (!animated)
                std::erase(row_, banner);
            banner->leave(animated);
        }
    }
    // Place every issue in list order after the banners before it; leaving banners keep
    // their place until they are gone.
    std::size_t at = 0;
    // `at` is the slot just after the previous issue's banner, so leaving banners keep their
    // place. With row_ [A, X leaving, B] and issues [A, C, B]: A stays at 0 and at becomes 1; C is
    // inserted at 1, giving [A, C, X, B] with at at 2; B moves from 3 to 2, giving [A, C, B, X].
    for (const MicIssue& issue : issues) {
        auto found = std::find_if(row_.begin(), row_.end(), [&issue](const MicAlertBanner* banner) {
            return !banner->isLeaving() && banner->issue().id() == issue.id();
        });
        MicAlertBanner* banner = nullptr;
        if (found == row_.end()) {
            banner = addBanner(issue, at, animated);
        } else {
            banner = *found;
            banner->setIssue(issue);
            const auto index = static_cast<std::size_t>(found - row_.begin());
            if (index != at && index < row_.size()) {
                row_.erase(found);
                row_.insert(row_.begin() + static_cast<std::ptrdiff_t>(std::min(at, row_.size())), banner);
            }
        }
        // The banner is searched for again, since the insert or move shifted the indexes.
        at = static_cast<std::size_t>(std::find(row_.begin(), row_.end(), banner) - row_.begin()) + 1;
    }
    shown_ = std::move(issues);
    // The banner count, and with it the row count and height, may have changed.
    updateGeometry();
    relayout();
}

MicAlertRows MicAlertsView::arrange(int width) const
{
    std::vector<MicAlertRows::Banner> widths;
    widths.reserve(row_.size());
    for (const MicAlertBanner* banner : row_)
        widths.push_back({banner->sizeHint().width(), banner->minimumSizeHint().width()});
    const auto spacing = static_cast<int>(std::lround(MicAlertBanner::metrics(scale_).spacing));
    return MicAlertRows::arrange(
        widths, width, spacing, maximumRows, [this](std::size_t count) { return more_->widthFor(count); });
}

int MicAlertsView::rowsHeight(std::size_t rows) const
{
    // For example, with banners 28 high and a gap of 6, three rows take 28 × 3 + 6 × 2 = 96. Rows
    // come from arrange, which gives none without banners, so row_ is never empty past this check.
    if (rows == 0)
        return 0;
    const int banner = row_.front()->sizeHint().height();
    const auto gap = static_cast<int>(std::lround(MicAlertBanner::metrics(scale_).rowSpacing));
    return banner * static_cast<int>(rows) + gap * static_cast<int>(rows - 1);
}

int MicAlertsView::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const std::size_t rows = arrange(width - margins.left() - margins.right()).rows.size();
    // No banners give 0, so the view takes no height even when it has margins.
    return rows == 0 ? 0 : rowsHeight(rows) + margins.top() + margins.bottom();
}

int MicAlertsView::furtherRowsHeight() const
{
    const std::size_t rows = arranged_.rows.size();
    // With the numbers above, three rows give 96 − 28 = 68.
    return rows > 1 ? rowsHeight(rows) - rowsHeight(1) : 0;
}

void MicAlertsView::relayout()
{
    const std::size_t rowsBefore = arranged_.rows.size();
    const QRect inside = contentsRect();
    arranged_ = arrange(inside.width());
    const auto spacing = static_cast<int>(std::lround(MicAlertBanner::metrics(scale_).spacing));
    const auto gap = static_cast<int>(std::lround(MicAlertBanner::metrics(scale_).rowSpacing));
    const int height = row_.empty() ? 0 : row_.front()->sizeHint().height();
    std::vector<bool> placed(row_.size(), false);
    int top = inside.top();
    for (std::size_t r = 0; r < arranged_.rows.size(); ++r) {
        const MicAlertRows::Row& row = arranged_.rows[r];
        // Each row is centred: half the width it leaves unused goes before it, and the width
        // counts the capsule on the last row.
        int left = inside.left() + (inside.width() - arranged_.width(r, spacing)) / 2;
        for (std::size_t i = 0; i < row.widths.size(); ++i) {
            row_[row.first + i]->setGeometry(left, top, row.widths[i], height);
            placed[row.first + i] = true;
            left += row.widths[i] + spacing;
        }
        // `left` already includes the space after the row's last banner, so the capsule follows it
        // at one spacing.
        if (r + 1 == arranged_.rows.size() && arranged_.hidden > 0)
            more_->setGeometry(left, top, arranged_.moreWidth, height);
        top += height + gap;
    }
    // Only banners left out of every row (those the capsule counts) are hidden.
    for (std::size_t i = 0; i < row_.size(); ++i)
        row_[i]->setVisible(placed[i]);

    // The capsule counts the hidden issues that are not on their way out already.
    std::vector<MicIssue> hidden;
    std::vector<QString> titles;
    // The hidden banners are the last `hidden` of row_. Leaving ones among them keep their room
    // but are not counted, so the capsule shows only while at least one of them is staying.
    for (std::size_t i = row_.size() - arranged_.hidden; i < row_.size(); ++i) {
        if (!row_[i]->isLeaving()) {
            hidden.push_back(row_[i]->issue());
            titles.push_back(row_[i]->title());
        }
    }
    more_->setIssues(hidden, titles);
    more_->setVisible(!hidden.empty());
    // Only a change in row count asks the parent layout for a new height and tells the view
    // around.
    if (arranged_.rows.size() != rowsBefore) {
        updateGeometry();
        emit rowsChanged();
    }
}

QSize MicAlertsView::sizeHint() const
{
    // The width comes from the parent, so only the height for the present width matters.
    return QSize(0, heightForWidth(width()));
}

QSize MicAlertsView::minimumSizeHint() const
{
    // The minimum equals the hint, so the layout cannot squeeze rows away.
    return sizeHint();
}

void MicAlertsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void MicAlertsView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Changed contents margins change the width the rows have.
    if (event->type() == QEvent::ContentsRectChange)
        relayout();
}

} // namespace viruro
