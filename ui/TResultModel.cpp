#include "ui/TResultModel.h"

#include <algorithm>
#include <iterator>

#include "ui/DisplayText.h"

TResultModel::TResultModel(QObject* parent)
    : QAbstractTableModel(parent),
      m_captions{QStringLiteral("File name/path"), QStringLiteral("Matches found"), QStringLiteral("Time elapsed"),
                 QStringLiteral("Status")} {}

int TResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Size();
}

int TResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TResultModel::data(const QModelIndex& index, int role) const {
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const velmora::ResultRow& row = Row(index.row());
    // The list elides long texts; hovering a row shows its whole path, or on the status of a row
    // that could not be searched the whole message.
    if (role == Qt::ToolTipRole) {
        return DisplayText(index.column() == ColumnStatus && !row.failure.empty() ? row.failure : row.path);
    }
    switch (index.column()) {
        case ColumnFilename:
            return DisplayText(row.path);
        case ColumnMatchesFound:
            return DisplayText(row.countText);
        case ColumnTimeElapsed:
            return DisplayText(row.elapsedText);
        case ColumnStatus:
            return DisplayText(row.statusText);
        default:
            return {};
    }
}

QVariant TResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) {
        return {};
    }
    return m_captions[static_cast<size_t>(section)];
}

Qt::ItemFlags TResultModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool TResultModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > Size()) {
        return false;
    }
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    const auto first = m_rows.begin() + row;
    const auto last = first + count;
    if (m_deletionHandler) {
        for (auto it = first; it != last; ++it) {
            m_deletionHandler(*it);
        }
    }
    m_rows.erase(first, last);
    endRemoveRows();
    return true;
}

void TResultModel::RemoveFlaggedRows(const std::vector<bool>& flags) {
    const int count = std::min(Size(), static_cast<int>(flags.size()));
    int first = 0;
    while (first < count && !flags[static_cast<size_t>(first)]) {
        ++first;
    }
    int last = count - 1;
    while (last > first && !flags[static_cast<size_t>(last)]) {
        --last;
    }
    if (first == count) {
        return;
    }
    const auto flagged = [&flags](int row) { return flags[static_cast<size_t>(row)]; };
    int flaggedCount = 0;
    for (int row = first; row <= last; ++row) {
        flaggedCount += flagged(row) ? 1 : 0;
    }
    if (flaggedCount == last - first + 1) {
        removeRows(first, flaggedCount);  // one run: the views are told exactly which rows go
        return;
    }

    // Many runs. One removal per run would move every row behind each run, and the views would do
    // as much work again per removal; one layout change instead compacts the rows in one pass and
    // tells the views once. The row count changes with it, which the views read afresh.
    if (m_deletionHandler) {
        for (int row = last; row >= first; --row) {
            if (flagged(row)) {
                m_deletionHandler(Row(row));
            }
        }
    }
    // Without a hint: a sort hint would promise the views that no row comes or goes.
    emit layoutAboutToBeChanged();
    // The new position of each row from first on; -1 for a removed row.
    std::vector<int> newRow(static_cast<size_t>(Size() - first), -1);
    int kept = first;
    for (int row = first; row < Size(); ++row) {
        if (row <= last && flagged(row)) {
            continue;
        }
        newRow[static_cast<size_t>(row - first)] = kept;
        if (kept != row) {
            m_rows[static_cast<size_t>(kept)] = std::move(m_rows[static_cast<size_t>(row)]);
        }
        ++kept;
    }
    m_rows.erase(m_rows.begin() + kept, m_rows.end());

    // Views and the selection model hold persistent indexes (the focused row, for one) and asked for
    // them before the change: those of rows left follow their row, those of removed rows end.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        const int row = index.row() < first ? index.row() : newRow[static_cast<size_t>(index.row() - first)];
        to.append(row < 0 ? QModelIndex() : this->index(row, index.column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged();
}

void TResultModel::AppendRow(velmora::ResultRow row) {
    const int at = Size();
    beginInsertRows(QModelIndex(), at, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

void TResultModel::AppendRows(std::vector<velmora::ResultRow> rows) {
    if (rows.empty()) {
        return;
    }
    const int at = Size();
    beginInsertRows(QModelIndex(), at, at + static_cast<int>(rows.size()) - 1);
    if (m_rows.empty()) {
        m_rows = std::move(rows);  // the first batch is taken whole, without moving a row
    } else {
        m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    }
    endInsertRows();
}

void TResultModel::NotifyRowChanged(int row, Column first, Column last) {
    // One dataChanged per cell: a view repaints a single cell only where it is on screen, while a
    // wider range makes it repaint its whole viewport, which a pass over many rows would feel.
    for (int column = first; column <= last; ++column) {
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

void TResultModel::SetColumnCaption(Column column, const QString& caption) {
    m_captions[static_cast<size_t>(column)] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}
