// The drop-down lists of the Nodes, Exciter and Modulation pages: an entry takes a click, and
// shows its hover highlight, anywhere across the open list's inner width.
#include "editor/memory_slots.h"
#include "editor_fixture.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace {

using fw::gui::Rect;
using fw::gui::Vec2;
namespace slots = quorvin::editor::slots;

using Params = quorvin::params::QuorvinParams;
using Choice = const fw::EnumParam& (*)(Params&);

// The default prepare step, for lists that need no parameter set first.
void as_is(Params&) {}
void osc_source(Params& p) {
    // Sets the exciter source to its last entry; the Exciter cases use this before their menus are
    // looked up, and the source list is then expected to show "Osc".
    p.exciter.exc_source.set_normalized(1.0);
}
void synced(Params& p) {
    // Sets mod_sync to its maximum before the division menu, expected to show "1/4", is looked up.
    p.modulation.mod_sync.set_normalized(1.0);
}

// One drop-down list to test: its page, the tab index that shows it, the menu text that opens it,
// another entry to pick, and the parameter behind it.
struct ListCase {
    const char* page;
    uint8_t tab;
    const char* shown;  // the menu's text, which opens the list
    const char* choice; // an entry other than the current one
    // A function rather than a reference, because each OpenList makes its own parameters.
    Choice param;
    void (*prepare)(Params&) = as_is;
};

const ListCase cases[] = {
    {"Nodes", 0, "LPF", "Notch",
     [](Params& p) -> const fw::EnumParam& { return p.nodes[0].filter_type; }},
    {"Nodes", 0, "Soft", "Bit",
     [](Params& p) -> const fw::EnumParam& { return p.nodes[0].drive_type; }},
    {"Exciter", 1, "Osc", "Noise",
     [](Params& p) -> const fw::EnumParam& { return p.exciter.exc_source; }, osc_source},
    {"Exciter", 1, "Trig", "Retrig",
     [](Params& p) -> const fw::EnumParam& { return p.exciter.exc_trigger_mode; }, osc_source},
    {"Exciter", 1, "Sin", "Saw",
     [](Params& p) -> const fw::EnumParam& { return p.exciter.exc_osc_wave; }, osc_source},
    {"Modulation", 2, "Sin", "S&H",
     [](Params& p) -> const fw::EnumParam& { return p.modulation.mod_shape; }},
    {"Modulation", 2, "Delay", "FB",
     [](Params& p) -> const fw::EnumParam& { return p.modulation.mod_target; }},
    {"Modulation", 2, "1/4", "1/16",
     [](Params& p) -> const fw::EnumParam& { return p.modulation.mod_division; }, synced},
};

// The editor on a page, with one of its lists opened by a click on the menu.
struct OpenList : EditorFixture {
    // Opened by a default member initializer, which runs after EditorFixture is built and before
    // the constructor body uses h.
    std::unique_ptr<fw::gui::Harness> h = open();
    Rect list;  // the open list's window, inside its border
    Vec2 entry; // the centre of the chosen entry's text

    explicit OpenList(const ListCase& c) {
        // Sets the case's state before the first frame, so the page draws with it.
        c.prepare(*params);
        h->run_frame();
        // Switches page through the memory slot, not by a click; two frames follow for the page to
        // lay out.
        slots::selected_tab.set(h->context().memory(), c.tab);
        h->run_frames(2);
        // The search stops at y 552 (580 - 28), so text in the status strip is left out.
        const auto menu = text(c.shown, {{0.0f, 0.0f}, {900.0f, 552.0f}});
        if (!menu) {
            ADD_FAILURE() << "no menu " << c.shown;
            return;
        }
        h->click(menu->center().x, menu->center().y);
        h->run_frame();
        {
            // Makes this harness's context the current ImGui one for the scope, so ImGui's
            // internal state can be read.
            fw::gui::Context::Current current(h->context());
            const ImGuiContext& g = *ImGui::GetCurrentContext();
            if (g.OpenPopupStack.empty()) {
                ADD_FAILURE() << c.shown << " opens no list";
                return;
            }
            // The newest open popup is the list just opened; shrinking its rect by the popup
            // border gives the inner area.
            const ImRect r = g.OpenPopupStack.back().Window->Rect();
            const float border = g.Style.PopupBorderSize;
            list = {{r.Min.x + border, r.Min.y + border}, {r.Max.x - border, r.Max.y - border}};
        }
        // Looks only inside the list, so the same word elsewhere on the page is not picked.
        const auto found = text(c.choice, list);
        if (!found) {
            ADD_FAILURE() << "no entry " << c.choice;
            return;
        }
        entry = found->center();
    }
    // Returns the first run whose text matches exactly and whose centre lies strictly inside
    // within.
    std::optional<Rect> text(std::string_view t, Rect within) const {
        for (const auto& run : h->texts()) {
            const Vec2 c = run.bounds.center();
            if (run.text == t && c.x > within.min.x && c.x < within.max.x && c.y > within.min.y &&
                c.y < within.max.y)
                return run.bounds;
        }
        return std::nullopt;
    }
};

