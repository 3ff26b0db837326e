// The search of one row off the window thread: a large file is searched on a thread of its own
// while the window's event loop runs, so that the window answers its input during the search. The
// extraction pass waits here for the row, and holds its place in the list meanwhile.
#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

#include "core/extraction.h"

class QEventLoop;

class TRowSearch final {
public:
    // What searches a row: SearchRowMatches by default; tests put a search of their own here.
    using SearchFn = std::function<void(velmora::ResultRow& row, velmora::ContainerReader* containers)>;

    // Files smaller than this are searched on the window thread: they take a few milliseconds, less
    // than handing them to a thread and back would cost over 100,000 small files.
    static constexpr qint64 kThreadedBytes = qint64{4} << 20;

    TRowSearch();
    TRowSearch(const TRowSearch&) = delete;
    TRowSearch& operator=(const TRowSearch&) = delete;

    enum class Outcome { Searched, GivenUp };

    // Where the row lies now: rows added while the event loop runs may move it in memory.
    using RowFn = std::function<velmora::ResultRow&()>;

    // Searches the row as SearchRowMatches does (count, match list, elapsed time; not the status).
    // A large file is searched on a copy of the row on a thread of its own, while the event loop
    // runs here; the copy's result then replaces the row. Throws what the search threw, on this
    // thread. Returns GivenUp when GiveUp() ended the wait first: the row is then unchanged, and the
    // thread runs out on its own and drops its result. The containers stay alive as long as it
    // needs them.
    Outcome Search(const RowFn& row, const std::shared_ptr<velmora::ContainerReader>& containers);

    // Ends the wait of a search under way at once (the program is ending). Does nothing otherwise.
    void GiveUp();

    // How many searches still run on threads of their own, given up or not. The program must not
    // run its static destructors under them.
    static int Running();

    void SetSearch(SearchFn search) { m_search = std::move(search); }

private:
    bool SearchesOnThread(const velmora::ResultRow& row) const;

    SearchFn m_search;
    QEventLoop* m_waiting = nullptr;
    bool m_givenUp = false;
};
