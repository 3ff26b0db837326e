// The matches of one row as a Qt table model for the matches window: each match with its line,
// column and the text around it, or each distinct match with its count, narrowed by a filter.
// Rows are worked out when the view asks for them: places are counted in one walk over the text,
// only as far as the rows shown so far, so the first screen of a file of millions of matches is
// there at once.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/MatchList.h"
#include "core/MatchPlaces.h"
#include "core/SearchedText.h"

class MatchesModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { ColumnLine, ColumnColumn, ColumnBefore, ColumnMatch, ColumnAfter, ColumnCount };
    // In the distinct mode: how often a text occurs, and the text.
    enum DistinctColumn { ColumnOccurrences, ColumnDistinctMatch, DistinctColumnCount };

    // text: the text the matches were found in, read again; null when it cannot be, and then lines,
    // columns and context stay empty.
    MatchesModel(velmora::MatchList matches, std::unique_ptr<velmora::SearchedText> text, QObject* parent = nullptr);
    ~MatchesModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Each distinct text once, in the order first found, with its number of occurrences.
    void SetDistinct(bool distinct);
    bool Distinct() const { return m_distinct; }
    // Shows only the matches whose text holds filter (bytes; ASCII letters in either case).
    void SetFilter(const QByteArray& filter);

    // The exact bytes of the match a row shows.
    std::string_view MatchText(int row) const;
    // How many matches a row stands for: its count in the distinct mode, else 1.
    std::size_t Occurrences(int row) const;
    std::size_t MatchCount() const { return m_matches.Size(); }
    // True once the text read again no longer holds a match where it was found: the file changed.
    bool TextChanged() const { return m_textChanged; }
    // The message of a failure to read the text again, empty while there was none.
    const std::string& TextFailure() const { return m_textFailure; }

signals:
    // The text read again turned out to differ from the one searched, or could not be read.
    void TextTrouble();

private:
    struct DistinctText {
        std::size_t first;  // the index of its first occurrence
        std::size_t occurrences;
    };

    std::size_t MatchIndex(int row) const;
    // All mode without a filter: row i is match i, and m_rows is not used.
    bool EveryMatch() const { return !m_distinct && m_filter.isEmpty(); }
    bool Shown(std::string_view text) const;
    void Rebuild();
    // Counts the places of the matches up to index, reading the text as far as they need.
    void PlaceThrough(std::size_t index) const;
    std::string_view TextThrough(uint64_t end) const;
    QVariant MatchData(std::size_t index, int column, int role) const;

    velmora::MatchList m_matches;
    std::unique_ptr<velmora::SearchedText> m_text;
    mutable velmora::MatchPlaces m_places;  // of the first matches, as far as rows were asked for
    mutable bool m_textChanged = false;
    mutable std::string m_textFailure;
    bool m_distinct = false;
    QByteArray m_filter;                // upper-cased in ASCII; empty: every match
    std::vector<std::size_t> m_rows;    // the match index (or distinct entry) of each row, when narrowed
    std::vector<DistinctText> m_texts;  // every distinct text, made on first use
};
