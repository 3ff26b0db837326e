#define PCRE2_CODE_UNIT_WIDTH 8
#include "core/patterns.h"

#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/MatchStartBytes.h"
#include "core/PhoneNumbers.h"
#include "core/RefinedSearch.h"
#include "fileio/AppError.h"

namespace velmora {

namespace {

constexpr std::string_view kNumberEntry = R"(\d+[\- ]*\d+)";

// The link body "(?:[set]+|\w+)+" matches exactly the runs of characters from the union of the
// two sets, but backtracks once per repetition: a 10 MB link exhausts PCRE2's limits. The flat
// class below matches the same texts in one loop.
constexpr std::string_view kFlatLinkBody = R"([\$\+\%\~\/\?\;\:\@\&\=\.\-\w]+))";

// Every search ignores letter case; a dot, where a custom pattern has one, matches any byte.
constexpr uint32_t kCompileOptions = PCRE2_CASELESS | PCRE2_DOTALL;

// Room for the whole match and 99 groups.
constexpr uint32_t kOffsetPairs = 100;

// Large enough that the JIT never gives up where the interpreter, with its default heap limit,
// would still succeed on our patterns; the stack only takes memory as it is used.
constexpr size_t kJitStackStart = 64 * 1024;
constexpr size_t kJitStackMax = 256 * 1024 * 1024;
constexpr size_t kJitStackLeast = 1024 * 1024;

// The first subject window of a match by the interpreter (see InterpretedMatch): a few lines of
// text, so that dense matches cost little each, while a long gap doubles it a few times only.
constexpr PCRE2_SIZE kFirstWindow = 256;

std::atomic<bool> g_jitAllowed{true};
std::atomic<bool> g_startScanAllowed{true};

std::string LibraryErrorText(int errorCode) {
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(errorCode, buffer, sizeof buffer) < 0) {
        return "error " + std::to_string(errorCode);
    }
    return reinterpret_cast<const char*>(buffer);
}

// The built-in pattern of a type, as rows carry it, and the text that is compiled for it.
std::string BuiltInPattern(const SearchTypeRow& type, std::string_view linkBody) {
    std::string pattern = "(";
    if (type.kind == SearchKind::Link) {
        pattern.append(type.text).append(linkBody);
    } else {
        pattern.append(kNumberEntry).append(")");
    }
    return pattern;
}

template <typename Make>
std::array<std::string, LinkPatternCount> MakeBuiltInPatterns(Make make) {
    std::array<std::string, LinkPatternCount> patterns;
    for (int type = 0; type < LinkPatternCount; ++type) {
        patterns[type] = make(SearchTypeTable[type]);
    }
    return patterns;
}

const std::array<std::string, LinkPatternCount>& CompiledLinkPatterns() {
    static const auto compiled =
        MakeBuiltInPatterns([](const SearchTypeRow& type) { return BuiltInPattern(type, kFlatLinkBody); });
    return compiled;
}

// The text that is actually compiled for a pattern: the flat body for the built-in link patterns.
std::string CompilableForm(const std::string& pattern) {
    for (int type = 0; type < LinkPatternCount; ++type) {
        if (LinkPatterns[type] == pattern) {
            return CompiledLinkPatterns()[type];
        }
    }
    return pattern;
}

// Character tables of the user's locale (LC_CTYPE), made once per process: they decide what \d
// and \w are and which bytes match regardless of case, bytes 128 to 255 included.
const uint8_t* LocaleTables() {
    static const uint8_t* const tables = pcre2_maketables(nullptr);
    return tables;
}

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct JitStackDeleter {
    void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct CompileContextDeleter {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};

using CodePointer = std::unique_ptr<pcre2_code, CodeDeleter>;

// Compiles text as every search compiles: letter case ignored, with the locale's character tables.
// Null, with errorCode and errorOffset set, when the library refuses it.
CodePointer Compile(std::string_view text, int& errorCode, PCRE2_SIZE& errorOffset, uint32_t extraOptions = 0) {
    const std::unique_ptr<pcre2_compile_context, CompileContextDeleter> context(pcre2_compile_context_create(nullptr));
    pcre2_set_character_tables(context.get(), LocaleTables());
    return CodePointer(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                     kCompileOptions | extraOptions, &errorCode, &errorOffset, context.get()));
}

// A search's pattern compiled (a built-in one in its compilable form), without the JIT.
CodePointer CompileOrThrow(const std::string& pattern, uint32_t extraOptions = 0) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    CodePointer code = Compile(CompilableForm(pattern), errorCode, errorOffset, extraOptions);
    if (!code) {
        throw AppError("Cannot compile the pattern at offset " + std::to_string(errorOffset) + ": " +
                       LibraryErrorText(errorCode));
    }
    return code;
}

