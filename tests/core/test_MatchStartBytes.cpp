#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <clocale>
#include <memory>
#include <optional>
#include <string>

#include "core/MatchStartBytes.h"

namespace velmora {
namespace {

// The bytes of set, in order, as text.
std::string BytesOf(const ByteSet& set) {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        if (set.Contains(static_cast<unsigned char>(value))) {
            bytes += static_cast<char>(value);
        }
    }
    return bytes;
}

class MatchStartBytesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::setlocale(LC_ALL, "C");
        m_tables = pcre2_maketables(nullptr);
    }
    void TearDown() override { pcre2_maketables_free(nullptr, m_tables); }

    // The start of pattern compiled as searches compile: case ignored, a dot matches any byte.
    std::optional<MatchStart> StartOf(const std::string& pattern) {
        pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
        pcre2_set_character_tables(context, m_tables);
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                         PCRE2_CASELESS | PCRE2_DOTALL, &error, &offset, context);
        pcre2_compile_context_free(context);
        EXPECT_NE(code, nullptr) << pattern;
        std::optional<MatchStart> start = MatchStartBytes(code, m_tables);
        pcre2_code_free(code);
        return start;
    }

    const uint8_t* m_tables = nullptr;
};

// The program's patterns and a few others: the bytes every match begins with, each letter in both
// cases, and where they came from.
TEST_F(MatchStartBytesTest, BytesFromTheLibrarysAnalysis) {
    const struct {
        std::string pattern;
        std::string bytes;
        StartKind kind;
    } cases[] = {
        {R"((\d+[\- ]*\d+))", "0123456789", StartKind::ByteTable},
        {R"((http://[\$\+\%\~\/\?\;\:\@\&\=\.\-\w]+))", "Hh", StartKind::FirstByte},
        {R"((mailto:(?:[\$\+\%\~\/\?\;\:\@\&\=\.\-]+|\w+)+))", "Mm", StartKind::FirstByte},
        {R"((\w+))", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz", StartKind::ByteTable},
        {"(a|b|7)", "7ABab", StartKind::ByteTable},
        {R"((\+1 \d+))", "+", StartKind::FirstByte},
        {"((?<=x)ab)", "Aa", StartKind::FirstByte},
        {R"((\bx\d))", "Xx", StartKind::FirstByte},
        // Case is taken in both forms even where the pattern keeps it: one more byte to try.
        {"((?-i)abc)", "Aa", StartKind::FirstByte},
        {"(\xe9t\xe9)", "\xe9", StartKind::FirstByte},
    };
    for (const auto& c : cases) {
        const std::optional<MatchStart> start = StartOf(c.pattern);
        ASSERT_TRUE(start.has_value()) << c.pattern;
        EXPECT_EQ(BytesOf(start->bytes), c.bytes) << c.pattern;
        EXPECT_EQ(start->kind, c.kind) << c.pattern;
    }
}

// No set where a match may be empty; elsewhere any set holds every byte a match can begin with.
TEST_F(MatchStartBytesTest, NoneWhereAnEmptyMatchIsPossibleAndNeverTooFew) {
    for (const std::string pattern : {"(a*)", "(x?)", "(a|)", R"((\d*))"}) {
        EXPECT_FALSE(StartOf(pattern).has_value()) << pattern;
    }
    const struct {
        std::string pattern;
        std::string beginnings;  // bytes some match begins with
    } cases[] = {
        {"(.b)", std::string("\0\n a\xff", 5)},
        {"(?m)^ab", "aA"},
        {R"((\D+))", std::string("\0 a-\n\xff", 6)},
        {"([^a]x)", "bB\n"},
        {"(?=\\d)\\w+", "09"},
    };
    for (const auto& c : cases) {
        if (const std::optional<MatchStart> start = StartOf(c.pattern)) {
            for (const char byte : c.beginnings) {
                EXPECT_TRUE(start->bytes.Contains(static_cast<unsigned char>(byte))) << c.pattern << " " << int(byte);
            }
        }
    }
    EXPECT_FALSE(MatchStartBytes(nullptr, m_tables).has_value());
}

}  // namespace
}  // namespace velmora
