// Fuzzing of the link check's cache file: any bytes are read without a crash, every entry read is
// one the cache may keep, and what is read, written back, reads the same and writes the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "check/LinkCache.h"

namespace {

using velmora::fuzzing::Require;

bool SameEntries(const velmora::LinkCacheEntries& a, const velmora::LinkCacheEntries& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
        const velmora::LinkResult& x = left->second.result;
        const velmora::LinkResult& y = right->second.result;
        if (left->first != right->first || left->second.checkedAt != right->second.checkedAt ||
            x.verdict != y.verdict || x.code != y.code || x.finalUrl != y.finalUrl || x.reason != y.reason) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Most inputs start with the file's first line, so that the fuzzer spends its time on the entries.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string text(bytes);
    if (!bytes.empty() && (bytes.front() & 1) != 0) {
        text = "velmora link checks 1\n" + std::string(bytes.substr(1));
    }
    const velmora::LinkCacheEntries entries = velmora::ParseLinkCache(text);
    for (const auto& [url, entry] : entries) {
        Require(!url.empty(), "an entry without an address");
        Require(velmora::IsCacheable(entry.result.verdict), "a verdict the cache never keeps");
        Require(entry.result.code >= 0 && entry.result.code <= 999, "a status code out of range");
        Require(entry.result.cached, "an entry read from the cache not marked as cached");
    }
    const std::string written = velmora::FormatLinkCache(entries);
    const velmora::LinkCacheEntries again = velmora::ParseLinkCache(written);
    Require(SameEntries(entries, again), "the entries changed through writing and reading");
    Require(velmora::FormatLinkCache(again) == written, "the written text changed through a second round");
    return 0;
}
