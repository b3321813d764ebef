/*
 * Counts live heap blocks allocated through one loaded module by pointing that module's import
 * slots for msvcrt's malloc, calloc, realloc, free, _aligned_malloc and _aligned_free at counting
 * wrappers. The constructor walks the PE import directory and records each patched slot with its
 * original pointer; the destructor writes the originals back. The count is one process-wide value,
 * shared by every watch and read through live_blocks.
 */
#include "allocation_watch.h"

#include <malloc.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace quorvin::windows_tests {

namespace {

// Successful allocations add one and non-null frees subtract one, so a run that frees everything
// it allocates returns the count to its start.
long long live = 0;

void* counted(void* block) {
    if (block) ++live;
    return block;
}

void* watch_malloc(size_t size) {
    return counted(std::malloc(size));
}
void* watch_calloc(size_t count, size_t size) {
    return counted(std::calloc(count, size));
}
void* watch_realloc(void* block, size_t size) {
    // With a null block, realloc acts as a plain allocation and is counted like malloc.
    if (!block) return counted(std::realloc(nullptr, size));
    void* moved = std::realloc(block, size);
    // Growing or moving an existing block leaves the count alone; a size of zero releases the
    // block, so the count drops by one.
    if (size == 0) --live; // msvcrt frees the block
    return moved;
}
void watch_free(void* block) {
    if (block) --live;
    std::free(block);
}
void* watch_aligned_malloc(size_t size, size_t alignment) {
    return counted(_aligned_malloc(size, alignment));
}
void watch_aligned_free(void* block) {
    if (block) --live;
    _aligned_free(block);
}

struct Replacement {
    const char* name;
    void* function;
};
const Replacement replacements[] = {
    {"malloc", reinterpret_cast<void*>(&watch_malloc)},
    {"calloc", reinterpret_cast<void*>(&watch_calloc)},
    {"realloc", reinterpret_cast<void*>(&watch_realloc)},
    {"free", reinterpret_cast<void*>(&watch_free)},
    {"_aligned_malloc", reinterpret_cast<void*>(&watch_aligned_malloc)},
    {"_aligned_free", reinterpret_cast<void*>(&watch_aligned_free)},
};

// Compares ASCII characters ignoring case; both strings must end together, so a prefix does not
// match.
bool same_dll_name(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// The page holding the slot is made writable for the store, and its previous protection is put
// back afterwards.
void write_slot(void** slot, void* value) {
    DWORD old = 0;
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
    *slot = value;
    VirtualProtect(slot, sizeof(void*), old, &old);
}

} // namespace

AllocationWatch::AllocationWatch(HMODULE module) : module_(module) {
    if (!module) return;
    auto* base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A module without an import directory has nothing to patch.
    if (imports.VirtualAddress == 0) return;
    // Import descriptors end at an entry whose Name is zero.
    for (auto* dll =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         dll->Name != 0; ++dll) {
        if (!same_dll_name(reinterpret_cast<const char*>(base + dll->Name), "msvcrt.dll")) continue;
        // OriginalFirstThunk lists the imported names and FirstThunk the matching address slots;
        // the two are walked in step.
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // Imports by ordinal carry no name to match, so they are skipped.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* by_name =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (const Replacement& r : replacements) {
                if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), r.name) != 0)
                    continue;
                auto** slot = reinterpret_cast<void**>(&slots->u1.Function);
                // Each original pointer is kept so the destructor can restore it.
                patches_[patched_++] = {slot, *slot};
                write_slot(slot, r.function);
            }
        }
    }
}

AllocationWatch::~AllocationWatch() {
    // Restores in the reverse order of patching.
    for (int i = patched_ - 1; i >= 0; --i)
        write_slot(patches_[i].slot, patches_[i].original);
}

long long AllocationWatch::live_blocks() {
    return live;
}

} // namespace quorvin::windows_tests
