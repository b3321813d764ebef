#pragma once

#include "framework/gui/context.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

struct ImDrawData;

namespace fw {
class ParamSetter;
}

namespace fw::gui {

struct Size {
    uint32_t width = 0;
    uint32_t height = 0;
    friend constexpr bool operator==(Size, Size) = default;
};

/// The window state the plug-in object holds and hands to its editor: the
/// window's size in logical pixels, and whether a window is open now. Shared
/// between the plug-in and every editor made from it; the wrappers read the
/// size from any thread.
class EditorState {
public:
    explicit EditorState(Size size) : width_(size.width), height_(size.height) {}

    Size size() const { return {width_.load(), height_.load()}; }
    void set_size(Size size) {
        width_.store(size.width);
        height_.store(size.height);
    }
    bool is_open() const { return open_.load(); }
    void set_open(bool open) { open_.store(open); }

private:
    std::atomic<uint32_t> width_;
    std::atomic<uint32_t> height_;
    std::atomic<bool> open_{false};
};

/// Runs once on every fresh GUI context, before its first frame (style set-up).
using BuildFn = std::function<void(Context&)>;
/// Runs once per frame; parameters are written only through the setter.
using UpdateFn = std::function<void(Context&, ParamSetter&)>;

struct EditorConfig {
    std::shared_ptr<EditorState> state;
    BuildFn build;
    UpdateFn update;
    FontConfig fonts;
};

class Session;

/// A plug-in's editor as its editor factory makes it: the window state, the
/// callbacks (which own the editor's user data) and the fonts to bake. It opens
/// no window by itself: the wrappers open EditorViews from it, the tests and
/// the benchmarks Sessions.
class Editor {
public:
    explicit Editor(EditorConfig config);

    Size size() const { return config_->state->size(); }
    const std::shared_ptr<EditorState>& state() const { return config_->state; }

    /// A fresh GUI context with the build callback run on it.
    std::unique_ptr<Session> start_session() const;

private:
    std::shared_ptr<const EditorConfig> config_;
};

/// One opening of the editor without a window: the GUI context and the frame
/// loop. Every EditorView runs one; the headless harness runs one directly.
class Session {
public:
    explicit Session(std::shared_ptr<const EditorConfig> config);

    Context& context() { return context_; }
    Size size() const { return config_->state->size(); }

    /// One frame at clock time `now` (seconds): queued input, the update
    /// callback with `setter`, then ImGui's draw lists, valid until the next frame.
    const ImDrawData& run_frame(ParamSetter& setter, double now);

private:
    std::shared_ptr<const EditorConfig> config_; // keeps the user data alive while open
    Context context_;
};

} // namespace fw::gui
