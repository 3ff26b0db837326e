// The distinct links of the Links view as a Qt table model: each link with its counts, and its
// verdict once it has come. The links keep their bytes; the texts on screen are derived.
#pragma once

#include <QAbstractTableModel>
#include <optional>
#include <vector>

#include "check/DistinctLinks.h"
#include "check/LinkVerdict.h"

class TLinkModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        ColumnLink,
        ColumnOccurrences,
        ColumnFiles,
        ColumnVerdict,
        ColumnCode,
        ColumnFinalUrl,
        ColumnReason,
        ColumnCount
    };

    explicit TLinkModel(velmora::DistinctLinks links, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const velmora::DistinctLinks& Links() const { return m_links; }
    const std::optional<velmora::LinkResult>& Result(std::size_t row) const { return m_results[row]; }
    std::size_t Judged() const { return m_judged; }

    // Records the verdicts that came, one dataChanged for the rows from the first to the last of them.
    void SetResults(const std::vector<std::pair<std::size_t, velmora::LinkResult>>& results);

private:
    velmora::DistinctLinks m_links;
    std::vector<std::optional<velmora::LinkResult>> m_results;
    std::size_t m_judged = 0;
};
