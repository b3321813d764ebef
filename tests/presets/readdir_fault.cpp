/*
 * Replaces readdir so a test can make one folder entry fail. Constructing ScopedReaddirFault
 * resets both counters and then arms the entry number. Each readdir call passes through to the
 * next definition in lookup order and counts entries other than "." and "..". The entry whose
 * count matches the armed number is dropped and null comes back with errno set to EIO. The
 * destructor disarms, and calls pass straight through again.
 */
#include "readdir_fault.h"

#if defined(QUORVIN_HAS_READDIR_FAULT)

#include <dirent.h>
#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

std::atomic<int> failing_entry{0}; // 0: not armed
std::atomic<int> entries_seen{0};
std::atomic<int> failures_so_far{0};

bool is_dot_or_dot_dot(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

} // namespace

// Replaces the C library's readdir for the whole test program; unarmed it only passes through.
extern "C" __attribute__((visibility("default"))) dirent* readdir(DIR* dir) {
    using Readdir = dirent* (*)(DIR*);
    // Looked up once, on first use; RTLD_NEXT skips this definition and finds the readdir it
    // hides.
    static const auto next = reinterpret_cast<Readdir>(dlsym(RTLD_NEXT, "readdir"));
    dirent* entry = next(dir);
    const int failing = failing_entry.load();
    if (failing == 0 || entry == nullptr || is_dot_or_dot_dot(entry->d_name)) return entry;
    // entries_seen only grows until the next arming, so each arming fails at most one entry.
    if (entries_seen.fetch_add(1) + 1 != failing) return entry;
    failures_so_far.fetch_add(1);
    errno = EIO;
    return nullptr;
}

namespace preset_test {

ScopedReaddirFault::ScopedReaddirFault(int failing) {
    entries_seen.store(0);
    failures_so_far.store(0);
    failing_entry.store(failing);
}

ScopedReaddirFault::~ScopedReaddirFault() {
    failing_entry.store(0);
}

int ScopedReaddirFault::failures() const {
    return failures_so_far.load();
}

} // namespace preset_test

#endif
