// Writes the blocks of a report on a thread of its own, so that the system's copy of one block into
// the output overlaps the making of the next (and the search of the next file). One block is in
// flight at a time, so memory holds two blocks at most and the output keeps their order.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace velmora::cli {

class WriteBehind {
public:
    // write runs on the thread, one block after another; what it throws is thrown again by the next
    // Hand or Wait. Throws std::system_error when no thread can be made.
    explicit WriteBehind(std::function<void(std::string_view)> write);
    // Waits for the block in flight; a failure of it is dropped, as the run is ending anyway.
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Takes block over, leaving block empty with the room of the block written before, once that
    // block is out.
    void Hand(std::string& block);
    // Returns once every block handed over is written.
    void Wait();

private:
    void WaitUntilIdle(std::unique_lock<std::mutex>& lock);
    void Run();

    std::function<void(std::string_view)> m_write;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_block;
    bool m_busy = false;  // m_block waits for the thread or is being written
    bool m_stop = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

}  // namespace velmora::cli
