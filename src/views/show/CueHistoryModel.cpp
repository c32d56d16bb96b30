#include "views/show/CueHistoryModel.h"

#include <array>

#include "sessions/SessionStore.h"
#include "views/common/text/DateTimeText.h"
#include "views/common/text/DurationText.h"
#include "views/common/text/ViewText.h"
#include "views/meter/LevelText.h"

namespace viruro {

namespace {

const std::array<QString, CueHistoryModel::columnCount_> titles{QStringLiteral("Cue"), QStringLiteral("Name"),
    QStringLiteral("Started"), QStringLiteral("Duration"), QStringLiteral("Peak"), QStringLiteral("Leq")};

} // namespace

CueHistoryModel::CueHistoryModel(const SessionStore& sessions, const Clock& clock, QObject* parent)
    : QAbstractTableModel(parent), sessions_(sessions), clock_(clock)
{
    // The history changes a row at a time at the top and loses one at the bottom when full;
    // a reset of at most 2000 rows is cheap and never leaves a view out of step.
    connect(&sessions_, &SessionStore::historyChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int CueHistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(sessions_.history().size());
}

int CueHistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant CueHistoryModel::data(const QModelIndex& index, int role) const
{
    const auto& history = sessions_.history();
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= history.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const CueRecord& record = history[static_cast<std::size_t>(index.row())];
    const QLocale locale;
    const bool spoken = role == Qt::AccessibleTextRole;
    switch (index.column()) {
    case number:
    case name: {
        const std::string& text = index.column() == number ? record.number : record.name;
        return spoken ? OutsideText::withoutBidiControls(QString::fromStdString(text)) : fromOutside(text);
    }
    case started:
        return DateTimeText::timeOfDay(record.start, locale);
    case duration:
        // Measured when the cell is drawn; a running record counts up to now.
        return DurationText::minutesAndSeconds(record.duration(clock_.now()), locale);
    case peak:
        return spoken ? LevelText::spokenDecibels(record.statistics.peak(), locale)
                      : LevelText::decibels(record.statistics.peak(), locale);
    case leq:
        return spoken ? LevelText::spokenDecibels(record.statistics.leq(), locale)
                      : LevelText::decibels(record.statistics.leq(), locale);
    default:
        return {};
    }
}

QVariant CueHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount_)
        return {};
    return titles[static_cast<std::size_t>(section)];
}

Qt::ItemFlags CueHistoryModel::flags(const QModelIndex& index) const
{
    // Rows are read, never selected or edited.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace viruro
