#include "ui/TRowSearch.h"

#include <sys/stat.h>

#include <QEventLoop>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

std::atomic<int> g_running{0};

// What the thread of one search and the window thread share. The window thread's wait loop is
// reached only under the lock and only while the window thread still waits.
struct Job {
    velmora::ResultRow row;
    std::shared_ptr<velmora::ContainerReader> containers;
    TRowSearch::SearchFn search;
    std::exception_ptr failure;
    std::mutex mutex;
    QEventLoop* waiter = nullptr;
    bool done = false;
};

void RunJob(std::shared_ptr<Job> job) {
    try {
        job->search(job->row, job->containers.get());
    } catch (...) {
        job->failure = std::current_exception();
    }
    {
        const std::lock_guard lock(job->mutex);
        job->done = true;
        if (job->waiter != nullptr) {
            QMetaObject::invokeMethod(job->waiter, &QEventLoop::quit, Qt::QueuedConnection);
        }
    }
    // A job given up is released here, before the count says that no search runs any more.
    job.reset();
    g_running.fetch_sub(1);
}

}  // namespace

TRowSearch::TRowSearch()
    : m_search([](velmora::ResultRow& row, velmora::ContainerReader* containers) {
          velmora::SearchRowMatches(row, containers);
      }) {}

int TRowSearch::Running() {
    return g_running.load();
}

bool TRowSearch::SearchesOnThread(const velmora::ResultRow& row) const {
    // A member is read from its archive, whose size tells how much may have to be read for it.
    const std::string& file = row.member ? row.member->archive : row.path;
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= kThreadedBytes;
}

TRowSearch::Outcome TRowSearch::Search(const RowFn& row, const std::shared_ptr<velmora::ContainerReader>& containers) {
    m_givenUp = false;
    if (!SearchesOnThread(row())) {
        m_search(row(), containers.get());
        return Outcome::Searched;
    }
    auto job = std::make_shared<Job>();
    job->row = row();
    job->containers = containers;
    job->search = m_search;
    QEventLoop loop;
    job->waiter = &loop;
    g_running.fetch_add(1);
    try {
        std::thread(RunJob, job).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the row is searched here, as small files are.
        g_running.fetch_sub(1);
        m_search(row(), containers.get());
        return Outcome::Searched;
    }

    m_waiting = &loop;
    bool done = false;
    {
        const std::lock_guard lock(job->mutex);
        done = job->done;
    }
    if (!done) {
        loop.exec();
    }
    m_waiting = nullptr;
    {
        const std::lock_guard lock(job->mutex);
        job->waiter = nullptr;
        done = job->done;
    }
    if (!done || m_givenUp) {
        return Outcome::GivenUp;
    }
    if (job->failure) {
        std::rethrow_exception(job->failure);
    }
    row() = std::move(job->row);
    return Outcome::Searched;
}

void TRowSearch::GiveUp() {
    m_givenUp = true;
    if (m_waiting != nullptr) {
        m_waiting->quit();
    }
}
