// Opening and testing paths of any length. The kernel refuses a path of PATH_MAX bytes or more,
// although folders can be nested deeper than that; such a path is walked in pieces that each fit,
// every piece opened relative to the folder the piece before it reached.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

namespace velmora {

// While one lives on a thread, the folders that the last long path opened or tested there led
// through stay open, so that the next long path sharing them (a neighbouring file of a deep tree) is
// reached from the nearest of them: a tree of any depth costs a short walk per file rather than one
// through its whole path. A search keeps one for its run; a folder renamed meanwhile is still
// reached where it was opened, as a folder walk does. Scopes nest; short paths never use it.
class LongPathFolders {
public:
    LongPathFolders();
    ~LongPathFolders();
    LongPathFolders(const LongPathFolders&) = delete;
    LongPathFolders& operator=(const LongPathFolders&) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state;
    State* m_outer;
};

// open(path, flags) for a path of any length. Returns the descriptor, or -1 with errno set.
int OpenPath(const std::string& path, int flags);

// stat(path, info), following symlinks, for a path of any length. Returns 0, or -1 with errno set.
int StatPath(const std::string& path, struct stat& info);

}  // namespace velmora
