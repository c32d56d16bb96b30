/*
 * Shows the first of QLab's running cues, or why no cue can be shown, and keeps that display
 * current. build creates three panes once: the unavailable message with its remedy, the cue
 * details and the no-cue note. refresh runs on the client's stateChanged and runningCuesChanged
 * signals; it picks the visible pane, fills the cue texts, keeps a copy of the front cue in cue_
 * and starts the timer. The timer drives refreshTiming, which redraws the elapsed and remaining
 * time from that copy. A fade-in plays when the pane or the shown cue's id changes, and the shown*
 * getters read the texts back for the screen reader and for tests.
 */
#include "views/show/CurrentCueView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QPushButton>

#include "views/common/text/DurationText.h"
#include "views/common/text/FittedText.h"
#include "views/common/LinkButton.h"
#include "views/common/RoleLabel.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"
#include "views/common/WindowScale.h"

namespace viruro {

namespace {

// Timer intervals in milliseconds: a playing cue is redrawn every second, a paused one only once
// an hour (3600 × 1000 ms).
constexpr int runningTick = 1000;
constexpr int pausedTick = 3600 * 1000;

// Rounds to whole seconds, with an unroundable value counting as 0, and switches format at 3600 s.
// For example, 75 s goes through minutesSeconds, while 4500 s goes through hoursMinutesSeconds.
QString elapsedText(double seconds)
{
    const std::int64_t whole = DurationText::roundedSeconds(seconds).value_or(0);
    return whole >= 3600 ? DurationText::hoursMinutesSeconds(whole) : DurationText::minutesSeconds(whole, true);
}

// The number and a space go in front only when the cue has a number; cue 3 named Rain gives "3
// Rain", and an unnumbered cue gives its name alone.
QString numberedName(const QLabCue& cue)
{
    const QString name = fromOutside(cue.displayName());
    return cue.number.empty() ? name : fromOutside(cue.number) + QLatin1Char(' ') + name;
}

} // namespace

CurrentCueView::CurrentCueView(QLabClient& qlab, const Clock& clock, Style style, QWidget* parent)
    : QWidget(parent), qlab_(qlab), clock_(clock), style_(style)
{
    timingTimer_.setTimerType(Qt::PreciseTimer);
    connect(&timingTimer_, &QTimer::timeout, this, &CurrentCueView::refreshTiming);
    build();
    connect(&qlab_, &QLabClient::stateChanged, this, &CurrentCueView::refresh);
    connect(&qlab_, &QLabClient::runningCuesChanged, this, &CurrentCueView::refresh);
    refresh();
}

CurrentCueView::~CurrentCueView() = default;

// connected and disconnected share the not-connected text; in the connected state refresh hides
// the unavailable pane, so that message is only set, not seen. The line after the switch covers
// values outside the enum.
QString CurrentCueView::unavailableMessage(QLabClient::State state)
{
    switch (state) {
    case QLabClient::State::off:
        return QStringLiteral("QLab monitoring is off.");
    case QLabClient::State::connecting:
        return QStringLiteral("Connecting to QLab\u2026");
    case QLabClient::State::noWorkspace:
        return QStringLiteral("Open a workspace in QLab to see cues.");
    case QLabClient::State::passcodeRequired:
        return QStringLiteral("QLab needs a passcode for this workspace.");
    case QLabClient::State::connected:
    case QLabClient::State::disconnected:
        return QStringLiteral("QLab isn't currently connected.");
    }
    return QStringLiteral("QLab isn't currently connected.");
}

// disconnected and noWorkspace offer the Reconnect button, passcodeRequired and off offer the
// settings link, and connecting and connected offer neither.
CurrentCueView::Remedy CurrentCueView::remedy(QLabClient::State state)
{
    switch (state) {
    case QLabClient::State::disconnected:
    case QLabClient::State::noWorkspace:
        return Remedy::reconnect;
    case QLabClient::State::passcodeRequired:
    case QLabClient::State::off:
        return Remedy::settings;
    case QLabClient::State::connecting:
    case QLabClient::State::connected:
        return Remedy::none;
    }
    return Remedy::none;
}

// The parts are joined by single spaces: the play state, a middle dot and the elapsed time, then a
// second dot and the remaining time after a minus sign, added only when the cue reports a
// remaining time. Remaining time always uses minutesSeconds, even past an hour, unlike
// elapsedText.
QString CurrentCueView::timingText(const QLabCue& cue, Date at)
{
    QStringList parts{cue.isPaused ? QStringLiteral("Paused") : QStringLiteral("Playing"), QStringLiteral("\u00B7"),
        elapsedText(cue.elapsed(at))};
    if (const auto remaining = cue.remaining(at)) {
        const std::int64_t whole = DurationText::roundedSeconds(*remaining).value_or(0);
        parts << QStringLiteral("\u00B7") << QStringLiteral("\u2212") + DurationText::minutesSeconds(whole, true);
    }
    return parts.join(QLatin1Char(' '));
}

QString CurrentCueView::moreText(std::size_t others)
{
    return QStringLiteral("+%1 more playing").arg(others);
}

// Each other cue goes through numberedName, and the locale's own list joining supplies the
// separators and the final conjunction.
QString CurrentCueView::alsoPlayingText(const QLabCues& others, const QLocale& locale)
{
    QStringList names;
    for (const QLabCue& cue : others)
        names << numberedName(cue);
    return QStringLiteral("Also playing: ") + locale.createSeparatedList(names);
}

// In show mode, number, name, timing and others are stacked and centred. In regular mode, number
// and name share one baseline-aligned row in which only the name stretches. Fonts are left to
// applySizes, which must run after every label exists.
void CurrentCueView::build()
{
    const Qt::Alignment alignment = style_.isShowMode ? Qt::AlignHCenter : Qt::AlignLeft;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    unavailable_ = new QWidget(this);
    auto* unavailableLayout = new QVBoxLayout(unavailable_);
    unavailableLayout->setContentsMargins(0, 0, 0, 0);
    unavailableLayout->setSpacing(8);
    message_ = new RoleLabel(ColorRole::secondary, unavailable_);
    message_->setWordWrap(true);
    message_->setAlignment(alignment);
    reconnect_ = new QPushButton(QStringLiteral("Reconnect"), unavailable_);
    reconnect_->setFont(Typography::font(TextStyle::callout));
    connect(reconnect_, &QPushButton::clicked, &qlab_, &QLabClient::reconnect);
    settingsLink_ = new LinkButton(ColorRole::accent, unavailable_);
    settingsLink_->setText(QStringLiteral("QLab Settings\u2026"));
    settingsLink_->setFont(Typography::font(TextStyle::callout));
    connect(settingsLink_, &QAbstractButton::clicked, this, &CurrentCueView::settingsRequested);
    unavailableLayout->addWidget(message_);
    unavailableLayout->addWidget(reconnect_, 0, alignment);
    unavailableLayout->addWidget(settingsLink_, 0, alignment);
    outer->addWidget(unavailable_);

    details_ = new QWidget(this);
    details_->setAccessibleDescription(QStringLiteral("Current cue"));
    detailsLayout_ = new QVBoxLayout(details_);
    detailsLayout_->setContentsMargins(0, 0, 0, 0);
    number_ = new RoleLabel(ColorRole::secondary, details_);
    name_ = new FittedText(details_);
    timing_ = new RoleLabel(ColorRole::secondary, details_);
    others_ = new FittedText(details_);
    others_->setColor(ColorRole::tertiary);
    if (style_.isShowMode) {
        number_->setAlignment(Qt::AlignHCenter);
        name_->setMaximumLines(2);
        name_->setMinimumScaleFactor(0.6);
        timing_->setAlignment(Qt::AlignHCenter);
        detailsLayout_->addWidget(number_);
        detailsLayout_->addWidget(name_);
        detailsLayout_->addWidget(timing_);
        detailsLayout_->addWidget(others_);
    } else {
        name_->setAlignment(Qt::AlignLeft);
        others_->setAlignment(Qt::AlignLeft);
        detailsLayout_->setSpacing(5);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(number_, 0, Qt::AlignBaseline);
        row->addWidget(name_, 1, Qt::AlignBaseline);
        detailsLayout_->addLayout(row);
        detailsLayout_->addWidget(timing_);
        detailsLayout_->addWidget(others_);
    }
    outer->addWidget(details_);

    noCue_ = new RoleLabel(QStringLiteral("No cue playing"), ColorRole::tertiary, this);
    noCue_->setAlignment(alignment);
    outer->addWidget(noCue_);
    // The trailing stretch keeps whichever pane is visible at the top instead of letting it
    // spread.
    outer->addStretch(1);
    applySizes();
}

// The regular style ignores the scale, so it stays 1; an unchanged scale skips rebuilding the
// fonts.
void CurrentCueView::setScale(double scale)
{
    if (!style_.isShowMode || scale == style_.scale)
        return;
    style_.scale = scale;
    applySizes();
}

// In show mode each point size and the details spacing go through WindowScale::scaled with the
// current scale, while the message keeps a fixed text style. Regular mode uses text styles only
// and keeps the spacing of 5 that build set.
void CurrentCueView::applySizes()
{
    const double s = style_.scale;
    if (style_.isShowMode) {
        message_->setFont(Typography::font(TextStyle::title2));
        number_->setFont(Typography::font(WindowScale::scaled(56, s), QFont::DemiBold));
        name_->setFont(Typography::font(WindowScale::scaled(34, s), QFont::DemiBold));
        timing_->setFont(Typography::font(WindowScale::scaled(17, s)));
        timing_->setContentsMargins(0, WindowScale::scaled(2, s), 0, 0);
        others_->setFont(Typography::font(WindowScale::scaled(14, s)));
        noCue_->setFont(Typography::font(WindowScale::scaled(34, s), QFont::DemiBold));
        detailsLayout_->setSpacing(WindowScale::scaled(6, s));
    } else {
        message_->setFont(Typography::font(TextStyle::title3));
        const QFont title = Typography::font(TextStyle::title2, QFont::DemiBold);
        number_->setFont(title);
        name_->setFont(title);
        timing_->setFont(Typography::font(TextStyle::subheadline));
        others_->setFont(Typography::font(TextStyle::caption));
        noCue_->setFont(title);
    }
}

// Only the connected state can show a cue; every other state leaves the content unavailable.
// Resetting cue_ first means a cue from an earlier refresh never outlives a state change or an
// emptied cue list.
void CurrentCueView::refresh()
{
    const QLabClient::State state = qlab_.state();
    Content content = Content::unavailable;
    cue_.reset();
    if (state == QLabClient::State::connected) {
        const QLabCues& cues = qlab_.runningCues();
        content = cues.empty() ? Content::noCue : Content::cue;
        if (!cues.empty())
            cue_ = cues.front();
    }

    // The message and remedy are updated even while their pane is hidden, so they are already
    // right when it appears.
    message_->setText(unavailableMessage(state));
    const Remedy way = remedy(state);
    reconnect_->setVisible(way == Remedy::reconnect);
    settingsLink_->setVisible(way == Remedy::settings);
    unavailable_->setAccessibleName(message_->text());

    if (cue_) {
        const QLabCues& cues = qlab_.runningCues();
        // Every running cue after the front one counts as another. Show mode gives only their
        // count, and regular mode lists their numbered names.
        const QLabCues others(cues.begin() + 1, cues.end());
        number_->setText(fromOutside(cue_->number));
        number_->setVisible(!cue_->number.empty());
        name_->setText(fromOutside(cue_->displayName()));
        others_->setText(others.empty() ? QString()
                : style_.isShowMode     ? moreText(others.size())
                                        : alsoPlayingText(others));
        others_->setVisible(!others.empty());
        // Starting the timer again on each refresh switches the interval when the cue pauses or
        // resumes. refreshTiming runs at once so the text is right before the first tick.
        timingTimer_.start(cue_->isPaused ? pausedTick : runningTick);
        refreshTiming();
    } else {
        timingTimer_.stop();
    }

    // Both comparisons are taken before content_ and shownCueID_ are overwritten. A refresh that
    // keeps the same pane and the same cue id, such as a pause, therefore updates the texts
    // without fading.
    const bool contentChanged = content != content_;
    const std::optional<std::string> cueID = cue_ ? std::optional(cue_->id) : std::nullopt;
    const bool cueChanged = cueID != shownCueID_;
    content_ = content;
    shownCueID_ = cueID;
    unavailable_->setVisible(content == Content::unavailable);
    details_->setVisible(content == Content::cue);
    noCue_->setVisible(content == Content::noCue);
    if (contentChanged || cueChanged) {
        QWidget* shown = content == Content::unavailable ? unavailable_
            : content == Content::cue                    ? details_
                                                         : noCue_;
        fadeIn(shown);
    }
}

// The spoken label reads as "Cue N, name, timing", followed by the others line only when it is
// visible within details_. isVisibleTo keeps that test independent of whether the window itself is
// on screen.
void CurrentCueView::refreshTiming()
{
    if (!cue_)
        return;
    timing_->setText(timingText(*cue_, clock_.now()));
    QStringList spoken;
    if (!cue_->number.empty())
        spoken << QStringLiteral("Cue ") + QString::fromStdString(cue_->number);
    spoken << QString::fromStdString(cue_->displayName()) << timing_->text();
    if (others_->isVisibleTo(details_))
        spoken << others_->text();
    details_->setAccessibleName(OutsideText::withoutBidiControls(spoken.join(QStringLiteral(", "))));
}

// Nothing is animated while the view itself is hidden. refresh has already stored the new
// content_, so gentle is true for any non-cue pane or under reduced motion and gives 200 ms; a cue
// fades over 400 ms.
void CurrentCueView::fadeIn(QWidget* widget)
{
    if (!isVisible())
        return;
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    // The animation is a child of the effect and deletes itself when stopped. The effect belongs
    // to the widget until the finished handler clears it.
    auto* animation = new QPropertyAnimation(effect, "opacity", effect);
    const bool gentle = reducesMotion_ || content_ != Content::cue;
    animation->setDuration(gentle ? 200 : 400);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The effect would cost a redirected paint on every later update, so it goes once done.
    connect(animation, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Each getter returns empty text unless the cue pane is the current content. The number and others
// lines must also be visible within details_, mirroring what refresh hid.
QString CurrentCueView::shownNumber() const
{
    return content_ == Content::cue && number_->isVisibleTo(details_) ? number_->text() : QString();
}

QString CurrentCueView::shownName() const
{
    return content_ == Content::cue ? name_->text() : QString();
}

QString CurrentCueView::shownTiming() const
{
    return content_ == Content::cue ? timing_->text() : QString();
}

QString CurrentCueView::shownOthers() const
{
    return content_ == Content::cue && others_->isVisibleTo(details_) ? others_->text() : QString();
}

QString CurrentCueView::shownMessage() const
{
    switch (content_) {
    case Content::unavailable:
        return message_->text();
    case Content::noCue:
        return noCue_->text();
    case Content::cue:
        return {};
    }
    return {};
}

// The remedy is read back from which button refresh left visible, and only while the unavailable
// pane is current.
CurrentCueView::Remedy CurrentCueView::shownRemedy() const
{
    if (content_ != Content::unavailable)
        return Remedy::none;
    return reconnect_->isVisibleTo(unavailable_) ? Remedy::reconnect
        : settingsLink_->isVisibleTo(unavailable_) ? Remedy::settings
                                                   : Remedy::none;
}

} // namespace viruro
