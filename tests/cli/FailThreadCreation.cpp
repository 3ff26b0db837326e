// Loaded into velmora-extract with LD_PRELOAD by the tests: thread creation fails as under a process
// or memory limit, after VELMORA_TEST_THREADS_ALLOWED threads (none when unset).
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    static std::atomic<int> made{0};
    const char* allowed = std::getenv("VELMORA_TEST_THREADS_ALLOWED");
    if (made.fetch_add(1) >= (allowed != nullptr ? std::atoi(allowed) : 0)) {
        return EAGAIN;
    }
    using CreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<CreateFn>(dlsym(RTLD_NEXT, "pthread_create"));
    return real(thread, attributes, start, argument);
}
