// libarchive, loaded the first time a search looks inside a container. Linked at start, the library
// and what it pulls in (ICU, libxml2, nettle and a dozen more) cost every run of velmora-extract about
// 5 ms before it reads a byte: more than a search of a tree of thousands of files takes per thread.
#pragma once

#include <archive.h>
#include <archive_entry.h>

// Every function of the library that the program calls.
#define VELMORA_ARCHIVE_FUNCTIONS(X)            \
    X(archive_entry_filetype)                   \
    X(archive_entry_is_encrypted)               \
    X(archive_entry_pathname)                   \
    X(archive_entry_pathname_utf8)              \
    X(archive_entry_size)                       \
    X(archive_entry_size_is_set)                \
    X(archive_error_string)                     \
    X(archive_format)                           \
    X(archive_read_append_filter)               \
    X(archive_read_data)                        \
    X(archive_read_free)                        \
    X(archive_read_new)                         \
    X(archive_read_next_header)                 \
    X(archive_read_open1)                       \
    X(archive_read_set_callback_data)           \
    X(archive_read_set_read_callback)           \
    X(archive_read_set_seek_callback)           \
    X(archive_read_support_format_7zip)         \
    X(archive_read_support_format_cpio)         \
    X(archive_read_support_format_empty)        \
    X(archive_read_support_format_iso9660)      \
    X(archive_read_support_format_raw)          \
    X(archive_read_support_format_tar)          \
    X(archive_read_support_format_zip_seekable) \
    X(archive_read_support_format_zip_streamable)

namespace velmora {

// The library's functions, named as the library names them.
struct ArchiveLibrary {
#define VELMORA_ARCHIVE_POINTER(name) decltype(&::name) name = nullptr;
    VELMORA_ARCHIVE_FUNCTIONS(VELMORA_ARCHIVE_POINTER)
#undef VELMORA_ARCHIVE_POINTER
};

// Loads the library once per process. Throws AppError "Cannot load <library>. <reason>" when it
// cannot be loaded or lacks a function; the next call tries again.
const ArchiveLibrary& Archive();

}  // namespace velmora
