#include "cli/OrderedSearch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "i18n/UnitMsgs.h"

namespace velmora::cli {

namespace {

constexpr auto kTickInterval = std::chrono::milliseconds(100);

// Finished rows waiting for their turn behind a slow file hold at most about this many bytes (plus
// the rows that are being searched when the budget is reached): the memory a run needs then
// depends on neither the number of threads nor the number of files.
constexpr size_t kWaitingBudget = size_t{64} << 20;

// What a finished row holds in memory.
size_t RowBytes(const ResultRow& row) {
    size_t bytes = sizeof(ResultRow) + row.path.size();
    if (row.matches) {
        bytes += row.matches->TotalBytes() + row.matches->Size() * sizeof(size_t);
    }
    return bytes;
}

// Searches one row as the pass does: marked as extracting first, so that a failure leaves it
// exactly as the window would show it.
void SearchRow(ResultRow& row, std::string& failure) noexcept {
    row.statusText = Messages().msgExtracting;
    try {
        SearchPendingRow(row);
    } catch (const std::exception& error) {
        failure = error.what();
    }
}

void SearchOnThisThread(const std::vector<std::string>& paths, const std::string& pattern,
                        const RowFinishedFn& rowFinished, const TickFn& tick) {
    for (size_t index = 0; index < paths.size(); ++index) {
        ResultRow row = NewResultRow(paths[index], pattern);
        std::string failure;
        SearchRow(row, failure);
        rowFinished(index, row, failure);
        tick();
    }
}

// Workers take rows by index from a shared counter, but never more than the look-ahead beyond
// the next row to hand back, and none while the finished rows waiting behind it hold more than the
// budget: one slow file must not let finished rows pile up behind it. A ring of look-ahead slots
// holds every row between its search and its handing back. The look-ahead is wide enough that the
// other threads go on through hundreds of small files while one searches a file of tens of
// megabytes; a narrower one leaves them waiting, slower than a single thread.
class ParallelSearch {
public:
    ParallelSearch(const std::vector<std::string>& paths, const std::string& pattern, int jobs)
        : m_paths(paths),
          m_pattern(pattern),
          m_jobs(jobs),
          m_lookAhead(std::max<size_t>(1024, 256 * static_cast<size_t>(jobs))),
          m_slots(m_lookAhead),
          m_failures(m_lookAhead),
          m_slotBytes(m_lookAhead, 0),
          m_done(paths.size(), 0) {}

    // False, with nothing searched, when not even one thread could be started.
    bool Run(const RowFinishedFn& rowFinished, const TickFn& tick) {
        std::vector<std::thread> workers;
        workers.reserve(static_cast<size_t>(m_jobs));
        for (int job = 0; job < m_jobs; ++job) {
            try {
                workers.emplace_back([this] { Work(); });
            } catch (const std::exception&) {
                break;  // a process or memory limit: the threads made so far do the work
            }
        }
        if (workers.empty()) {
            return false;
        }
        std::exception_ptr failure;
        try {
            HandBack(rowFinished, tick);
        } catch (...) {
            failure = std::current_exception();
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_roomFreed.notify_all();
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        return true;
    }

private:
    void Work() {
        for (;;) {
            const size_t index = m_nextToTake.fetch_add(1);
            if (index >= m_paths.size()) {
                return;
            }
            if (!MayStart(index)) {
                std::unique_lock lock(m_mutex);
                ++m_waitingWorkers;
                m_roomFreed.wait(lock, [&] { return m_stopping || MayStart(index); });
                --m_waitingWorkers;
            }
            if (m_stopping.load()) {
                return;
            }
            // The slot's former row was handed back and cleared before m_handedBack passed it.
            const size_t slot = index % m_lookAhead;
            m_slots[slot] = NewResultRow(m_paths[index], m_pattern);
            SearchRow(m_slots[slot], m_failures[slot]);
            const size_t bytes = RowBytes(m_slots[slot]);
            std::lock_guard lock(m_mutex);
            m_slotBytes[slot] = bytes;
            m_waitingBytes.store(m_waitingBytes.load() + bytes);
            m_done[index] = 1;
            // Only the row the caller waits for is worth waking it; it collects the rest on its way.
            if (index == m_handedBack.load()) {
                m_rowFinished.notify_one();
            }
        }
    }

    // The next row to hand back always may start, so the run never stalls on the budget.
    bool MayStart(size_t index) const {
        const size_t handedBack = m_handedBack.load();
        return index == handedBack || (index < handedBack + m_lookAhead && m_waitingBytes.load() <= kWaitingBudget);
    }

    void HandBack(const RowFinishedFn& rowFinished, const TickFn& tick) {
        const size_t count = m_paths.size();
        size_t next = 0;
        while (next < count) {
            size_t end = next;
            {
                std::unique_lock lock(m_mutex);
                m_rowFinished.wait_for(lock, kTickInterval, [&] { return m_done[next] != 0; });
                while (end < count && end < next + m_lookAhead && m_done[end] != 0) {
                    ++end;
                }
            }
            size_t freedBytes = 0;
            for (size_t index = next; index < end; ++index) {
                const size_t slot = index % m_lookAhead;
                rowFinished(index, m_slots[slot], m_failures[slot]);
                m_slots[slot] = ResultRow{};
                m_failures[slot].clear();
                freedBytes += m_slotBytes[slot];
            }
            if (end > next) {
                std::lock_guard lock(m_mutex);
                m_waitingBytes.store(m_waitingBytes.load() - freedBytes);
                m_handedBack.store(end);
                next = end;
                if (m_waitingWorkers > 0) {
                    m_roomFreed.notify_all();
                }
            }
            tick();
        }
    }

    const std::vector<std::string>& m_paths;
    const std::string& m_pattern;
    const int m_jobs;
    const size_t m_lookAhead;
    std::vector<ResultRow> m_slots;       // row index % m_lookAhead
    std::vector<std::string> m_failures;  // as m_slots
    std::vector<size_t> m_slotBytes;      // as m_slots: RowBytes of the finished row
    std::vector<char> m_done;             // per row, guarded by m_mutex

    std::atomic<size_t> m_nextToTake{0};
    std::atomic<size_t> m_handedBack{0};    // written under m_mutex, read freely
    std::atomic<bool> m_stopping{false};    // written under m_mutex, read freely
    std::atomic<size_t> m_waitingBytes{0};  // of rows finished and not handed back; as m_handedBack
    int m_waitingWorkers = 0;               // guarded by m_mutex
    std::mutex m_mutex;
    std::condition_variable m_rowFinished;
    std::condition_variable m_roomFreed;
};

}  // namespace

void SearchInOrder(const std::vector<std::string>& paths, const std::string& pattern, int jobs,
                   const RowFinishedFn& rowFinished, const TickFn& tick) {
    if (jobs <= 1 || paths.size() <= 1) {
        SearchOnThisThread(paths, pattern, rowFinished, tick);
        return;
    }
    const int threads = static_cast<int>(std::min<size_t>(static_cast<size_t>(jobs), paths.size()));
    if (!ParallelSearch(paths, pattern, threads).Run(rowFinished, tick)) {
        SearchOnThisThread(paths, pattern, rowFinished, tick);
    }
}

}  // namespace velmora::cli
