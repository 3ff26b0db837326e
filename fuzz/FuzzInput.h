// Cuts a fuzzer's input into the pieces a target needs: small numbers and length-prefixed byte strings;
// and the check that ends a run with a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace velmora::fuzzing {

// A failed check is a finding: say what failed and stop, so that libFuzzer keeps the input.
inline void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size) : m_rest(reinterpret_cast<const char*>(data), size) {}

    bool Empty() const { return m_rest.empty(); }

    // One byte as a number, 0 once the input is used up.
    unsigned TakeByte() {
        if (m_rest.empty()) {
            return 0;
        }
        const auto value = static_cast<unsigned char>(m_rest.front());
        m_rest.remove_prefix(1);
        return value;
    }

    // A string whose length is the next byte (cut short at the end of the input).
    std::string_view TakeShortString() { return Take(TakeByte()); }

    // A string whose length is the next two bytes, little end first.
    std::string_view TakeString() {
        const unsigned low = TakeByte();
        return Take(low | TakeByte() << 8);
    }

    // Everything not yet taken.
    std::string_view TakeRest() { return Take(m_rest.size()); }

private:
    std::string_view Take(std::size_t length) {
        const std::string_view piece = m_rest.substr(0, length);
        m_rest.remove_prefix(piece.size());
        return piece;
    }

    std::string_view m_rest;
};

}  // namespace velmora::fuzzing
