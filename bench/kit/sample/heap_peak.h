#pragma once

#include <cstddef>

// Heap held through operator new by this benchmark program, for memory figures beside the times.
// Linking heap_peak.cpp replaces the global operator new and delete of the whole program.
namespace heap_peak {

// Bytes held now.
std::size_t bytes_in_use();
// The most bytes held at once since the last `reset`.
std::size_t peak_bytes();
// Starts a new peak from what is held now.
void reset();

} // namespace heap_peak
