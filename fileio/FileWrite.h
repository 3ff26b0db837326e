// Writing files: all bytes to a descriptor, and a report or settings file that replaces its target
// whole or not at all.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "fileio/AppError.h"
#include "fileio/FileDescriptor.h"

namespace velmora {

// A write that the OS refused: the window shows its own "Stream write error", a command-line tool
// names the file and the OS's reason.
class WriteError : public AppError {
public:
    explicit WriteError(int errorNumber) : AppError("Stream write error"), m_errorNumber(errorNumber) {}
    int ErrorNumber() const { return m_errorNumber; }

private:
    int m_errorNumber;
};

// Writes all bytes to an open descriptor, however many writes that takes. Throws WriteError when the
// descriptor takes no more (a full disk, a closed pipe).
void WriteAllBytes(int descriptor, std::string_view bytes);

// What to do with a target that exists and is no regular file (a FIFO, a device): a window must
// never block on one, while a command-line tool is expected to write into /dev/null or a pipe.
enum class SpecialTarget { Refuse, WriteInto };

// A report or settings file being written. The bytes go to a new file beside the target, which
// replaces the target in one rename once it is complete and on disk: the target holds either its
// former content or the whole new one, however the writing ends and whoever writes it at the same
// time. A symlinked target is followed, so the link stays and the file it points to is replaced;
// the new file keeps an existing target's permission bits, and its owner and group where the OS lets
// the writer give them (root replacing a user's file).
class ReplacingFile {
public:
    // Creates the new file (or opens a special target, see SpecialTarget). Throws AppError
    // "Cannot create file "<full path>". <reason>" when that fails, the target is refused, or the
    // rename could not replace it (another user's file in a folder where only owners may remove
    // files, such as /tmp): all that is known before anything is written.
    ReplacingFile(const std::string& target, SpecialTarget special);
    // Removes the new file unless Commit succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Throws WriteError.
    void Write(std::string_view bytes);

    // Puts the bytes on disk and the new file in the target's place. Throws WriteError when the
    // bytes cannot be flushed, or AppError "Cannot create file ..." when the rename fails.
    void Commit();

    // The new file's path while it is being written; empty when writing straight into the target.
    const std::string& TemporaryPath() const { return m_temporary; }

    // The file written to (the new file, or the special target), by device and inode.
    bool Identity(dev_t& device, ino_t& inode) const;

private:
    void CreateBeside(const std::string& resolved, const struct stat* replaced);

    std::string m_target;     // as given: messages name it
    std::string m_resolved;   // the file that the rename replaces
    std::string m_temporary;  // empty once renamed, or when writing into a special target
    FileDescriptor m_file;
};

// Writes the bytes to fileName through a ReplacingFile. Throws AppError "Cannot create file
// "<full path>". <reason>" (also for a target that is no regular file under Refuse) or "Stream write error".
void WriteFileText(std::string_view bytes, const std::string& fileName, SpecialTarget special = SpecialTarget::Refuse);

}  // namespace velmora
