// A web archive (WARC 1.0 or 1.1): records one after another, each a block of header fields and
// a block of bytes of the length they give. Read one record at a time, so that an archive of any
// size costs the memory of its largest record that is wanted.
#pragma once

#include <cstdint>
#include <string>

#include "core/ContainerLimits.h"
#include "core/SourceReading.h"

namespace velmora {

struct WarcRecord {
    std::string type;         // WARC-Type: response, resource, request, ...
    std::string targetUri;    // WARC-Target-URI, empty when it has none
    std::string contentType;  // Content-Type of the block
    std::string block;        // the block, when it was wanted and not too long
    bool tooLong = false;     // the block was wanted, but is longer than the limit
};

class WarcReader {
public:
    // Blocks longer than mostBytes are passed over, not held. name is the archive's, for messages.
    WarcReader(ByteSource& source, std::string name, uint64_t mostBytes)
        : m_lines(source), m_name(std::move(name)), m_mostBytes(mostBytes) {}

    // The next record, its block held when wanted; false when none is left. Throws AppError naming
    // the archive when a record is damaged: the records after it cannot be found.
    bool Next(WarcRecord& record, bool wanted);

private:
    LineReader m_lines;
    std::string m_name;
    uint64_t m_mostBytes;
};

// Whether the record is one the search reads: a response, a resource or a conversion.
bool IsSearchedRecord(const WarcRecord& record);

// What a record gives the search: for an HTTP response, its body after the header fields, with a
// chunked transfer and a gzip or deflate content encoding undone; the block itself for any other.
// Throws AppError naming name when the body cannot be decoded or expands past the limits.
std::string RecordPayload(const WarcRecord& record, const std::string& name, const ContainerLimits& limits);

}  // namespace velmora
