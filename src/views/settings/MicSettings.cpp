/*
 * Builds the Mics settings pane: two warning switches that write AppSettings, and a receiver list
 * that mirrors MicMonitor. refresh handles the switches. Whenever the monitor's receivers or
 * problems change, rebuildReceivers drops every receiver row and makes one per receiver, with a
 * placeholder label when there are none. Each row's Remove button asks the monitor to remove its
 * receiver by id. Add Receiver opens at most one AddReceiverSheet at a time.
 */
#include "views/settings/MicSettings.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QPushButton>

#include "mics/MicMonitor.h"
#include "model/AppSettings.h"
#include "views/common/RoleLabel.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"
#include "views/settings/AddReceiverSheet.h"
#include "views/settings/DestructiveButton.h"
#include "views/settings/MicSettingsList.h"
#include "views/settings/SettingsSection.h"

namespace viruro {

MicSettings::MicSettings(AppSettings& settings, MicMonitor& mics, QWidget* parent)
    : SettingsForm(parent), settings_(settings), mics_(mics)
{
    SettingsSection* warnings = addSection();
    monitoring_ = new QCheckBox(QStringLiteral("Warn about radio mic dropouts"), this);
    monitoring_->setObjectName(QStringLiteral("micMonitoring"));
    warnings->addRow(monitoring_);
    connect(monitoring_, &QCheckBox::clicked, &settings_, &AppSettings::setMicMonitoringEnabled);
    lowBattery_ = new QCheckBox(QStringLiteral("Also warn about low batteries"), this);
    lowBattery_->setObjectName(QStringLiteral("micLowBattery"));
    warnings->addRow(lowBattery_);
    connect(lowBattery_, &QCheckBox::clicked, &settings_, &AppSettings::setMicLowBatteryWarnings);
    warnings->setFooter(QStringLiteral(
        "Nothing is shown while mics are fine. A mic only counts as dropped out if it had signal first, so packs "
        "that are switched off aren't flagged. Viruro Live only reads from receivers and works alongside WSM."));

    SettingsSection* receivers = addSection(QStringLiteral("Receivers"));
    empty_ = new RoleLabel(QStringLiteral("No receivers added yet."), ColorRole::secondary, this);
    empty_->setObjectName(QStringLiteral("noReceivers"));
    receivers->addRow(empty_);
    list_ = new MicSettingsList(this);
    // rows_ points at the list's inner layout, where rebuildReceivers takes and adds rows
    // directly.
    rows_ = &list_->rows();
    receivers->addRow(list_);
    add_ = new QPushButton(QStringLiteral("Add Receiver…"), this);
    add_->setObjectName(QStringLiteral("addReceiver"));
    add_->setAutoDefault(false);
    // The button sits in its own row with a trailing stretch, so it keeps its natural width
    // instead of filling the row.
    auto* addRow = new QWidget(this);
    auto* addLine = new QHBoxLayout(addRow);
    addLine->setContentsMargins(0, 0, 0, 0);
    addLine->addWidget(add_);
    addLine->addStretch(1);
    receivers->addRow(addRow);
    connect(add_, &QPushButton::clicked, this, &MicSettings::addReceiver);

    connect(&settings_, &AppSettings::micMonitoringEnabledChanged, this, &MicSettings::refresh);
    connect(&settings_, &AppSettings::micLowBatteryWarningsChanged, this, &MicSettings::refresh);
    connect(&mics_, &MicMonitor::receiversChanged, this, &MicSettings::rebuildReceivers);
    connect(&mics_, &MicMonitor::problemsChanged, this, &MicSettings::rebuildReceivers);
    // Both are run once so the switches and the list start from current state.
    refresh();
    rebuildReceivers();
}

QString MicSettings::detail(const MicReceiver& receiver)
{
    return fromView(title(receiver.kind)) + QStringLiteral(" · ") + QString::fromStdString(receiver.host);
}

QString MicSettings::name(const MicReceiver& receiver)
{
    // An empty label falls back to the host address.
    return QString::fromStdString(receiver.label.empty() ? receiver.host : receiver.label);
}

void MicSettings::addReceiver()
{
    // sheet_ is a QPointer, and the sheet deletes itself on close, so a click while it is open
    // does nothing and a click after it closes makes a new one.
    if (sheet_)
        return;
    sheet_ = new AddReceiverSheet(mics_, this);
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->open();
}

void MicSettings::refresh()
{
    monitoring_->setChecked(settings_.micMonitoringEnabled());
    // Greyed out, the battery switch keeps its value for when warnings come back.
    lowBattery_->setChecked(settings_.micLowBatteryWarnings());
    // The battery switch can be changed only while dropout warnings are on.
    lowBattery_->setEnabled(settings_.micMonitoringEnabled());
}

void MicSettings::rebuildReceivers()
{
    // The Remove button that asked for this rebuild is still inside its click: the old rows
    // go once the event loop is back.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            // Hiding the row at once removes it from view now, even though its deletion waits.
            row->hide();
            row->deleteLater();
        }
        // This deletes only the layout item; the widget is left to deleteLater.
        delete item;
    }
    // Rows follow the monitor's receiver order.
    for (const MicReceiver& receiver : mics_.receivers())
        rows_->addWidget(receiverRow(receiver));
    // Exactly one of the placeholder and the list is visible.
    empty_->setVisible(mics_.receivers().empty());
    list_->setVisible(!mics_.receivers().empty());
    // rowsChanged has the list recompute its height hint for the new rows.
    list_->rowsChanged();
}

QWidget* MicSettings::receiverRow(const MicReceiver& receiver)
{
    // Rows are parented to the list's scrolled content widget.
    auto* row = new QWidget(list_->widget());
    row->setObjectName(QStringLiteral("receiverRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* title = new RoleLabel(name(receiver), ColorRole::primary, row);
    title->setObjectName(QStringLiteral("receiverName"));
    lines->addWidget(title);
    const QFont caption = Typography::font(TextStyle::caption);
    auto* detailLine = new RoleLabel(detail(receiver), caption, ColorRole::secondary, row);
    detailLine->setObjectName(QStringLiteral("receiverDetail"));
    lines->addWidget(detailLine);
    // Only a receiver with an entry in problems() gets a third, word-wrapped orange line with that
    // text.
    const auto problem = mics_.problems().find(receiver.id);
    if (problem != mics_.problems().end()) {
        auto* problemLine = new RoleLabel(QString::fromStdString(problem->second), caption, ColorRole::orange, row);
        problemLine->setObjectName(QStringLiteral("receiverProblem"));
        problemLine->setWordWrap(true);
        lines->addWidget(problemLine);
    }
    line->addLayout(lines, 1);

    auto* remove = new QPushButton(QStringLiteral("Remove"), row);
    remove->setObjectName(QStringLiteral("removeReceiver"));
    remove->setFlat(true);
    remove->setAutoDefault(false);
    // Every button reads just "Remove", so its accessible description carries the receiver's name.
    remove->setAccessibleDescription(name(receiver));
    markDestructive(*remove);
    line->addWidget(remove, 0, Qt::AlignVCenter);
    // The handler captures only the id by value, and the monitor looks up the receiver by id at
    // click time.
    const Uuid id = receiver.id;
    connect(remove, &QPushButton::clicked, this, [this, id] { mics_.removeReceiver(id); });
    return row;
}

} // namespace viruro
