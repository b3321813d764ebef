#pragma once

#include "framework/gui/testing/harness.h"
#include "gui/theme.h"
#include "test_editor.h"

#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellmor::gui::testing {

// A palette whose every slot differs, so that each painted colour names one slot.
inline Theme distinct_theme() {
    Theme t = Theme::current();
    Rgba* slots = &t.background;
    for (int i = 0; i < Theme::slot_count; ++i)
        slots[i] = Rgba{uint8_t(0x10 + 9 * i), uint8_t(0x80 + 3 * i), uint8_t(0xF0 - 7 * i), 255};
    return t;
}

inline fw::gui::Color32 color(Rgba c) {
    return {c.r, c.g, c.b, c.a};
}

// Runs `body` every frame with the layout cursor at `at`, in a full-size window.
struct WidgetFixture {
    std::function<void(fw::gui::Context&, fw::ParamSetter&)> body;
    fw::gui::Vec2 at{20.0f, 20.0f};
    std::unique_ptr<fw::gui::Editor> editor = make_test_editor(
        [this](fw::gui::Context& ctx, fw::ParamSetter& setter) {
            in_window([&] {
                ImGui::SetCursorScreenPos(ImVec2(at.x, at.y));
                body(ctx, setter);
            });
        },
        fw::gui::FontConfig{{9.0f, 10.0f}, {12.0f}});
    std::optional<fw::gui::Harness> harness;

    explicit WidgetFixture(std::function<void(fw::gui::Context&, fw::ParamSetter&)> b)
        : body(std::move(b)) {
        harness.emplace(*editor);
        harness->run_frame();
    }
    fw::gui::Harness& h() { return *harness; }
};

// Every vertex painted in exactly `c` (anti-aliasing fringes have other alphas).
inline std::vector<ImVec2> vertices_of(const ImDrawData& data, fw::gui::Color32 c) {
    std::vector<ImVec2> out;
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        for (const ImDrawVert& v : list.VtxBuffer)
            if (v.col == c.packed()) out.push_back(v.pos);
    }
    return out;
}

} // namespace pellmor::gui::testing
