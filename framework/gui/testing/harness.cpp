/*
 * Drives one editor session headless: the input helpers queue events in the context's input, and
 * they take effect only when run_frame runs a session frame with the recording setter at the
 * current clock, then advances the clock by frame_step_. The last frame's draw data is kept for
 * inspection, and text queries read it against the context's fonts. Click and drag are fixed
 * sequences of queued events and frames.
 */
#include "framework/gui/testing/harness.h"

#include <imgui.h>

namespace fw::gui {

Harness::Harness(const Editor& editor, double frame_step)
    : session_(editor.start_session()), frame_step_(frame_step) {}

// Decodes UTF-8 by lead byte. Example: "é" is C3 A9, so cp = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
void Harness::type(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t cp = c;
        int extra = 0;
        if (c >= 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        }
        ++i;
        // A sequence cut short by the end of the text yields the bits read so far.
        for (; extra > 0 && i < text.size(); --extra, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        push(InputEvent::text(cp));
    }
}

void Harness::click(float x, float y) {
    move_mouse(x, y);
    press();
    release();
    run_frames(2);
}

void Harness::drag(Vec2 from, Vec2 to, int steps) {
    move_mouse(from.x, from.y);
    press();
    // The press gets a frame of its own before any motion; step s moves a fraction s/steps of the
    // way, so the last step lands on `to`.
    run_frame();
    for (int s = 1; s <= steps; ++s) {
        const float t = float(s) / float(steps);
        move_mouse(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        run_frame();
    }
    release();
    run_frame();
}

const ImDrawData& Harness::run_frame() {
    draw_data_ = &session_->run_frame(setter_, now_);
    now_ += frame_step_;
    return *draw_data_;
}

void Harness::run_frames(int count) {
    for (int i = 0; i < count; ++i)
        run_frame();
}

std::vector<TextRun> Harness::texts() const {
    // Before the first frame there is nothing to read.
    if (!draw_data_) return {};
    return read_texts(*draw_data_, session_->context().fonts());
}

std::optional<TextRun> Harness::find_text(std::string_view text) const {
    // texts() returns a fresh vector, so the match is returned as a copy.
    for (TextRun& run : texts())
        if (run.text == text) return run;
    return std::nullopt;
}

} // namespace fw::gui
