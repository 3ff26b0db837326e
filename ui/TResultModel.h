// The rows of the result list as a Qt table model: one velmora::ResultRow per file, in the order in
// which they were added. The rows keep their bytes; the texts on screen are derived when painted.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "core/extraction.h"

class TResultModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { ColumnFilename, ColumnMatchesFound, ColumnTimeElapsed, ColumnStatus, ColumnCount };

    explicit TResultModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Removes rows; each one passes through the deletion handler first.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // Removes every row whose flag is set (one flag per row, in row order) in one pass over the rows,
    // however the flagged rows lie; the rows left keep their order. Each removed row passes through
    // the deletion handler before it goes. Views keep the rows left and their scroll position;
    // persistent indexes of rows left follow them, those of removed rows become invalid.
    void RemoveFlaggedRows(const std::vector<bool>& flags);

    const std::vector<velmora::ResultRow>& Rows() const { return m_rows; }
    // How many rows the list holds: rowCount() of the root, without Qt's parent argument.
    int Size() const { return static_cast<int>(m_rows.size()); }
    velmora::ResultRow& Row(int row) { return m_rows[static_cast<size_t>(row)]; }
    const velmora::ResultRow& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }

    // Appends at the end, in one insertion for the whole batch.
    void AppendRow(velmora::ResultRow row);
    void AppendRows(std::vector<velmora::ResultRow> rows);

    // Tells the views that the texts of row have changed; only columns first to last are repainted.
    void NotifyRowChanged(int row, Column first = ColumnFilename, Column last = ColumnStatus);

    void SetColumnCaption(Column column, const QString& caption);

    // Runs for every row that leaves the model, before it goes.
    void SetDeletionHandler(std::function<void(velmora::ResultRow&)> handler) {
        m_deletionHandler = std::move(handler);
    }

private:
    std::vector<velmora::ResultRow> m_rows;
    std::array<QString, ColumnCount> m_captions;
    std::function<void(velmora::ResultRow&)> m_deletionHandler;
};
