#pragma once

#include "framework/gui/fonts.h"
#include "framework/gui/input.h"
#include "framework/gui/memory.h"
#include "framework/gui/style.h"

#include <vector>

struct ImGuiContext;
struct ImFont;

namespace fw::gui {

/// One GUI context: a Dear ImGui context of its own (several plug-in instances
/// share one process and ImGui's "current context" is process-wide), its font
/// atlas, our style, and the typed memory the editor keeps between frames.
/// A fresh one is made every time the window opens.
class Context {
public:
    using Color = Color32;
    using Visuals = fw::gui::Visuals;
    using Style = fw::gui::Style;
    using Stroke = fw::gui::Stroke;
    using FontId = fw::gui::FontId;
    using FontFamily = fw::gui::FontFamily;

    explicit Context(const FontConfig& fonts);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    ImGuiContext* imgui() const { return imgui_; }

    /// Makes this context ImGui's current one for a scope, restoring the
    /// previous one afterwards. Every call into ImGui runs inside one.
    class Current {
    public:
        explicit Current(const Context& ctx);
        ~Current();
        Current(const Current&) = delete;
        Current& operator=(const Current&) = delete;

    private:
        ImGuiContext* previous_;
    };

    const Style& style() const { return style_; }
    void set_style(const Style& style);
    void set_visuals(const Visuals& visuals);

    Memory& memory() { return memory_; }
    const Memory& memory() const { return memory_; }

    /// The baked font nearest to `id` (see FontConfig).
    ImFont* font(FontId id) const { return nearest_font(fonts_, id); }
    std::span<const BakedFont> fonts() const { return fonts_; }

    /// Seconds since the context was made, as of the current frame's input.
    double time() const { return time_; }
    uint64_t frame_number() const { return frame_number_; }

    /// Input for the next frames (see InputQueue).
    InputQueue& input() { return input_; }

    /// Starts and ends a frame of `width` x `height` logical pixels at clock
    /// time `now` (seconds). Between them the caller draws with ImGui; the
    /// context must be current.
    void begin_frame(float width, float height, double now);
    void end_frame();

    /// What the last frame asked of the platform.
    int mouse_cursor() const { return mouse_cursor_; }
    bool wants_keyboard() const { return wants_keyboard_; }

private:
    ImGuiContext* imgui_ = nullptr;
    std::vector<BakedFont> fonts_;
    Style style_;
    Memory memory_;
    InputQueue input_;
    double time_ = 0.0;
    bool first_frame_ = true;
    uint64_t frame_number_ = 0;
    int mouse_cursor_ = 0;
    bool wants_keyboard_ = false;
};

/// Copies what Dear ImGui can express of `style` into its own style and
/// colour table.
void apply_to_imgui(const Style& style, struct ImGuiStyle& out);

} // namespace fw::gui