// The pattern library's JIT finds a single first byte, in one or both letter cases, with vector
// code of its own; for a table of first bytes, such as the digits of a number, it steps byte by
// byte. Only then does the search look for the first bytes itself (measured in bench/README.md).
bool ScanForStartBytes(const std::optional<MatchStart>& start) {
    return start && start->kind == StartKind::ByteTable;
}

// A match found from the next possible first byte is the one the plain search finds, unless the
// pattern asserts where the search began (\G) or holds a verb that moves the next attempt, such as
// (*SKIP): those are searched the plain way. The test is on the text, so it errs towards plain.
bool StartScanKeepsMatches(std::string_view pattern) {
    return pattern.find("(*") == std::string_view::npos && pattern.find("\\G") == std::string_view::npos;
}

// One compiled pattern with what a search needs beside it; used by one thread only.
class CompiledPattern {
public:
    CompiledPattern(const std::string& pattern, bool jitAllowed, bool startScanAllowed)
        : m_pattern(pattern),
          m_code(CompileOrThrow(pattern)),
          m_jitAllowed(jitAllowed),
          m_startScanAllowed(startScanAllowed) {
        m_matchData.reset(pcre2_match_data_create(kOffsetPairs, nullptr));
        if (startScanAllowed && StartScanKeepsMatches(pattern)) {
            std::optional<MatchStart> start = MatchStartBytes(m_code.get(), LocaleTables());
            if (ScanForStartBytes(start)) {
                m_anchoredCode = CompileOrThrow(pattern, PCRE2_ANCHORED);
                m_laterBytes = MatchLaterBytes(m_anchoredCode.get(), start->bytes);
                m_startBytes = ByteSetScanner(std::move(start->bytes));
            } else if (start) {
                UsePairScan(pattern, std::move(start->bytes));
            }
        }
        if (jitAllowed && JitCompile(m_code.get()) && (!m_anchoredCode || JitCompile(m_anchoredCode.get()))) {
            // The stack's whole size is reserved at once: under an address-space limit a smaller
            // one still lets the JIT run, and a match that needs more falls back to the interpreter.
            for (size_t most = kJitStackMax; !m_jitStack && most >= kJitStackLeast; most /= 16) {
                m_jitStack.reset(pcre2_jit_stack_create(kJitStackStart, most, nullptr));
            }
            m_matchContext.reset(pcre2_match_context_create(nullptr));
            if (m_jitStack && m_matchContext) {
                pcre2_jit_stack_assign(m_matchContext.get(), nullptr, m_jitStack.get());
                m_useJit = true;
            }
        }
    }

    bool Is(const std::string& pattern, bool jitAllowed, bool startScanAllowed) const {
        return m_jitAllowed == jitAllowed && m_startScanAllowed == startScanAllowed && m_pattern == pattern;
    }

    void Collect(std::string_view text, MatchList& list, uint64_t textOffset) {
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
        PCRE2_SIZE start = 0;
        for (;;) {
            const int result = m_anchoredCode ? MatchFromStartByte(subject, text.size(), start)
                                              : Match(m_code.get(), subject, text.size(), start);
            if (result == PCRE2_ERROR_NOMATCH) {
                return;
            }
            if (result < 0) {
                throw AppError("The search stopped with an error of the pattern library: " + LibraryErrorText(result));
            }
            const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(m_matchData.get());
            const int groups = result == 0 ? static_cast<int>(kOffsetPairs) : result;
            for (int group = 1; group < groups; ++group) {
                const PCRE2_SIZE begin = offsets[2 * group];
                const PCRE2_SIZE end = offsets[2 * group + 1];
                if (begin == PCRE2_UNSET) {
                    list.Append(std::string_view{}, textOffset + offsets[0]);
                } else {
                    list.Append(text.substr(begin, end - begin), textOffset + begin);
                }
            }
            // Under PCRE2_NOTEMPTY a match always moves on; the guard keeps the walk finite regardless.
            start = offsets[1] > start ? offsets[1] : start + 1;
            if (start >= text.size()) {
                return;
            }
        }
    }

private:
    // A single first byte, which the library finds quickly itself, is worth looking for here only
    // with a byte a fixed distance after it: a word such as "http" is common in text, "http:" is not.
    void UsePairScan(const std::string& pattern, ByteSet first) {
        CodePointer anchored = CompileOrThrow(pattern, PCRE2_ANCHORED);
        std::optional<LaterBytes> later = MatchLaterBytes(anchored.get(), first);
        if (!later) {
            return;
        }
        ByteSetScanner scanner(std::move(first), std::move(later->bytes), later->distance);
        if (scanner.Paired()) {
            m_startBytes = std::move(scanner);
            m_anchoredCode = std::move(anchored);
        }
    }

