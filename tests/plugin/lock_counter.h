#pragma once

#include <cstddef>

// Counts the mutex and read-write lock acquisitions made by the calling thread, by replacing
// the C library's pthread lock entry points for the whole test program (they forward to the
// C library's own implementations). std::mutex, std::shared_mutex and friends all go through
// them, so a scope that counts zero has taken no lock.
//
// AddressSanitizer builds keep their own interceptors on these entry points, so there the
// counter is not available and counts nothing.
namespace plugin_test {

class LockCounter {
public:
    static bool available() noexcept;

    LockCounter() noexcept;
    std::size_t locks() const noexcept;

private:
    std::size_t start_;
};

} // namespace plugin_test
