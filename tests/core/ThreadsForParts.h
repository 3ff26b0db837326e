// A PartRunner for tests: each part of a file on a thread of its own.
#pragma once

#include <functional>
#include <thread>
#include <vector>

#include "core/extraction.h"

namespace velmora::testing {

// Runs the parts of a file on threads of its own, started in reverse order, so that no part can
// rely on another having been searched before it.
class ThreadsForParts final : public PartRunner {
public:
    explicit ThreadsForParts(size_t threads) : m_threads(threads) {}
    size_t Threads() const override { return m_threads; }
    void RunParts(size_t count, const std::function<void(size_t)>& searchPart) override {
        partsRun += count;
        std::vector<std::thread> threads;
        for (size_t part = count; part-- > 0;) {
            threads.emplace_back([&searchPart, part] { searchPart(part); });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    size_t partsRun = 0;

private:
    size_t m_threads;
};

}  // namespace velmora::testing
