// Loading a system library by its run-time name when it is first needed, rather than at every start
// of the programs: what the library pulls in costs each run milliseconds before it reads a byte.
#pragma once

namespace velmora {

// Opens the library named soname for the rest of the process. Throws AppError
// "Cannot load <soname>. <reason>".
void* OpenSharedLibrary(const char* soname);

// The function name of the library opened as soname. Throws AppError
// "Cannot load <soname>. It has no function <name>." when it has none.
void* SharedLibraryFunction(void* library, const char* soname, const char* name);

// Sets into, a pointer to a function of the library's own type, to the function name of library.
template <class Function>
void LoadSharedLibraryFunction(void* library, const char* soname, const char* name, Function& into) {
    into = reinterpret_cast<Function>(SharedLibraryFunction(library, soname, name));
}

}  // namespace velmora
