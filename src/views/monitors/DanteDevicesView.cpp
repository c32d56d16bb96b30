/*
 * Builds the Dante devices window: a toolbar with a remove-offline action, an interruption note,
 * and a stack of three pages for monitoring off, no devices found, or a splitter with the device
 * table above the dropout log. refresh picks the page from the monitoring setting and the device
 * list, loads the table and the log from the monitor, and shows the toolbar and note as the page
 * allows. Roster changes go through scheduleRefresh, which queues one refresh until it runs; the
 * setting and interruption changes refresh at once. registerWindow adds a factory that builds the
 * window when it is opened.
 */
#include "views/monitors/DanteDevicesView.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QSplitter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include "dante/DanteMonitor.h"
#include "model/AppSettings.h"
#include "views/common/ContentUnavailableView.h"
#include "views/common/SymbolLine.h"
#include "views/common/TableColumnWidths.h"
#include "views/common/WindowRegistry.h"
#include "views/monitors/DanteDeviceTableModel.h"
#include "views/monitors/DropoutLog.h"

namespace viruro {

namespace {

// One entry per table column in the model's column order, handed to applyColumnWidths below.
const std::vector<ColumnWidth> deviceColumnWidths{
    {70, 80, 100}, // status
    {120, 170},    // name
    {70, 100},     // model
    {90, 140},     // manufacturer
    {100, 120},    // IP address
    {60, 80},      // firmware
};

// An address opens in a read-only field, so its text can be selected and copied.
class CopyableTextDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every editor is a frameless read-only line edit; QStyledItemDelegate fills it from the
    // model's edit role.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* field = new QLineEdit(parent);
        field->setReadOnly(true);
        field->setFrame(false);
        return field;
    }
    // Empty, so nothing in the field is ever written back to the model.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
};

} // namespace

