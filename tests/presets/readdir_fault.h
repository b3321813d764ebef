#pragma once

// Makes the C library's folder reading fail on demand, the way a damaged or remote file system
// fails one entry: while armed, the n-th entry other than "." and ".." is taken from the folder
// and reported as a read error (EIO) instead. Only where the C library's readdir can be
// replaced by the test program (glibc).

#include <cstddef> // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#define QUORVIN_HAS_READDIR_FAULT 1

namespace preset_test {

class ScopedReaddirFault {
public:
    explicit ScopedReaddirFault(int failing_entry);
    ~ScopedReaddirFault();
    ScopedReaddirFault(const ScopedReaddirFault&) = delete;
    ScopedReaddirFault& operator=(const ScopedReaddirFault&) = delete;

    // How many reads were failed so far.
    int failures() const;
};

} // namespace preset_test

#endif
