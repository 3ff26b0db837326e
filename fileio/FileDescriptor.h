// A file descriptor that closes itself.
#pragma once

#include <unistd.h>

#include <utility>

namespace velmora {

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor = -1) : m_descriptor(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            Close();
            m_descriptor = std::exchange(other.m_descriptor, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    bool IsOpen() const { return m_descriptor >= 0; }
    int Get() const { return m_descriptor; }

    // Closes now and reports whether the close succeeded (a write error can surface here).
    bool Close() {
        if (m_descriptor < 0) {
            return true;
        }
        const int result = ::close(std::exchange(m_descriptor, -1));
        return result == 0;
    }

private:
    int m_descriptor;
};

}  // namespace velmora