DanteDevicesView::DanteDevicesView(const AppSettings& settings, DanteMonitor& dante, QWidget* parent)
    : QWidget(parent), settings_(settings), dante_(dante)
{
    setMinimumSize(680, 320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    toolbar_ = new QToolBar(this);
    toolbar_->setMovable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The expanding spacer pushes the action to the toolbar's right end.
    auto* spacer = new QWidget(toolbar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    removeOffline_ = toolbar_->addAction(QStringLiteral("Remove Offline Devices"));
    removeOffline_->setToolTip(QStringLiteral("Forget devices that are no longer on the network"));
    connect(removeOffline_, &QAction::triggered, &dante_, &DanteMonitor::removeOfflineDevices);
    updateIcon();
    column->addWidget(toolbar_);

    interruptionRow_ = new QWidget(this);
    auto* note = new QHBoxLayout(interruptionRow_);
    note->setContentsMargins(12, 6, 12, 6);
    interruption_ = new SymbolLine(interruptionRow_);
    note->addWidget(interruption_);
    column->addWidget(interruptionRow_);

    // Created without a parent; adding it to the column layout below gives it one.
    stack_ = new QStackedLayout();
    off_ = new ContentUnavailableView(Symbol::networkSlash, QStringLiteral("Dante Monitoring Is Off"),
        QStringLiteral("Turn it on in Settings \u203A QLab."), this);
    empty_ = new ContentUnavailableView(Symbol::network, QStringLiteral("No Dante Devices Found"),
        QStringLiteral("Dante devices on this computer's network will appear here automatically."), this);

    split_ = new QSplitter(Qt::Vertical, this);
    split_->setChildrenCollapsible(false);
    table_ = new QTableView(split_);
    // The model reads palette and pixel ratio from the table, which also owns it.
    model_ = new DanteDeviceTableModel(*table_, table_);
    table_->setModel(model_);
    table_->setMinimumHeight(160);
    // With no selection or focus, a double click is the one way into a cell, and only address
    // cells with a known address are editable.
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setItemDelegateForColumn(DanteDeviceTableModel::address, new CopyableTextDelegate(table_));
    table_->setSortingEnabled(false);
    table_->setWordWrap(false);
    // Eliding in the middle keeps both ends of long names and addresses visible.
    table_->setTextElideMode(Qt::ElideMiddle);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    table_->verticalHeader()->hide();
    table_->setAccessibleName(QStringLiteral("Dante devices"));
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setSectionsMovable(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The name takes the width the window has to spare, and gives it back down to the
    // smallest window, where every column still fits.
    applyColumnWidths(*table_, deviceColumnWidths, DanteDeviceTableModel::name);
    log_ = new DropoutLog(split_);
    log_->setMinimumHeight(90);
    split_->addWidget(table_);
    split_->addWidget(log_);
    // The table and the log share spare height 3 : 2.
    split_->setStretchFactor(0, 3);
    split_->setStretchFactor(1, 2);

    stack_->addWidget(off_);
    stack_->addWidget(empty_);
    stack_->addWidget(split_);
    column->addLayout(stack_, 1);

    connect(&settings_, &AppSettings::danteMonitoringEnabledChanged, this, &DanteDevicesView::refresh);
    // Roster changes are coalesced through scheduleRefresh; the setting and the interruption
    // refresh straight away.
    connect(&dante_, &DanteMonitor::rosterChanged, this, &DanteDevicesView::scheduleRefresh);
    connect(&dante_, &DanteMonitor::interruptionChanged, this, &DanteDevicesView::refresh);
    refresh();
}

QString DanteDevicesView::interruptionText(const std::string& cause)
{
    return QStringLiteral("Monitoring interrupted: ") + QString::fromStdString(cause)
        + QStringLiteral(". Devices are shown as last seen.");
}

void DanteDevicesView::registerWindow(WindowRegistry& registry, const AppSettings& settings, DanteMonitor& dante)
{
    // The factory captures settings and dante by reference, so both must outlive every window it
    // builds.
    registry.add(WindowRegistry::Window{WindowIdentifier::dante, QStringLiteral("Dante Devices"), QSize(760, 460), {},
        true, [&settings, &dante] { return new DanteDevicesView(settings, dante); }});
}

QWidget* DanteDevicesView::shown() const
{
    return stack_->currentWidget();
}

void DanteDevicesView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The icon is set again and the table repainted, so the model's palette-based dots and text
    // colours are redrawn.
    if (event->type() == QEvent::PaletteChange) {
        updateIcon();
        table_->viewport()->update();
    }
}

void DanteDevicesView::scheduleRefresh()
{
    // At most one refresh is queued: the zero-delay timer runs it once control returns to the
    // event loop, so several roster signals before then cost one refresh.
    if (refreshScheduled_)
        return;
    refreshScheduled_ = true;
    QTimer::singleShot(0, this, &DanteDevicesView::refresh);
}

void DanteDevicesView::refresh()
{
    // Cleared first, so a roster change after this point queues another refresh.
    refreshScheduled_ = false;
    auto devices = dante_.devices();
    // Rests on the monitor listing offline devices first: an online first device means none is
    // treated as offline, and an empty list has none.
    const bool hasOffline = !devices.empty() && !devices.front().isOnline; // offline devices come first
    // Monitoring off wins over an empty list, and the table shows only when monitoring is on and
    // devices exist.
    QWidget* page = !settings_.danteMonitoringEnabled() ? static_cast<QWidget*>(off_)
        : devices.empty()                               ? static_cast<QWidget*>(empty_)
                                                        : static_cast<QWidget*>(split_);
    // Moved only after hasOffline and the page have read the list.
    model_->setDevices(std::move(devices));
    log_->setEvents(dante_.events());
    removeOffline_->setEnabled(hasOffline);
    toolbar_->setVisible(page == split_);
    const auto& cause = dante_.interruption();
    // Without a cause the note keeps its old text, but the row is hidden below.
    if (cause)
        interruption_->set(Symbol::warningFill, ColorRole::orange, interruptionText(*cause), ColorRole::primary);
    // The note never shows on the off page, and elsewhere only while a cause exists.
    interruptionRow_->setVisible(page != off_ && cause.has_value());
    stack_->setCurrentWidget(page);
}

void DanteDevicesView::updateIcon()
{
    // Called at construction and again from changeEvent on each palette change.
    removeOffline_->setIcon(Symbols::icon(Symbol::minusCircle));
}

} // namespace viruro
