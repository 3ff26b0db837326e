// Fuzzing of the reading of a --files-from list as a stream: any bytes give the entries that
// splitting them at the separator gives (a last entry without one counts, a final one adds none),
// whichever separator, or a message about an entry too long, never a crash. Input: the separator
// choice, then the list's bytes.
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "MemoryFile.h"
#include "cli/FileList.h"
#include "fileio/AppError.h"

namespace {

using velmora::fuzzing::Require;

std::vector<std::string> ReferenceEntries(std::string_view bytes, char separator) {
    std::vector<std::string> entries;
    while (!bytes.empty()) {
        const size_t end = bytes.find(separator);
        entries.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool nullSeparated = (data[0] & 1) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const velmora::fuzzing::MemoryFile file;
    file.Hold(bytes);
    std::vector<std::string> entries;
    try {
        velmora::cli::FileListReader reader(file.Path(), nullSeparated);
        std::string entry;
        for (;;) {
            const auto result = reader.Next(entry, (data[0] & 2) != 0);
            if (result == velmora::cli::FileListReader::Result::End) {
                break;
            }
            if (result == velmora::cli::FileListReader::Result::Entry) {
                entries.push_back(entry);
            }
        }
    } catch (const velmora::AppError&) {
        Require(false, "a list in memory always reads");
    }
    Require(entries == ReferenceEntries(bytes, nullSeparated ? '\0' : '\n'), "entries as the separator splits them");
    return 0;
}
