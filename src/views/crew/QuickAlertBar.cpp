/*
 * Lays out a heading with a mic picker and a grid of one button per quick alert, and sends the
 * chosen alert through the crew link. A button click calls send with the picked mic name and the
 * running cue's label. The picker is rebuilt whenever the mic monitor's channel names change. The
 * button grid is rebuilt only when the number of columns that fit the width changes, and the whole
 * bar is enabled or disabled on each link status change.
 */
#include "views/crew/QuickAlertBar.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "crew/CrewLink.h"
#include "views/common/color/ButtonTint.h"
#include "views/common/LeadingButton.h"
#include "views/common/RoleLabel.h"
#include "views/common/Symbol.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"

namespace viruro {

QuickAlertBar::QuickAlertBar(CrewLink& crew, const MicMonitor& mics,
    std::function<std::optional<std::string>()> currentCue, QWidget* parent)
    : QWidget(parent), crew_(crew), mics_(mics), currentCue_(std::move(currentCue))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* heading = new QHBoxLayout();
    heading->addWidget(
        new RoleLabel(QStringLiteral("Quick alerts"), Typography::font(TextStyle::caption), ColorRole::secondary, this));
    heading->addStretch(1);
    picker_ = new QComboBox(this);
    picker_->setAccessibleName(QStringLiteral("Mic"));
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker_->setFont(Typography::font(TextStyle::caption));
    heading->addWidget(picker_);
    column->addLayout(heading);

    grid_ = new QGridLayout();
    grid_->setSpacing(spacing);
    // Buttons are stored by the alert's enum value, which is how button() finds them; at() throws
    // for a value past the array's end.
    for (QuickAlert alert : allQuickAlerts) {
        const QString title = QString::fromLatin1(viruro::title(alert));
        const std::optional<Symbol> symbol = Symbols::named(QString::fromLatin1(systemImage(alert)));
        auto* button = new LeadingButton(title, this);
        if (symbol)
            button->setIcon(Symbols::icon(*symbol, isUrgent(alert) ? ColorRole::red : ColorRole::primary));
        button->setToolTip(isUrgent(alert) ? QStringLiteral("Urgent: flashes every screen until acknowledged") : title);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (isUrgent(alert))
            tintButtonText(*button, ColorRole::red);
        connect(button, &QPushButton::clicked, this, [this, alert] { send(alert); });
        buttons_.at(static_cast<std::size_t>(alert)) = button;
    }
    column->addLayout(grid_);

    // Ignores the index changes that clearing and refilling the picker cause, so a rebuild never
    // overwrites the chosen name. An index of -1 comes when nothing is selected.
    connect(picker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!rebuilding_ && index >= 0)
            micName_ = picker_->itemData(index).toString();
    });
    connect(&mics_, &MicMonitor::channelNamesChanged, this, &QuickAlertBar::rebuildPicker);
    connect(&crew_, &CrewLink::statusChanged, this, &QuickAlertBar::refreshEnabled);
    // The picker is built first, then the grid. placedColumns_ starts at 0 and columns returns at
    // least 1, so this first placement always happens.
    rebuildPicker();
    placeButtons();
    refreshEnabled();
}

void QuickAlertBar::setMicName(const QString& name)
{
    micName_ = name;
    rebuildPicker();
}

QString QuickAlertBar::pickerToolTip(const MicChannelNames& names)
{
    return names.empty() ? QStringLiteral("Mic names appear once Viruro Live is watching your Sennheiser receivers")
                         : QStringLiteral("The radio mic for Mic dead and Swapping pack");
}

int QuickAlertBar::columns(int width)
{
    // With spacing 6 and a minimum width of 120, a width of 400 gives 406 / 126 = 3 columns; any
    // width under 120 still gives 1.
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

void QuickAlertBar::send(QuickAlert alert)
{
    // An empty name sends no mic, and an unset cue function sends no cue.
    std::optional<std::string> mic;
    if (!micName_.isEmpty())
        mic = micName_.toStdString();
    crew_.send(text(alert, mic), isUrgent(alert), alert, currentCue_ ? currentCue_() : std::nullopt);
}

void QuickAlertBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void QuickAlertBar::rebuildPicker()
{
    rebuilding_ = true;
    picker_->clear();
    picker_->addItem(QStringLiteral("No mic"), QString());
    const MicChannelNames& names = mics_.channelNames();
    // The separator goes right after "No mic", and only when names follow it.
    if (!names.empty())
        picker_->insertSeparator(1);
    for (const std::string& name : names) {
        // The text is the name prepared for display; the item data keeps the name as received,
        // which findData and micName_ compare.
        picker_->addItem(fromOutside(name), QString::fromStdString(name));
    }
    // A chosen name that is no longer offered stays chosen; the picker then shows none.
    picker_->setCurrentIndex(micName_.isEmpty() ? 0 : picker_->findData(micName_));
    picker_->setToolTip(pickerToolTip(names));
    rebuilding_ = false;
}

void QuickAlertBar::placeButtons()
{
    const int count = columns(width());
    if (count == placedColumns_)
        return;
    placedColumns_ = count;
    // Every button is taken out and the stretch is cleared on every column the grid has had, since
    // the grid's column count does not shrink when fewer columns are used.
    for (QPushButton* button : buttons_)
        grid_->removeWidget(button);
    for (int column = 0; column < grid_->columnCount(); ++column)
        grid_->setColumnStretch(column, 0);
    // Buttons fill row by row: with 3 columns, the fifth button (index 4) lands in row 1, column
    // 1.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        grid_->addWidget(buttons_[i], static_cast<int>(i) / count, static_cast<int>(i) % count);
    for (int column = 0; column < count; ++column)
        grid_->setColumnStretch(column, 1);
}

void QuickAlertBar::refreshEnabled()
{
    // Only status changes call this, so the enabled state follows the link's status signal.
    setEnabled(crew_.isConnectedEnoughToSend());
}

} // namespace viruro
