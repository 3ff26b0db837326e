// Fuzzing of the reading of containers: whatever bytes a file holds, listing its rows never fails,
// every row's search ends with its matches or an AppError, and a pass that reads on through an open
// archive finds what each row finds when it opens the archive for itself (unless a limit stopped it). The file is an
// in-memory file reached through /proc/self/fd. Input: byte 0 picks the extract depth (1 to 3); the
// rest is the file's content. Small limits keep expanding inputs quick.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "MemoryFile.h"
#include "core/containers.h"
#include "core/extraction.h"
#include "core/patterns.h"
#include "fileio/AppError.h"

namespace {

const velmora::ContainerLimits kLimits{std::uint64_t{8} << 20, std::uint64_t{16} << 20, std::uint64_t{1} << 20, 100};

// The row's matches, or its failure's message after a mark no match can hold.
std::string Outcome(velmora::ResultRow row, velmora::ContainerReader& reader) {
    try {
        velmora::SearchPendingRow(row, &reader);
    } catch (const velmora::AppError& error) {
        return std::string("\n\x01") + error.what();
    }
    std::string matches;
    for (const std::string_view match : *row.matches) {
        matches.append(match).push_back('\0');
    }
    return matches;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    velmora::BuildLinkPatterns();
    velmora::fuzzing::InputFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    fuzzing::FuzzInput input(data, size);
    const int depth = 1 + input.TakeByte() % 3;
    const std::string_view content = input.TakeRest();
    fuzzing::InputFile().Hold(content);
    std::vector<ResultRow> rows;
    ListContainerRows(
        fuzzing::InputFile().Path(), depth,
        [&rows, depth](ContainerRow found) {
            ResultRow row = NewResultRow(std::move(found.caption), PatternForSearchType(3, ""));
            row.extractDepth = depth;
            row.member = std::move(found.member);
            rows.push_back(std::move(row));
        },
        kLimits);
    if (rows.empty()) {
        std::fprintf(stderr, "a file gave no row at depth %d\n", depth);
        std::abort();
    }
    ContainerReader pass(kLimits);
    for (const ResultRow& row : rows) {
        ContainerReader own(kLimits);
        const std::string readOn = Outcome(row, pass);
        const std::string alone = Outcome(row, own);
        // The limits count what a read of the container has expanded so far, and reading on has
        // expanded the members before; every other outcome must be the same.
        const bool limited =
            readOn.find("the limit for") != std::string::npos || alone.find("the limit for") != std::string::npos;
        if (readOn != alone && !limited) {
            std::fprintf(stderr, "row \"%s\": reading on gives \"%s\", alone \"%s\"\n", row.path.c_str(),
                         readOn.c_str(), alone.c_str());
            std::abort();
        }
    }
    return 0;
}
