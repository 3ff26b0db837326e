// Lends the threads of one run that have nothing else to do to the search of a large file, which
// is cut into parts that any of them can search.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "core/extraction.h"

namespace velmora::cli {

class PartPool final : public PartRunner {
public:
    explicit PartPool(size_t threads) : m_threads(threads) {}

    size_t Threads() const override { return m_threads; }
    void RunParts(size_t count, const std::function<void(size_t part)>& searchPart) override;

    // Searches one part that waits for a thread and returns true, or returns false when none waits.
    bool HelpOnce();

    // For a thread that will take no more rows: searches parts as they come, until Close.
    void HelpUntilClosed();

    // No part will come any more; every thread in HelpUntilClosed returns.
    void Close();

private:
    struct Job {
        const std::function<void(size_t)>* searchPart = nullptr;
        size_t count = 0;
        size_t next = 0;        // the next part to take
        size_t unfinished = 0;  // parts taken or not, whose search has not returned
        std::condition_variable finished;
    };

    // With m_mutex held: a part of the oldest job that has one left.
    bool TakePart(Job*& job, size_t& part);
    void SearchPart(std::unique_lock<std::mutex>& lock, Job& job, size_t part);

    const size_t m_threads;
    std::mutex m_mutex;
    std::condition_variable m_partWaiting;
    std::vector<Job*> m_jobs;           // guarded by m_mutex, in the order they came
    std::atomic<size_t> m_jobCount{0};  // m_jobs.size(), written under m_mutex, read freely
    bool m_closed = false;              // guarded by m_mutex
};

}  // namespace velmora::cli
