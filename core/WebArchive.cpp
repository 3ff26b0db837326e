/*
 * Walks through the records of a web archive and turns a stored HTTP response into the bytes of
 * its body. WarcReader::Next reads a header line by line, then takes exactly the length it gives,
 * which leaves m_lines at the start of the next record; the calls therefore depend on each other
 * and a damaged record ends the walk. RecordPayload works on the held block alone: it finds the
 * end of the HTTP header, notes the two encoding fields, then undoes the chunks and after them the
 * compression, within the container limits.
 */
#include "core/WebArchive.h"

#include <zlib.h>

#include <cctype>
#include <charconv>

#include "core/ArchiveLevel.h"

namespace velmora {

namespace {

constexpr size_t kMostHeaderLine = size_t{64} << 10;
// Bounds the loop over a header that never ends; the empty line that closes a header counts among
// these lines.
constexpr size_t kMostHeaderLines = 1000;

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        // tolower is undefined for negative values other than EOF, which a plain char above 0x7F
        // can be, hence the cast to unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// A header field's name in lower case and its value; false for a line without a colon.
bool SplitField(std::string_view line, std::string& name, std::string_view& value) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    name = Lower(Trimmed(line.substr(0, colon)));
    value = Trimmed(line.substr(colon + 1));
    return true;
}

}  // namespace

bool WarcReader::Next(WarcRecord& record, bool wanted) {
    record = WarcRecord{};
    std::string line;
    // Records are apart by an empty line or two.
    do {
        line.clear();
        if (!m_lines.ReadLine(line, kMostHeaderLine)) {
            return false;
        }
    } while (Trimmed(line).empty());
    if (!line.starts_with("WARC/1.")) {
        throw CannotRead(m_name, "It is damaged: a record does not start where the one before it ends");
    }
    bool hasLength = false;
    uint64_t length = 0;
    for (size_t count = 0;; ++count) {
        line.clear();
        if (count == kMostHeaderLines || !m_lines.ReadLine(line, kMostHeaderLine)) {
            throw CannotRead(m_name, "It is damaged: the header of a record does not end");
        }
        if (Trimmed(line).empty()) {
            break;
        }
        std::string name;
        // Points into line, so what is kept of it must be copied into the record before the next
        // line is read.
        std::string_view value;
        if (!SplitField(line, name, value)) {
            continue;
        }
        if (name == "warc-type") {
            record.type = Lower(value);
        } else if (name == "warc-target-uri") {
            // WARC 1.0 writes the address in angle brackets.
            if (value.size() >= 2 && value.front() == '<' && value.back() == '>') {
                value = value.substr(1, value.size() - 2);
            }
            record.targetUri = value;
        } else if (name == "content-type") {
            record.contentType = Lower(value);
        } else if (name == "content-length") {
            // A number too large for 64 bits fails to parse and counts as no length, which is
            // refused below: without a length the next record cannot be found.
            hasLength =
                std::from_chars(value.data(), value.data() + value.size(), length).ec == std::errc() && !value.empty();
        }
    }
    if (!hasLength) {
        throw CannotRead(m_name, "It is damaged: a record gives no length");
    }
    record.tooLong = wanted && length > m_mostBytes;
    // The block is taken even when it is not kept, as the next call must start behind it. A block
    // of exactly m_mostBytes is still held.
    const uint64_t taken = m_lines.Take(length, wanted && !record.tooLong ? &record.block : nullptr);
    if (taken < length) {
        throw CannotRead(m_name, "It is damaged: it ends within a record");
    }
    return true;
}

bool IsSearchedRecord(const WarcRecord& record) {
    return record.type == "response" || record.type == "resource" || record.type == "conversion";
}

namespace {

// The body of a chunked transfer, as far as its chunks can be read.
std::string Unchunked(std::string_view body) {
    std::string out;
    for (;;) {
        const size_t end = body.find('\n');
        if (end == std::string_view::npos) {
            return out;
        }
        uint64_t size = 0;
        const std::string_view sizeText = Trimmed(body.substr(0, end));
        const auto parsed = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size, 16);
        if (parsed.ec != std::errc() || size == 0) {
            return out;
        }
        body.remove_prefix(end + 1);
        // A last chunk that was cut short gives the bytes that are there.
        const size_t step = static_cast<size_t>(std::min<uint64_t>(size, body.size()));
        out.append(body.substr(0, step));
        body.remove_prefix(step);
        if (body.starts_with("\r\n")) {
            body.remove_prefix(2);
        } else if (body.starts_with("\n")) {
            body.remove_prefix(1);
        }
    }
}

