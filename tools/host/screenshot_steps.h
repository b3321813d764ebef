#pragma once

// The steps every window system's screenshot takes alike: the editor opened and closed with
// their times noted, and the captured pixels written as a PNG.

#include "plugin_instance.h"
#include "screenshot.h"

#include <memory>
#include <string>
#include <vector>

namespace quorvin::host {

std::unique_ptr<EditorWindow> open_editor_timed(PluginInstance& instance, RunLoop& loop,
                                                const MakeParentWindow& make_parent,
                                                ScreenshotReport& report, std::string& error);
void close_editor_timed(std::unique_ptr<EditorWindow>& editor, ScreenshotReport& report);

// `rgb` holds 8-bit red, green and blue, rows top first; empty when the capture failed.
bool write_rgb_png(const std::string& path, uint32_t width, uint32_t height,
                   const std::vector<unsigned char>& rgb, std::string& error);

} // namespace quorvin::host
