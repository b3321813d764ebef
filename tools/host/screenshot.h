#pragma once

// The plug-in's editor as a host shows it, captured: a new top-level X11 window of the editor's
// size, the editor embedded in it through the plug-in's own standard (CLAP gui, VST3 IPlugView),
// frames driven by the host's timer and fd services, then the window's pixels as a PNG.

#include "plugin_instance.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace quorvin::host {

struct ScreenshotReport {
    uint32_t width = 0;
    uint32_t height = 0;
    std::chrono::microseconds open_time{0};  // asking for the editor until it is embedded and shown
    std::chrono::microseconds close_time{0}; // closing the editor
};

// Runs the editor for `run_time` before the capture. False with a message in `error`.
bool write_editor_screenshot(PluginInstance& instance, const std::string& png_path,
                             ScreenshotReport& report, std::string& error,
                             std::chrono::milliseconds run_time = std::chrono::milliseconds(200));

} // namespace quorvin::host