TEST(DropDownLists, AnEntryTakesAClickAcrossTheListsWholeInnerWidth) {
    for (const ListCase& c : cases) {
        for (const char* where : {"left edge", "middle", "right edge"}) {
            OpenList f(c);
            SCOPED_TRACE(std::string(c.page) + " " + c.shown + " list, " + where);
            const std::string at(where);
            // One pixel inside the list's left or right edge, or its centre.
            const float x = at == "left edge"    ? f.list.min.x + 1.0f
                            : at == "right edge" ? f.list.max.x - 1.0f
                                                 : f.list.center().x;
            const fw::EnumParam& param = c.param(*f.params);
            // The choice is a different entry from the current one, so the index must change after
            // the click.
            const int before = param.index();
            f.h->click(x, f.entry.y);
            f.h->run_frame();
            EXPECT_NE(param.index(), before) << "the entry took the click";
            ASSERT_FALSE(f.h->setter().calls.empty());
            // The last set must be for this list's parameter, not some other control.
            EXPECT_EQ(f.h->setter().calls.back().param, &param);
        }
    }
}

TEST(DropDownLists, TheHoverHighlightSpansTheListsWholeInnerWidth) {
    for (const ListCase& c : cases) {
        OpenList f(c);
        SCOPED_TRACE(std::string(c.page) + " " + c.shown + " list");
        // Hovers one pixel inside the left edge, with two frames for the highlight to draw.
        f.h->move_mouse(f.list.min.x + 1.0f, f.entry.y);
        f.h->run_frames(2);
        // A band 10 px above and below the entry, across the list's inner width.
        const Rect row{{f.list.min.x, f.entry.y - 10.0f}, {f.list.max.x, f.entry.y + 10.0f}};
        const auto lit =
            f.h->bounds_of(f.h->context().style().visuals.widgets.hovered.weak_bg_fill, row);
        if (!lit) {
            ADD_FAILURE() << "the hovered entry is not highlighted";
            continue;
        }
        // Within the highlight's rounded corners of the list's inner sides.
        EXPECT_LE(lit->min.x, f.list.min.x + 2.0f);
        EXPECT_GE(lit->max.x, f.list.max.x - 2.0f);
    }
}

// The status strip's delay pattern menu opens upwards over the page; its entries too.
TEST(DropDownLists, APatternEntryTakesAClickAcrossTheMenusWholeInnerWidth) {
    for (const bool left : {true, false}) {
        EditorFixture e;
        auto h = e.open();
        h->run_frames(2);
        const auto button = h->find_text("Delay Pattern: Mesh").value().bounds.center();
        h->click(button.x, button.y);
        h->run_frame();
        Rect menu;
        {
            fw::gui::Context::Current current(h->context());
            // The pattern menu's window is found by its ImGui name.
            const ImGuiWindow* w = ImGui::FindWindowByName("##delay_pattern_menu");
            ASSERT_NE(w, nullptr);
            const float stroke = h->context().style().visuals.window_stroke.width;
            // Only the horizontal span matters, inset by the window stroke on each side; both y
            // values are left at the window's top.
            menu = {{w->Pos.x + stroke, w->Pos.y}, {w->Pos.x + w->Size.x - stroke, w->Pos.y}};
        }
        const auto spiral = h->find_text("Spiral").value().bounds.center();
        h->click(left ? menu.min.x + 1.0f : menu.max.x - 1.0f, spiral.y);
        h->run_frame();
        // The fallback of 0 differs from the expected 4, so an absent slot cannot pass this check.
        EXPECT_EQ(slots::delay_pattern_index.get_or(h->context().memory(), 0), 4)
            << (left ? "left" : "right") << " edge";
    }
}

} // namespace
