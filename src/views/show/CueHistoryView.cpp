/*
 * Builds the cue history window's content as a stacked layout holding an empty-state note and a
 * read-only table over CueHistoryModel. Whichever of the two is current follows the session
 * store's history: the note while it is empty, the table once it has a run.
 */
#include "views/show/CueHistoryView.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QStackedLayout>
#include <QTableView>

#include "sessions/SessionStore.h"
#include "views/show/CueHistoryModel.h"
#include "views/common/ContentUnavailableView.h"
#include "views/common/TableColumnWidths.h"
#include "views/common/Typography.h"

namespace viruro {

namespace {

// The entries follow the model's column order, cue number through leq, as their trailing notes
// mark; applyColumnWidths gets them together with the name column's index.
const std::vector<ColumnWidth> widths{
    {40, 50, 80}, // cue number
    {120, 220},   // name
    {70, 80},     // started
    {60, 70},     // duration
    {60, 70},     // peak
    {60, 70},     // leq
};

} // namespace

CueHistoryView::CueHistoryView(const SessionStore& sessions, const Clock& clock, QWidget* parent)
    : QWidget(parent), sessions_(sessions)
{
    setMinimumSize(560, 280);
    stack_ = new QStackedLayout(this);
    empty_ = new ContentUnavailableView(Symbol::listBullet, QStringLiteral("No Cues Yet"),
        QStringLiteral("Cues appear here when they finish playing in QLab."), this);
    stack_->addWidget(empty_);

    model_ = new CueHistoryModel(sessions_, clock, this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    // Selection, editing, focus and sorting are all switched off, so the table only displays rows,
    // in the order the model gives them.
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setSortingEnabled(false);
    table_->setWordWrap(false);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    table_->verticalHeader()->hide();
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setSectionsMovable(false);
    // The name takes what the window gives beyond the other columns.
    applyColumnWidths(*table_, widths, CueHistoryModel::name);
    stack_->addWidget(table_);

    // choose reads the history afresh each time; calling it once here sets the right page before
    // any historyChanged arrives, and the connection repeats it on every change.
    auto choose = [this] { stack_->setCurrentWidget(sessions_.history().empty() ? empty_ : table_); };
    connect(&sessions_, &SessionStore::historyChanged, this, choose);
    choose();
}

// Returns the stack's current page, so it reports whichever widget choose last picked.
QWidget* CueHistoryView::shown() const
{
    return stack_->currentWidget();
}

} // namespace viruro
