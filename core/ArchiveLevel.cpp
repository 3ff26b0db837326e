#include "core/ArchiveLevel.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string_view>

#include "core/CompressionLayer.h"
#include "fileio/FileDescriptor.h"
#include "fileio/Paths.h"

namespace velmora {

namespace {

// The most one call into the library decompresses, so that the limits are checked often.
constexpr size_t kDataChunk = size_t{1} << 20;
// The room made at first for a member that declares its size: a declared size may lie.
constexpr size_t kLargestExpectedSize = size_t{64} << 20;

// How many of an input's first bytes tell what it is.
constexpr size_t kHeadBytes = CompressionHeadBytes;

// Whether bytes begin with one of the signatures of a zip read as a stream: a local file header,
// a central directory header or end record, a data descriptor, or the mark of a spanned zip.
bool BeginsLikeZipStream(std::string_view bytes) {
    if (bytes.size() < 4 || bytes[0] != 'P' || bytes[1] != 'K') {
        return false;
    }
    for (const std::string_view mark : {"\x01\x02", "\x03\x04", "\x05\x06", "\x06\x06", "\x07\x08", "00"}) {
        if (bytes.substr(2, 2) == mark) {
            return true;
        }
    }
    return false;
}

std::string Megabytes(uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

class DiskInput final : public Input {
public:
    explicit DiskInput(const std::string& path)
        : m_path(path), m_file(OpenRegularFile(path, m_size)), m_block(new char[ArchiveInputBlock]) {}

    ssize_t Read(const void** block) override {
        for (;;) {
            const ssize_t got = read(m_file.Get(), m_block.get(), ArchiveInputBlock);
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

class MemberInput final : public Input {
public:
    explicit MemberInput(Level& parent) : m_parent(parent), m_block(new char[ArchiveInputBlock]) {}
    // The bytes of a level this input owns.
    explicit MemberInput(std::unique_ptr<Level> owned)
        : m_owned(std::move(owned)), m_parent(*m_owned), m_block(new char[ArchiveInputBlock]) {}

    ssize_t Read(const void** block) override {
        try {
            const size_t got = m_parent.ReadData(m_block.get(), ArchiveInputBlock);
            m_consumed += got;
            *block = m_block.get();
            return static_cast<ssize_t>(got);
        } catch (...) {
            m_failure = std::current_exception();
            return -1;
        }
    }

private:
    std::unique_ptr<Level> m_owned;
    Level& m_parent;
    std::unique_ptr<char[]> m_block;
};

// The filter of the library that undoes a compression.
int FilterCodeOf(Compression compression) {
    switch (compression) {
        case Compression::Gzip:
            return ARCHIVE_FILTER_GZIP;
        case Compression::Bzip2:
            return ARCHIVE_FILTER_BZIP2;
        case Compression::Xz:
            return ARCHIVE_FILTER_XZ;
        case Compression::Zstd:
            return ARCHIVE_FILTER_ZSTD;
        default:
            return ARCHIVE_FILTER_NONE;
    }
}

}  // namespace

AppError CannotRead(const std::string& name, const std::string& reason) {
    return AppError(FormatCannotRead(name, reason));
}

std::unique_ptr<Input> OpenDiskInput(const std::string& path) {
    return std::make_unique<DiskInput>(path);
}

std::unique_ptr<Input> MemberInputOf(Level& parent) {
    return std::make_unique<MemberInput>(parent);
}

Level::Level(std::unique_ptr<Input> input, std::string name, Budget& budget, bool rawOnly, int maxLayers)
    : m_input(std::move(input)),
      m_name(std::move(name)),
      m_budget(budget),
      m_rawOnly(rawOnly),
      m_maxLayers(maxLayers) {}

Level::~Level() {
    Archive().archive_read_free(m_archive);
}

Level::Kind Level::Open() {
    if (!m_peeked) {
        PeekHead();
    }
    int filterCode = m_maxLayers > 0 ? FilterCodeOf(CompressionOf(m_head)) : ARCHIVE_FILTER_NONE;
    // Only the last layer this level may undo is undone by its own reader: what is under it is no
    // longer looked at for another layer.
    while (filterCode != ARCHIVE_FILTER_NONE && m_layers + 1 < m_maxLayers) {
        UndoLayerApart(filterCode);
        filterCode = FilterCodeOf(CompressionOf(m_head));
    }
    if (filterCode != ARCHIVE_FILTER_NONE) {
        ++m_layers;
    }
    // Only bytes on disk as they are can be sought in; decompressed ones cannot.
    const bool canSeek = m_input->CanSeek() && filterCode == ARCHIVE_FILTER_NONE;
    OpenLibrary(canSeek, filterCode);
    bool hasEntry = ReadHeader();
    if (canSeek && !m_rawOnly && Archive().archive_format(m_archive) == ARCHIVE_FORMAT_RAW &&
        BeginsLikeZipStream(m_head)) {
        // A zip whose central directory cannot be found is read entry by entry from its start, as
        // a zip that is a member is.
        Archive().archive_read_free(m_archive);
        m_archive = nullptr;
        if (m_input->Seek(0, SEEK_SET) != 0) {
            throw CannotRead(m_name, "It cannot be read again from its start");
        }
        PeekHead();
        OpenLibrary(false, ARCHIVE_FILTER_NONE);
        hasEntry = ReadHeader();
        m_streamedZip = Archive().archive_format(m_archive) != ARCHIVE_FORMAT_RAW;
    }
    m_format = Archive().archive_format(m_archive);
    const bool filtered = IsFiltered();
    // Passing over a member by seeking costs nothing; every other way decompresses it, and that
    // is counted against the limits like a read. A zip read as a stream is always read through
    // each entry's bytes: where its next entry starts may depend on where the compressed bytes
    // end rather than on the size the entry declares, and passing over an entry by its size could
    // find another entry than reading it did.
    m_drainToSkip = !m_input->CanSeek() || filtered || IsSevenZip() || m_streamedZip;
    if (m_rawOnly || m_format == ARCHIVE_FORMAT_RAW) {
        m_kind = filtered ? Kind::Compressed : Kind::Plain;
    } else {
        m_kind = Kind::Archive;
    }
    m_atEntry = hasEntry;
    return m_kind;
}

void Level::PeekHead() {
    m_peekedSize = m_input->Read(&m_peekedBlock);
    m_peekPending = true;
    m_peeked = true;
    m_head.clear();
    if (m_peekedSize > 0) {
        m_head.assign(static_cast<const char*>(m_peekedBlock), std::min(static_cast<size_t>(m_peekedSize), kHeadBytes));
    }
}

void Level::UndoLayerApart(int filterCode) {
    auto layer = std::make_unique<Level>(std::move(m_input), m_name, m_budget, true, 0);
    layer->m_peekedBlock = m_peekedBlock;
    layer->m_peekedSize = m_peekedSize;
    layer->m_peekPending = m_peekPending;
    layer->m_peeked = true;
    layer->m_layers = 1;
    layer->m_layerApart = true;
    layer->OpenLibrary(false, filterCode);
    layer->m_kind = Kind::Compressed;
    layer->m_drainToSkip = true;
    layer->m_atEntry = layer->ReadHeader();
    m_input = std::make_unique<MemberInput>(std::move(layer));
    ++m_layers;
    PeekHead();
}

void Level::OpenLibrary(bool zipByDirectory, int filterCode) {
    m_archive = Archive().archive_read_new();
    if (m_archive == nullptr) {
        throw std::bad_alloc();
    }
    // The one layer of compression this level undoes, named: the library looks for no other. Only
    // filters built into the library are named, never one that would start an outside program.
    if (filterCode != ARCHIVE_FILTER_NONE &&
        Archive().archive_read_append_filter(m_archive, filterCode) < ARCHIVE_WARN) {
        RaiseLibraryFailure(true);
    }
    if (!m_rawOnly) {
        if (zipByDirectory) {
            Archive().archive_read_support_format_zip_seekable(m_archive);
        } else {
            Archive().archive_read_support_format_zip_streamable(m_archive);
        }
        Archive().archive_read_support_format_tar(m_archive);
        Archive().archive_read_support_format_7zip(m_archive);
        Archive().archive_read_support_format_cpio(m_archive);
        Archive().archive_read_support_format_iso9660(m_archive);
    }
    // No bytes at all: an archive without members, or an empty file once decompressed.
    Archive().archive_read_support_format_empty(m_archive);
    Archive().archive_read_support_format_raw(m_archive);
    Archive().archive_read_set_callback_data(m_archive, this);
    Archive().archive_read_set_read_callback(m_archive, &Level::ReadCallback);
    if (m_input->CanSeek()) {
        Archive().archive_read_set_seek_callback(m_archive, &Level::SeekCallback);
    }
    if (Archive().archive_read_open1(m_archive) != ARCHIVE_OK) {
        RaiseLibraryFailure(true);
    }
    // A layer named to the library is not bid for, so bytes that begin like it but do not
    // decompress fail only while the formats look at them, which passes the failure over (as
    // bytes that are no more): it is the level's.
    if (filterCode != ARCHIVE_FILTER_NONE && Archive().archive_error_string(m_archive) != nullptr) {
        RaiseLibraryFailure(true);
    }
}

bool Level::IsSevenZip() const {
    const int format = m_archive != nullptr ? Archive().archive_format(m_archive) : 0;
    return (format & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_7ZIP;
}

bool Level::IsRegularFile() const {
    return Archive().archive_entry_filetype(m_entry) == AE_IFREG;
}

bool Level::IsEncrypted() const {
    return Archive().archive_entry_is_encrypted(m_entry) != 0;
}

std::string Level::EntryName() const {
    const char* name = Archive().archive_entry_pathname(m_entry);
    if (name == nullptr) {
        name = Archive().archive_entry_pathname_utf8(m_entry);
    }
    return name != nullptr ? name : "";
}

std::string Level::CurrentName() const {
    return m_kind == Kind::Archive && m_atEntry ? m_name + MemberSeparator + EntryName() : m_name;
}

size_t Level::ExpectedSize() const {
    return m_atEntry && Archive().archive_entry_size_is_set(m_entry) && Archive().archive_entry_size(m_entry) > 0
               ? std::min(static_cast<size_t>(Archive().archive_entry_size(m_entry)), kLargestExpectedSize)
               : 0;
}

bool Level::Next() {
    if (m_end) {
        RaiseEnd();
    }
    if (m_atEntry && m_drainToSkip && !m_dataEnded && !m_entryFailure) {
        // What is left of the entry is decompressed, and counted, to reach the next one.
        m_skipping = true;
        try {
            char scratch[4096];
            while (ReadData(scratch, sizeof scratch) == sizeof scratch) {
            }
        } catch (const AppError&) {
            // The entry's own failure belongs to its row; the library can still go on from here.
            if (m_end) {
                m_skipping = false;
                throw;
            }
        }
        m_skipping = false;
    }
    m_atEntry = ReadHeader();
    if (m_atEntry) {
        ++m_index;
    }
    return m_atEntry;
}

size_t Level::ReadData(char* buffer, size_t size) {
    if (m_end) {
        RaiseEnd();
    }
    if (!m_atEntry) {
        return 0;
    }
    m_dataTouched = true;
    if (m_entryFailure) {
        std::rethrow_exception(m_entryFailure);
    }
    if (IsEncrypted()) {
        // The library passes over an encrypted entry without reading it.
        m_entryFailure = std::make_exception_ptr(CannotRead(CurrentName(), "It is encrypted"));
        std::rethrow_exception(m_entryFailure);
    }
    size_t done = 0;
    while (done < size && !m_dataEnded) {
        const la_ssize_t got = Archive().archive_read_data(m_archive, buffer + done, std::min(size - done, kDataChunk));
        if (got < 0) {
            // A damaged entry (a bad checksum, a compression the library cannot decode) leaves the
            // library able to go on to the next entry; only a fatal failure ends the level.
            RaiseLibraryFailure(got <= ARCHIVE_FATAL);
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

la_ssize_t Level::ReadCallback(struct archive*, void* data, const void** block) {
    Level& level = *static_cast<Level*>(data);
    if (level.m_peekPending) {
        level.m_peekPending = false;
        *block = level.m_peekedBlock;
        return level.m_peekedSize;
    }
    return level.m_input->Read(block);
}

la_int64_t Level::SeekCallback(struct archive*, void* data, la_int64_t offset, int whence) {
    Level& level = *static_cast<Level*>(data);
    if (level.m_peekPending) {
        // The input stands past the peeked block, the library before it.
        level.m_peekPending = false;
        if (whence == SEEK_CUR && level.m_peekedSize > 0) {
            offset -= level.m_peekedSize;
        }
    }
    return level.m_input->Seek(offset, whence);
}

bool Level::ReadHeader() {
    const int result = Archive().archive_read_next_header(m_archive, &m_entry);
    if (result == ARCHIVE_EOF) {
        return false;
    }
    // A warning is about a name that does not convert to the locale: the name's bytes stay.
    if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
        // The entry that was not read has no name: the message names the archive.
        m_atEntry = false;
        RaiseLibraryFailure(true);
    }
    m_entryBytes = 0;
    m_dataEnded = false;
    m_dataTouched = false;
    m_entryFailure = nullptr;
    return true;
}

void Level::Count(uint64_t bytes) {
    const ContainerLimits& limits = m_budget.limits;
    m_levelBytes += bytes;
    if (m_layerApart) {
        // What a layer under another one gives is counted once, as the bytes of the level over it.
        CheckRatio();
        return;
    }
    m_entryBytes += bytes;
    m_budget.total += bytes;
    if (m_entryBytes > limits.memberBytes && !m_skipping) {
        // The rest of the entry can still be passed over, within the limits of the whole read.
        throw ContainerLimitError(CurrentName(), "It expands to more than " + Megabytes(limits.memberBytes) +
                                                     ", the limit for one file inside a container");
    }
    if (m_budget.total > limits.totalBytes) {
        const std::string reason =
            "Its container expands to more than " + Megabytes(limits.totalBytes) + ", the limit for one container";
        EndWith(std::make_exception_ptr(ContainerLimitError(CurrentName(), reason, reason)));
    }
    CheckRatio();
}

void Level::CheckRatio() {
    const ContainerLimits& limits = m_budget.limits;
    if (m_levelBytes > limits.ratioFreeBytes && m_levelBytes / limits.ratio > m_input->Consumed()) {
        const std::string times = std::to_string(limits.ratio) + " times, the limit for a container";
        EndWith(std::make_exception_ptr(ContainerLimitError(CurrentName(), "It expands more than " + times,
                                                            "Its container expands more than " + times)));
    }
}

void Level::RaiseLibraryFailure(bool endsLevel) {
    std::exception_ptr failure = m_input->TakeFailure();
    if (!failure) {
        const char* reason = Archive().archive_error_string(m_archive);
        failure = std::make_exception_ptr(
            CannotRead(CurrentName(), reason != nullptr && *reason != '\0' ? reason : "It is damaged"));
    }
    if (endsLevel) {
        m_endedInEntry = m_atEntry;
        EndWith(failure);
    }
    m_entryFailure = failure;
    std::rethrow_exception(failure);
}

void Level::EndWith(std::exception_ptr failure) {
    m_end = failure;
    std::rethrow_exception(failure);
}

}  // namespace velmora
