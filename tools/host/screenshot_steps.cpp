/*
 * Helpers for the editor screenshot: they time an editor's opening and closing into the report,
 * parse step text into ScreenshotSteps, and write captured RGB pixels as a PNG through
 * stb_image_write, which is compiled into this file with static linkage.
 */
#include "screenshot_steps.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>

namespace quorvin::host {

namespace {
using Clock = std::chrono::steady_clock;

std::chrono::microseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
}
} // namespace

std::unique_ptr<EditorWindow> open_editor_timed(PluginInstance& instance, RunLoop& loop,
                                                const MakeParentWindow& make_parent,
                                                ScreenshotReport& report, std::string& error) {
    const Clock::time_point asked = Clock::now();
    // The time covers whatever the plug-in does to embed and show its editor; on failure the
    // report's width and height stay unchanged.
    auto editor = instance.open_editor(loop, make_parent, error);
    report.open_time = since(asked);
    if (editor) {
        report.width = editor->width;
        report.height = editor->height;
    }
    return editor;
}

void close_editor_timed(std::unique_ptr<EditorWindow>& editor, ScreenshotReport& report) {
    const Clock::time_point closing = Clock::now();
    // Destroying the window is what closes the editor, so the reset is the timed part.
    editor.reset();
    report.close_time = since(closing);
}

std::optional<ScreenshotStep> parse_screenshot_step(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string kind = text.substr(0, colon);
    const std::string value = text.substr(colon + 1);
    ScreenshotStep step;
    if (kind == "click") {
        step.kind = ScreenshotStep::Kind::Click;
        // Example: "click:10,20" gives x 10 and y 20; "click:10" is rejected.
        if (std::sscanf(value.c_str(), "%d,%d", &step.x, &step.y) != 2) return std::nullopt;
    } else if (kind == "type") {
        step.kind = ScreenshotStep::Kind::Type;
        step.text = value;
    } else if (kind == "wait") {
        step.kind = ScreenshotStep::Kind::Wait;
        // atoi yields 0 for text that is not a number, so "wait:abc" waits no time.
        step.time = std::chrono::milliseconds(std::atoi(value.c_str()));
    } else if (kind == "shot" && !value.empty()) {
        step.kind = ScreenshotStep::Kind::Shot;
        step.text = value;
    } else {
        return std::nullopt;
    }
    return step;
}

bool write_rgb_png(const std::string& path, uint32_t width, uint32_t height,
                   const std::vector<unsigned char>& rgb, std::string& error) {
    if (rgb.empty()) {
        // Keeps a message already set and only fills one in when none is.
        if (error.empty()) error = "cannot capture the window";
        return false;
    }
    // The row stride is width times 3 bytes, so rows are packed RGB with no padding.
    if (!stbi_write_png(path.c_str(), int(width), int(height), 3, rgb.data(), int(width) * 3)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace quorvin::host
