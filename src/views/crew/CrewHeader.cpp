/*
 * Shows the crew's station names in a wrapping caption label, with the link's state label beside
 * them, and turns the row into a column when the header is too narrow for both. The names follow
 * the link's stationsChanged signal through refresh. The state's signals and every resize go to
 * arrange, which changes the layout direction and the state label's alignment only when the choice
 * between row and column flips.
 */
#include "views/crew/CrewHeader.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QResizeEvent>

#include "views/common/RoleLabel.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"
#include "views/crew/CrewStatusLabel.h"

namespace viruro {

CrewHeader::CrewHeader(const CrewLink& crew, QWidget* parent) : QWidget(parent), crew_(crew)
{
    auto* row = new QHBoxLayout(this);
    row_ = row;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QFont caption = Typography::font(TextStyle::caption);
    stations_ = new RoleLabel(QString(), caption, ColorRole::secondary, this);
    stations_->setWordWrap(true);
    // At most two lines of names.
    stations_->setMaximumHeight(QFontMetrics(caption).lineSpacing() * 2);
    stations_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(stations_, 1, Qt::AlignTop);
    // The state label is made here, before the connections below, so its own slots run first on
    // the shared signals and arrange measures its new size hint.
    status_ = new CrewStatusLabel(crew, this);
    row->addWidget(status_, 0, Qt::AlignTop);
    connect(&crew, &CrewLink::stationsChanged, this, &CrewHeader::refresh);
    // After the state's own label has taken the new words.
    for (auto changed : {&CrewLink::statusChanged, &CrewLink::isReceivingChanged, &CrewLink::nameClashChanged})
        connect(&crew, changed, this, &CrewHeader::arrange);
    // Run once here, because the signals only report later changes.
    refresh();
    arrange();
}

bool CrewHeader::stacksStatus() const
{
    return row_->direction() == QBoxLayout::TopToBottom;
}

void CrewHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void CrewHeader::arrange()
{
    // It fits when the names keep at least 120 beside the state. With spacing 8 and a state hint
    // 150 wide, a width of 278 or more keeps one row.
    const bool fits = width() >= minimumStationsWidth + row_->spacing() + status_->sizeHint().width();
    const QBoxLayout::Direction direction = fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Returning early when nothing changed avoids resetting the direction and alignment on every
    // resize.
    if (direction == row_->direction())
        return;
    row_->setDirection(direction);
    row_->setAlignment(status_, fits ? Qt::AlignTop : Qt::AlignLeading);
}

QString CrewHeader::stationsText(const StationNames& stations)
{
    if (stations.empty())
        return QStringLiteral("Just you so far");
    QStringList names;
    for (const std::string& station : stations)
        names << fromOutside(station);
    // Two stations, FOH and Stage, give "FOH · Stage".
    return names.join(QStringLiteral(" \u00B7 "));
}

void CrewHeader::refresh()
{
    stations_->setText(stationsText(crew_.stations()));
}

} // namespace viruro
