/*
 * Hand passes a block to the writing thread by swapping it into m_block and setting m_busy; Run
 * writes it and clears m_busy, and both sides sleep on m_changed meanwhile.
 */
#include "cli/WriteBehind.h"

#include <utility>

namespace velmora::cli {

WriteBehind::WriteBehind(std::function<void(std::string_view)> write)
    : m_write(std::move(write)), m_thread([this] { Run(); }) {}

WriteBehind::~WriteBehind() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void WriteBehind::WaitUntilIdle(std::unique_lock<std::mutex>& lock) {
    m_changed.wait(lock, [this] { return !m_busy; });
    // Emptied as it is thrown, so one failure is reported once.
    if (m_failure) {
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    }
}

void WriteBehind::Hand(std::string& block) {
    {
        std::unique_lock lock(m_mutex);
        WaitUntilIdle(lock);
        m_block.swap(block);
        m_busy = true;
    }
    m_changed.notify_all();
    block.clear();
}

void WriteBehind::Wait() {
    std::unique_lock lock(m_mutex);
    WaitUntilIdle(lock);
}

void WriteBehind::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_busy || m_stop; });
        // A block handed over before the stop is still written.
        if (!m_busy) {
            return;
        }
        // The write runs unlocked; m_block stays untouched because Hand waits for m_busy to clear.
        lock.unlock();
        std::exception_ptr failure;
        try {
            m_write(m_block);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        m_failure = failure;
        m_busy = false;
        m_changed.notify_all();
    }
}

}  // namespace velmora::cli
