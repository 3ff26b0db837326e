#include "cli/PartPool.h"

#include <algorithm>

namespace velmora::cli {

bool PartPool::TakePart(Job*& job, size_t& part) {
    for (Job* candidate : m_jobs) {
        if (candidate->next < candidate->count) {
            job = candidate;
            part = candidate->next++;
            return true;
        }
    }
    return false;
}

// Runs with the lock released; the job lives until its last part has returned, since its owner
// waits for that under the same lock.
void PartPool::SearchPart(std::unique_lock<std::mutex>& lock, Job& job, size_t part) {
    lock.unlock();
    (*job.searchPart)(part);
    lock.lock();
    if (--job.unfinished == 0) {
        job.finished.notify_all();
    }
}

void PartPool::RunParts(size_t count, const std::function<void(size_t part)>& searchPart) {
    Job job;
    job.searchPart = &searchPart;
    job.count = count;
    job.unfinished = count;
    std::unique_lock lock(m_mutex);
    m_jobs.push_back(&job);
    m_jobCount.store(m_jobs.size());
    m_partWaiting.notify_all();
    // The owner searches parts too, so the job ends even when no other thread comes to help.
    while (job.next < count) {
        SearchPart(lock, job, job.next++);
    }
    m_jobs.erase(std::find(m_jobs.begin(), m_jobs.end(), &job));
    m_jobCount.store(m_jobs.size());
    job.finished.wait(lock, [&job] { return job.unfinished == 0; });
}

bool PartPool::HelpOnce() {
    // Asked before every row: the threads must not meet at the lock when no file is in parts.
    if (m_jobCount.load() == 0) {
        return false;
    }
    std::unique_lock lock(m_mutex);
    Job* job = nullptr;
    size_t part = 0;
    if (!TakePart(job, part)) {
        return false;
    }
    SearchPart(lock, *job, part);
    return true;
}

void PartPool::HelpUntilClosed() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        Job* job = nullptr;
        size_t part = 0;
        m_partWaiting.wait(lock, [&] { return m_closed || TakePart(job, part); });
        if (job == nullptr) {
            return;
        }
        SearchPart(lock, *job, part);
    }
}

void PartPool::Close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_partWaiting.notify_all();
}

}  // namespace velmora::cli
