#include "views/crew/ChatListModel.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

#include "crew/CrewLink.h"
#include "views/crew/ChatBubble.h"

namespace viruro {

namespace {

struct UuidHash {
    std::size_t operator()(const Uuid& id) const
    {
        const auto& bytes = id.bytes();
        return std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
};

} // namespace

ChatListModel::ChatListModel(const CrewLink& crew, QObject* parent) : QAbstractListModel(parent), crew_(crew)
{
    rows_ = crew.chat().messages();
    if (!rows_.empty())
        lastID_ = rows_.back().id;
    connect(&crew.chat(), &CrewChat::messagesChanged, this, &ChatListModel::sync);
    connect(&crew, &CrewLink::stationNameChanged, this, [this] {
        if (!rows_.empty())
            emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
    });
}

int ChatListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ChatListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ChatMessage& shown = message(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(shown.text);
    case Qt::AccessibleTextRole:
        return ChatBubble::spokenText(shown, isMine(index.row()));
    default:
        return {};
    }
}

bool ChatListModel::isMine(int row) const
{
    // Sent here, not merely under this station's name.
    return crew_.chat().isOwn(message(row));
}

const std::string& ChatListModel::stationName() const
{
    return crew_.stationName();
}

void ChatListModel::sync()
{
    const ChatMessages& next = crew_.chat().messages();
    if (next.empty()) {
        if (!rows_.empty()) {
            beginResetModel();
            rows_.clear();
            endResetModel();
        }
        lastID_.reset();
        return;
    }

    // The chat never reorders what it keeps: it drops messages (the oldest, or all) and
    // inserts new ones by date. So the rows that stay are a subsequence of the new list.
    const bool onlyAppended = next.size() > rows_.size()
        && std::equal(rows_.begin(), rows_.end(), next.begin(),
            [](const ChatMessage& a, const ChatMessage& b) { return a.id == b.id; });
    if (!onlyAppended) {
        std::unordered_set<Uuid, UuidHash> kept;
        kept.reserve(next.size());
        for (const ChatMessage& each : next)
            kept.insert(each.id);
        for (int end = static_cast<int>(rows_.size()); end > 0;) {
            if (kept.count(rows_[static_cast<std::size_t>(end - 1)].id) != 0) {
                --end;
                continue;
            }
            int first = end - 1;
            while (first > 0 && kept.count(rows_[static_cast<std::size_t>(first - 1)].id) == 0)
                --first;
            beginRemoveRows(QModelIndex(), first, end - 1);
            rows_.erase(rows_.begin() + first, rows_.begin() + end);
            endRemoveRows();
            end = first;
        }
    }

    std::size_t row = 0;
    for (std::size_t j = 0; j < next.size();) {
        if (row < rows_.size() && rows_[row].id == next[j].id) {
            // A kept message changes only by gaining acknowledgements.
            if (rows_[row].acknowledgedBy.size() != next[j].acknowledgedBy.size()) {
                rows_[row] = next[j];
                emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)));
            }
            ++row;
            ++j;
            continue;
        }
        std::size_t end = j + 1;
        while (end < next.size() && !(row < rows_.size() && rows_[row].id == next[end].id))
            ++end;
        beginInsertRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row + end - j - 1));
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(row), next.begin() + static_cast<std::ptrdiff_t>(j),
            next.begin() + static_cast<std::ptrdiff_t>(end));
        endInsertRows();
        row += end - j;
        j = end;
    }

    if (lastID_ != rows_.back().id) {
        lastID_ = rows_.back().id;
        emit lastMessageChanged();
    }
}

} // namespace viruro
