// The text that a row's matches were found in, read again for a look at the matches in place: a
// file's bytes, or at an extract depth the decoded text of a compressed file, a member or UTF-16.
// It is read from its front only as far as asked, so the first matches of a large file show at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/LargeArray.h"
#include "core/containers.h"
#include "fileio/ByteSource.h"

namespace velmora {

class SearchedText {
public:
    // The text of the row with this caption, extract depth and member place (see ResultRow). Throws
    // AppError naming the file, or the archive and member, when it cannot be opened.
    SearchedText(const std::string& path, int extractDepth, std::shared_ptr<const MemberPlace> member);
    SearchedText(const SearchedText&) = delete;
    SearchedText& operator=(const SearchedText&) = delete;

    // The text from its start through at least end bytes, or all of it when it is shorter; valid
    // until the next call. Throws AppError when a read fails; what was read stays.
    std::string_view Through(uint64_t end);

private:
    ContainerReader m_containers;
    std::optional<FileSource> m_file;
    ByteSource* m_source = nullptr;
    LargeArray<char> m_bytes;
    bool m_ended = false;
};

}  // namespace velmora
