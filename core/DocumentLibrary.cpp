/*
 * Finds helper files beside the program, in the installed folder or in the build folder, and loads
 * the document module from the first place that gives one. Documents keeps the module's function
 * table for the rest of the process. A build with the module linked in takes the table directly
 * and searches no folder.
 */
#include "core/DocumentLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "fileio/AppError.h"

namespace velmora {

namespace {

// The folder of the running program, with its trailing "/".
std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    // readlink writes no terminating zero, so the length bounds the string. "/opt/bin/tool" gives
    // "/opt/bin/".
    std::string folder(path, static_cast<size_t>(length));
    return folder.substr(0, folder.rfind('/') + 1);
}

#ifndef VELMORA_DOCUMENTS_LINKED
constexpr const char* kModuleName = "velmora-documents.so";

const DocumentFunctions* Load() {
    std::string reason;
    for (const std::string& place : HelperPlaces(kModuleName)) {
        // Never closed: the functions are used until the process ends.
        void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            // The first failure is kept unless a later place does hold the file: why an existing
            // module failed to load tells more than that another place has none.
            if (reason.empty() || access(place.c_str(), F_OK) == 0) {
                reason = dlerror();
            }
            continue;
        }
        using TableFn = const DocumentFunctions* (*)();
        const auto table = reinterpret_cast<TableFn>(dlsym(handle, "velmora_document_functions"));
        // A module that loads but does not match ends the search at once, without trying the later
        // places.
        if (table == nullptr || table()->version != DocumentFunctionsVersion) {
            throw AppError("Cannot load " + place + ". It is of another version of this program.");
        }
        return table();
    }
    throw AppError(std::string("Cannot load ") + kModuleName + ". " + reason);
}
#else
// Built into the program, as the fuzz targets are.
const DocumentFunctions* Load() {
    return velmora_document_functions();
}
#endif

}  // namespace

std::vector<std::string> HelperPlaces(const std::string& fileName) {
    const std::string programs = ProgramFolder();
    return {programs + fileName, programs + VELMORA_HELPERS_INSTALLED + "/" + fileName,
            std::string(VELMORA_HELPERS_BUILT) + "/" + fileName};
}

const DocumentFunctions& Documents() {
    // A throw from Load leaves the static uninitialised, which is why the next call runs Load
    // again.
    static const DocumentFunctions* functions = Load();
    return *functions;
}

}  // namespace velmora
