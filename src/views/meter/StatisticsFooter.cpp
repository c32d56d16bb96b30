/*
 * Shows Peak, Max and Leq from a DisplayedMeter as three captioned items in one row. refresh
 * re-reads the shown meter's statistics when the footer is built, on every statisticsChanged, when
 * setReplay returns true, and when the locale changes.
 */
#include "views/meter/StatisticsFooter.h"

#include <QBoxLayout>
#include <QEvent>

#include "views/meter/CaptionedValue.h"
#include "views/meter/LevelText.h"
#include "views/common/Typography.h"

namespace viruro {

namespace {

CaptionedValue* statistic(const QString& title, QWidget* parent)
{
    auto* item = new CaptionedValue(title, 8, parent);
    // The object name and the accessible name both equal the title, so each item can be found by
    // its title.
    item->setObjectName(title);
    item->setAccessibleName(title);
    return item;
}

void showStatistic(CaptionedValue& item, const std::optional<double>& value, const QLocale& locale)
{
    // The shown value and the spoken description come from the same optional, so they always
    // agree, including when there is no value.
    item.setValue(LevelText::decibels(value, locale));
    item.setAccessibleDescription(LevelText::spokenDecibels(value, locale));
}

} // namespace

StatisticsFooter::StatisticsFooter(MeterModel& liveMeter, QWidget* parent) : QWidget(parent), meter_(liveMeter)
{
    setFont(Typography::font(TextStyle::body));
    peak_ = statistic(QStringLiteral("Peak"), this);
    max_ = statistic(QStringLiteral("Max"), this);
    leq_ = statistic(QStringLiteral("Leq"), this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(peak_);
    // The stretches push Peak to the leading edge and Leq to the trailing edge, with Max between
    // them.
    row->addStretch();
    row->addWidget(max_);
    row->addStretch();
    row->addWidget(leq_);
    meter_.watch(&MeterModel::statisticsChanged, this, [this] { refresh(); });
    refresh();
}

void StatisticsFooter::setReplay(std::optional<ReplayContext> replay)
{
    // The footer is redrawn only when the DisplayedMeter's setReplay returns true.
    if (meter_.setReplay(std::move(replay)))
        refresh();
}

void StatisticsFooter::refresh()
{
    const LevelStatistics& statistics = meter_->statistics();
    showStatistic(*peak_, statistics.peak(), locale());
    showStatistic(*max_, statistics.maxLevel, locale());
    showStatistic(*leq_, statistics.leq(), locale());
}

void StatisticsFooter::changeEvent(QEvent* event)
{
    // Numbers are reformatted in the new locale, and the event is still passed on to the base
    // class.
    if (event->type() == QEvent::LocaleChange)
        refresh();
    QWidget::changeEvent(event);
}

} // namespace viruro
