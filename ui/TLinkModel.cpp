/*
 * Presents a fixed set of distinct links as a flat table whose verdict columns start blank and
 * fill in later. Link n and its optional result share row n, so m_links and m_results must keep
 * the same size and order. SetResults stores verdicts and announces the changed rows, and data()
 * then turns them into text.
 */
#include "ui/TLinkModel.h"

#include <algorithm>

#include "ui/DisplayText.h"

// m_links is declared before m_results, so it already holds the moved links when its size is used
// here.
TLinkModel::TLinkModel(velmora::DistinctLinks links, QObject* parent)
    : QAbstractTableModel(parent), m_links(std::move(links)), m_results(m_links.Size()) {}

int TLinkModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_links.Size());
}

int TLinkModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TLinkModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    const velmora::DistinctLink& link = m_links[row];
    const std::optional<velmora::LinkResult>& result = m_results[row];
    switch (index.column()) {
        case ColumnLink:
            return DisplayText(link.url);
        case ColumnOccurrences:
            return QString::number(link.occurrences);
        case ColumnFiles:
            // The cell shows how many files hold the link; its tooltip names the first.
            return role == Qt::ToolTipRole ? DisplayText(link.firstFile) : QString::number(link.files);
        case ColumnVerdict:
            if (!result) {
                return QString();
            }
            return QString::fromLatin1(velmora::VerdictName(result->verdict).data(),
                                       static_cast<qsizetype>(velmora::VerdictName(result->verdict).size())) +
                   (result->cached && role == Qt::ToolTipRole ? QStringLiteral(" (from the cache)") : QString());
        case ColumnCode:
            // A code of 0 or less is shown as blank.
            return result && result->code > 0 ? QString::number(result->code) : QString();
        case ColumnFinalUrl:
            return result ? DisplayText(result->finalUrl) : QString();
        case ColumnReason:
            return result ? DisplayText(result->reason) : QString();
        default:
            return {};
    }
}

QVariant TLinkModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    static const char* const kCaptions[ColumnCount] = {"Link", "Occurrences", "Files", "Verdict",
                                                       "Code", "Final URL",   "Reason"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kCaptions[section]) : QVariant();
}

void TLinkModel::SetResults(const std::vector<std::pair<std::size_t, velmora::LinkResult>>& results) {
    // Without this return, first would stay one past the last row and last at 0, an inverted
    // range.
    if (results.empty()) {
        return;
    }
    std::size_t first = m_results.size();
    std::size_t last = 0;
    for (const auto& [row, result] : results) {
        // Counts a row at its first verdict; a later one replaces the result without raising
        // m_judged. Each row must be below m_results.size().
        if (!m_results[row]) {
            ++m_judged;
        }
        m_results[row] = result;
        first = std::min(first, row);
        last = std::max(last, row);
    }
    // Verdicts for rows 7 and 3 give one signal covering rows 3 to 7, from the Verdict column to
    // Reason.
    emit dataChanged(index(static_cast<int>(first), ColumnVerdict), index(static_cast<int>(last), ColumnReason));
}
