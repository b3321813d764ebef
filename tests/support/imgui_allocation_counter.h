#pragma once

// Counts the blocks Dear ImGui takes and gives back while alive. ImGui allocates through its own
// hook (malloc by default), not operator new, so AllocationCounter misses its contexts, font
// atlases and draw lists; this installs a counting hook and restores the previous one after.
// Blocks taken before it was installed and freed meanwhile count as negative.

#include <imgui.h>

#include <cstdint>
#include <cstdlib>

namespace test_support {

class ImGuiAllocationCounter {
public:
    ImGuiAllocationCounter() {
        ImGui::GetAllocatorFunctions(&previous_alloc_, &previous_free_, &previous_data_);
        ImGui::SetAllocatorFunctions(&allocate, &release, this);
    }
    ~ImGuiAllocationCounter() {
        ImGui::SetAllocatorFunctions(previous_alloc_, previous_free_, previous_data_);
    }
    ImGuiAllocationCounter(const ImGuiAllocationCounter&) = delete;
    ImGuiAllocationCounter& operator=(const ImGuiAllocationCounter&) = delete;

    // Blocks taken and not given back since construction.
    int64_t live() const { return live_; }

private:
    static void* allocate(std::size_t size, void* self) {
        ++static_cast<ImGuiAllocationCounter*>(self)->live_;
        return std::malloc(size);
    }
    static void release(void* block, void* self) {
        if (block != nullptr) --static_cast<ImGuiAllocationCounter*>(self)->live_;
        std::free(block);
    }

    ImGuiMemAllocFunc previous_alloc_ = nullptr;
    ImGuiMemFreeFunc previous_free_ = nullptr;
    void* previous_data_ = nullptr;
    int64_t live_ = 0;
};

} // namespace test_support
