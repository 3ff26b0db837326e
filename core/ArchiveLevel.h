// The reading of containers through libarchive, for the container search alone: what a level reads
// from (a file on disk, or the member the level around it stands at), one open reader of the library
// over it, and the budget that keeps a small file from expanding without end.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "core/ArchiveLibrary.h"
#include "core/ContainerLimits.h"
#include "fileio/AppError.h"
#include "fileio/ByteSource.h"

namespace velmora {

// The size of the blocks a level reads from what lies below it.
inline constexpr size_t ArchiveInputBlock = size_t{64} << 10;

// "Cannot read file "<name>". <reason>": name is a full path, or an archive's and its member's.
AppError CannotRead(const std::string& name, const std::string& reason);

// A read stopped by one of the ContainerLimits. Unlike a damage, it depends on what the same read
// expanded before, so a second read of the same bytes may not meet it again.
class ContainerLimitError final : public AppError {
public:
    // laterReason: what the limit means for a member after the one that met it, when the limit
    // ends the read.
    ContainerLimitError(const std::string& name, const std::string& reason, std::string laterReason = {})
        : AppError(CannotRead(name, reason).what()), m_laterReason(std::move(laterReason)) {}
    // The same limit for a member after the one that met it.
    ContainerLimitError For(const std::string& name) const { return ContainerLimitError(name, m_laterReason); }

private:
    std::string m_laterReason;
};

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
// Each layer of compression is one level of depth: a level undoes as many layers as it may, each
// told from the bytes it begins with (a .tar.gz.gz is two layers over a tar), and a tar under the
// last of them belongs to the same level (a .tar.gz is one level, like a .tar).
// A failure of one entry's bytes (encrypted, damaged, past the limit for one member) stays with that
// entry: the level goes on to the next one. A failure the library cannot read past (a header that
// cannot be read, bytes that end too early, the limit for the whole read) ends the level, and every
// later call raises it again, so that the rest of the archive costs nothing more.
class Level {
public:
    enum class Kind { Plain, Compressed, Archive };

    // rawOnly: the bytes are known to be no archive; only a compression is looked for, and bytes
    // that decompress to nothing are an empty file. maxLayers: how many layers of compression the
    // level may undo, the depth left for its bytes.
    Level(std::unique_ptr<Input> input, std::string name, Budget& budget, bool rawOnly = false, int maxLayers = 1);
    ~Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // Finds out what the bytes are and stands at the first entry. Throws AppError when they claim
    // to be compressed or an archive and cannot be read as one.
    Kind Open();

    // What Open found.
    Kind Type() const { return m_kind; }
    bool AtEntry() const { return m_atEntry; }
    // Whether the level undid a layer of compression.
    bool IsFiltered() const { return m_layers > 0; }
    // The layers of compression the level undid.
    int Layers() const { return m_layers; }
    // The units of depth the level takes: one for each layer it undid, and one at least for an archive.
    int Cost() const { return std::max(m_layers, m_kind == Kind::Archive ? 1 : 0); }
    // Whether the library took the bytes for a 7z archive, also when it could not list them.
    bool IsSevenZip() const;
    size_t Index() const { return m_index; }
    bool DataTouched() const { return m_dataTouched; }
    bool IsRegularFile() const;
    bool IsEncrypted() const;
    std::string EntryName() const;
    // What a message calls the bytes this level stands at: the entry, or the level's own name once
    // it is past its entries or cannot read them.
    std::string CurrentName() const;
    // The size the entry declares, as a hint for the room made at first (a declared size may lie).
    size_t ExpectedSize() const;
    // Whether a failure has ended the level; RaiseEnd raises it again.
    bool Ended() const { return m_end != nullptr; }
    // Whether what ended the level lies in its entry's bytes alone, and a new read of the level's
    // input, which can seek, passes over them without reading them.
    bool EndedInSkippableEntry() const { return m_end != nullptr && m_endedInEntry && !m_drainToSkip; }
    [[noreturn]] void RaiseEnd() const { std::rethrow_exception(m_end); }

    // Goes on to the next entry, past what is left of this one, whether its bytes could be read or
    // not. False at the end; throws AppError when the level cannot go on.
    bool Next();

    // Fills buffer with the entry's bytes, fewer only at their end; nothing when the level stands
    // at no entry. Throws AppError naming the entry when they cannot be read or expand past a limit.
    size_t ReadData(char* buffer, size_t size);

private:
    static la_ssize_t ReadCallback(struct archive*, void* level, const void** block);
    static la_int64_t SeekCallback(struct archive*, void* level, la_int64_t offset, int whence);

    // Reads the first block of the input, to be given to the library before any other, and keeps
    // its first bytes in m_head.
    void PeekHead();
    // A new reader of the library over the input, opened. zipByDirectory: a zip is read through the
    // central directory at its end (the input can seek), else as a stream of entries.
    void OpenLibrary(bool zipByDirectory, int filterCode);
    // Undoes the layer of compression the input begins with in a level of its own, which becomes
    // this level's input, and looks at what its bytes begin with.
    void UndoLayerApart(int filterCode);
    bool ReadHeader();
    void Count(uint64_t bytes);
    void CheckRatio();
    // Raises what the library, or the input below it, failed with; ends the level when endsLevel.
    [[noreturn]] void RaiseLibraryFailure(bool endsLevel);
    [[noreturn]] void EndWith(std::exception_ptr failure);

    std::unique_ptr<Input> m_input;
    std::string m_name;
    Budget& m_budget;
    const bool m_rawOnly;
    const int m_maxLayers;
    int m_layers = 0;
    bool m_peeked = false;      // the input's first block was read
    bool m_layerApart = false;  // undoes a layer of compression under another level
    struct archive* m_archive = nullptr;
    struct archive_entry* m_entry = nullptr;
    Kind m_kind = Kind::Plain;
    int m_format = 0;
    const void* m_peekedBlock = nullptr;
    ssize_t m_peekedSize = 0;
    bool m_peekPending = false;  // the library has not yet been given the peeked block
    std::string m_head;          // the first bytes of the input
    bool m_streamedZip = false;  // a zip on disk whose central directory cannot be read
    bool m_drainToSkip = true;
    bool m_atEntry = false;
    bool m_dataEnded = false;
    bool m_dataTouched = false;
    bool m_skipping = false;            // passing over the rest of an entry: its own limit is past
    std::exception_ptr m_entryFailure;  // why the entry's bytes cannot be read
    std::exception_ptr m_end;           // why the level cannot go on
    bool m_endedInEntry = false;        // m_end lies in the entry's bytes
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
