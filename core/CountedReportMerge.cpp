/*
 * Cuts the bytes of each report into lines, parses each line and adds its two counts to the totals
 * of its text. BeginReport comes first, then Feed for each piece, then EndReport; the totals run
 * on from report to report, while name, line number and partial line start afresh. A bad line
 * throws, and what earlier lines added stays in the totals.
 */
#include "core/CountedReportMerge.h"

#include <charconv>

#include "fileio/AppError.h"

namespace velmora {

namespace {

// Reads a whole decimal number that ends in a TAB off the front of text.
std::optional<std::uint64_t> TakeCount(std::string_view& text) {
    const size_t tab = text.find('\t');
    if (tab == 0 || tab == std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const char* end = text.data() + tab;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // For an unsigned value from_chars takes no sign or space, and "12x" leaves stop at the x,
    // short of end.
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    text.remove_prefix(tab + 1);
    return value;
}

}  // namespace

std::optional<CountedLine> ParseCountedLine(std::string_view line) {
    const std::optional<std::uint64_t> occurrences = TakeCount(line);
    if (!occurrences) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> files = TakeCount(line);
    // Files of at least 1 and at most occurrences rule out zero occurrences as well.
    if (!files || *files == 0 || *files > *occurrences) {
        return std::nullopt;
    }
    // Both calls moved line past their TAB, so what is left is the text, still a view of the
    // caller's bytes.
    return CountedLine{*occurrences, *files, line};
}

void CountedReportMerger::BeginReport(std::string name) {
    m_name = std::move(name);
    m_partial.clear();
    m_line = 0;
}

void CountedReportMerger::Feed(std::string_view bytes) {
    for (;;) {
        const size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            m_partial.append(bytes);
            return;
        }
        if (m_partial.empty()) {
            TakeLine(bytes.substr(0, end));
        } else {
            // TakeLine gets a view of m_partial, so the clearing has to wait until it returns.
            m_partial.append(bytes.substr(0, end));
            TakeLine(m_partial);
            m_partial.clear();
        }
        bytes.remove_prefix(end + 1);
    }
}

void CountedReportMerger::EndReport() {
    if (!m_partial.empty()) {
        // The unended line never reached TakeLine, so it is counted here for the message to name
        // it.
        ++m_line;
        Refuse("the last line has no line end; was the report cut short?");
    }
}

void CountedReportMerger::TakeLine(std::string_view line) {
    ++m_line;
    const std::optional<CountedLine> counted = ParseCountedLine(line);
    if (!counted) {
        Refuse("not <occurrences> TAB <number of files> TAB <text>");
    }
    if (!m_counts.AddCounts(counted->text, counted->occurrences, counted->files)) {
        Refuse("the counts add up to more than 64 bits hold");
    }
}

void CountedReportMerger::Refuse(std::string_view reason) const {
    throw AppError("Cannot merge " + m_name + ", line " + std::to_string(m_line) + ": " + std::string(reason));
}

}  // namespace velmora
