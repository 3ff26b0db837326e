// The texts matched in one file, in the order in which they stand there, duplicates included.
// Kept in one block of bytes with an end offset per match, so that millions of short matches
// cost no heap allocation each; both blocks are large arrays, mapped with huge pages once large.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "core/LargeArray.h"

namespace velmora {

class MatchList {
public:
    void Append(std::string_view text) {
        m_bytes.Append(text.data(), text.size());
        m_ends.Append(m_bytes.Size());
    }
    // Appends the matches of other after these, in their order.
    void Append(const MatchList& other) {
        const std::size_t base = m_bytes.Size();
        m_bytes.Append(other.m_bytes.Data(), other.m_bytes.Size());
        m_ends.Reserve(m_ends.Size() + other.m_ends.Size());
        for (std::size_t index = 0; index < other.m_ends.Size(); ++index) {
            m_ends.Append(base + other.m_ends[index]);
        }
    }
    void Clear() {
        m_bytes.Clear();
        m_ends.Clear();
    }
    std::size_t Size() const { return m_ends.Size(); }
    bool Empty() const { return m_ends.Empty(); }
    std::string_view operator[](std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
        return std::string_view(m_bytes.Data() + begin, m_ends[index] - begin);
    }
    // Bytes of all matches together, without separators.
    std::size_t TotalBytes() const { return m_bytes.Size(); }

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        Iterator(const MatchList* list, std::size_t index) : m_list(list), m_index(index) {}
        std::string_view operator*() const { return (*m_list)[m_index]; }
        Iterator& operator++() {
            ++m_index;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const Iterator& other) const = default;

    private:
        const MatchList* m_list;
        std::size_t m_index;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, Size()}; }

    bool operator==(const MatchList& other) const = default;

private:
    LargeArray<char> m_bytes;
    LargeArray<std::size_t> m_ends;
};

}  // namespace velmora
