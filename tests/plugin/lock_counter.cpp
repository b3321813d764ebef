#include "lock_counter.h"

#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__)
#define PLUGIN_TEST_COUNT_LOCKS 0
#else
#define PLUGIN_TEST_COUNT_LOCKS 1
#endif

namespace {
thread_local std::size_t lock_count = 0;
}

#if PLUGIN_TEST_COUNT_LOCKS

// The C library keeps internal aliases of its lock functions (some only under their original
// symbol version); calling them avoids looking the originals up at run time, which could
// itself lock.
extern "C" {
int __pthread_mutex_lock(pthread_mutex_t* mutex);
int __pthread_mutex_trylock(pthread_mutex_t* mutex);
int __pthread_rwlock_rdlock(pthread_rwlock_t* lock);
int __pthread_rwlock_wrlock(pthread_rwlock_t* lock);
}
__asm__(".symver __pthread_mutex_lock,__pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver __pthread_mutex_trylock,__pthread_mutex_trylock@GLIBC_2.2.5");
__asm__(".symver __pthread_rwlock_rdlock,__pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__(".symver __pthread_rwlock_wrlock,__pthread_rwlock_wrlock@GLIBC_2.2.5");

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    ++lock_count;
    return __pthread_mutex_lock(mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex) {
    ++lock_count;
    return __pthread_mutex_trylock(mutex);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    ++lock_count;
    return __pthread_rwlock_rdlock(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    ++lock_count;
    return __pthread_rwlock_wrlock(lock);
}

} // extern "C"
#endif

namespace plugin_test {

bool LockCounter::available() noexcept {
    return PLUGIN_TEST_COUNT_LOCKS != 0;
}

LockCounter::LockCounter() noexcept : start_(lock_count) {}

std::size_t LockCounter::locks() const noexcept {
    return lock_count - start_;
}

} // namespace plugin_test
