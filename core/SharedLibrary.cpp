/*
 * Wraps dlopen and dlsym so that a failure becomes an AppError rather than a null pointer handed
 * to the caller.
 */
#include "core/SharedLibrary.h"

#include <dlfcn.h>

#include <string>

#include "fileio/AppError.h"

namespace velmora {

void* OpenSharedLibrary(const char* soname) {
    // Never closed: the functions are used until the process ends.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // dlerror tells of the latest failed dl call, so no other may come in between.
        throw AppError("Cannot load " + std::string(soname) + ". " + dlerror());
    }
    return library;
}

void* SharedLibraryFunction(void* library, const char* soname, const char* name) {
    void* function = dlsym(library, name);
    if (function == nullptr) {
        throw AppError("Cannot load " + std::string(soname) + ". It has no function " + name + ".");
    }
    return function;
}

}  // namespace velmora
