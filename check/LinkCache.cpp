/*
 * Keeps link verdicts in a text file so that later runs can reuse them. The constructor reads the
 * file once into m_entries, where Find looks; Store gathers this run's verdicts apart in m_stored,
 * which Find does not see. Save reads the file a second time, lays m_stored over it, drops old
 * entries and writes the result. ParseLinkCache and FormatLinkCache share the first line, the
 * field order and the escapes, so a change to one needs the other.
 */
#include "check/LinkCache.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "fileio/AppError.h"
#include "fileio/ByteSource.h"
#include "fileio/FileWrite.h"

namespace velmora {

namespace {

constexpr std::string_view kFirstLine = "velmora link checks 1";
// 2,678,400 seconds. Save uses this limit for what stays in the file, whatever maximum age the run
// set for Find.
constexpr std::int64_t kKeptSeconds = 31 * 24 * 60 * 60;

// Fields are separated by TAB and lines end in LF, so a backslash, TAB, LF or CR inside a text is
// written as a backslash escape.
void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

// Reverses AppendEscaped. A backslash at the very end, or before anything but a backslash, t, n or
// r, makes the whole text unreadable, so that ParseLine leaves the line out instead of keeping a
// wrong address.
std::optional<std::string> Unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '\\') {
            out += text[index];
            continue;
        }
        if (++index == text.size()) {
            return std::nullopt;
        }
        switch (text[index]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

// from_chars stops at the first character that does not fit, so the end is compared too: "12"
// gives 12, while "12x", " 12" and a number too large for the type give nothing.
template <class Number>
std::optional<Number> WholeNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Gives one field more than there are TABs, empty ones included: an empty reason at the end still
// counts as the sixth field ParseLine expects. The fields are views into the line.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(tab + 1);
    }
}

// "<checked at> TAB <verdict> TAB <code> TAB <url> TAB <final url> TAB <reason>"
std::optional<std::pair<std::string, CachedVerdict>> ParseLine(std::string_view line) {
    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() != 6) {
        return std::nullopt;
    }
    const auto checkedAt = WholeNumber<std::int64_t>(fields[0]);
    const auto verdict = VerdictFromName(fields[1]);
    const auto code = WholeNumber<int>(fields[2]);
    auto url = Unescaped(fields[3]);
    auto finalUrl = Unescaped(fields[4]);
    auto reason = Unescaped(fields[5]);
    // The final address and the reason may be empty, the address itself may not. Cacheability is
    // tested again because the file may hold any verdict name.
    if (!checkedAt || !verdict || !IsCacheable(*verdict) || !code || *code < 0 || *code > 999 || !url || url->empty() ||
        !finalUrl || !reason) {
        return std::nullopt;
    }
    // The last true sets the cached flag, by which Store passes over the result.
    CachedVerdict entry{LinkResult{*verdict, *code, std::move(*finalUrl), std::move(*reason), true}, *checkedAt};
    return std::pair{std::move(*url), std::move(entry)};
}

std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

LinkCacheEntries ReadCacheFile(const std::string& path) {
    try {
        return ParseLinkCache(ReadFileText(path));
    } catch (const AppError&) {
        return {};  // no cache yet, or one that cannot be read: the links are asked again
    }
}

// Makes each missing folder of the path's folder, readable by the user alone.
void MakeFolders(const std::string& path) {
    // The search starts at 1 to pass the leading slash: /a/b/c makes /a and then /a/b, parents
    // first, and leaves the file name c alone. mkdir also fails for a folder that exists, so its
    // result is not looked at.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0700);
    }
}

}  // namespace

bool IsCacheable(Verdict verdict) {
    return verdict == Verdict::Ok || verdict == Verdict::Redirected || verdict == Verdict::Broken;
}

LinkCacheEntries ParseLinkCache(std::string_view text) {
    LinkCacheEntries entries;
    const size_t firstEnd = text.find('\n');
    if (firstEnd == std::string_view::npos || text.substr(0, firstEnd) != kFirstLine) {
        return entries;
    }
    text.remove_prefix(firstEnd + 1);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // A last line without its LF was cut off while written by something else than this program.
        if (end == std::string_view::npos) {
            break;
        }
        if (auto entry = ParseLine(text.substr(0, end))) {
            // A later line for the same address replaces the earlier one.
            entries.insert_or_assign(std::move(entry->first), std::move(entry->second));
        }
        text.remove_prefix(end + 1);
    }
    return entries;
}

std::string FormatLinkCache(const LinkCacheEntries& entries) {
    std::string text(kFirstLine);
    text += '\n';
    for (const auto& [url, entry] : entries) {
        text += std::to_string(entry.checkedAt);
        text += '\t';
        text += VerdictName(entry.result.verdict);
        text += '\t';
        text += std::to_string(entry.result.code);
        text += '\t';
        AppendEscaped(text, url);
        text += '\t';
        AppendEscaped(text, entry.result.finalUrl);
        text += '\t';
        AppendEscaped(text, entry.result.reason);
        text += '\n';
    }
    return text;
}

std::string DefaultLinkCachePath() {
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    if (cacheHome != nullptr && cacheHome[0] == '/') {
        return std::string(cacheHome) + "/velmora/link-checks";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.cache/velmora/link-checks";
    }
    return {};
}

LinkCache::LinkCache(std::string path, std::chrono::seconds maxAge)
    : m_path(std::move(path)), m_maxAge(maxAge), m_now(Now()) {
    if (Enabled()) {
        m_entries = ReadCacheFile(m_path);
    }
}

std::optional<LinkResult> LinkCache::Find(std::string_view url) const {
    const auto found = m_entries.find(url);
    if (found == m_entries.end()) {
        return std::nullopt;
    }
    // A verdict from the future comes from a clock set wrong at some time: it is not trusted.
    const std::int64_t age = m_now - found->second.checkedAt;
    // With a maximum of 86400 seconds an entry aged 86400 is still used and one aged 86401 is not.
    // m_now was taken in the constructor, so an entry does not expire in the middle of a run.
    if (age < 0 || age > m_maxAge.count()) {
        return std::nullopt;
    }
    return found->second.result;
}

void LinkCache::Store(const std::string& url, const LinkResult& result) {
    // A result from the cache is not stored again: it would get the present time and so never grow
    // old.
    if (Enabled() && !result.cached && IsCacheable(result.verdict)) {
        m_stored.insert_or_assign(url, CachedVerdict{result, Now()});
    }
}

std::string LinkCache::Save() {
    if (!Enabled() || m_stored.empty()) {
        return {};
    }
    // Read afresh rather than taken from m_entries, so that verdicts another run saved since the
    // start are not lost; for an address in both, this run's verdict wins.
    LinkCacheEntries entries = ReadCacheFile(m_path);
    for (auto& [url, entry] : m_stored) {
        entries.insert_or_assign(url, entry);
    }
    const std::int64_t now = Now();
    std::erase_if(entries, [now](const auto& entry) { return now - entry.second.checkedAt > kKeptSeconds; });
    try {
        MakeFolders(m_path);
        WriteFileText(FormatLinkCache(entries), m_path);
    } catch (const AppError& error) {
        return error.what();
    }
    return {};
}

}  // namespace velmora
