// A folder that is hostile to a search, for the command-line and window tests: a FIFO, a socket and a
// link to /dev/zero; a link to the parent folder and one to itself; nesting 300 folders deep and a path
// longer than PATH_MAX; file names holding a line end, a quote, a semicolon, "%s", "%n", markup and bytes that are
// not UTF-8; an empty file. It knows the rows a search for "http://" must give and the paths that
// must be reported as neither file nor folder. Plain C++, no test framework: setup failures throw.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"

namespace velmora::testing {

inline void Require(bool condition, const std::string& what) {
    if (!condition) {
        throw std::runtime_error("cannot build the hostile folder: " + what + ": " + std::strerror(errno));
    }
}

// Removes a folder and everything below it by descriptors, since a path into it may be too long for
// one call (std::filesystem gives up there).
inline void RemoveTreeAt(int parent, const char* name) {
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        unlinkat(parent, name, 0);
        return;
    }
    if (DIR* listing = fdopendir(folder)) {
        std::vector<std::pair<std::string, bool>> entries;
        while (const dirent* entry = readdir(listing)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                entries.emplace_back(entry->d_name, entry->d_type == DT_DIR);
            }
        }
        for (const auto& [entryName, isFolder] : entries) {
            if (isFolder) {
                RemoveTreeAt(dirfd(listing), entryName.c_str());
            } else {
                unlinkat(dirfd(listing), entryName.c_str(), 0);
            }
        }
        closedir(listing);
    } else {
        close(folder);
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// depth folders named name, each inside the one before, below base, with one file at the bottom;
// made by descriptors, so the whole path may be longer than PATH_MAX. Removed again at the end.
class NestedFolders {
public:
    NestedFolders(std::string base, std::string name, int depth, const std::string& content)
        : m_base(std::move(base)), m_name(std::move(name)) {
        int folder = open(m_base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        Require(folder >= 0, m_base);
        m_file = m_base;
        for (int level = 0; level < depth; ++level) {
            Require(mkdirat(folder, m_name.c_str(), 0700) == 0, "a nested folder");
            const int next = openat(folder, m_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(folder);
            folder = next;
            Require(folder >= 0, "a nested folder");
            m_file += "/" + m_name;
        }
        m_file += "/bottom.txt";
        const int file = openat(folder, "bottom.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        close(folder);
        Require(file >= 0, "the nested file");
        const bool written = write(file, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        close(file);
        Require(written, "the nested file");
    }
    ~NestedFolders() {
        const int base = open(m_base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        RemoveTreeAt(base, m_name.c_str());
        close(base);
    }
    NestedFolders(const NestedFolders&) = delete;
    NestedFolders& operator=(const NestedFolders&) = delete;

    const std::string& FilePath() const { return m_file; }

private:
    std::string m_base;
    std::string m_name;
    std::string m_file;
};

// A socket file stays once its socket is closed.
inline void MakeSocketFile(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    Require(fd >= 0, "a socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    Require(path.size() < sizeof address.sun_path, "a socket path that fits");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    Require(bound, path);
}

struct ExpectedRow {
    std::string path;
    std::string count;
    std::vector<std::string> matches;
    bool operator<(const ExpectedRow& other) const { return path < other.path; }
};

class HostileFolder {
public:
    // Builds dir/H (the folder to search) and dir/above.txt, which H's links to the parent reach.
    explicit HostileFolder(const TempDir& dir)
        : m_folder(dir.MakeDir("H")),
          m_deep(m_folder, "d", 300, "http://deep.example/"),
          // 25 levels of 200-byte names: a path of over 5,000 bytes.
          m_overLong(m_folder, std::string(200, 'n'), 25, "http://long.example/") {
        dir.Write("above.txt", "http://above.example/\n");
        Add(dir.Write("H/good.txt", "x http://good.example/1 y"), {"http://good.example/1"});
        Add(dir.Write("H/empty", ""), {});
        Add(m_deep.FilePath(), {"http://deep.example/"});
        Add(m_overLong.FilePath(), {"http://long.example/"});
        // A link to the parent, listed once (its link back to H is not followed), and a link to H
        // itself: without a guard against folders already listed, every level doubles.
        Require(symlink("..", (m_folder + "/up").c_str()) == 0, "up");
        Add(m_folder + "/up/above.txt", {"http://above.example/"});
        Require(symlink(".", (m_folder + "/self").c_str()) == 0, "self");
        const std::pair<const char*, const char*> oddNames[] = {
            {"new\nline", "http://newline.example/"},         {"double\"quote", "http://quote.example/"},
            {"semi;colon", "http://semicolon.example/"},      {"percent%s", "http://percent-s.example/"},
            {"percent%n", "http://percent-n.example/"},       {"<b>markup</b>", "http://markup.example/"},
            {"latin1-\xe9\xff\xfe", "http://bytes.example/"},
        };
        for (const auto& [name, link] : oddNames) {
            Add(dir.Write("H/" + std::string(name), std::string("<") + link + ">"), {link});
        }

        // Markup in the names: a message box must show them as text, not render them.
        m_notFiles = {m_folder + "/fifo <i>", m_folder + "/socket <b>", m_folder + "/zero <u>"};
        Require(mkfifo(m_notFiles[0].c_str(), 0600) == 0, "a FIFO");
        MakeSocketFile(m_notFiles[1]);
        Require(symlink("/dev/zero", m_notFiles[2].c_str()) == 0, "a link to /dev/zero");
        std::sort(m_rows.begin(), m_rows.end());
        std::sort(m_notFiles.begin(), m_notFiles.end());
    }

    const std::string& Folder() const { return m_folder; }
    // Every row a search for "http://" over Folder() gives, sorted by path: the listing order is the OS's.
    const std::vector<ExpectedRow>& Rows() const { return m_rows; }
    // The paths that are neither file nor folder, sorted.
    const std::vector<std::string>& NotFiles() const { return m_notFiles; }

private:
    void Add(const std::string& path, std::vector<std::string> matches) {
        m_rows.push_back({path, std::to_string(matches.size()), std::move(matches)});
    }

    std::string m_folder;
    NestedFolders m_deep;
    NestedFolders m_overLong;
    std::vector<ExpectedRow> m_rows;
    std::vector<std::string> m_notFiles;
};

}  // namespace velmora::testing
