#include "ui/TResultModel.h"

#include <iterator>

#include "ui/DisplayText.h"

TResultModel::TResultModel(QObject* parent)
    : QAbstractTableModel(parent),
      m_captions{QStringLiteral("File name/path"), QStringLiteral("Matches found"), QStringLiteral("Time elapsed"),
                 QStringLiteral("Status")} {}

int TResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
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
    // The list elides long paths in the middle; hovering a row shows its whole path.
    if (role == Qt::ToolTipRole) {
        return DisplayText(row.path);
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
    if (parent.isValid() || row < 0 || count <= 0 || row + count > RowCount()) {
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

void TResultModel::AppendRow(velmora::ResultRow row) {
    const int at = RowCount();
    beginInsertRows(QModelIndex(), at, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

void TResultModel::AppendRows(std::vector<velmora::ResultRow> rows) {
    if (rows.empty()) {
        return;
    }
    const int at = RowCount();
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
