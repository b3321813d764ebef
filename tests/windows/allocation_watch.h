#pragma once

// Counts the heap blocks a loaded DLL holds through the C run-time: the DLL's import table
// entries for msvcrt's malloc, calloc, realloc, free and their aligned forms are pointed at
// counters in this program while a watch is installed. The DLL's code and behaviour stay as they
// are; only where its calls land changes. Single-threaded, as the editor is.

#include <windows.h>

namespace quorvin::windows_tests {

class AllocationWatch {
public:
    // Watches `module` (a DLL that imports its allocator from msvcrt.dll); false when it has no
    // such imports.
    explicit AllocationWatch(HMODULE module);
    ~AllocationWatch(); // puts the import table back
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    bool installed() const { return patched_ > 0; }
    // Blocks allocated minus blocks freed since the watch was installed.
    static long long live_blocks();

private:
    struct Patch {
        void** slot;
        void* original;
    };
    HMODULE module_;
    Patch patches_[8] = {};
    int patched_ = 0;
};

} // namespace quorvin::windows_tests
