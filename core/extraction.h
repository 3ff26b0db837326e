// The result rows and the search of one row: reading a file whole, collecting its matches,
// and the texts of count, elapsed time and status that the row shows afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/MatchList.h"
#include "core/MatchPlaces.h"
#include "core/containers.h"
#include "fileio/ByteSource.h"

namespace velmora {

class ByteSource;

// The most levels of compressed files and archives a search looks into.
inline constexpr int MaxExtractDepth = 100;

// What the search of a row works out beside its matches: nothing more (the window, most reports),
// the line and column of each match, or those and the text around each match on its line.
enum class MatchDetail { None, Places, PlacesAndContext };

// One row of the result list. A row is pending exactly while it has no match list.
struct ResultRow {
    std::string path;             // the file, as the user or the folder listing gave it
    std::string countText = "0";  // number of matches, decimal
    std::string elapsedText = "00:00:00";
    std::string statusText;                     // copied from the message table when written
    std::string pattern;                        // the search's regular expression, never shown
    std::optional<MatchList> matches;           // present once the file was searched
    int extractDepth = 0;                       // how deep the search looks inside containers, 0 to MaxExtractDepth
    std::shared_ptr<const MemberPlace> member;  // where the bytes of a member of an archive lie
    std::string failure;                        // why the file could not be searched, when the pass went on past it
    MatchDetail detail = MatchDetail::None;     // what the search works out beside the matches
    std::optional<MatchPlaces> places;          // with a detail, once the file was searched

    bool IsPending() const { return !matches.has_value(); }
};

// A new pending row: count "0", time "00:00:00", the current waiting status.
ResultRow NewResultRow(std::string path, std::string pattern);

// How much of a file is read at a time when it is searched block by block: small enough that the
// block is still in the processor's cache when the pattern runs over it. A tree of small files was
// searched in two thirds of the time with 64 KB as with 128 or 256 KB.
inline constexpr std::size_t DefaultBlockBytes = std::size_t{64} << 10;

// Threads that search the parts of one large file beside the thread whose file it is.
class PartRunner {
public:
    virtual ~PartRunner() = default;

    // How many threads may search parts of one file at once, the calling one included.
    virtual size_t Threads() const = 0;

    // Calls searchPart(part) once for every part below count, on the calling thread and on threads
    // that have nothing else to do, and returns once every call has returned. searchPart must not
    // throw.
    virtual void RunParts(size_t count, const std::function<void(size_t part)>& searchPart) = 0;
};

// How large a file must be before its search is cut into parts for several threads.
inline constexpr std::size_t PartedFileBytes = std::size_t{16} << 20;

// Where a file of size bytes, searched by threads, is cut after a part that begins at from (the part
// after it begins just after the first byte from there on that no match can hold): size when the
// rest is one part.
std::size_t NextPartCut(std::size_t from, std::size_t size, std::size_t threads);

// Collects the matches of pattern in a regular file into list (emptied first): exactly the matches
// ExtractMatches finds in ReadFileText(path). When no match of the pattern can reach past a line end,
// as with every pattern a search can be given, the file is read in blocks that end at a line end into
// one buffer per thread that is reused from file to file; any other pattern gets the whole file at
// once. blockBytes is the size of a block (a longer line makes its block longer).
// With parts and such a pattern, a file of PartedFileBytes or more is cut into parts that parts
// searches at once, each beginning just after a byte that no match can hold (BytesOutsideMatches);
// their matches are joined in the order of the file, so that list is exactly what one search would
// find.
// Every match is recorded at its offset in the file. places, when given (and empty), receives the
// line and column of every match, counted on the way; a file whose places want context is searched
// in one piece, since a part would not hold the line before its first match.
// Throws AppError as ReadFileText and ExtractMatches do; list then holds what was found before.
void ExtractFileMatches(const std::string& path, const std::string& pattern, MatchList& list,
                        std::size_t blockBytes = DefaultBlockBytes, PartRunner* parts = nullptr,
                        MatchPlaces* places = nullptr);

// ExtractFileMatches over any source of bytes, read from its front to its end; offsets count from
// sourceStart, the place of the source's first byte in the text. Failures name the source by its
// Name().
void ExtractSourceMatches(ByteSource& source, const std::string& pattern, MatchList& list,
                          std::size_t blockBytes = DefaultBlockBytes, MatchPlaces* places = nullptr,
                          uint64_t sourceStart = 0);

// A 32-bit millisecond tick counter of a steady clock; differences are taken modulo 2^32.
uint32_t TickCount();

// "%.2d:%.2d:%.2d:%.2d" of hours (not reduced to a day), minutes, seconds and milliseconds.
std::string FormatElapsedTime(uint32_t milliseconds);

// Searches one pending row: reads its file, collects the matches of its pattern, and writes count,
// match list (with the places its detail asks for), elapsed time and the done status into it. Throws AppError when the
// file cannot be read or searched; the row is then left exactly as it was. A row with an extract depth reads its bytes
// through containers, which keeps the archive of the last member row open for the next one; without one, the row opens
// what it needs for itself. A large file outside containers is searched in parts on the threads of parts, when given.
void SearchPendingRow(ResultRow& row, ContainerReader* containers = nullptr, PartRunner* parts = nullptr);

// SearchPendingRow without the status: count, match list and elapsed time. Reads nothing of the
// message table, so that a thread other than the one that owns the table may run it.
void SearchRowMatches(ResultRow& row, ContainerReader* containers = nullptr, PartRunner* parts = nullptr);

}  // namespace velmora
