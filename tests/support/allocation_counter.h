#pragma once

#include <cstddef>

// Counting replacement of the global operator new/delete for real-time tests.
//
// Linking `quorvin_test_support` into a test replaces every form of the global
// operator new and delete (plain, array, nothrow, aligned, sized) for the whole
// test program. Each thread keeps its own running totals, so a test can prove
// that the code it calls on its own thread allocates nothing, even while other
// threads (a GUI timer, a host thread) allocate freely.
//
//     test_support::AllocationCounter counter;
//     network.process_with_exciter(...);
//     EXPECT_EQ(counter.allocations(), 0u);
//
// Memory from malloc/calloc/aligned_alloc called directly does not pass through
// operator new; `heap_bytes_in_use()` sees those too (process-wide).
namespace test_support {

class AllocationCounter {
public:
    // Starts counting at construction; counts only the calling thread.
    AllocationCounter() noexcept;

    // Calls of any operator new on this thread since construction (or `restart`).
    std::size_t allocations() const noexcept;
    // Calls of any operator delete with a non-null pointer on this thread.
    std::size_t deallocations() const noexcept;
    // Bytes requested through operator new on this thread.
    std::size_t bytes_allocated() const noexcept;

    void restart() noexcept;

private:
    std::size_t start_allocations_;
    std::size_t start_deallocations_;
    std::size_t start_bytes_;
};

// Makes operator new on this thread fail while it lives, as an exhausted heap would: the
// throwing forms throw std::bad_alloc, the nothrow forms return null. Other threads allocate as
// usual. One at a time per thread; leaving the scope disarms it.
//
//     for (std::size_t i = 0;; ++i) {
//         test_support::AllocationFailure failure = test_support::AllocationFailure::at_call(i);
//         auto result = load();
//         if (failure.failures() == 0) break; // every allocation of the load has failed once
//         ...
//     }
class AllocationFailure {
public:
    // The `index`-th allocation from now fails (0 is the next one); with `and_every_later`, so
    // does every allocation after it.
    static AllocationFailure at_call(std::size_t index, bool and_every_later = false) noexcept;
    // Every allocation of `bytes` or more fails.
    static AllocationFailure at_size(std::size_t bytes) noexcept;

    AllocationFailure(const AllocationFailure&) = delete;
    AllocationFailure& operator=(const AllocationFailure&) = delete;
    ~AllocationFailure();

    // Allocations made to fail so far.
    std::size_t failures() const noexcept;

private:
    AllocationFailure(std::size_t index, bool and_every_later, std::size_t min_bytes) noexcept;
};

// Bytes currently held by the C heap of the whole process (every thread, every
// allocation function, operator new included). Works in plain and in
// AddressSanitizer builds. Returns 0 when the platform offers no such figure;
// callers should then skip their check (`heap_statistics_available()`).
std::size_t heap_bytes_in_use() noexcept;
bool heap_statistics_available() noexcept;

} // namespace test_support
