/*
 * Fills a table of libarchive function pointers, one load by name for each entry of the function
 * list, and shares it across the process.
 */
#include "core/ArchiveLibrary.h"

#include "core/SharedLibrary.h"

namespace velmora {

namespace {

ArchiveLibrary Load() {
    void* handle = OpenSharedLibrary(VELMORA_LIBARCHIVE_SONAME);
    ArchiveLibrary library;
#define VELMORA_ARCHIVE_LOAD(name) LoadSharedLibraryFunction(handle, VELMORA_LIBARCHIVE_SONAME, #name, library.name);
    VELMORA_ARCHIVE_FUNCTIONS(VELMORA_ARCHIVE_LOAD)
#undef VELMORA_ARCHIVE_LOAD
    return library;
}

}  // namespace

const ArchiveLibrary& Archive() {
    // Concurrent first callers wait here for a single Load.
    static const ArchiveLibrary library = Load();
    return library;
}

}  // namespace velmora
