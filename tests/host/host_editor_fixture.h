// The host's side of a real plug-in editor under Xvfb, for tests that drive the built plug-in
// through the harness: the X display, a top-level window per opened editor, the run loop that
// drives the editors, and pointer events as the X server delivers them.
#pragma once

#include "plugin_instance.h"
#include "run_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "x11_parent_window.h"

namespace host_test {

class HostEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = test_support::open_display();
        if (!display) GTEST_SKIP() << "no X display";
    }
    void TearDown() override {
        if (!display) return;
        for (::Window parent : parents)
            XDestroyWindow(display, parent);
        XCloseDisplay(display);
    }

    // `instance`'s editor in a new top-level window, given a few frames to settle.
    std::unique_ptr<quorvin::host::EditorWindow>
    open_editor(quorvin::host::PluginInstance& instance) {
        std::string error;
        auto editor = instance.open_editor(
            loop,
            [this](uint32_t width, uint32_t height) {
                parents.push_back(test_support::map_parent_window(display, width, height));
                return static_cast<uintptr_t>(parents.back());
            },
            error);
        EXPECT_NE(editor, nullptr) << error;
        if (editor) loop.run_for(std::chrono::milliseconds(45));
        return editor;
    }

    // One frame interval of a host: its run loop, a block of audio while `active`, and what the
    // plug-in reported, collected as a host does between blocks.
    std::vector<quorvin::host::ReportedEdit>
    frame_interval(quorvin::host::PluginInstance& instance, bool active,
                   std::chrono::milliseconds time = std::chrono::milliseconds(15)) {
        loop.run_for(time);
        if (active) {
            constexpr uint32_t frames = 256;
            std::vector<float> left(frames), right(frames);
            float* outputs[2] = {left.data(), right.data()};
            quorvin::host::AudioBlock block;
            block.output = outputs;
            block.frames = frames;
            instance.process(block);
        }
        return instance.take_reported_edits();
    }

    // A move (with the `held` button masks down), press or release of `button` in the last
    // opened editor's window.
    void pointer(int type, int x, int y, unsigned button = Button1, unsigned held = 0) {
        XEvent e = fw::gui::x11_host::pointer_event(
            display, test_support::first_child(display, parents.back()), type, x, y, button, held);
        fw::gui::x11_host::send_event(display, e);
        XSync(display, False);
    }

    Display* display = nullptr;
    std::vector<::Window> parents;
    quorvin::host::RunLoop loop;
};

} // namespace host_test
