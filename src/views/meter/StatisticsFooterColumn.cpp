/*
 * Lays out Peak, Max and Leq of a DisplayedMeter as a grid of right-aligned title and value
 * labels. refresh writes each row's text and accessible names from the shown meter's statistics.
 * It runs when the column is built, on statisticsChanged, and when setReplay returns true.
 * values() reads back what the labels show.
 */
#include "views/meter/StatisticsFooterColumn.h"

#include <QGridLayout>

#include "views/meter/LevelText.h"
#include "views/common/RoleLabel.h"
#include "views/common/Typography.h"

namespace viruro {

namespace {

// Index i means the same row in rowTitles, titles_, values_ and the levels array built in refresh,
// so values() returns its texts in this order.
const std::array<QString, 3> rowTitles{QStringLiteral("Peak"), QStringLiteral("Max"), QStringLiteral("Leq")};

} // namespace

StatisticsFooterColumn::StatisticsFooterColumn(MeterModel& liveMeter, QWidget* parent)
    : QWidget(parent), meter_(liveMeter)
{
    setToolTip(QStringLiteral("From the start of the recording to the playhead"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    // The grid is pushed to the right and centred vertically when the widget is wider or taller
    // than it needs.
    grid->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = Typography::font(TextStyle::body);
    // This only asks for fixed-width digits, so that values of the same length line up. The font
    // actually chosen may differ.
    digits.setStyleHint(QFont::Monospace);
    for (std::size_t row = 0; row < rowTitles.size(); ++row) {
        titles_[row] = new RoleLabel(rowTitles[row], Typography::font(TextStyle::body), ColorRole::secondary, this);
        values_[row] = new RoleLabel(QString(), digits, ColorRole::primary, this);
        // Both columns are right-aligned, so each title ends at its column's edge and the numbers
        // line up on their last digit.
        grid->addWidget(titles_[row], int(row), 0, Qt::AlignRight);
        grid->addWidget(values_[row], int(row), 1, Qt::AlignRight);
    }
    meter_.watch(&MeterModel::statisticsChanged, this, [this] { refresh(); });
    refresh();
}

void StatisticsFooterColumn::setReplay(std::optional<ReplayContext> replay)
{
    if (meter_.setReplay(std::move(replay)))
        refresh();
}

QStringList StatisticsFooterColumn::values() const
{
    QStringList result;
    for (const RoleLabel* value : values_)
        result << value->text();
    return result;
}

void StatisticsFooterColumn::refresh()
{
    const LevelStatistics& statistics = meter_->statistics();
    const std::array<std::optional<double>, 3> levels{statistics.peak(), statistics.maxLevel, statistics.leq()};
    for (std::size_t row = 0; row < levels.size(); ++row) {
        values_[row]->setText(LevelText::decibels(levels[row]));
        // The title and its value are read as one.
        values_[row]->setAccessibleName(rowTitles[row]);
        values_[row]->setAccessibleDescription(LevelText::spokenDecibels(levels[row]));
        titles_[row]->setAccessibleName(rowTitles[row] + QStringLiteral(" ") + LevelText::spokenDecibels(levels[row]));
    }
}

} // namespace viruro
