#pragma once

// The plug-in's editor as a host shows it, captured: a new top-level window of the editor's size
// (X11, or Win32 on Windows), the editor embedded in it through the plug-in's own standard (CLAP
// gui, VST3 IPlugView), frames driven by the host's services (timer and fd under X11, the host's
// message loop on Windows), then the window's pixels as a PNG.

#include "plugin_instance.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvin::host {

struct ScreenshotReport {
    uint32_t width = 0;
    uint32_t height = 0;
    std::chrono::microseconds open_time{0};  // asking for the editor until it is embedded and shown
    std::chrono::microseconds close_time{0}; // closing the editor
    // Windows: the editor's window as the host sees it while it runs.
    bool embedded = false;       // a visible child window of the host's, of the editor's size
    uint32_t timer_messages = 0; // frame timer messages the host's loop dispatched to it
    bool from_gl_frame = false;  // the pixels are the editor's OpenGL frame, read back
    std::string screen_note;     // what the screen showed when that was needed
};

// What a user does to the open editor before a picture: window events as the window system
// delivers them (positions in the editor's pixels), then the editor's frames run on.
struct ScreenshotStep {
    enum class Kind { Click, Type, Wait, Shot };
    Kind kind = Kind::Wait;
    int x = 0, y = 0; // Click: where the left button goes down and up
    std::string text; // Type: printable ASCII, sent as key presses; Shot: the PNG's path
    std::chrono::milliseconds time{0}; // Wait: how long the editor runs on
};

// Reads "click:X,Y", "type:TEXT", "wait:MS" or "shot:PATH"; nothing for anything else.
std::optional<ScreenshotStep> parse_screenshot_step(const std::string& text);

// Runs the editor for `run_time`, then the steps, then captures. False with a message in
// `error`.
bool write_editor_screenshot(PluginInstance& instance, const std::string& png_path,
                             ScreenshotReport& report, std::string& error,
                             std::chrono::milliseconds run_time = std::chrono::milliseconds(200),
                             const std::vector<ScreenshotStep>& steps = {});

} // namespace quorvin::host
