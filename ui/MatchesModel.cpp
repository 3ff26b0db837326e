/*
 * Answers a table view's questions about a list of matches, working out each cell when it is asked
 * for. A row number goes through MatchIndex to the index of a match, by way of m_rows when the
 * filter or the distinct mode is on. For line, column and context, MatchData has PlaceThrough
 * count places up to the match, and TextThrough reads the text again as far as needed; both run in
 * const methods and keep their progress in mutable members. SetDistinct and SetFilter change what
 * a row means, so they call Rebuild inside a model reset.
 */
#include "ui/MatchesModel.h"

#include <QFont>
#include <algorithm>
#include <climits>
#include <exception>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/AsciiCase.h"
#include "ui/DisplayText.h"

namespace {

// Line ends, tabs and other control bytes of a context are shown as their pictures, so that a row
// stays one line and a CR or a zero byte can be seen.
QString ContextText(std::string_view bytes) {
    QString text = DisplayText(bytes);
    for (QChar& c : text) {
        // Unicode has the pictures in the order of the control codes from U+2400 on: a tab, 0x09,
        // becomes U+2409.
        if (c.unicode() < 0x20) {
            c = QChar(0x2400 + c.unicode());
        }
    }
    return text;
}

}  // namespace

MatchesModel::MatchesModel(velmora::MatchList matches, std::unique_ptr<velmora::SearchedText> text, QObject* parent)
    : QAbstractTableModel(parent), m_matches(std::move(matches)), m_text(std::move(text)) {}

MatchesModel::~MatchesModel() = default;

int MatchesModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    const std::size_t rows = EveryMatch() ? m_matches.Size() : m_rows.size();
    // Qt counts rows in int, so a list of 3,000,000,000 matches shows its first 2,147,483,647.
    return static_cast<int>(std::min<std::size_t>(rows, INT_MAX));
}

int MatchesModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    return m_distinct ? static_cast<int>(DistinctColumnCount) : static_cast<int>(ColumnCount);
}

QVariant MatchesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    if (m_distinct) {
        return section == ColumnOccurrences ? QStringLiteral("Count") : QStringLiteral("Match");
    }
    switch (section) {
        case ColumnLine:
            return QStringLiteral("Line");
        case ColumnColumn:
            return QStringLiteral("Column");
        case ColumnBefore:
            return QStringLiteral("Before");
        case ColumnMatch:
            return QStringLiteral("Match");
        case ColumnAfter:
            return QStringLiteral("After");
        default:
            return {};
    }
}

Qt::ItemFlags MatchesModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

// row must be below rowCount. In the distinct mode m_rows holds entries of m_texts, and the
// entry's first occurrence stands for all of them; otherwise m_rows holds match indexes directly.
std::size_t MatchesModel::MatchIndex(int row) const {
    const auto at = static_cast<std::size_t>(row);
    if (m_distinct) {
        return m_texts[m_rows[at]].first;
    }
    return EveryMatch() ? at : m_rows[at];
}

std::string_view MatchesModel::MatchText(int row) const {
    return m_matches[MatchIndex(row)];
}

std::size_t MatchesModel::Occurrences(int row) const {
    return m_distinct ? m_texts[m_rows[static_cast<std::size_t>(row)]].occurrences : 1;
}

QVariant MatchesModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const std::size_t match = MatchIndex(index.row());
    // The distinct mode is answered from the matches alone; it neither counts places nor reads the
    // text again.
    if (m_distinct) {
        const bool isCount = index.column() == ColumnOccurrences;
        if (role == Qt::DisplayRole) {
            return isCount ? QVariant(static_cast<qulonglong>(
                                 m_texts[m_rows[static_cast<std::size_t>(index.row())]].occurrences))
                           : QVariant(ContextText(m_matches[match]));
        }
        if (role == Qt::TextAlignmentRole && isCount) {
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        }
        return {};
    }
    return MatchData(match, index.column(), role);
}

QVariant MatchesModel::MatchData(std::size_t index, int column, int role) const {
    const std::string_view text = m_matches[index];
    if (role == Qt::FontRole && column == ColumnMatch) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    // Before is right-aligned like the numbers, so that its text ends next to the match.
    if (role == Qt::TextAlignmentRole && column != ColumnMatch && column != ColumnAfter) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role == Qt::ToolTipRole && column == ColumnMatch) {
        return ContextText(text);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (column == ColumnMatch) {
        return ContextText(text);
    }
    // What follows may have to read the text, so everything that can be answered from the match
    // itself has returned above.
    PlaceThrough(index);
    // Without a text nothing is ever placed, and these cells stay empty.
    if (index >= m_places.Size()) {
        return {};
    }
    const velmora::LinePlace place = m_places.Place(index);
    switch (column) {
        case ColumnLine:
            return static_cast<qulonglong>(place.line);
        case ColumnColumn:
            return static_cast<qulonglong>(place.column);
        default:
            break;
    }
    // The column counts from 1, so a match at offset 105 in column 6 has its line start at 105 - 5
    // = 100.
    const uint64_t offset = m_matches.Offset(index);
    const std::string_view held = TextThrough(offset + text.size() + velmora::MatchContextBytes + 1);
    const velmora::MatchContext context =
        velmora::ContextAround(held, 0, offset - (place.column - 1), offset, text.size());
    return ContextText(column == ColumnBefore ? context.before : context.after);
}

