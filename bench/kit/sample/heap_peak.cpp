/*
 * Counts the bytes held through the global operator new and delete and keeps the highest count
 * reached. Each allocation mallocs a size header in front of the caller's bytes, adds the size to
 * in_use and raises peak; each free subtracts the stored size. reset sets peak to what is held
 * now, so peak_bytes minus an earlier bytes_in_use gives one run's rise.
 */
#include "heap_peak.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Only requested sizes are counted, not the header or malloc's own overhead.
std::atomic<std::size_t> in_use{0};
std::atomic<std::size_t> peak{0};

// Each block carries its size in front, one maximal alignment wide so the caller's part keeps
// malloc's alignment.
constexpr std::size_t HEADER = alignof(std::max_align_t);

void* tracked_allocate(std::size_t size) noexcept {
    auto* block = static_cast<unsigned char*>(std::malloc(HEADER + size));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<std::size_t*>(block) = size;
    const std::size_t now = in_use.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t highest = peak.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads highest, so the loop ends once peak is at least
    // now; weak may also fail spuriously.
    while (now > highest && !peak.compare_exchange_weak(highest, now, std::memory_order_relaxed)) {
    }
    // tracked_free steps back by the same HEADER to find the size and malloc's block.
    return block + HEADER;
}

void tracked_free(void* pointer) noexcept {
    // Deleting null must not read a header.
    if (pointer == nullptr) return;
    auto* block = static_cast<unsigned char*>(pointer) - HEADER;
    in_use.fetch_sub(*reinterpret_cast<std::size_t*>(block), std::memory_order_relaxed);
    std::free(block);
}

void* allocate_or_throw(std::size_t size) {
    if (void* pointer = tracked_allocate(size)) return pointer;
    throw std::bad_alloc();
}

} // namespace

namespace heap_peak {

std::size_t bytes_in_use() {
    return in_use.load(std::memory_order_relaxed);
}

std::size_t peak_bytes() {
    return peak.load(std::memory_order_relaxed);
}

void reset() {
    peak.store(in_use.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

} // namespace heap_peak

// Over-aligned forms are left to the library: they pair with their own deletes.
void* operator new(std::size_t size) {
    return allocate_or_throw(size);
}
void* operator new[](std::size_t size) {
    return allocate_or_throw(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return tracked_allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return tracked_allocate(size);
}
void operator delete(void* pointer) noexcept {
    tracked_free(pointer);
}
void operator delete[](void* pointer) noexcept {
    tracked_free(pointer);
}
// The sized form ignores its argument and subtracts the stored size.
void operator delete(void* pointer, std::size_t) noexcept {
    tracked_free(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    tracked_free(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    tracked_free(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    tracked_free(pointer);
}
