#include "views/show/CueHistoryView.h"

#include <algorithm>
#include <array>
#include <limits>

#include <QBoxLayout>
#include <QHeaderView>
#include <QStackedLayout>
#include <QTableView>

#include "model/SessionStore.h"
#include "views/show/CueHistoryModel.h"
#include "views/common/ContentUnavailableView.h"
#include "views/common/Typography.h"

namespace viruro {

namespace {

struct ColumnWidth {
    int minimum;
    int ideal;
    int maximum;
};

constexpr int unlimited = std::numeric_limits<int>::max();

const std::array<ColumnWidth, CueHistoryModel::columnCount_> widths{{
    {40, 50, 80},          // cue number
    {120, 220, unlimited}, // name
    {70, 80, unlimited},   // started
    {60, 70, unlimited},   // duration
    {60, 70, unlimited},   // peak
    {60, 70, unlimited},   // leq
}};

} // namespace

CueHistoryView::CueHistoryView(const SessionStore& sessions, QWidget* parent, const Clock& clock)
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
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(widths[0].minimum);
    for (int column = 0; column < CueHistoryModel::columnCount_; ++column)
        header->resizeSection(column, widths[static_cast<std::size_t>(column)].ideal);
    // The name takes what the window gives beyond the other columns.
    header->setSectionResizeMode(CueHistoryModel::name, QHeaderView::Stretch);
    connect(header, &QHeaderView::sectionResized, this,
        [this](int column, int, int width) { clampColumn(column, width); });
    stack_->addWidget(table_);

    auto choose = [this] { stack_->setCurrentWidget(sessions_.history().empty() ? empty_ : table_); };
    connect(&sessions_, &SessionStore::historyChanged, this, choose);
    choose();
}

QWidget* CueHistoryView::shown() const
{
    return stack_->currentWidget();
}

void CueHistoryView::clampColumn(int column, int width)
{
    if (column < 0 || column >= CueHistoryModel::columnCount_ || column == CueHistoryModel::name)
        return;
    const ColumnWidth& limits = widths[static_cast<std::size_t>(column)];
    const int clamped = std::clamp(width, limits.minimum, limits.maximum);
    if (clamped != width)
        table_->horizontalHeader()->resizeSection(column, clamped);
}

} // namespace viruro