// The view returned begins at the start of the text, so offsets of matches apply to it directly.
// It can be shorter than end when reading fails, and callers must allow for that.
std::string_view MatchesModel::TextThrough(uint64_t end) const {
    if (!m_text) {
        return {};
    }
    try {
        return m_text->Through(end);
    } catch (const std::exception& error) {
        // What was read stays; the message is shown once, and the rows beyond it go without context.
        if (m_textFailure.empty()) {
            // Stored before the signal, so that a directly connected slot already finds it in
            // TextFailure. The cast is needed because data is const and the signal is not.
            m_textFailure = error.what();
            emit const_cast<MatchesModel*>(this)->TextTrouble();
        }
        return m_text->Through(0);
    }
}

// Goes on from the last match placed. With 40 placed and index 59 asked for, it records and
// compares matches 40 to 59; a later request for match 10 returns at once.
void MatchesModel::PlaceThrough(std::size_t index) const {
    const std::size_t placed = m_places.Size();
    if (index < placed || !m_text) {
        return;
    }
    const uint64_t end = m_matches.Offset(index) + m_matches[index].size();
    const std::string_view held = TextThrough(end + velmora::MatchContextBytes + 1);
    m_places.RecordMatches(held, 0, m_matches, placed, index + 1);
    // A text that no longer holds its matches where they were found is another text now.
    for (std::size_t match = placed; match <= index && !m_textChanged; ++match) {
        const uint64_t offset = m_matches.Offset(match);
        const std::string_view text = m_matches[match];
        // The length is tested first, because substr throws when offset lies beyond the end of
        // held.
        if (offset + text.size() > held.size() || held.substr(offset, text.size()) != text) {
            // Also ends the loop and skips the comparison in later calls, so a changed text is
            // signalled once.
            m_textChanged = true;
            emit const_cast<MatchesModel*>(this)->TextTrouble();
        }
    }
}

bool MatchesModel::Shown(std::string_view text) const {
    if (m_filter.isEmpty()) {
        return true;
    }
    // m_filter is already upper case, so only the byte of the text is converted: the filter "ab",
    // kept as "AB", finds "xAb". The predicate gets the byte of the text first and that of the
    // filter second.
    const auto found = std::search(text.begin(), text.end(), m_filter.begin(), m_filter.end(),
                                   [](char a, char b) { return velmora::UpperAscii(a) == b; });
    return found != text.end();
}

void MatchesModel::SetDistinct(bool distinct) {
    if (distinct == m_distinct) {
        return;
    }
    beginResetModel();
    m_distinct = distinct;
    // Grouped on the first switch to this mode and kept, as the matches do not change. The matches
    // a, b, a give the entries {0, 2} and {1, 1}: first index, then count.
    if (m_distinct && m_texts.empty() && m_matches.Size() > 0) {
        // The keys are views, not copies, so the bytes must stay in place until the walk ends.
        std::unordered_map<std::string_view, std::size_t> entryOf;
        std::size_t index = 0;
        m_matches.ForEach([&](std::string_view text) {
            const auto [entry, added] = entryOf.try_emplace(text, m_texts.size());
            if (added) {
                m_texts.push_back({index, 0});
            }
            ++m_texts[entry->second].occurrences;
            ++index;
        });
    }
    Rebuild();
    endResetModel();
}

void MatchesModel::SetFilter(const QByteArray& filter) {
    QByteArray upper = filter;
    for (char& c : upper) {
        c = velmora::UpperAscii(c);
    }
    // Compared after the conversion, so a change of case alone causes no reset, which would cost
    // the view its selection.
    if (upper == m_filter) {
        return;
    }
    beginResetModel();
    m_filter = upper;
    Rebuild();
    endResetModel();
}

// Call only within a model reset, with the mode, the filter and m_texts already up to date. In the
// distinct mode each text is tested once, however often it occurs, and its count is not affected
// by the filter.
void MatchesModel::Rebuild() {
    m_rows.clear();
    if (EveryMatch()) {
        return;
    }
    if (m_distinct) {
        for (std::size_t entry = 0; entry < m_texts.size(); ++entry) {
            if (Shown(m_matches[m_texts[entry].first])) {
                m_rows.push_back(entry);
            }
        }
        return;
    }
    std::size_t index = 0;
    m_matches.ForEach([&](std::string_view text) {
        if (Shown(text)) {
            m_rows.push_back(index);
        }
        ++index;
    });
}
