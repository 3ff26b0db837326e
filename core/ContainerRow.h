// The rows that files give at an extract depth: a file itself, or a member of an archive or a
// document, with where its bytes lie.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

// One level of a member's place: its position among the entries of its archive (0 = first) and
// the name the archive gives it. An empty name stands for the entry that could not be listed.
struct MemberStep {
    std::size_t index = 0;
    std::string name;
    // The step counts a message of a mailbox, an attachment of a message or a record of a web
    // archive, not an entry of an archive.
    bool inDocument = false;
};

// Where a member row's bytes lie: the archive file on disk and the member's step at each level of
// nesting, outermost first.
struct MemberPlace {
    std::string archive;
    std::vector<MemberStep> steps;
    // The listing opened the member as an archive and found no file in it: it is searched as empty.
    bool emptyArchive = false;
    // A failure the listing met that stands for this row, which its search raises without reading:
    // the rest of an archive that could not be listed to its end, or a nested archive past a limit.
    std::string failure;
    // One of the steps lies in a mailbox, a message or a web archive.
    bool inDocument = false;
    // The levels of depth left beyond the member: while there are any, a member that is compressed
    // is decompressed, and one that is a PDF file or a message is searched as its text.
    int depthLeft = 0;
    // The member is a message inside too many documents to open: its text holds that of every
    // message it forwards.
    bool wholeMessage = false;
};

// A row that a file gives at an extract depth: the file itself (no member), or one member.
struct ContainerRow {
    std::string caption;  // the file's path, or "<archive path>!/<member path>" (once per level)
    std::shared_ptr<const MemberPlace> member;
};

}  // namespace velmora
