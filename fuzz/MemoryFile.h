// A file that lives in memory, with a path that opens it: the fuzz targets that search files hand
// their input to the file code through it, without touching the disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace velmora::fuzzing {

class MemoryFile {
public:
    // Aborts when the kernel gives no such file: no run could test anything.
    MemoryFile() : m_file(memfd_create("velmora-fuzz", MFD_CLOEXEC)) {
        if (m_file < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        m_path = "/proc/self/fd/" + std::to_string(m_file);
    }

    const std::string& Path() const { return m_path; }

    // Makes content the whole of the file.
    void Hold(std::string_view content) const {
        if (ftruncate(m_file, 0) != 0 ||
            pwrite(m_file, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size())) {
            std::perror("writing the in-memory file");
            std::abort();
        }
    }

private:
    int m_file;
    std::string m_path;
};

// The file a target's inputs are searched as, made once per process.
inline const MemoryFile& InputFile() {
    static const MemoryFile file;
    return file;
}

}  // namespace velmora::fuzzing
