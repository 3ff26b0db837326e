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

void SearchOnThisThread(std::vector<ResultRow>& rows, const RowFinishedFn& rowFinished, const TickFn& tick) {
    for (size_t index = 0; index < rows.size(); ++index) {
        std::string failure;
        SearchRow(rows[index], failure);
        rowFinished(index, rows[index], failure);
        rows[index] = ResultRow{};
        tick();
    }
}

// Workers take rows by index from a shared counter, but never more than kLookAhead rows beyond
// the next row to hand back: one slow file must not let finished rows pile up behind it.
class ParallelSearch {
public:
    ParallelSearch(std::vector<ResultRow>& rows, int jobs)
        : m_rows(rows),
          m_failures(rows.size()),
          m_done(rows.size(), 0),
          m_lookAhead(std::max<size_t>(64, 16 * static_cast<size_t>(jobs))),
          m_jobs(jobs) {}

    void Run(const RowFinishedFn& rowFinished, const TickFn& tick) {
        std::vector<std::thread> workers;
        workers.reserve(static_cast<size_t>(m_jobs));
        for (int job = 0; job < m_jobs; ++job) {
            workers.emplace_back([this] { Work(); });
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
    }

private:
    void Work() {
        for (;;) {
            const size_t index = m_nextToTake.fetch_add(1);
            if (index >= m_rows.size()) {
                return;
            }
            if (index >= m_handedBack.load() + m_lookAhead) {
                std::unique_lock lock(m_mutex);
                ++m_waitingWorkers;
                m_roomFreed.wait(lock, [&] { return m_stopping || index < m_handedBack.load() + m_lookAhead; });
                --m_waitingWorkers;
            }
            if (m_stopping.load()) {
                return;
            }
            SearchRow(m_rows[index], m_failures[index]);
            std::lock_guard lock(m_mutex);
            m_done[index] = 1;
            // Only the row the caller waits for is worth waking it; it collects the rest on its way.
            if (index == m_handedBack.load()) {
                m_rowFinished.notify_one();
            }
        }
    }

    void HandBack(const RowFinishedFn& rowFinished, const TickFn& tick) {
        const size_t count = m_rows.size();
        size_t next = 0;
        while (next < count) {
            size_t end = next;
            {
                std::unique_lock lock(m_mutex);
                m_rowFinished.wait_for(lock, kTickInterval, [&] { return m_done[next] != 0; });
                while (end < count && m_done[end] != 0) {
                    ++end;
                }
            }
            for (size_t index = next; index < end; ++index) {
                rowFinished(index, m_rows[index], m_failures[index]);
                m_rows[index] = ResultRow{};
                m_failures[index] = std::string();
            }
            if (end > next) {
                std::lock_guard lock(m_mutex);
                m_handedBack.store(end);
                next = end;
                if (m_waitingWorkers > 0) {
                    m_roomFreed.notify_all();
                }
            }
            tick();
        }
    }

    std::vector<ResultRow>& m_rows;
    std::vector<std::string> m_failures;
    std::vector<char> m_done;  // guarded by m_mutex
    const size_t m_lookAhead;
    const int m_jobs;

    std::atomic<size_t> m_nextToTake{0};
    std::atomic<size_t> m_handedBack{0};  // written under m_mutex, read freely
    std::atomic<bool> m_stopping{false};  // written under m_mutex, read freely
    int m_waitingWorkers = 0;             // guarded by m_mutex
    std::mutex m_mutex;
    std::condition_variable m_rowFinished;
    std::condition_variable m_roomFreed;
};

}  // namespace

void SearchInOrder(std::vector<ResultRow>& rows, int jobs, const RowFinishedFn& rowFinished, const TickFn& tick) {
    if (jobs <= 1 || rows.size() <= 1) {
        SearchOnThisThread(rows, rowFinished, tick);
        return;
    }
    ParallelSearch(rows, std::min<int>(jobs, static_cast<int>(std::min<size_t>(rows.size(), 1024))))
        .Run(rowFinished, tick);
}

}  // namespace velmora::cli