// Inflates a gzip or zlib stream (windowBits 15 + 32 tells which), or a raw deflate one (-15).
bool Inflated(std::string_view body, int windowBits, const std::string& name, const ContainerLimits& limits,
              std::string& out) {
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) {
        return false;
    }
    out.clear();
    // zlib declares next_in without const, but inflate only reads from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    char block[64 << 10];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(block);
        stream.avail_out = sizeof block;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(block, sizeof block - stream.avail_out);
        // Tested after each block, so out passes the limit by no more than one block of 64 KB
        // before the work stops.
        if (out.size() > limits.memberBytes) {
            inflateEnd(&stream);
            throw ContainerLimitError(name, "It expands to more than " + std::to_string(limits.memberBytes >> 20) +
                                                " MB, the limit for one file inside a container");
        }
        // With a ratio of 100 and a body of 1000 bytes, the division first exceeds 1000 at 100100
        // bytes. Output up to ratioFreeBytes is exempt, since a small body may well expand many
        // times.
        if (out.size() > limits.ratioFreeBytes && out.size() / limits.ratio > body.size()) {
            inflateEnd(&stream);
            throw ContainerLimitError(
                name, "It expands more than " + std::to_string(limits.ratio) + " times, the limit for a container");
        }
        if (result == Z_BUF_ERROR && stream.avail_out != 0) {
            break;  // the body ends before the stream does: what came out is kept
        }
        if (result == Z_STREAM_END && stream.avail_in > 0 && windowBits > 15) {
            // Another gzip member follows.
            result = inflateReset(&stream);
        }
    }
    inflateEnd(&stream);
    // A stream cut short still counts as inflated, with what came out of it; damaged data gives
    // false.
    return result == Z_STREAM_END || result == Z_BUF_ERROR || result == Z_OK;
}

}  // namespace

std::string RecordPayload(const WarcRecord& record, const std::string& name, const ContainerLimits& limits) {
    const std::string_view block = record.block;
    if (record.type != "response" || !block.starts_with("HTTP/")) {
        return record.block;
    }
    size_t headerEnd = block.find("\r\n\r\n");
    size_t bodyStart = headerEnd + 4;
    // The empty line that comes first ends the header, whether its line ends are CR LF or LF
    // alone. npos is the largest size_t, so a bare one also wins when no CR LF pair was found, and
    // bodyStart, which has then wrapped around, is replaced.
    if (const size_t bare = block.find("\n\n"); bare < headerEnd) {
        headerEnd = bare;
        bodyStart = bare + 2;
    }
    if (headerEnd == std::string_view::npos) {
        return {};  // no body
    }
    bool chunked = false;
    std::string encoding;
    std::string_view header = block.substr(0, headerEnd);
    // The status line passes through here too; "HTTP/1.1 200 OK" has no colon and is skipped. The
    // last field has lost its line end with the cut at headerEnd, hence the two uses of min.
    while (!header.empty()) {
        const size_t end = std::min(header.find('\n'), header.size());
        std::string field;
        std::string_view value;
        if (SplitField(header.substr(0, end), field, value)) {
            if (field == "transfer-encoding") {
                chunked = Lower(value).find("chunked") != std::string::npos;
            } else if (field == "content-encoding") {
                encoding = Lower(value);
            }
        }
        header.remove_prefix(std::min(end + 1, header.size()));
    }
    std::string body(block.substr(bodyStart));
    // Chunks are undone first: they were put around the body after it was compressed, and their
    // size lines would break the stream.
    if (chunked) {
        body = Unchunked(body);
    }
    std::string decoded;
    if (encoding == "gzip" || encoding == "x-gzip") {
        if (!Inflated(body, 15 + 32, name, limits, decoded)) {
            throw CannotRead(name, "Its gzip content encoding cannot be undone");
        }
        return decoded;
    }
    if (encoding == "deflate") {
        // Some servers send "deflate" as a zlib stream, others as raw deflate data. The zlib form
        // is tried first, as its header can be checked; the second try clears whatever the first
        // left in decoded.
        if (!Inflated(body, 15, name, limits, decoded) && !Inflated(body, -15, name, limits, decoded)) {
            throw CannotRead(name, "Its deflate content encoding cannot be undone");
        }
        return decoded;
    }
    // Reached with no content encoding or one not handled above, such as "br": the body is then
    // given as it stands.
    return body;
}

}  // namespace velmora
