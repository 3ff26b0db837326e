// The pool that lends idle threads to the parts of a large file: every part searched once, by the
// owner and the threads that help, at the same time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "cli/PartPool.h"

namespace velmora::cli {
namespace {

using namespace std::chrono_literals;

// The first part searched waits, a bounded time, until a second one is in hand: only a pool whose
// helper really takes parts beside the owner lets two be seen at once.
class PartLog {
public:
    void Search(size_t part) {
        std::unique_lock lock(m_mutex);
        m_searched.push_back(part);
        m_threads.insert(std::this_thread::get_id());
        ++m_inHand;
        m_maxInHand = std::max(m_maxInHand, m_inHand);
        m_changed.notify_all();
        if (m_searched.size() == 1) {
            m_changed.wait_for(lock, 2s, [this] { return m_maxInHand >= 2; });
        }
        --m_inHand;
    }
    std::vector<size_t> searched() const { return m_searched; }
    size_t threads() const { return m_threads.size(); }
    int maxInHand() const { return m_maxInHand; }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<size_t> m_searched;
    std::set<std::thread::id> m_threads;
    int m_inHand = 0;
    int m_maxInHand = 0;
};

TEST(PartPool, AnIdleThreadSearchesPartsBesideTheOwner) {
    PartPool pool(2);
    EXPECT_FALSE(pool.HelpOnce());  // nothing in parts yet
    std::thread helper([&pool] { pool.HelpUntilClosed(); });
    PartLog log;
    pool.RunParts(8, [&log](size_t part) { log.Search(part); });
    pool.Close();
    helper.join();

    std::vector<size_t> searched = log.searched();
    std::sort(searched.begin(), searched.end());
    EXPECT_EQ(searched, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(log.threads(), 2u);
    EXPECT_EQ(log.maxInHand(), 2);
    EXPECT_FALSE(pool.HelpOnce());  // the job left the pool when its parts were done
}

// Without a helper the owner searches every part itself, in order.
TEST(PartPool, TheOwnerAloneSearchesEveryPart) {
    PartPool pool(4);
    std::vector<size_t> searched;
    pool.RunParts(5, [&searched](size_t part) { searched.push_back(part); });
    EXPECT_EQ(searched, (std::vector<size_t>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace velmora::cli
