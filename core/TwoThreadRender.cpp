#include "core/TwoThreadRender.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace velmora {

namespace {

// The helper renders the odd ranges, one at a time, into its buffer; the calling thread takes each
// one over before the helper goes on to the next, so that the two never touch the buffer at once.
class RangeHelper {
public:
    RangeHelper(std::size_t count, std::size_t rangeItems, const RangeRenderFn& render)
        : m_count(count), m_rangeItems(rangeItems), m_render(render), m_thread([this] { Run(); }) {}

    ~RangeHelper() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    RangeHelper(const RangeHelper&) = delete;
    RangeHelper& operator=(const RangeHelper&) = delete;

    // Puts the next range the helper rendered after out, once it is there: handed to spill where
    // there is one, which saves copying it into out, else appended to out. The buffer is the
    // caller's until it is given back.
    void AppendNext(std::string& out, const SpillFn& spill) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_full; });
            if (m_failure) {
                std::rethrow_exception(m_failure);
            }
        }
        if (spill) {
            spill(m_buffer);
        } else {
            out += m_buffer;
        }
        m_buffer.clear();
        {
            const std::lock_guard lock(m_mutex);
            m_full = false;
        }
        m_changed.notify_all();
    }

private:
    void Run() {
        for (std::size_t first = m_rangeItems; first < m_count; first += 2 * m_rangeItems) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stop || !m_full; });
                if (m_stop) {
                    return;
                }
            }
            std::exception_ptr failure;
            try {
                m_render(first, std::min(first + m_rangeItems, m_count), m_buffer, SpillFn());
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard lock(m_mutex);
                m_full = true;
                m_failure = failure;
            }
            m_changed.notify_all();
            if (failure) {
                return;
            }
        }
    }

    const std::size_t m_count;
    const std::size_t m_rangeItems;
    const RangeRenderFn& m_render;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_buffer;  // the helper's while m_full is false, the caller's while it is true
    bool m_full = false;
    bool m_stop = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

}  // namespace

void RenderOnTwoThreads(std::size_t count, std::size_t rangeItems, const RangeRenderFn& render, std::string& out,
                        const SpillFn& spill) {
    rangeItems = std::max<std::size_t>(rangeItems, 1);
    std::optional<RangeHelper> helper;
    if (count >= kTwoThreadRenderLeastItems && count > rangeItems) {
        try {
            helper.emplace(count, rangeItems, render);
        } catch (const std::system_error&) {
            // No thread to spare: every range is rendered here.
        }
    }
    if (!helper) {
        render(0, count, out, spill);
        return;
    }
    for (std::size_t first = 0; first < count; first += 2 * rangeItems) {
        render(first, std::min(first + rangeItems, count), out, spill);
        if (first + rangeItems < count) {
            helper->AppendNext(out, spill);
        }
    }
}

}  // namespace velmora
