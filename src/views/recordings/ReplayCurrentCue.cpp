/*
 * Shows the cue or cues that the player reports at the playhead, refreshed on every position
 * change. The constructor builds a "No cue running" line, a number beside a name of up to two
 * lines, and a count of further running cues. refresh reads the player's current cues anew each
 * time, shows or hides each part, and joins the visible texts through texts into one accessible
 * name, so the screen reader hears what is on screen.
 */
#include "views/recordings/ReplayCurrentCue.h"

#include <algorithm>
#include <cmath>

#include <QBoxLayout>
#include <QFontMetricsF>

#include "sessions/SessionPlayer.h"
#include "views/common/text/FittedText.h"
#include "views/common/PanelCaption.h"
#include "views/common/RoleLabel.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"

namespace viruro {

// `count` is the number of running cues besides the one shown, so three running cues give "and 2
// more running".
QString ReplayCurrentCue::moreRunning(qsizetype count)
{
    return QStringLiteral("and %1 more running").arg(count);
}

ReplayCurrentCue::ReplayCurrentCue(SessionPlayer& player, QWidget* parent) : QWidget(parent), player_(player)
{
    // In a narrow column it ends in an ellipsis as the name does, never cut mid-letter.
    none_ = new FittedText(this);
    none_->setText(QStringLiteral("No cue running"));
    none_->setFont(Typography::font(22));
    none_->setColor(ColorRole::tertiary);
    none_->setAlignment(Qt::AlignLeading);
    QFont numberFont = Typography::font(28, QFont::DemiBold);
    numberFont.setStyleHint(QFont::Monospace);
    number_ = new RoleLabel(QString(), numberFont, ColorRole::primary, this);
    // At most two lines; a longer name ends in an ellipsis.
    name_ = new FittedText(this);
    name_->setFont(Typography::font(22));
    name_->setColor(ColorRole::primary);
    name_->setAlignment(Qt::AlignLeading);
    name_->setMaximumLines(2);
    name_->setMinimumScaleFactor(1);
    more_ = new RoleLabel(QString(), Typography::font(TextStyle::callout), ColorRole::secondary, this);

    // The number and the first line of the name share a baseline.
    auto* cue = new QHBoxLayout;
    cue->setSpacing(10);
    cue->addWidget(number_, 0, Qt::AlignTop);
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(0);
    // Lowers the name by the difference of the two ascents, because both sit at the top of the
    // row; for example, ascents of 26 and 20 give a 6 px spacer. It is clamped at 0 so that a name
    // font taller than the number adds no negative space.
    nameColumn->addSpacing(static_cast<int>(
        std::lround(std::max(0.0, QFontMetricsF(numberFont).ascent() - QFontMetricsF(name_->font()).ascent()))));
    nameColumn->addWidget(name_);
    cue->addLayout(nameColumn, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(PanelCaption::make(QStringLiteral("CUE"), this));
    column->addWidget(none_);
    column->addLayout(cue);
    column->addWidget(more_);
    column->addStretch();

    // No cue state is kept in the widget; each position change asks the player again.
    connect(&player, &SessionPlayer::positionChanged, this, [this] { refresh(); });
    refresh();
}

QStringList ReplayCurrentCue::texts() const
{
    QStringList result{QStringLiteral("CUE")};
    // The caption always comes first. isHidden checks each label's own flag, so the list is right
    // even while the whole widget is not shown.
    if (!none_->isHidden())
        result << none_->text();
    if (!number_->isHidden())
        result << number_->text();
    if (!name_->isHidden())
        result << name_->text();
    if (!more_->isHidden())
        result << more_->text();
    return result;
}

void ReplayCurrentCue::refresh()
{
    const std::vector<CueRecord> cues = player_.currentCues();
    none_->setHidden(!cues.empty());
    if (cues.empty()) {
        number_->hide();
        name_->hide();
        more_->hide();
    } else {
        // Only the last of several running cues is named; the others are only counted.
        const CueRecord& last = cues.back();
        number_->setText(fromOutside(last.number));
        // A cue without a number hides the number label, while the name is shown even when it is
        // empty.
        number_->setHidden(last.number.empty());
        name_->setText(fromOutside(last.name));
        name_->show();
        more_->setText(moreRunning(static_cast<qsizetype>(cues.size()) - 1));
        more_->setHidden(cues.size() < 2);
    }
    // For example "CUE, 12, Overture, and 1 more running", or "CUE, No cue running".
    setAccessibleName(OutsideText::withoutBidiControls(texts().join(QStringLiteral(", "))));
}

} // namespace viruro
