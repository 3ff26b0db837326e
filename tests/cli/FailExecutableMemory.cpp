// Loaded into velmora-extract with LD_PRELOAD by the tests: memory that may be executed cannot be
// had, as on a system whose policy forbids it, so the pattern library's JIT compiler cannot run.
#include <dlfcn.h>
#include <sys/mman.h>

#include <cerrno>

extern "C" void* mmap(void* address, size_t length, int protection, int flags, int descriptor, off_t offset) {
    if ((protection & PROT_EXEC) != 0 && (flags & MAP_ANONYMOUS) != 0) {
        errno = EACCES;
        return MAP_FAILED;
    }
    using MapFn = void* (*)(void*, size_t, int, int, int, off_t);
    static const auto real = reinterpret_cast<MapFn>(dlsym(RTLD_NEXT, "mmap"));
    return real(address, length, protection, flags, descriptor, offset);
}
