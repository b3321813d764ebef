#pragma once

#include <cstdint>

namespace quorvin {

// The editor window's size, kept by the plug-in object so that it survives closing and
// reopening the window. Shared with every editor instance; only the GUI thread touches it.
struct EditorWindowState {
    static constexpr uint32_t default_width = 900;
    static constexpr uint32_t default_height = 580;

    uint32_t width = default_width;
    uint32_t height = default_height;
};

} // namespace quorvin
