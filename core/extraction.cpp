#include "core/extraction.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/LargeArray.h"
#include "core/ReadAhead.h"
#include "core/SpareBuffers.h"
#include "core/patterns.h"
#include "fileio/AppError.h"
#include "fileio/ByteSource.h"
#include "fileio/Paths.h"
#include "i18n/UnitMsgs.h"

namespace velmora {

ResultRow NewResultRow(std::string path, std::string pattern) {
    ResultRow row;
    row.path = std::move(path);
    row.pattern = std::move(pattern);
    row.statusText = Messages().msgWaiting;
    return row;
}

namespace {

// The read buffer of one thread. It lives from file to file: a fresh buffer per file would cost
// an allocation and, for a large file, a page fault for every page of it.
class BlockBuffer {
public:
    // Room for at least bytes; the bytes already there stay. It grows at least twofold, since a
    // block is asked for a few bytes more than the last one whenever a line crosses its end.
    char* Reserve(size_t bytes) {
        if (bytes > m_bytes.Size()) {
            m_bytes.Resize(std::max(bytes, 2 * m_bytes.Size()));
        }
        return m_bytes.Data();
    }
    // One long line or one whole file must not keep its memory for the rest of the thread's life.
    void Shrink() {
        if (m_bytes.Size() > kKeptBytes) {
            m_bytes.Release();
        }
    }

private:
    static constexpr size_t kKeptBytes = size_t{1} << 20;
    LargeArray<char> m_bytes;
};

thread_local BlockBuffer tBlockBuffer;

struct ShrinkOnExit {
    ~ShrinkOnExit() { tBlockBuffer.Shrink(); }
};

}  // namespace

namespace {

// A failure of the search itself (a pattern that does not compile, a limit of the library) says
// which file it met, as a failure to open one does.
// The block begins at blockStart in the text; places, when given, learn where its matches stand
// while the block is at hand.
void SearchBlock(std::string_view block, uint64_t blockStart, const std::string& pattern, MatchList& list,
                 const ByteSource& source, MatchPlaces* places, const IndexedLineEnds* lineEnds = nullptr) {
    const size_t first = places != nullptr ? list.Size() : 0;
    try {
        ExtractMatches(block, pattern, false, list, blockStart);
    } catch (const AppError& error) {
        throw AppError("Cannot search file \"" + source.Name() + "\". " + error.what());
    }
    if (places != nullptr) {
        places->Record(block, blockStart, list, first, lineEnds);
    }
}

// Where a block of data ends: just after its last line end among the bytes from from to held, else
// (unless linesOnly) just after the last byte there that no match can hold; 0 when there is none.
size_t BlockEnd(const char* data, size_t from, size_t held, const std::string& pattern,
                std::optional<std::array<bool, 256>>& outside, bool linesOnly) {
    if (const auto* lineEnd = static_cast<const char*>(memrchr(data + from, '\n', held - from))) {
        return static_cast<size_t>(lineEnd - data) + 1;
    }
    if (linesOnly) {
        return 0;
    }
    if (!outside) {
        outside = BytesOutsideMatches(pattern);
    }
    for (size_t end = held; end > from; --end) {
        if ((*outside)[static_cast<unsigned char>(data[end - 1])]) {
            return end;
        }
    }
    return 0;
}

// A source read ahead is read in blocks of this many search blocks (1 MiB): each hand-over between
// the threads costs a wake-up, and such a block still fits the processor's larger cache.
constexpr size_t kReadAheadBlocks = 16;

// The share of a block read ahead that is left free before it, for the bytes of the block before
// that follow its last cut: a line longer than that is joined in memory of its own.
constexpr size_t kReadAheadRoomShare = 16;

// A source smaller than this many blocks read ahead, or than 1 MiB, is read by the searching
// thread: starting a reader and handing it blocks costs more than it saves.
constexpr size_t kReadAheadLeastBlocks = 8;
constexpr size_t kReadAheadLeastBytes = size_t{1} << 20;

// What the reader's work on the blocks takes and gives back: the offsets of each block's matches and
// the runs joined in memory of their own (a line of megabytes, several times in a file).
struct AheadBuffers {
    SpareBuffers<LargeArray<uint64_t>> offsets{ReadAhead::kBlocks};
    SpareBuffers<LargeArray<char>> runs{ReadAhead::kBlocks};
};

// Searches part, a block read ahead. The places of its matches without context are worked out by
// the reader, which is idle while the search is the slower and holds the block until that work has
// run; lineEnds, marked when the block was read, serve the places with context, placed here. A part
// joined in memory of its own (the start of joined) is handed to that work with joined, which the
// caller gives up: the caller goes on with the bytes after the part in memory of their own.
void SearchAheadBlock(ReadAhead& ahead, AheadBuffers& buffers, std::string_view part, uint64_t partStart,
                      LargeArray<char>* joined, const IndexedLineEnds& lineEnds, const std::string& pattern,
                      MatchList& list, const ByteSource& source, MatchPlaces* places) {
    if (places == nullptr || places->WithContext()) {
        if (places != nullptr) {
            ahead.WaitForWork();
        }
        SearchBlock(part, partStart, pattern, list, source, places, lineEnds.index != nullptr ? &lineEnds : nullptr);
        return;
    }
    const size_t first = list.Size();
    SearchBlock(part, partStart, pattern, list, source, nullptr);
    LargeArray<uint64_t> offsets = buffers.offsets.Take();
    offsets.Resize(list.Size() - first);
    uint64_t* next = offsets.Data();
    list.ForEachPlacedIn(first, list.Size(), [&next](std::string_view, uint64_t offset) { *next++ = offset; });
    const bool apart = joined != nullptr;
    LargeArray<char> kept = apart ? std::move(*joined) : LargeArray<char>();
    ahead.AfterSearch(
        [places, &buffers, part, partStart, offsets = std::move(offsets), apart, kept = std::move(kept)]() mutable {
            const std::string_view text = apart ? std::string_view(kept.Data(), part.size()) : part;
            places->RecordOffsets(text, partStart, std::span<const uint64_t>(offsets.Data(), offsets.Size()));
            buffers.offsets.GiveBack(std::move(offsets));
            if (apart) {
                buffers.runs.GiveBack(std::move(kept));
            }
        });
}

// The search of a source read by a thread of its own (ReadAhead), block for block as below: the
// bytes after a block's last cut go before the next block, into the room left there. Those bytes and
// the runs longer than that room are kept in buffers that live from block to block.
void SearchReadAhead(ReadAhead& ahead, AheadBuffers& buffers, ByteSource& source, const std::string& pattern,
                     MatchList& list, MatchPlaces* places, uint64_t sourceStart, bool linesOnly, size_t room) {
    std::optional<std::array<bool, 256>> outside;
    LargeArray<char> carried;
    LargeArray<char> rest;
    uint64_t blockStart = sourceStart;
    for (;;) {
        const ReadAhead::Block block = ahead.Next();
        std::string_view text;
        const bool joinedApart = carried.Size() > room;
        // The reader marked the line ends of the block's own bytes, which follow the carried ones.
        IndexedLineEnds lineEnds;
        if (!joinedApart) {
            char* begin = block.data - carried.Size();
            if (carried.Size() > 0) {
                std::memcpy(begin, carried.Data(), carried.Size());
            }
            text = std::string_view(begin, carried.Size() + block.size);
            lineEnds = {block.lineEnds, blockStart + carried.Size()};
        } else {
            carried.Append(block.data, block.size);
            text = std::string_view(carried.Data(), carried.Size());
        }
        if (block.last) {
            if (!text.empty()) {
                SearchAheadBlock(ahead, buffers, text, blockStart, joinedApart ? &carried : nullptr, lineEnds, pattern,
                                 list, source, places);
            }
            ahead.Finish();
            return;
        }
        const size_t end = BlockEnd(text.data(), text.size() - block.size, text.size(), pattern, outside, linesOnly);
        if (end > 0) {
            // The cut lies among the block's own bytes: fewer than a block follow it.
            rest.Clear();
            rest.Append(text.data() + end, text.size() - end);
            SearchAheadBlock(ahead, buffers, text.substr(0, end), blockStart, joinedApart ? &carried : nullptr,
                             lineEnds, pattern, list, source, places);
            blockStart += end;
            // A run handed to the reader's work took its buffer along: one given back takes its place.
            if (carried.Data() == nullptr) {
                carried = buffers.runs.Take();
            }
            std::swap(carried, rest);
        } else if (!joinedApart) {
            // text lies in the block's room and the block, not in carried.
            carried.Clear();
            carried.Append(text.data(), text.size());
        }  // else a run longer than the room goes on growing in place
    }
}

void ExtractSourceMatchesUnguarded(ByteSource& source, const std::string& pattern, MatchList& list, size_t blockBytes,
                                   MatchPlaces* places, uint64_t sourceStart, bool readAhead) {
    list.Clear();
    if (places != nullptr) {
        *places = MatchPlaces(places->WithContext(), sourceStart);
    }
    const ShrinkOnExit shrink;
    if (!StaysWithinLines(pattern)) {
        char* data = nullptr;
        const size_t size = ReadToEnd(source, [&data](size_t bytes) { return data = tBlockBuffer.Reserve(bytes); });
        if (size > 0) {
            SearchBlock(std::string_view(data, size), sourceStart, pattern, list, source, places);
        }
        return;
    }
    const size_t aheadBlock = kReadAheadBlocks * std::max<size_t>(blockBytes, 1);
    if (readAhead && source.ExpectedSize() >= kReadAheadLeastBytes &&
        source.ExpectedSize() / kReadAheadLeastBlocks >= aheadBlock) {
        const size_t room = std::max<size_t>(aheadBlock / kReadAheadRoomShare, 1);
        AheadBuffers buffers;  // outlives the reader, whose work gives buffers back to it
        std::optional<ReadAhead> ahead;
        try {
            ahead.emplace(source, aheadBlock, room, places != nullptr && places->WithContext());
        } catch (const std::system_error&) {
            // No thread to spare: the source is read by this one, as a smaller one is.
        }
        if (ahead) {
            SearchReadAhead(*ahead, buffers, source, pattern, list, places, sourceStart,
                            places != nullptr && places->WithContext(), room);
            return;
        }
    }
    // Each block ends just after a line end, or within a long line just after a byte that no match
    // can hold, as the parts of a large file do; the bytes behind it stay in the buffer and begin
    // the next block. Only a run without such a byte longer than the buffer doubles it, for that run
    // only: the next block is again one block beyond what is held, so that the bytes being searched
    // stay in the processor's cache. The buffer's memory is kept until the source has been read.
    // Worked out at the first line longer than a block: it costs a compile of the pattern.
    std::optional<std::array<bool, 256>> outside;
    // The text around a match reaches to its line's ends: such blocks end only at a line end.
    const bool contextWanted = places != nullptr && places->WithContext();
    const size_t block = std::max<size_t>(blockBytes, 1);
    size_t capacity = block;
    size_t held = 0;
    uint64_t blockStart = sourceStart;
    for (;;) {
        char* data = tBlockBuffer.Reserve(capacity);
        const size_t wanted = capacity - held;
        const size_t got = source.Read(data + held, wanted);
        held += got;
        if (got < wanted) {
            if (held > 0) {
                SearchBlock(std::string_view(data, held), blockStart, pattern, list, source, places);
            }
            return;
        }
        // The held bytes before this read hold no place to cut: only the new ones need looking at.
        const size_t blockEnd = BlockEnd(data, held - got, held, pattern, outside, contextWanted);
        if (blockEnd == 0) {
            capacity *= 2;
            continue;
        }
        SearchBlock(std::string_view(data, blockEnd), blockStart, pattern, list, source, places);
        blockStart += blockEnd;
        held -= blockEnd;
        std::memmove(data, data + blockEnd, held);
        capacity = held + block;
    }
}

}  // namespace

void ExtractSourceMatches(ByteSource& source, const std::string& pattern, MatchList& list, size_t blockBytes,
                          MatchPlaces* places, uint64_t sourceStart) {
    try {
        ExtractSourceMatchesUnguarded(source, pattern, list, blockBytes, places, sourceStart, false);
    } catch (const std::bad_alloc&) {
        // A file, or its matches, too large for the memory left: an error of that file like any other.
        throw AppError(FormatNoMemoryToSearch(source.Name()));
    }
}

namespace {

// The smallest part a file is cut into: a part costs a few reads and a join of its matches.
constexpr size_t kMinPartBytes = size_t{1} << 20;

// How far past a cut a byte that no match can hold is looked for. Beyond it the cut is dropped, so
// that a file with hardly such a byte is read about once rather than once per cut.
constexpr size_t kCutSearchBytes = size_t{1} << 20;

// The first place at or after offset that follows a byte marked in outside, or SIZE_MAX when none
// lies within kCutSearchBytes.
size_t PartStartFrom(const FileSource& file, size_t offset, const std::array<bool, 256>& outside) {
    constexpr size_t kChunk = size_t{64} << 10;
    char chunk[kChunk];
    for (size_t searched = 0; searched < kCutSearchBytes; searched += kChunk) {
        // The byte may be the one just before offset.
        const size_t from = offset - 1 + searched;
        const size_t got = file.ReadAt(from, chunk, kChunk);
        for (size_t i = 0; i < got; ++i) {
            if (outside[static_cast<unsigned char>(chunk[i])]) {
                return from + i + 1;
            }
        }
        if (got < kChunk) {
            break;
        }
    }
    return SIZE_MAX;
}

// Where the parts of a file begin: 0, then just after a byte that no match can hold near each cut,
// a line end or, for most patterns, a space or a quote. A match lies in exactly one part, and a
// long line is cut as well: a line of dense matches would otherwise be one slow part.
std::vector<size_t> PartStarts(const FileSource& file, size_t threads, const std::array<bool, 256>& outside) {
    const size_t size = file.ExpectedSize();
    std::vector<size_t> starts{0};
    for (size_t cut = NextPartCut(0, size, threads); cut < size; cut = NextPartCut(starts.back(), size, threads)) {
        size_t start = PartStartFrom(file, cut, outside);
        // In a run longer than the search for its end, the next cut is measured from past it.
        while (start == SIZE_MAX) {
            cut = NextPartCut(cut + kCutSearchBytes, size, threads);
            if (cut >= size) {
                return starts;
            }
            start = PartStartFrom(file, cut, outside);
        }
        if (start >= size) {
            break;
        }
        starts.push_back(start);
    }
    return starts;
}

// A part is read in blocks this many times the given size: a part runs for megabytes, and each read
// is a system call, dear on a virtual machine, while a block of 256 KiB still stays in the
// processor's cache for its search (the parts of the big file's http search in 0.91 of the time).
constexpr size_t kPartBlockFactor = 4;

// Each part counts its lines as if it began a text; the join makes them count from the file's start.
void ExtractPartedMatches(const FileSource& file, const std::string& pattern, MatchList& list, size_t blockBytes,
                          PartRunner& runner, MatchPlaces* places) {
    const std::vector<size_t> starts = PartStarts(file, runner.Threads(), BytesOutsideMatches(pattern));
    std::vector<MatchList> lists(starts.size());
    std::vector<MatchPlaces> partPlaces;
    if (places != nullptr) {
        for (const size_t start : starts) {
            partPlaces.emplace_back(false, start);
        }
    }
    std::vector<std::exception_ptr> failures(starts.size());
    runner.RunParts(starts.size(), [&](size_t part) {
        try {
            FileSource bytes = file.Part(starts[part], part + 1 < starts.size() ? starts[part + 1] : SIZE_MAX);
            ExtractSourceMatches(bytes, pattern, lists[part], blockBytes * kPartBlockFactor,
                                 places != nullptr ? &partPlaces[part] : nullptr, starts[part]);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    });
    // As one search from the front would end: with the matches before the first failure.
    for (size_t part = 0; part < starts.size(); ++part) {
        if (failures[part]) {
            std::rethrow_exception(failures[part]);
        }
        list.Append(std::move(lists[part]));
        if (places != nullptr) {
            places->AppendPart(partPlaces[part]);
        }
    }
}

}  // namespace

// Each part is a share of what is left after the parts before it, so the parts shrink towards the
// end of the file. The threads take them in order; the last ones, which decide when the file is
// done, are small, while the parts before them are large and few.
size_t NextPartCut(size_t from, size_t size, size_t threads) {
    if (from >= size) {
        return size;
    }
    const size_t cut = from + std::max(kMinPartBytes, (size - from) / (2 * std::max<size_t>(threads, 1)));
    return cut < size && size - cut >= kMinPartBytes ? cut : size;
}

void ExtractFileMatches(const std::string& path, const std::string& pattern, MatchList& list, size_t blockBytes,
                        PartRunner* parts, MatchPlaces* places) {
    try {
        FileSource file(path);
        if (parts != nullptr && parts->Threads() > 1 && file.ExpectedSize() >= PartedFileBytes &&
            StaysWithinLines(pattern) && (places == nullptr || !places->WithContext())) {
            list.Clear();
            if (places != nullptr) {
                *places = MatchPlaces(places->WithContext());
            }
            ExtractPartedMatches(file, pattern, list, blockBytes, *parts, places);
            return;
        }
        // One thread searches the file: a second one reads it meanwhile.
        ExtractSourceMatchesUnguarded(file, pattern, list, blockBytes, places, 0,
                                      parts == nullptr || parts->Threads() <= 1);
    } catch (const std::bad_alloc&) {
        throw AppError(FormatNoMemoryToSearch(FullPath(path)));
    }
}

uint32_t TickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::string FormatElapsedTime(uint32_t milliseconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2u:%.2u:%.2u:%.2u", milliseconds / 3600000u, milliseconds / 60000u % 60u,
                  milliseconds / 1000u % 60u, milliseconds % 1000u);
    return text;
}

void SearchPendingRow(ResultRow& row, ContainerReader* containers, PartRunner* parts) {
    SearchRowMatches(row, containers, parts);
    row.statusText = Messages().msgDone;
}

void SearchRowMatches(ResultRow& row, ContainerReader* containers, PartRunner* parts) {
    const uint32_t started = TickCount();
    MatchList matches;
    std::optional<MatchPlaces> places;
    if (row.detail != MatchDetail::None) {
        places.emplace(row.detail == MatchDetail::PlacesAndContext);
    }
    MatchPlaces* const placesWanted = places ? &*places : nullptr;
    if (row.extractDepth == 0 && !row.member) {
        ExtractFileMatches(row.path, row.pattern, matches, DefaultBlockBytes, parts, placesWanted);
    } else {
        ContainerReader ownReader;
        ContainerReader& reader = containers != nullptr ? *containers : ownReader;
        const std::string& file = row.member ? row.member->archive : row.path;
        try {
            ExtractSourceMatches(reader.Open(file, row.extractDepth, row.member.get()), row.pattern, matches,
                                 DefaultBlockBytes, placesWanted);
        } catch (const std::bad_alloc&) {
            reader.Close();
            throw AppError(FormatNoMemoryToSearch(FullPath(row.path)));
        }
    }
    // Nothing below can fail, so a row that raised above keeps all its texts.
    row.countText = std::to_string(matches.Size());
    row.matches = std::move(matches);
    row.places = std::move(places);
    row.elapsedText = FormatElapsedTime(TickCount() - started);
}

}  // namespace velmora
