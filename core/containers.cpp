#include "core/containers.h"

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "core/ArchiveLibrary.h"
#include "fileio/AppError.h"
#include "fileio/ByteSource.h"
#include "fileio/FileDescriptor.h"
#include "fileio/Paths.h"

namespace velmora {

namespace {

// The size of the blocks a level reads from what lies below it.
constexpr size_t kInputBlock = size_t{64} << 10;
// The most one call into the library decompresses, so that the limits are checked often.
constexpr size_t kDataChunk = size_t{1} << 20;
// The room made at first for a member that declares its size: a declared size may lie.
constexpr size_t kLargestExpectedSize = size_t{64} << 20;

std::string Megabytes(uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

AppError CannotRead(const std::string& name, const std::string& reason) {
    return AppError(FormatCannotRead(name, reason));
}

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

class DiskInput final : public Input {
public:
    explicit DiskInput(const std::string& path)
        : m_path(path), m_file(OpenRegularFile(path, m_size)), m_block(new char[kInputBlock]) {}

    ssize_t Read(const void** block) override {
        for (;;) {
            const ssize_t got = read(m_file.Get(), m_block.get(), kInputBlock);
            if (got >= 0) {
                m_consumed += static_cast<uint64_t>(got);
                *block = m_block.get();
                return got;
            }
            if (errno != EINTR) {
                m_failure = std::make_exception_ptr(CannotRead(FullPath(m_path), SystemErrorText(errno)));
                return -1;
            }
        }
    }
    bool CanSeek() const override { return true; }
    int64_t Seek(int64_t offset, int whence) override {
        const off_t position = lseek(m_file.Get(), offset, whence);
        return position < 0 ? ARCHIVE_FATAL : position;
    }

private:
    std::string m_path;
    size_t m_size = 0;
    FileDescriptor m_file;
    std::unique_ptr<char[]> m_block;
};

// One open reader of the library: a file or member that is compressed, or an archive, or neither.
class Level {
public:
    enum class Kind { Plain, Compressed, Archive };

    // rawOnly: the bytes are known to be no archive; only a compression is looked for.
    Level(std::unique_ptr<Input> input, std::string name, Budget& budget, bool rawOnly = false)
        : m_input(std::move(input)), m_name(std::move(name)), m_budget(budget), m_rawOnly(rawOnly) {}
    ~Level() { Archive().archive_read_free(m_archive); }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // Finds out what the bytes are and stands at the first entry. Throws AppError when they claim
    // to be compressed or an archive and cannot be read as one.
    Kind Open() {
        m_archive = Archive().archive_read_new();
        if (m_archive == nullptr) {
            throw std::bad_alloc();
        }
        // Only what is built into the library: a filter that would start an outside program is never named.
        Archive().archive_read_support_filter_gzip(m_archive);
        Archive().archive_read_support_filter_bzip2(m_archive);
        Archive().archive_read_support_filter_xz(m_archive);
        Archive().archive_read_support_filter_zstd(m_archive);
        if (!m_rawOnly) {
            Archive().archive_read_support_format_zip(m_archive);
            Archive().archive_read_support_format_tar(m_archive);
            Archive().archive_read_support_format_7zip(m_archive);
            Archive().archive_read_support_format_cpio(m_archive);
            Archive().archive_read_support_format_iso9660(m_archive);
            Archive().archive_read_support_format_empty(m_archive);  // no bytes: an archive without members
        }
        Archive().archive_read_support_format_raw(m_archive);
        Archive().archive_read_set_callback_data(m_archive, this);
        Archive().archive_read_set_read_callback(m_archive, &Level::ReadCallback);
        if (m_input->CanSeek()) {
            Archive().archive_read_set_seek_callback(m_archive, &Level::SeekCallback);
        }
        if (Archive().archive_read_open1(m_archive) != ARCHIVE_OK) {
            ThrowFailure();
        }
        const bool hasEntry = ReadHeader();
        const int format = Archive().archive_format(m_archive);
        const bool filtered = Archive().archive_filter_code(m_archive, 0) != ARCHIVE_FILTER_NONE;
        // Passing over a member by seeking costs nothing; every other way decompresses it, and that
        // is counted against the limits like a read.
        m_drainToSkip = !m_input->CanSeek() || filtered || (format & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_7ZIP;
        if (format != ARCHIVE_FORMAT_RAW) {
            m_kind = Kind::Archive;
        } else {
            m_kind = filtered ? Kind::Compressed : Kind::Plain;
        }
        m_atEntry = hasEntry;
        return m_kind;
    }

    bool AtEntry() const { return m_atEntry; }
    bool IsFiltered() const { return Archive().archive_filter_code(m_archive, 0) != ARCHIVE_FILTER_NONE; }
    size_t Index() const { return m_index; }
    bool DataTouched() const { return m_dataTouched; }
    bool IsRegularFile() const { return Archive().archive_entry_filetype(m_entry) == AE_IFREG; }
    bool IsEncrypted() const { return Archive().archive_entry_is_encrypted(m_entry) != 0; }
    std::string EntryName() const {
        const char* name = Archive().archive_entry_pathname(m_entry);
        if (name == nullptr) {
            name = Archive().archive_entry_pathname_utf8(m_entry);
        }
        return name != nullptr ? name : "";
    }
    // What a message calls the bytes this level stands at.
    std::string CurrentName() const {
        return m_kind == Kind::Archive && m_atEntry ? m_name + MemberSeparator + EntryName() : m_name;
    }
    size_t ExpectedSize() const {
        return Archive().archive_entry_size_is_set(m_entry) && Archive().archive_entry_size(m_entry) > 0
                   ? std::min(static_cast<size_t>(Archive().archive_entry_size(m_entry)), kLargestExpectedSize)
                   : 0;
    }

    // Goes on to the next entry. False at the end; throws AppError when it cannot be read.
    bool Next() {
        if (m_atEntry && m_drainToSkip && !m_dataEnded) {
            char scratch[4096];
            while (ReadData(scratch, sizeof scratch) == sizeof scratch) {
            }
        }
        m_atEntry = ReadHeader();
        if (m_atEntry) {
            ++m_index;
        }
        return m_atEntry;
    }

    // Fills buffer with the entry's bytes, fewer only at their end. Throws AppError naming the
    // entry when they cannot be read or expand past a limit.
    size_t ReadData(char* buffer, size_t size) {
        m_dataTouched = true;
        if (IsEncrypted()) {
            throw CannotRead(CurrentName(), "It is encrypted");
        }
        size_t done = 0;
        while (done < size && !m_dataEnded) {
            const la_ssize_t got =
                Archive().archive_read_data(m_archive, buffer + done, std::min(size - done, kDataChunk));
            if (got < 0) {
                ThrowFailure();
            }
            if (got == 0) {
                m_dataEnded = true;
                break;
            }
            done += static_cast<size_t>(got);
            Count(static_cast<uint64_t>(got));
        }
        return done;
    }

private:
    static la_ssize_t ReadCallback(struct archive*, void* level, const void** block) {
        return static_cast<Level*>(level)->m_input->Read(block);
    }
    static la_int64_t SeekCallback(struct archive*, void* level, la_int64_t offset, int whence) {
        return static_cast<Level*>(level)->m_input->Seek(offset, whence);
    }

    bool ReadHeader() {
        const int result = Archive().archive_read_next_header(m_archive, &m_entry);
        if (result == ARCHIVE_EOF) {
            return false;
        }
        // A warning is about a name that does not convert to the locale: the name's bytes stay.
        if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
            ThrowFailure();
        }
        m_entryBytes = 0;
        m_dataEnded = false;
        m_dataTouched = false;
        return true;
    }

    void Count(uint64_t bytes) {
        const ContainerLimits& limits = m_budget.limits;
        m_entryBytes += bytes;
        m_levelBytes += bytes;
        m_budget.total += bytes;
        if (m_entryBytes > limits.memberBytes) {
            throw CannotRead(CurrentName(), "It expands to more than " + Megabytes(limits.memberBytes) +
                                                ", the limit for one file inside a container");
        }
        if (m_budget.total > limits.totalBytes) {
            throw CannotRead(CurrentName(), "Its container expands to more than " + Megabytes(limits.totalBytes) +
                                                ", the limit for one container");
        }
        if (m_levelBytes > limits.ratioFreeBytes && m_levelBytes / limits.ratio > m_input->Consumed()) {
            throw CannotRead(CurrentName(), "It expands more than " + std::to_string(limits.ratio) +
                                                " times, the limit for a container");
        }
    }

    [[noreturn]] void ThrowFailure() {
        if (const std::exception_ptr failure = m_input->TakeFailure()) {
            std::rethrow_exception(failure);
        }
        const char* reason = Archive().archive_error_string(m_archive);
        throw CannotRead(CurrentName(), reason != nullptr && *reason != '\0' ? reason : "It is damaged");
    }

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
class MemberInput final : public Input {
public:
    explicit MemberInput(Level& parent) : m_parent(parent), m_block(new char[kInputBlock]) {}

    ssize_t Read(const void** block) override {
        try {
            const size_t got = m_parent.ReadData(m_block.get(), kInputBlock);
            m_consumed += got;
            *block = m_block.get();
            return static_cast<ssize_t>(got);
        } catch (...) {
            m_failure = std::current_exception();
            return -1;
        }
    }

private:
    Level& m_parent;
    std::unique_ptr<char[]> m_block;
};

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

// A source with nothing in it.
class EmptySource final : public ByteSource {
public:
    explicit EmptySource(std::string name) : m_name(std::move(name)) {}
    size_t Read(char*, size_t) override { return 0; }
    std::string Name() const override { return m_name; }

private:
    std::string m_name;
};

// Passes its source on unchanged, unless the source starts with a UTF-16 byte-order mark: then the
// text after the mark comes out as UTF-8. A unit that is no character (a lone surrogate, an odd
// last byte) becomes U+FFFD, as a text viewer shows it.
class TextSource final : public ByteSource {
public:
    explicit TextSource(ByteSource& inner) : m_inner(inner) {
        m_headSize = m_inner.Read(m_head, sizeof m_head);
        const bool littleEndian = m_headSize == 2 && m_head[0] == '\xFF' && m_head[1] == '\xFE';
        const bool bigEndian = m_headSize == 2 && m_head[0] == '\xFE' && m_head[1] == '\xFF';
        if (littleEndian || bigEndian) {
            m_convert = iconv_open("UTF-8", littleEndian ? "UTF-16LE" : "UTF-16BE");
            if (m_convert == reinterpret_cast<iconv_t>(-1)) {
                throw CannotRead(m_inner.Name(), "UTF-16 text cannot be converted: " + SystemErrorText(errno));
            }
            m_headSize = 0;
            m_in.reset(new char[kInputBlock]);
            m_out.reset(new char[kInputBlock]);
        }
    }
    ~TextSource() override {
        if (m_convert != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(m_convert);
        }
    }
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;

    size_t Read(char* buffer, size_t size) override {
        if (m_convert == reinterpret_cast<iconv_t>(-1)) {
            const size_t fromHead = std::min(size, m_headSize - m_headTaken);
            std::memcpy(buffer, m_head + m_headTaken, fromHead);
            m_headTaken += fromHead;
            return fromHead + (fromHead < size ? m_inner.Read(buffer + fromHead, size - fromHead) : 0);
        }
        size_t done = 0;
        while (done < size) {
            if (m_outTaken == m_outSize && !Convert()) {
                break;
            }
            const size_t taken = std::min(size - done, m_outSize - m_outTaken);
            std::memcpy(buffer + done, m_out.get() + m_outTaken, taken);
            m_outTaken += taken;
            done += taken;
        }
        return done;
    }
    size_t ExpectedSize() const override { return m_inner.ExpectedSize(); }
    std::string Name() const override { return m_inner.Name(); }

private:
    // Refills the converted bytes. False when the text has ended.
    bool Convert() {
        static constexpr char kReplacement[] = "\xEF\xBF\xBD";
        m_outSize = m_outTaken = 0;
        while (m_outSize == 0) {
            if (!m_innerEnded && m_inSize - m_inTaken < 4) {
                std::memmove(m_in.get(), m_in.get() + m_inTaken, m_inSize - m_inTaken);
                m_inSize -= m_inTaken;
                m_inTaken = 0;
                const size_t wanted = kInputBlock - m_inSize;
                const size_t got = m_inner.Read(m_in.get() + m_inSize, wanted);
                m_inSize += got;
                m_innerEnded = got < wanted;
            }
            if (m_inTaken == m_inSize) {
                return false;
            }
            char* in = m_in.get() + m_inTaken;
            size_t inLeft = m_inSize - m_inTaken;
            char* out = m_out.get();
            size_t outLeft = kInputBlock - sizeof kReplacement;  // room for one replacement is kept
            const size_t result = iconv(m_convert, &in, &inLeft, &out, &outLeft);
            const int reason = errno;
            m_inTaken = m_inSize - inLeft;
            m_outSize = static_cast<size_t>(out - m_out.get());
            if (result != static_cast<size_t>(-1) || reason == E2BIG) {
                continue;
            }
            const bool unitLeftOver = reason == EINVAL;
            if (unitLeftOver && !m_innerEnded) {
                if (inLeft >= 4) {
                    m_innerEnded = true;  // cannot happen with whole units; stop rather than loop
                }
                continue;
            }
            std::memcpy(m_out.get() + m_outSize, kReplacement, 3);
            m_outSize += 3;
            m_inTaken = unitLeftOver ? m_inSize : std::min(m_inSize, m_inTaken + 2);
        }
        return true;
    }

    ByteSource& m_inner;
    char m_head[2] = {};
    size_t m_headSize = 0;
    size_t m_headTaken = 0;
    iconv_t m_convert = reinterpret_cast<iconv_t>(-1);
    std::unique_ptr<char[]> m_in;
    size_t m_inSize = 0;
    size_t m_inTaken = 0;
    bool m_innerEnded = false;
    std::unique_ptr<char[]> m_out;
    size_t m_outSize = 0;
    size_t m_outTaken = 0;
};

std::shared_ptr<const MemberPlace> PlaceOf(const std::string& archive, const std::vector<MemberStep>& steps,
                                           MemberStep last) {
    auto place = std::make_shared<MemberPlace>();
    place->archive = archive;
    place->steps = steps;
    place->steps.push_back(std::move(last));
    return place;
}

struct Listing {
    const std::string& archive;
    Budget& budget;
    const std::function<void(ContainerRow)>& addRow;
    std::vector<MemberStep> steps;  // of the archive being listed, outermost first
};

size_t ListMembers(Listing& listing, Level& level, const std::string& caption, int depthLeft);

// Lists the member a level stands at as an archive of its own, when it is one. Returns the rows
// it gave; 0 when the member is to be a row itself.
size_t ListNested(Listing& listing, Level& level, const MemberStep& step, const std::string& caption, int depthLeft) {
    Level inner(std::make_unique<MemberInput>(level), level.CurrentName(), listing.budget);
    try {
        if (inner.Open() != Level::Kind::Archive) {
            return 0;
        }
    } catch (const AppError&) {
        return 0;  // the member's own row meets the failure when it is searched
    }
    listing.steps.push_back(step);
    const size_t added = ListMembers(listing, inner, caption, depthLeft);
    listing.steps.pop_back();
    return added;
}

size_t ListMembers(Listing& listing, Level& level, const std::string& caption, int depthLeft) {
    size_t added = 0;
    try {
        for (bool more = level.AtEntry(); more; more = level.Next()) {
            if (!level.IsRegularFile()) {
                continue;  // folders and links hold no bytes of their own
            }
            MemberStep step{level.Index(), level.EntryName()};
            const std::string memberCaption = caption + MemberSeparator + step.name;
            if (depthLeft > 0 && !level.IsEncrypted()) {
                const size_t nested = ListNested(listing, level, step, memberCaption, depthLeft - 1);
                if (nested > 0) {
                    added += nested;
                    continue;
                }
            }
            listing.addRow({memberCaption, PlaceOf(listing.archive, listing.steps, std::move(step))});
            ++added;
        }
    } catch (const AppError&) {
        // The rest cannot be listed: one row stands for it, and its search meets the same failure.
        listing.addRow({caption, PlaceOf(listing.archive, listing.steps, {level.Index() + 1, ""})});
        ++added;
    } catch (const std::bad_alloc&) {
        listing.addRow({caption, PlaceOf(listing.archive, listing.steps, {level.Index() + 1, ""})});
        ++added;
    }
    return added;
}

}  // namespace

void ListContainerRows(const std::string& path, int extractDepth, const std::function<void(ContainerRow)>& addRow,
                       const ContainerLimits& limits) {
    if (extractDepth > 0) {
        Budget budget{limits};
        try {
            Level level(std::make_unique<DiskInput>(path), FullPath(path), budget);
            if (level.Open() == Level::Kind::Archive) {
                Listing listing{path, budget, addRow, {}};
                if (ListMembers(listing, level, path, extractDepth - 1) > 0) {
                    return;
                }
            }
        } catch (const AppError&) {
            // The file's own row meets the failure when it is searched.
        } catch (const std::bad_alloc&) {
        }
    }
    addRow({path, nullptr});
}

class ContainerReader::State {
public:
    explicit State(const ContainerLimits& limits) : m_limits(limits), m_budget{m_limits} {}

    ByteSource& Open(const std::string& path, int extractDepth, const MemberPlace* member) {
        ReleaseSources();
        if (member == nullptr) {
            m_levels.clear();
            OpenFile(path);
        } else {
            OpenMember(*member, extractDepth);
        }
        m_text = std::make_unique<TextSource>(*m_data);
        return *m_text;
    }

    void Close() {
        ReleaseSources();
        m_levels.clear();
    }

private:
    void ReleaseSources() {
        m_text.reset();
        m_data.reset();
        m_leaf.reset();
    }

    // A file that is no archive: its decompressed bytes, or its own bytes.
    void OpenFile(const std::string& path) {
        m_budget.total = 0;
        auto level = std::make_unique<Level>(std::make_unique<DiskInput>(path), FullPath(path), m_budget);
        Level::Kind kind = level->Open();
        if (kind == Level::Kind::Archive && !level->AtEntry() && level->IsFiltered()) {
            // Compressed bytes that only look like an empty archive (a tar block of zeros begins
            // every run of zeros): the file was listed as a row of its own, so its bytes are searched.
            level = std::make_unique<Level>(std::make_unique<DiskInput>(path), FullPath(path), m_budget, true);
            kind = level->Open();
        }
        if (kind == Level::Kind::Compressed) {
            m_leaf = std::move(level);
            m_data = std::make_unique<LevelSource>(*m_leaf);
            return;
        }
        level.reset();
        m_data = std::make_unique<FileSource>(path);
    }

    // Whether the open level k can still reach the member at step without reading its archive again.
    bool CanReach(size_t k, const MemberStep& step, bool leaf) const {
        const Level& level = *m_levels[k];
        if (!level.AtEntry() || level.Index() > step.index) {
            return false;
        }
        if (level.Index() < step.index) {
            return true;
        }
        return leaf ? !level.DataTouched() : k + 1 < m_levels.size();
    }

    void OpenMember(const MemberPlace& member, int extractDepth) {
        if (m_archive != member.archive) {
            m_levels.clear();
            m_archive = member.archive;
        }
        const size_t count = member.steps.size();
        for (size_t k = 0; k < count; ++k) {
            const MemberStep& step = member.steps[k];
            if (k < m_levels.size() && !CanReach(k, step, k + 1 == count)) {
                m_levels.clear();
                k = static_cast<size_t>(-1);  // start again from the file
                continue;
            }
            if (k == m_levels.size()) {
                OpenLevel(k);
            }
            Level& level = *m_levels[k];
            if (level.Index() < step.index) {
                m_levels.resize(k + 1);  // the levels inside the member passed over go with it
            }
            while (level.AtEntry() && level.Index() < step.index) {
                level.Next();
            }
            if (!level.AtEntry() || level.Index() != step.index || level.EntryName() != step.name) {
                throw CannotRead(level.CurrentName(), "The archive is not as it was when the search was composed");
            }
        }
        Level& holder = *m_levels.back();
        if (count < static_cast<size_t>(extractDepth)) {
            // Depth remains: the member may itself be compressed.
            m_leaf = std::make_unique<Level>(std::make_unique<MemberInput>(holder), holder.CurrentName(), m_budget);
            if (m_leaf->Open() == Level::Kind::Archive) {
                // An archive without members, listed as a row of its own: nothing to search in it.
                m_data = std::make_unique<EmptySource>(holder.CurrentName());
                return;
            }
            m_data = std::make_unique<LevelSource>(*m_leaf);
            return;
        }
        m_data = std::make_unique<LevelSource>(holder);
    }

    void OpenLevel(size_t k) {
        std::unique_ptr<Level> level;
        if (k == 0) {
            m_budget.total = 0;
            level = std::make_unique<Level>(std::make_unique<DiskInput>(m_archive), FullPath(m_archive), m_budget);
        } else {
            Level& outer = *m_levels[k - 1];
            level = std::make_unique<Level>(std::make_unique<MemberInput>(outer), outer.CurrentName(), m_budget);
        }
        if (level->Open() != Level::Kind::Archive) {
            throw CannotRead(level->CurrentName(), "It is no longer an archive");
        }
        m_levels.push_back(std::move(level));
    }

    ContainerLimits m_limits;
    Budget m_budget;
    std::string m_archive;                         // the file the open levels read
    std::vector<std::unique_ptr<Level>> m_levels;  // level k stands at a member of nesting k
    std::unique_ptr<Level> m_leaf;                 // decompresses the member or file searched
    std::unique_ptr<ByteSource> m_data;
    std::unique_ptr<TextSource> m_text;
};

ContainerReader::ContainerReader(const ContainerLimits& limits) : m_state(std::make_unique<State>(limits)) {}

ContainerReader::~ContainerReader() = default;

ByteSource& ContainerReader::Open(const std::string& path, int extractDepth, const MemberPlace* member) {
    return m_state->Open(path, extractDepth, member);
}

void ContainerReader::Close() {
    m_state->Close();
}

}  // namespace velmora
