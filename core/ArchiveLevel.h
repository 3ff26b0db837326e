// The reading of containers through libarchive, for the container search alone: what a level reads
// from (a file on disk, or the member the level around it stands at), one open reader of the library
// over it, and the budget that keeps a small file from expanding without end.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "core/ArchiveLibrary.h"
#include "core/containers.h"
#include "fileio/AppError.h"
#include "fileio/ByteSource.h"

namespace velmora {

// The size of the blocks a level reads from what lies below it.
inline constexpr size_t ArchiveInputBlock = size_t{64} << 10;

// "Cannot read file "<name>". <reason>": name is a full path, or an archive's and its member's.
AppError CannotRead(const std::string& name, const std::string& reason);

// What one read of a file may still cost, shared by all of its levels.
struct Budget {
    const ContainerLimits& limits;
    uint64_t total = 0;
};

// What a level reads from: the file on disk, or the member its enclosing level stands at. A failure
// is kept here and raised again once the library has given up, so that its own text reaches the user.
class Input {
public:
    virtual ~Input() = default;
    // The next block; 0 at the end, -1 on failure.
    virtual ssize_t Read(const void** block) = 0;
    virtual bool CanSeek() const { return false; }
    virtual int64_t Seek(int64_t /*offset*/, int /*whence*/) { return ARCHIVE_FATAL; }

    uint64_t Consumed() const { return m_consumed; }
    std::exception_ptr TakeFailure() { return std::exchange(m_failure, nullptr); }

protected:
    uint64_t m_consumed = 0;
    std::exception_ptr m_failure;
};

// A file on disk. Throws AppError "Cannot open file ..." when it cannot be opened.
std::unique_ptr<Input> OpenDiskInput(const std::string& path);

// One open reader of the library: a file or member that is compressed, or an archive, or neither.
class Level {
public:
    enum class Kind { Plain, Compressed, Archive };

    // rawOnly: the bytes are known to be no archive; only a compression is looked for.
    Level(std::unique_ptr<Input> input, std::string name, Budget& budget, bool rawOnly = false);
    ~Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // Finds out what the bytes are and stands at the first entry. Throws AppError when they claim
    // to be compressed or an archive and cannot be read as one.
    Kind Open();

    bool AtEntry() const { return m_atEntry; }
    bool IsFiltered() const;
    size_t Index() const { return m_index; }
    bool DataTouched() const { return m_dataTouched; }
    bool IsRegularFile() const;
    bool IsEncrypted() const;
    std::string EntryName() const;
    // What a message calls the bytes this level stands at.
    std::string CurrentName() const;
    // The size the entry declares, as a hint for the room made at first (a declared size may lie).
    size_t ExpectedSize() const;

    // Goes on to the next entry. False at the end; throws AppError when it cannot be read.
    bool Next();

    // Fills buffer with the entry's bytes, fewer only at their end. Throws AppError naming the
    // entry when they cannot be read or expand past a limit.
    size_t ReadData(char* buffer, size_t size);

private:
    static la_ssize_t ReadCallback(struct archive*, void* level, const void** block);
    static la_int64_t SeekCallback(struct archive*, void* level, la_int64_t offset, int whence);

    bool ReadHeader();
    void Count(uint64_t bytes);
    [[noreturn]] void ThrowFailure();

    std::unique_ptr<Input> m_input;
    std::string m_name;
    Budget& m_budget;
    const bool m_rawOnly;
    struct archive* m_archive = nullptr;
    struct archive_entry* m_entry = nullptr;
    Kind m_kind = Kind::Plain;
    bool m_drainToSkip = true;
    bool m_atEntry = false;
    bool m_dataEnded = false;
    bool m_dataTouched = false;
    size_t m_index = 0;
    uint64_t m_entryBytes = 0;
    uint64_t m_levelBytes = 0;
};

// The bytes of the member that a level stands at, as the input of the level inside it.
std::unique_ptr<Input> MemberInputOf(Level& parent);

// The bytes of the entry a level stands at, as a source for the search.
class LevelSource final : public ByteSource {
public:
    explicit LevelSource(Level& level) : m_level(level), m_name(level.CurrentName()) {}
    size_t Read(char* buffer, size_t size) override { return m_level.ReadData(buffer, size); }
    size_t ExpectedSize() const override { return m_level.ExpectedSize(); }
    std::string Name() const override { return m_name; }

private:
    Level& m_level;
    std::string m_name;
};

}  // namespace velmora
