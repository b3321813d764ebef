#pragma once

#include <vector>

struct ImDrawData;

namespace fw::gui {

/// The draw data a window last put on screen, kept to tell whether a new
/// frame would show anything else. A window at rest then neither paints nor
/// swaps. Its buffers keep their size, so an unchanged frame allocates nothing.
class PresentedFrame {
public:
    /// Whether `draw_data` differs from the frame last presented; when it
    /// does, it becomes the frame last presented.
    bool changed(const ImDrawData& draw_data);
    /// The next frame counts as changed whatever it holds (the window was
    /// exposed, resized or shown again, or input arrived).
    void invalidate() { valid_ = false; }

private:
    std::vector<unsigned char> last_;
    std::vector<unsigned char> next_;
    bool valid_ = false;
};

} // namespace fw::gui
