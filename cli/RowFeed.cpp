#include "cli/RowFeed.h"

#include <utility>

#include "fileio/AppError.h"

namespace velmora::cli {

namespace {

// Rows planned at a time: enough that the threads rarely wait at the end of a batch for its last
// slow file, few enough that a batch's plan is a few megabytes.
constexpr size_t kBatchRows = 16384;

}  // namespace

RowFeed::RowFeed(const CommandLine& line, bool stdinOpen, std::vector<FileIdentity> leftOut,
                 std::function<void(const std::string&)> errorLine)
    : m_paths(line.paths),
      m_extractDepth(line.extractDepth),
      m_expansion([this](const std::string& path) { m_files.push_back(path); }, std::move(errorLine),
                  std::move(leftOut)) {
    if (line.filesFrom) {
        m_list.emplace(*line.filesFrom, line.nullSeparated, stdinOpen);
    }
}

// Takes one entry, or walks one folder entry once every entry is in; false when nothing more is
// to be had now (without wait) or at all.
bool RowFeed::Step(bool wait) {
    if (m_nextPath < m_paths.size()) {
        Expand([this] { m_expansion.Add(m_paths[m_nextPath++]); });
        return true;
    }
    if (m_list) {
        switch (m_list->Next(m_entry, wait)) {
            case FileListReader::Result::Entry:
                Expand([this] { m_expansion.Add(m_entry); });
                return true;
            case FileListReader::Result::WouldBlock:
                return false;
            case FileListReader::Result::End:
                m_list.reset();
                return true;
        }
    }
    bool walked = false;
    Expand([this, &walked] { walked = m_expansion.WalkNextFolder(); });
    m_done = m_done || !walked;
    return walked;
}

void RowFeed::TakeFiles(std::vector<PlannedRow>& rows) {
    PlanRows(m_files, m_extractDepth, rows);
    m_files.clear();
}

bool RowFeed::Next(std::vector<PlannedRow>& rows) {
    rows.clear();
    while (!m_done && rows.size() < kBatchRows && Step(rows.empty())) {
        TakeFiles(rows);
    }
    TakeFiles(rows);
    return !rows.empty();
}

void RowFeed::Expand(const std::function<void()>& step) {
    try {
        step();
    } catch (const AppError& error) {
        m_failure = error.what();
        m_done = true;
    }
}

}  // namespace velmora::cli
