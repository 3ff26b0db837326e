// Runs a piece of a test in a child process that permissions bind, for tests of unreadable folders:
// tests run as root, and root reads and searches every folder whatever its mode.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"

namespace velmora::testing {

// The user and group id of "nobody" on Debian.
inline constexpr uid_t kUnprivilegedId = 65534;

// Runs work in a child process, as "nobody" when this process is root, and returns what work returned.
// nullopt when the child cannot drop its privileges or work returned nullopt (the test then skips); a
// child that fails otherwise gives a text that no test expects.
inline std::optional<std::string> RunUnprivileged(const std::function<std::optional<std::string>()>& work) {
    int channel[2];
    if (pipe(channel) != 0) {
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
                               setuid(kUnprivilegedId) != 0 || setuid(0) == 0)) {
            _exit(77);
        }
        const std::optional<std::string> result = work();
        if (!result) {
            _exit(77);
        }
        for (size_t done = 0; done < result->size();) {
            const ssize_t written = write(channel[1], result->data() + done, result->size() - done);
            if (written <= 0) {
                _exit(1);
            }
            done += static_cast<size_t>(written);
        }
        _exit(0);
    }
    close(channel[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
        result.append(buffer, static_cast<size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return std::nullopt;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the unprivileged process ended abnormally (status " + std::to_string(status) + ")";
    }
    return result;
}

// dir/locked: a.txt and deep/ok/z.txt that a search reaches; below it, noread (mode 0311, searched but
// not read), nosearch (0644, read but not searched) and deep/shut (0000), which hold a file each that
// none can reach, for the owner or anyone else unless they are root. The modes go back at the end,
// so that the folder can be removed.
class LockedFolders {
public:
    explicit LockedFolders(const TempDir& dir) : m_folder(dir / "locked") {
        chmod(dir.Path().c_str(), 0755);  // reachable for "nobody" too
        m_files = {dir.Write("locked/a.txt", "http://a.example/"),
                   dir.Write("locked/deep/ok/z.txt", "http://z.example/")};
        const std::pair<const char*, mode_t> locks[] = {{"noread", 0311}, {"nosearch", 0644}, {"deep/shut", 0}};
        for (const auto& [name, mode] : locks) {
            const std::string folder = m_folder + "/" + name;
            dir.Write("locked/" + std::string(name) + "/hidden.txt", "http://hidden.example/");
            m_locked.push_back(folder);
        }
        for (const std::string& folder : {m_folder, m_folder + "/deep", m_folder + "/deep/ok"}) {
            chmod(folder.c_str(), 0755);
        }
        for (const std::string& file : m_files) {
            chmod(file.c_str(), 0644);
        }
        for (size_t i = 0; i < m_locked.size(); ++i) {
            chmod((m_locked[i] + "/hidden.txt").c_str(), 0644);
            chmod(m_locked[i].c_str(), locks[i].second);
        }
    }
    ~LockedFolders() {
        for (const std::string& folder : m_locked) {
            chmod(folder.c_str(), 0755);
        }
    }
    LockedFolders(const LockedFolders&) = delete;
    LockedFolders& operator=(const LockedFolders&) = delete;

    const std::string& Folder() const { return m_folder; }
    // The files a search reaches, sorted.
    const std::vector<std::string>& Files() const { return m_files; }
    // The folders no search can list, sorted.
    std::vector<std::string> Locked() const {
        std::vector<std::string> sorted = m_locked;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    // True when this process can still read or search a locked folder (it is root, or may pass over
    // permissions), so that a test of them says nothing.
    bool PermissionsIgnored() const { return access(m_locked[0].c_str(), R_OK) == 0; }

private:
    std::string m_folder;
    std::vector<std::string> m_files;
    std::vector<std::string> m_locked;
};

}  // namespace velmora::testing