    static bool JitCompile(pcre2_code* code) { return pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0; }

    // The leftmost match from start: tried at each byte that can begin one, the pattern anchored
    // there but over the whole subject, so that what it looks at behind or after a byte is the text.
    int MatchFromStartByte(PCRE2_SPTR subject, PCRE2_SIZE length, PCRE2_SIZE start) {
        const auto* bytes = reinterpret_cast<const char*>(subject);
        for (;;) {
            start += m_startBytes.Find(bytes + start, length - start);
            if (start >= length) {
                return PCRE2_ERROR_NOMATCH;
            }
            if (m_laterBytes && !LaterByteFits(bytes, length, start)) {
                ++start;
                continue;
            }
            const int result = Match(m_anchoredCode.get(), subject, length, start);
            if (result != PCRE2_ERROR_NOMATCH) {
                return result;
            }
            ++start;
        }
    }

    // Whether the byte a fixed distance after a first byte at start is one a match can hold there: a
    // test of one byte that spares the pattern's call at most of the places a scan for a table of
    // first bytes stops at (of the digits in a text, two in three stand alone: "h1", "v2.").
    bool LaterByteFits(const char* bytes, PCRE2_SIZE length, PCRE2_SIZE start) const {
        const PCRE2_SIZE at = start + m_laterBytes->distance;
        return at < length && m_laterBytes->bytes.Contains(static_cast<unsigned char>(bytes[at]));
    }

    int Match(const pcre2_code* code, PCRE2_SPTR subject, PCRE2_SIZE length, PCRE2_SIZE start) {
        if (m_useJit) {
            const int result =
                pcre2_jit_match(code, subject, length, start, PCRE2_NOTEMPTY, m_matchData.get(), m_matchContext.get());
            if (result != PCRE2_ERROR_JIT_STACKLIMIT) {
                return result;
            }
        }
        if (code == m_anchoredCode.get()) {
            // An anchored try looks at no other start: the window below would gain nothing.
            return pcre2_match(code, subject, length, start, PCRE2_NOTEMPTY | PCRE2_NO_JIT, m_matchData.get(), nullptr);
        }
        return InterpretedMatch(subject, length, start);
    }

    // The interpreter looks for a pattern's first byte in both letter cases up to the end of its
    // subject at every call: where one case never occurs, a long line dense with matches would cost
    // the rest of the line per match. Each call therefore sees a window of the subject that doubles
    // while it holds no match. A hard partial match tells that an attempt reached the window's end,
    // where the whole subject could decide otherwise, so that attempt is made again in a wider
    // window; an attempt that stayed inside the window ends as it would in the whole subject. The
    // bytes before the window stay in the subject, so what a pattern sees behind it is unchanged.
    int InterpretedMatch(PCRE2_SPTR subject, PCRE2_SIZE length, PCRE2_SIZE start) {
        PCRE2_SIZE window = kFirstWindow;
        for (;;) {
            const bool cut = length - start > window;
            const PCRE2_SIZE end = cut ? start + window : length;
            const int result =
                pcre2_match(m_code.get(), subject, end, start,
                            PCRE2_NOTEMPTY | PCRE2_NO_JIT | (cut ? PCRE2_PARTIAL_HARD : 0), m_matchData.get(), nullptr);
            if (!cut || (result != PCRE2_ERROR_PARTIAL && result != PCRE2_ERROR_NOMATCH)) {
                return result;
            }
            if (result == PCRE2_ERROR_NOMATCH) {
                start = end;  // no match starts inside the window
            }
            window *= 2;
        }
    }

    std::string m_pattern;
    CodePointer m_code;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> m_matchData;
    std::unique_ptr<pcre2_jit_stack, JitStackDeleter> m_jitStack;
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> m_matchContext;
    // With a table of first bytes: the pattern compiled to match only where a search tries it.
    CodePointer m_anchoredCode;
    ByteSetScanner m_startBytes;
    // With a table of first bytes: a byte every match holds a fixed distance in, tested before a try.
    std::optional<LaterBytes> m_laterBytes;
    bool m_jitAllowed;
    bool m_startScanAllowed;
    bool m_useJit = false;
};

