// Searching inside containers at an extract depth: compressed files (gzip, bzip2, xz, zstd) are
// searched as their decompressed bytes, archives (zip and its kin, tar, 7z, cpio, ISO 9660) give one
// row per member as a folder gives one per file, and UTF-16 text with a byte-order mark is searched
// as UTF-8. Documents too: a PDF file is searched as its text, an e-mail message as its text with
// a row per attachment, a mailbox and a web archive give a row per message or record. Each level of nesting takes one
// unit of depth; depth 0 reads every file as raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ContainerLimits.h"
#include "core/ContainerRow.h"
#include "fileio/ByteSource.h"

namespace velmora {

class ByteSource;

// The rows that the file at path gives at extractDepth (1 or more), in member order. An archive
// gives its regular-file members, each member that is itself an archive, a mailbox, a message or a
// web archive (while depth remains) its own rows in its place; an archive that cannot be listed to its end gives, after
// the members it did list, one row captioned with its own path whose search raises the failure. Every other file gives
// its own row: one whose bytes only begin like an archive is searched as it is, an archive without files as empty.
// Reads each file once; never throws for what a file holds.
void ListContainerRows(const std::string& path, int extractDepth, const std::function<void(ContainerRow)>& addRow,
                       const ContainerLimits& limits = {});

// The bytes of the rows of a search at an extract depth. Keeps the archives of the last member row
// open, so that the next member of the same archive is reached by reading on: a pass over the
// members of an archive, in order, reads the archive once, also past members that fail. What one
// read of an archive expands counts against the limits of that read, whichever row it serves.
class ContainerReader {
public:
    explicit ContainerReader(const ContainerLimits& limits = {});
    ~ContainerReader();
    ContainerReader(const ContainerReader&) = delete;
    ContainerReader& operator=(const ContainerReader&) = delete;

    // The source of a row's bytes, valid until the next Open or Close. Throws AppError naming the
    // file, or the archive and member, when they cannot be reached or read.
    ByteSource& Open(const std::string& path, int extractDepth, const MemberPlace* member);

    // Lets go of every open archive.
    void Close();

private:
    class State;
    std::unique_ptr<State> m_state;
};

}  // namespace velmora
