/*
 * Replaces every global operator new and delete with forms that count per thread and can be made
 * to fail. Each new first asks the thread's failure plan, and only when the request is to succeed
 * bumps the thread_local totals and takes memory from malloc or aligned_alloc; each delete ends in
 * free. AllocationCounter reports growth of those totals since its snapshot, AllocationFailure
 * writes the plan while it lives, and heap_bytes_in_use asks the sanitizer runtime or glibc about
 * the whole process.
 */
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// Set for GCC's ASan flag or for Clang's feature test, so either compiler takes the sanitizer
// branch below.
#define QUORVIN_TEST_SUPPORT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVIN_TEST_SUPPORT_ASAN 1
#endif
#endif

#if defined(QUORVIN_TEST_SUPPORT_ASAN)
// Exported by the sanitizer runtime; GCC ships no header declaring it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Plain integers with constant initialisation: reading them from inside
// operator new must not itself need dynamic TLS set-up or allocation.
struct ThreadTotals {
    std::size_t allocations;
    std::size_t deallocations;
    std::size_t bytes;
};
thread_local ThreadTotals totals{0, 0, 0};

// Serves both as "no call index" and as a byte threshold that only a request of SIZE_MAX bytes
// could meet.
constexpr std::size_t NO_INDEX = static_cast<std::size_t>(-1);

// Which allocations fail on this thread; constant-initialised like the totals.
struct FailurePlan {
    bool armed;
    bool keep_failing;
    std::size_t calls_left; // allocations before the one that fails, or NO_INDEX
    std::size_t min_bytes;  // allocations at least this large fail
    std::size_t failures;
};
thread_local FailurePlan failure_plan{false, false, NO_INDEX, NO_INDEX, 0};

// Decides one allocation against the plan. Example with index 1: the first call sees calls_left 1
// and drops it to 0; the second sees 0 and fails, then, unless keep_failing holds it at 0, sets it
// to NO_INDEX so later calls pass.
bool should_fail(std::size_t size) noexcept {
    FailurePlan& plan = failure_plan;
    if (!plan.armed) return false;
    // The size rule and the call rule apply together, and `failures` grows whichever of them
    // caused the failure.
    bool fail = size >= plan.min_bytes;
    if (plan.calls_left == 0) {
        fail = true;
        if (!plan.keep_failing) plan.calls_left = NO_INDEX;
    } else if (plan.calls_left != NO_INDEX) {
        --plan.calls_left;
    }
    if (fail) ++plan.failures;
    return fail;
}

void* counted_allocate(std::size_t size) noexcept {
    // A failed request leaves the totals untouched, so it counts as a failure, not as an
    // allocation.
    if (should_fail(size)) return nullptr;
    ++totals.allocations;
    totals.bytes += size;
    // malloc(0) may return null; operator new must return a unique pointer.
    return std::malloc(size == 0 ? 1 : size);
}

void* counted_allocate_aligned(std::size_t size, std::align_val_t align) noexcept {
    if (should_fail(size)) return nullptr;
    ++totals.allocations;
    totals.bytes += size;
    const auto alignment = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment.
    std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    if (rounded == 0) rounded = alignment;
    return std::aligned_alloc(alignment, rounded);
}

void counted_free(void* p) noexcept {
    // Null is ignored and uncounted, so `deallocations()` counts only real blocks.
    if (p == nullptr) return;
    ++totals.deallocations;
    std::free(p);
}

// The standard new loop: on failure run the installed new_handler and retry, throwing bad_alloc if
// none is set. A one-shot planned failure therefore succeeds on the retry when a handler exists.
void* allocate_or_throw(std::size_t size) {
    for (;;) {
        if (void* p = counted_allocate(size)) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* allocate_aligned_or_throw(std::size_t size, std::align_val_t align) {
    for (;;) {
        if (void* p = counted_allocate_aligned(size, align)) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

} // namespace

// Replacements of the global allocation functions for the whole test program.
void* operator new(std::size_t size) {
    return allocate_or_throw(size);
}
void* operator new[](std::size_t size) {
    return allocate_or_throw(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted_allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted_allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return allocate_aligned_or_throw(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return allocate_aligned_or_throw(size, align);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return counted_allocate_aligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return counted_allocate_aligned(size, align);
}

// Every delete form, sized and aligned ones too, ends in free, which also releases aligned_alloc
// blocks.
void operator delete(void* p) noexcept {
    counted_free(p);
}
void operator delete[](void* p) noexcept {
    counted_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    counted_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    counted_free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    counted_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    counted_free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    counted_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    counted_free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    counted_free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    counted_free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    counted_free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    counted_free(p);
}

namespace test_support {

AllocationCounter::AllocationCounter() noexcept {
    restart();
}

void AllocationCounter::restart() noexcept {
    // Snapshot of this thread's totals; the accessors subtract it, so their values restart from
    // zero.
    start_allocations_ = totals.allocations;
    start_deallocations_ = totals.deallocations;
    start_bytes_ = totals.bytes;
}

std::size_t AllocationCounter::allocations() const noexcept {
    return totals.allocations - start_allocations_;
}

std::size_t AllocationCounter::deallocations() const noexcept {
    return totals.deallocations - start_deallocations_;
}

std::size_t AllocationCounter::bytes_allocated() const noexcept {
    return totals.bytes - start_bytes_;
}

AllocationFailure::AllocationFailure(std::size_t index, bool and_every_later,
                                     std::size_t min_bytes) noexcept {
    // Overwrites any plan already armed on this thread and zeroes its failure count.
    failure_plan = {true, and_every_later, index, min_bytes, 0};
}

// Returned by value although copying is deleted: the prvalue initialises the caller's object
// directly, so only one destructor disarms the plan.
AllocationFailure AllocationFailure::at_call(std::size_t index, bool and_every_later) noexcept {
    return AllocationFailure(index, and_every_later, NO_INDEX);
}

AllocationFailure AllocationFailure::at_size(std::size_t bytes) noexcept {
    return AllocationFailure(NO_INDEX, false, bytes);
}

AllocationFailure::~AllocationFailure() {
    // Disarms unconditionally, even a plan set by another AllocationFailure on the same thread.
    failure_plan = {false, false, NO_INDEX, NO_INDEX, 0};
}

std::size_t AllocationFailure::failures() const noexcept {
    return failure_plan.failures;
}

bool heap_statistics_available() noexcept {
#if defined(QUORVIN_TEST_SUPPORT_ASAN) || defined(__GLIBC__)
    return true;
#else
    return false;
#endif
}

std::size_t heap_bytes_in_use() noexcept {
#if defined(QUORVIN_TEST_SUPPORT_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    // Small chunks live in the arena, large ones in their own mappings.
    return info.uordblks + info.hblkhd;
#else
    return 0;
#endif
}

} // namespace test_support