// True when the pattern is of the plain kind StaysWithinLines describes; then, with items, appends
// the class items of every byte a match of it can hold, "\d", "\w" or "\x{hh}" each. Nothing else
// qualifies: no dot (it matches LF under DOTALL), no anchors, no \b, no lookaround, no back
// references, no {n,m}, no ranges, no negated class, no possessive quantifier (after a failed
// attempt through one, the library's JIT can report the text a group held in that attempt, which a
// search that begins later would not see). The locale's tables cannot let such a pattern match LF:
// no locale counts it as a letter, digit or case variant. Asked once per file searched, so without
// items nothing is built.
bool ReadPlainPattern(std::string_view pattern, std::string* items) {
    // A backslash before an ASCII letter or digit names a class, an assertion or a reference.
    const auto isAllowedEscape = [](char c) {
        const bool isLetterOrDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        return c != '\n' && (!isLetterOrDigit || c == 'd' || c == 'w');
    };
    const auto addLiteral = [items](char c) {
        if (items != nullptr) {
            char item[16];
            std::snprintf(item, sizeof item, "\\x{%02x}", static_cast<unsigned char>(c));
            *items += item;
        }
    };
    // Reads the escape at pattern[i], the byte after a backslash; false for one not allowed.
    const auto addEscape = [&](size_t i) {
        if (i == pattern.size() || !isAllowedEscape(pattern[i])) {
            return false;
        }
        if (pattern[i] != 'd' && pattern[i] != 'w') {
            addLiteral(pattern[i]);
        } else if (items != nullptr) {
            *items += '\\';
            *items += pattern[i];
        }
        return true;
    };
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        switch (c) {
            case '\\':
                if (!addEscape(++i)) {
                    return false;
                }
                break;
            case '(':
                if (i + 1 < pattern.size() && (pattern[i + 1] == '*' || pattern[i + 1] == '?')) {
                    if (pattern.substr(i + 1, 2) != "?:") {
                        return false;
                    }
                    i += 2;
                }
                break;
            case '[':
                if (++i < pattern.size() && (pattern[i] == '^' || pattern[i] == ']')) {
                    return false;
                }
                for (; i < pattern.size() && pattern[i] != ']'; ++i) {
                    if (pattern[i] == '\\') {
                        if (!addEscape(++i)) {
                            return false;
                        }
                    } else if (pattern[i] == '[' || pattern[i] == '-' || pattern[i] == '\n') {
                        return false;
                    } else {
                        addLiteral(pattern[i]);
                    }
                }
                if (i == pattern.size()) {
                    return false;
                }
                break;
            case '.':
            case '^':
            case '$':
            case '{':
            case '\n':
                return false;
            case '*':
            case '+':
            case '?':
                if (i + 1 < pattern.size() && pattern[i + 1] == '+') {
                    return false;  // possessive
                }
                break;
            case ')':
            case '|':
                break;
            default:
                addLiteral(c);
                break;
        }
    }
    return true;
}

// Compiling and JIT-compiling costs more than searching a small file, and a search runs one
// pattern over many files: each thread keeps its few most recent patterns.
CompiledPattern& CachedPattern(const std::string& pattern) {
    constexpr size_t kCacheSize = 4;
    thread_local std::vector<std::unique_ptr<CompiledPattern>> cache;
    const bool jitAllowed = g_jitAllowed.load(std::memory_order_relaxed);
    const bool startScanAllowed = g_startScanAllowed.load(std::memory_order_relaxed);
    for (size_t i = 0; i < cache.size(); ++i) {
        if (cache[i]->Is(pattern, jitAllowed, startScanAllowed)) {
            std::rotate(cache.begin(), cache.begin() + static_cast<std::ptrdiff_t>(i),
                        cache.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return *cache.front();
        }
    }
    auto compiled = std::make_unique<CompiledPattern>(pattern, jitAllowed, startScanAllowed);
    if (cache.size() == kCacheSize) {
        cache.pop_back();
    }
    cache.insert(cache.begin(), std::move(compiled));
    return *cache.front();
}

}  // namespace

const std::array<std::string, LinkPatternCount> LinkPatterns =
    MakeBuiltInPatterns([](const SearchTypeRow& type) { return BuiltInPattern(type, LinkBodySuffix); });

const std::array<std::string_view, SearchTypeCount>& SearchTypeTexts() {
    static const auto texts = [] {
        std::array<std::string_view, SearchTypeCount> items;
        for (int type = 0; type < SearchTypeCount; ++type) {
            items[type] = SearchTypeTable[type].text;
        }
        return items;
    }();
    return texts;
}

// A check only: the JIT compiles a pattern when a thread first searches with it.
void BuildLinkPatterns() {
    for (const std::string& pattern : LinkPatterns) {
        CompileOrThrow(pattern);
    }
}

