#include "core/ArchiveLibrary.h"

#include <dlfcn.h>

#include <string>

#include "fileio/AppError.h"

namespace velmora {

namespace {

ArchiveLibrary Load() {
    // Never closed: the functions are used until the process ends.
    void* handle = dlopen(VELMORA_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw AppError(std::string("Cannot load " VELMORA_LIBARCHIVE_SONAME ". ") + dlerror());
    }
    ArchiveLibrary library;
#define VELMORA_ARCHIVE_LOAD(name)                                                                  \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                       \
    if (library.name == nullptr) {                                                                  \
        throw AppError("Cannot load " VELMORA_LIBARCHIVE_SONAME ". It has no function " #name "."); \
    }
    VELMORA_ARCHIVE_FUNCTIONS(VELMORA_ARCHIVE_LOAD)
#undef VELMORA_ARCHIVE_LOAD
    return library;
}

}  // namespace

const ArchiveLibrary& Archive() {
    static const ArchiveLibrary library = Load();
    return library;
}

}  // namespace velmora
