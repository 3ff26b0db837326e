// Small sources and readers over sources that the reading of documents shares: bytes held in
// memory, a source whose first bytes are looked at before it is read, and lines read one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fileio/ByteSource.h"

namespace velmora {

// Bytes held in memory.
class StringSource final : public ByteSource {
public:
    StringSource(std::string bytes, std::string name) : m_bytes(std::move(bytes)), m_name(std::move(name)) {}
    size_t Read(char* buffer, size_t size) override;
    size_t ExpectedSize() const override { return m_bytes.size(); }
    std::string Name() const override { return m_name; }
    std::string_view Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    std::string m_name;
    size_t m_taken = 0;
};

// Bytes held in memory elsewhere, which must outlive the source.
class ViewSource final : public ByteSource {
public:
    ViewSource(std::string_view bytes, std::string name) : m_bytes(bytes), m_name(std::move(name)) {}
    size_t Read(char* buffer, size_t size) override {
        const std::string_view step = m_bytes.substr(0, size);
        step.copy(buffer, step.size());
        m_bytes.remove_prefix(step.size());
        return step.size();
    }
    size_t ExpectedSize() const override { return m_bytes.size(); }
    std::string Name() const override { return m_name; }

private:
    std::string_view m_bytes;
    std::string m_name;
};

// Another source whose first bytes are read at once and can be looked at; Read gives them again,
// then the rest. inner must outlive it.
class HeadSource final : public ByteSource {
public:
    // Throws what inner throws.
    HeadSource(ByteSource& inner, size_t headBytes);
    std::string_view Head() const { return m_head; }
    size_t Read(char* buffer, size_t size) override;
    size_t ExpectedSize() const override { return m_inner.ExpectedSize(); }
    std::string Name() const override { return m_inner.Name(); }

private:
    ByteSource& m_inner;
    std::string m_head;
    size_t m_taken = 0;
};

// Reads a source line by line, or by counts of bytes.
class LineReader {
public:
    explicit LineReader(ByteSource& source) : m_source(source) {}
    // Appends the next line, with its '\n' when it has one, but no more than most bytes of it (the
    // rest is the next "line"); false when the source has ended.
    bool ReadLine(std::string& line, size_t most);
    // Appends the next count bytes to out, or passes over them when out is null; how many there were.
    uint64_t Take(uint64_t count, std::string* out);
    // How many bytes were read so far.
    uint64_t Offset() const { return m_offset; }

private:
    bool Fill();

    ByteSource& m_source;
    std::unique_ptr<char[]> m_block{new char[kBlock]};
    size_t m_start = 0;
    size_t m_end = 0;
    bool m_ended = false;
    uint64_t m_offset = 0;
    static constexpr size_t kBlock = size_t{64} << 10;
};

}  // namespace velmora
