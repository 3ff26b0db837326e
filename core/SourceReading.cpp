/*
 * Gives out bytes held in memory, a source whose head was read ahead, and lines or counted runs of
 * a source. Each reader keeps a position and moves it past what it gave. LineReader hands out its
 * block piece by piece and refills it only once all of it is used, so unread bytes are never moved
 * or overwritten.
 */
#include "core/SourceReading.h"

#include <algorithm>
#include <cstring>

namespace velmora {

size_t StringSource::Read(char* buffer, size_t size) {
    const size_t step = std::min(size, m_bytes.size() - m_taken);
    std::memcpy(buffer, m_bytes.data() + m_taken, step);
    m_taken += step;
    return step;
}

HeadSource::HeadSource(ByteSource& inner, size_t headBytes) : m_inner(inner), m_head(headBytes, '\0') {
    // A source shorter than headBytes leaves a shorter head, so Head shows no padding.
    m_head.resize(m_inner.Read(m_head.data(), m_head.size()));
}

size_t HeadSource::Read(char* buffer, size_t size) {
    size_t done = 0;
    if (m_taken < m_head.size()) {
        done = std::min(size, m_head.size() - m_taken);
        std::memcpy(buffer, m_head.data() + m_taken, done);
        m_taken += done;
    }
    // A request that crosses the end of the head is filled up from inner in the same call.
    if (done < size) {
        done += m_inner.Read(buffer + done, size - done);
    }
    return done;
}

bool LineReader::Fill() {
    if (m_start < m_end) {
        return true;
    }
    if (m_ended) {
        return false;
    }
    m_start = 0;
    m_end = m_source.Read(m_block.get(), kBlock);
    // A read that does not fill the block counts as the end. A source of exactly 64 KiB therefore
    // takes a second read, which gives 0 bytes.
    m_ended = m_end < kBlock;
    return m_end > 0;
}

bool LineReader::ReadLine(std::string& line, size_t most) {
    if (!Fill()) {
        return false;
    }
    size_t taken = 0;
    // With most 4, "abcdef\n" comes as "abcd" and then "ef\n". A line that runs over the end of a
    // block goes on in the next one, and the source ending here just ends the line.
    while (taken < most && Fill()) {
        const char* start = m_block.get() + m_start;
        const size_t available = std::min(m_end - m_start, most - taken);
        const void* newline = std::memchr(start, '\n', available);
        const size_t step =
            newline != nullptr ? static_cast<size_t>(static_cast<const char*>(newline) - start) + 1 : available;
        line.append(start, step);
        m_start += step;
        m_offset += step;
        taken += step;
        if (newline != nullptr) {
            break;
        }
    }
    return true;
}

uint64_t LineReader::Take(uint64_t count, std::string* out) {
    uint64_t taken = 0;
    while (taken < count && Fill()) {
        const size_t step = static_cast<size_t>(std::min<uint64_t>(count - taken, m_end - m_start));
        if (out != nullptr) {
            out->append(m_block.get() + m_start, step);
        }
        m_start += step;
        m_offset += step;
        taken += step;
    }
    return taken;
}

}  // namespace velmora
