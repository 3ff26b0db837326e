#include "cli/OrderedSearch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "cli/PartPool.h"
#include "fileio/AppError.h"
#include "fileio/LongPath.h"
#include "fileio/Paths.h"
#include "i18n/UnitMsgs.h"

namespace velmora::cli {

namespace {

// How long the calling thread sleeps between collecting finished rows, unless woken. Waking it for
// every row of a tree of small files costs a system call and a switch of threads per file, which on
// two cores takes time from the threads that search.
constexpr auto kCollectInterval = std::chrono::milliseconds(2);

// Finished rows waiting for their turn behind a slow file hold at most about this many bytes (plus
// the rows that are being searched when the budget is reached): the memory a run needs then
// depends on neither the number of threads nor the number of files.
constexpr size_t kWaitingBudget = size_t{64} << 20;

// The failure of a row that memory ran out for; when not even its message finds memory, a short
// one that needs none.
void NotEnoughMemory(const std::string& caption, std::string& failure) noexcept {
    try {
        failure = FormatNoMemoryToSearch(FullPath(caption));
    } catch (const std::bad_alloc&) {
        failure = "Out of memory";
    }
}

// What a finished row takes in memory: its lists with their room, a list of some size in whole huge
// pages, so that the budget holds for the memory itself.
size_t RowBytes(const ResultRow& row) {
    size_t bytes = sizeof(ResultRow) + row.path.capacity();
    if (row.matches) {
        bytes += row.matches->Footprint();
    }
    if (row.places) {
        bytes += row.places->Footprint();
    }
    return bytes;
}

// Makes and searches one row as the pass does: marked as extracting first, so that a failure
// leaves it exactly as the window would show it. Memory that runs out while the row is made is the
// row's failure, as it is while its file is searched.
void SearchRow(const RowPlan& plan, size_t index, ResultRow& row, std::string& failure, ContainerReader& containers,
               PartRunner* parts) noexcept {
    try {
        row = MakePendingRow(plan.rows[index], plan.pattern, plan.extractDepth);
        row.detail = plan.detail;
        row.statusText = Messages().msgExtracting;
        SearchPendingRow(row, &containers, parts);
    } catch (const std::bad_alloc&) {
        NotEnoughMemory(plan.rows[index].caption, failure);
    } catch (const std::exception& error) {
        try {
            failure = error.what();
        } catch (const std::bad_alloc&) {
            NotEnoughMemory(plan.rows[index].caption, failure);
        }
    }
}

// Where each task of consecutive rows starts: a row of its own, or the members of one archive in
// a row, which one thread searches in order with one reader.
std::vector<size_t> TaskStarts(const RowPlan& plan) {
    std::vector<size_t> starts;
    starts.reserve(plan.rows.size() + 1);
    for (size_t index = 0; index < plan.rows.size(); ++index) {
        const MemberPlace* member = plan.rows[index].member.get();
        const MemberPlace* before = index > 0 ? plan.rows[index - 1].member.get() : nullptr;
        const bool sameArchive = member != nullptr && before != nullptr && member->archive == before->archive;
        if (!sameArchive) {
            starts.push_back(index);
        }
    }
    starts.push_back(plan.rows.size());
    return starts;
}

void SearchOnThisThread(const RowPlan& plan, const RowFinishedFn& rowFinished, const TickFn& tick) {
    ContainerReader containers;
    const LongPathFolders longPaths;
    for (size_t index = 0; index < plan.rows.size(); ++index) {
        ResultRow row;
        std::string failure;
        SearchRow(plan, index, row, failure, containers, nullptr);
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
// A large file is cut into parts that idle threads search with the one whose row it is; a thread
// searches waiting parts before it takes a new task, since the file is likely the row waited for.
class ParallelSearch {
public:
    ParallelSearch(const RowPlan& plan, int jobs)
        : m_plan(plan),
          m_taskStarts(TaskStarts(plan)),
          m_jobs(jobs),
          m_lookAhead(std::max<size_t>(1024, 256 * static_cast<size_t>(jobs))),
          m_slots(m_lookAhead),
          m_failures(m_lookAhead),
          m_slotBytes(m_lookAhead, 0),
          m_done(plan.rows.size(), 0),
          m_unfinishedTasks(m_taskStarts.size() - 1),
          m_parts(static_cast<size_t>(jobs)) {}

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
        if (m_unfinishedTasks.load() == 0) {
            m_parts.Close();
        }
        std::exception_ptr failure;
        try {
            HandBack(rowFinished, tick);
        } catch (...) {
            failure = std::current_exception();
            {
                std::lock_guard lock(m_mutex);
                m_stopping = true;
                m_roomFreed.notify_all();
            }
            m_parts.Close();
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
        ContainerReader containers;
        const LongPathFolders longPaths;
        for (;;) {
            while (m_parts.HelpOnce()) {
            }
            const size_t task = m_nextToTake.fetch_add(1);
            if (task + 1 >= m_taskStarts.size()) {
                m_parts.HelpUntilClosed();
                return;
            }
            for (size_t index = m_taskStarts[task]; index < m_taskStarts[task + 1]; ++index) {
                if (!SearchInTurn(index, containers)) {
                    return;
                }
            }
            containers.Close();
            // After the last task no part can come: the threads helping with parts may end.
            if (m_unfinishedTasks.fetch_sub(1) == 1) {
                m_parts.Close();
            }
        }
    }

    // The next row to hand back always may start, so the run never stalls on the budget.
    bool MayStart(size_t index) const {
        const size_t handedBack = m_handedBack.load();
        return index == handedBack || (index < handedBack + m_lookAhead && m_waitingBytes.load() <= kWaitingBudget);
    }

    // Searches one row once it may start. The row before it in its task is done by this thread, and
    // the one the caller waits for may always start, so a task never blocks the others for good.
    // False when the search is stopping.
    bool SearchInTurn(size_t index, ContainerReader& containers) {
        if (!MayStart(index)) {
            std::unique_lock lock(m_mutex);
            ++m_waitingWorkers;
            m_roomFreed.wait(lock, [&] { return m_stopping || MayStart(index); });
            --m_waitingWorkers;
        }
        if (m_stopping.load()) {
            return false;
        }
        // The slot's former row was handed back and cleared before m_handedBack passed it.
        const size_t slot = index % m_lookAhead;
        SearchRow(m_plan, index, m_slots[slot], m_failures[slot], containers, &m_parts);
        const size_t bytes = RowBytes(m_slots[slot]);
        std::lock_guard lock(m_mutex);
        m_slotBytes[slot] = bytes;
        m_waitingBytes.store(m_waitingBytes.load() + bytes);
        m_done[index] = 1;
        // Only the row the caller waits for is worth waking it, and only when waiting would hold up the
        // end of the run or a thread that waits for room; otherwise it comes by itself.
        if (index == m_handedBack.load() && (m_nextToTake.load() + 1 >= m_taskStarts.size() || m_waitingWorkers > 0)) {
            m_rowFinished.notify_one();
        }
        return true;
    }

    void HandBack(const RowFinishedFn& rowFinished, const TickFn& tick) {
        const size_t count = m_plan.rows.size();
        size_t next = 0;
        while (next < count) {
            size_t end = next;
            {
                std::unique_lock lock(m_mutex);
                m_rowFinished.wait_for(lock, kCollectInterval, [&] { return m_done[next] != 0; });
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

    const RowPlan& m_plan;
    const std::vector<size_t> m_taskStarts;
    const int m_jobs;
    const size_t m_lookAhead;
    std::vector<ResultRow> m_slots;       // row index % m_lookAhead
    std::vector<std::string> m_failures;  // as m_slots
    std::vector<size_t> m_slotBytes;      // as m_slots: RowBytes of the finished row
    std::vector<char> m_done;             // per row, guarded by m_mutex

    std::atomic<size_t> m_nextToTake{0};    // the next task
    std::atomic<size_t> m_handedBack{0};    // written under m_mutex, read freely
    std::atomic<bool> m_stopping{false};    // written under m_mutex, read freely
    std::atomic<size_t> m_waitingBytes{0};  // of rows finished and not handed back; as m_handedBack
    int m_waitingWorkers = 0;               // guarded by m_mutex
    std::atomic<size_t> m_unfinishedTasks;  // tasks not yet searched to their end
    PartPool m_parts;
    std::mutex m_mutex;
    std::condition_variable m_rowFinished;
    std::condition_variable m_roomFreed;
};

}  // namespace

void SearchInOrder(const RowPlan& plan, int jobs, const RowFinishedFn& rowFinished, const TickFn& tick) {
    // Even one row gets every thread: a large file is searched in parts.
    if (jobs <= 1 || plan.rows.empty()) {
        SearchOnThisThread(plan, rowFinished, tick);
        return;
    }
    if (!ParallelSearch(plan, jobs).Run(rowFinished, tick)) {
        SearchOnThisThread(plan, rowFinished, tick);
    }
}

}  // namespace velmora::cli