void SetJitAllowed(bool allowed) {
    g_jitAllowed.store(allowed);
}

void SetStartScanAllowed(bool allowed) {
    g_startScanAllowed.store(allowed);
}

// The JIT needs memory that may be executed: an address-space limit, or a system that forbids such
// memory, makes its compilation fail, and then it fails for every pattern.
bool JitAvailable() {
    if (!g_jitAllowed.load()) {
        return false;
    }
    const CodePointer code = CompileOrThrow(LinkPatterns[DefaultSearchType]);
    return pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE) == 0;
}

bool StaysWithinLines(std::string_view pattern) {
    if (IsRefinedPattern(pattern)) {
        return ReadRefinedPattern(pattern).has_value();
    }
    return ReadPlainPattern(pattern, nullptr);
}

// The items make one class, compiled as the search compiles, and each byte is matched against it.
std::array<bool, 256> BytesOutsideMatches(std::string_view pattern) {
    if (const std::optional<RefinedSearch> refined = ReadRefinedPattern(pattern)) {
        // A tidy number is a match of the built-in pattern, whatever its form.
        const bool numberType = SearchTypeTable[refined->searchType].kind == SearchKind::Number;
        return numberType ? BytesOutsideMatches(LinkPatterns[refined->searchType])
                          : BytesOutsideRefinedMatches(*refined);
    }
    std::array<bool, 256> outside{};
    outside['\n'] = true;
    std::string items;
    if (!ReadPlainPattern(pattern, &items)) {
        return outside;
    }
    if (items.empty()) {
        outside.fill(true);  // only empty texts match, and a search reports none
        return outside;
    }
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    const CodePointer code = Compile("[" + items + "]", errorCode, errorOffset);
    const std::unique_ptr<pcre2_match_data, MatchDataDeleter> matchData(
        code ? pcre2_match_data_create_from_pattern(code.get(), nullptr) : nullptr);
    if (!matchData) {
        return outside;
    }
    for (size_t byte = 0; byte < outside.size(); ++byte) {
        const auto subject = static_cast<PCRE2_UCHAR>(byte);
        outside[byte] = pcre2_match(code.get(), &subject, 1, 0, PCRE2_ANCHORED, matchData.get(), nullptr) < 0;
    }
    return outside;
}

std::string EscapeRegExText(std::string_view text) {
    // The backslash comes first in the fixed order of replacements; doing all of them in one walk
    // gives the same text, since no replacement inserts anything but a backslash before its character.
    constexpr std::string_view kMetacharacters = "\\^$.[]|()?*+{}";
    std::string escaped;
    escaped.reserve(text.size() * 2);
    for (const char c : text) {
        if (kMetacharacters.find(c) != std::string_view::npos) {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

std::string PatternForSearchType(int searchType, std::string_view customText, const SearchChoices& choices) {
    if (IsCustomSearchType(searchType) || searchType < 0 || searchType >= SearchTypeCount) {
        std::string pattern = "(";
        return pattern.append(EscapeRegExText(customText)).append(")");
    }
    if (searchType < LinkPatternCount && !choices.tidy) {
        return LinkPatterns[searchType];
    }
    const SearchKind kind = SearchTypeTable[searchType].kind;
    const bool readsNumbers = kind == SearchKind::CheckedNumber || (kind == SearchKind::Number && choices.tidy);
    return RefinedPattern({searchType, choices.tidy, readsNumbers ? NormalRegion(choices.region) : std::string{}});
}

void ExtractMatches(std::string_view text, const std::string& pattern, bool clearFirst, MatchList& list,
                    uint64_t textOffset) {
    if (clearFirst) {
        list.Clear();
    }
    if (text.empty()) {
        return;
    }
    if (IsRefinedPattern(pattern)) {
        const std::optional<RefinedSearch> refined = ReadRefinedPattern(pattern);
        if (!refined) {
            throw AppError("Cannot read the search \"" + pattern + "\".");
        }
        if (SearchTypeTable[refined->searchType].kind != SearchKind::Number) {
            CollectRefinedMatches(text, *refined, list, textOffset);
        } else if (refined->tidy) {
            MatchList written;
            CachedPattern(LinkPatterns[refined->searchType]).Collect(text, written, textOffset);
            AppendTidyNumbers(written, refined->region, list);
        } else {
            CachedPattern(LinkPatterns[refined->searchType]).Collect(text, list, textOffset);
        }
        return;
    }
    CachedPattern(pattern).Collect(text, list, textOffset);
}

}  // namespace velmora
