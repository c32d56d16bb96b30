/*
 * Builds a scrolling column of rows for the replayed session's cues. The cues are sorted by start,
 * and each gets a row whose click makes the player jump to that cue; a session with no cues gets a
 * placeholder instead. On every position change of the player, the rows are marked afresh by
 * whether their cue's id is among the player's current cues.
 */
#include "views/recordings/ReplayCueList.h"

#include <algorithm>
#include <set>

#include <QBoxLayout>

#include "sessions/SessionPlayer.h"
#include "views/common/ContentUnavailableView.h"
#include "views/recordings/ReplayCueRow.h"

namespace viruro {

std::vector<CueRecord> ReplayCueList::sorted(std::vector<CueRecord> cues)
{
    // A stable sort keeps equal starts in the document's order, which plain std::sort would not
    // promise.
    std::stable_sort(cues.begin(), cues.end(), [](const CueRecord& a, const CueRecord& b) { return a.start < b.start; });
    return cues;
}

ReplayCueList::ReplayCueList(SessionPlayer& player, QWidget* parent) : QScrollArea(parent), player_(player)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 8, 4, 8);
    column->setSpacing(0);
    const std::vector<CueRecord> cues = sorted(player.session().cues);
    if (cues.empty()) {
        empty_ = new ContentUnavailableView(Symbol::listBullet, QStringLiteral("No Cues"),
            QStringLiteral("No QLab cues ran during this session."), content);
        column->addWidget(empty_);
    } else {
        for (const CueRecord& cue : cues) {
            auto* row = new ReplayCueRow(cue, content);
            // The cue is captured by copy, so the jump does not depend on the local vector that
            // ends with the constructor.
            connect(row, &ReplayCueRow::clicked, &player, [&player, cue] { player.jump(cue); });
            column->addWidget(row);
            rows_.push_back(row);
        }
        // The stretch keeps the rows packed at the top when they do not fill the column.
        column->addStretch();
    }
    setWidget(content);

    connect(&player, &SessionPlayer::positionChanged, this, [this] { markCurrent(); });
    // This marks the rows once at the start, before any position change arrives.
    markCurrent();
}

void ReplayCueList::markCurrent()
{
    // With no cues, only the placeholder exists and there is nothing to mark.
    if (rows_.empty())
        return;
    // A set of ids gives each row a single lookup rather than a walk over every current cue.
    std::set<Uuid> current;
    for (const CueRecord& cue : player_.currentCues())
        current.insert(cue.id);
    for (ReplayCueRow* row : rows_)
        row->setCurrent(current.contains(row->cue().id));
}

} // namespace viruro
