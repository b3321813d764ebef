/*
 * Draws the node network as one square interactive item. The active nodes sit on a ring, joined by
 * a full mesh of curves with particles flowing along them, and the links kept in NodeLinkState are
 * drawn over the mesh; every slot up to link_node_count is drawn, inactive ones as outlines. The
 * pointer is tested against each node's box, which is also stored in state.node_rects, and the
 * requests found are gathered in Targets and applied only after every node is drawn. Mute and
 * node-count changes go through the ParamSetter, selection is returned through `selected`, and
 * links and the drag in progress live in `state`, which keeps drag_source from one frame to the
 * next.
 */
#include "editor/node_graph.h"

#include "editor/colors.h"
#include "editor/node_links.h"
#include "editor/paint.h"
#include "editor/tooltip.h"
#include "framework/gui/interaction.h"
#include "framework/gui/param_write.h"
#include "framework/gui/widgets.h"
#include "params/quorvin_params.h"
#include "viz/visualization_data.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

namespace quorvin::editor {

using fw::gui::Color32;
using fw::gui::FontId;

namespace {

// The ring's radius is 0.38 times the square's side, so a 200 px square gives a radius of 76.
constexpr float ring_fraction = 0.38f; // of the square's side
// bowed_control moves the control point this fraction of the way from the chord's middle towards
// the centre; links bow twice as far as mesh lines.
constexpr float mesh_bow = 0.2f;       // of the way from a line's middle to the centre
constexpr float link_bow = 0.4f;
// Feedback above 1.2 draws the mesh no brighter than 1.2 would.
constexpr float max_feedback = 1.2f;
constexpr float min_particle_delay_ms = 20.0f;
constexpr float idle_radius = 12.0f;
constexpr float selected_radius = 14.0f;
// Example: a level of 0.25 adds 4 × 0.5 = 2 px to the base radius.
constexpr float level_radius = 4.0f; // times the square root of the level
constexpr float halo_level = 0.03f;  // quieter nodes show no halo
// Each hit box is a square whose half-side is the drawn radius plus 8.
constexpr float hit_margin = 8.0f;   // around the disc, on each side

constexpr uint32_t mesh_rgb = 0x468C5A;
constexpr uint32_t particle_rgb = 0x78C88C;
constexpr uint32_t link_rgb = 0xFFBF00;
constexpr Color32 linked_color = Color32::hex(0xFFBF00);
constexpr Color32 selected_color = Color32::hex(0x64DC82);
constexpr Color32 muted_color = Color32::hex(0x8C4646);
constexpr Color32 selection_ring_color = Color32::hex(0xFFFFFF);
constexpr Color32 number_color = Color32::hex(0x141414);
constexpr Color32 mute_mark_color = Color32::hex(0xDC6464);
constexpr Color32 inactive_ring_color = Color32::hex(0x465A4B, 100);
constexpr Color32 inactive_number_color = Color32::hex(0x829687, 120);
constexpr FontId node_font = FontId::proportional(13.0f);
constexpr FontId tooltip_font = FontId::proportional(10.0f);

constexpr float pi = 3.14159265f;

Vec2 lerp(Vec2 a, Vec2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// The control point of a curve from a to b bowed towards c by `bow`.
Vec2 bowed_control(Vec2 a, Vec2 b, Vec2 c, float bow) {
    const Vec2 m = lerp(a, b, 0.5f);
    return lerp(m, c, bow);
}

Vec2 quadratic_point(Vec2 a, Vec2 ctrl, Vec2 b, float u) {
    const float v = 1.0f - u;
    return {v * v * a.x + 2.0f * v * u * ctrl.x + u * u * b.x,
            v * v * a.y + 2.0f * v * u * ctrl.y + u * u * b.y};
}

void curve(ImDrawList& draw, Vec2 a, Vec2 ctrl, Vec2 b, float width, Color32 color) {
    if (color.a == 0) return;
    draw.AddBezierQuadratic(ImVec2(a.x, a.y), ImVec2(ctrl.x, ctrl.y), ImVec2(b.x, b.y),
                            color.packed(), width);
}

float frac(float x) {
    return x - std::floor(x);
}

Color32 graded_color(uint32_t k) {
    // k = 0 gives (70, 150, 100) and k = 7 gives (110, 180, 150).
    const float u = static_cast<float>(k) / 7.0f;
    return Color32::rgb(static_cast<uint8_t>(70.0f + 40.0f * u),
                        static_cast<uint8_t>(150.0f + 30.0f * u),
                        static_cast<uint8_t>(100.0f + 50.0f * u));
}

// The node's delay as its particles move with it, at least 20 ms.
float particle_delay_ms(const params::NodeParams& node, std::optional<float> tempo) {
    // The free delay time is used when sync is off, when no tempo is known or when the tempo is
    // not positive.
    double ms = node.delay_ms.value();
    if (node.delay_sync.value() && tempo && *tempo > 0.0f) {
        const auto division =
            params::from_index<params::NoteDivision>(node.delay_division.checked_index());
        ms = params::length_ms(division, *tempo);
    }
    // The 20 ms floor keeps the particle speed 200 / delay finite and positive.
    return std::max(static_cast<float>(ms), min_particle_delay_ms);
}

// What the pointer asked of the nodes in this frame.
struct Targets {
    // Each field is optional so that "no request" is distinct from node 0. When several boxes
    // match in one frame, the later node wins.
    std::optional<uint32_t> select;
    std::optional<uint32_t> activate;
    std::optional<uint32_t> unlink;
    std::optional<uint32_t> drag_source;
};

} // namespace

float graph_level(float level) {
    // std::clamp would pass NaN through, so NaN is mapped to 0 first. The result feeds std::sqrt,
    // which needs a non-negative level.
    if (std::isnan(level)) return 0.0f;
    return std::clamp(level, 0.0f, 1.0f);
}

void draw_node_graph(Ui& ui, float size, const params::QuorvinParams& params, uint32_t n,
                     const viz::VisualizationData& viz, NodeLinkState& state, uint32_t& selected,
                     fw::ParamSetter& setter) {
    fw::gui::center_next(size);
    // One item covers the whole square; the node meant is found by testing the pointer against
    // each node's box.
    const fw::gui::Interaction item = fw::gui::interact(ui, "node_graph", {size, size});
    ImDrawList& draw = painter();

    const Vec2 c = item.rect.center();
    const float r = ring_fraction * size;
    std::array<Vec2, link_node_count> pos{};
    for (uint32_t k = 0; k < link_node_count; ++k)
        pos[k] = polar(c, r, -pi / 2.0f + static_cast<float>(k) * pi / 4.0f);
    const float t = static_cast<float>(ui.time());
    const float fb = std::min(params.global_fb.value(), max_feedback);

    std::array<float, link_node_count> level{};
    std::array<bool, link_node_count> muted{};
    std::array<float, link_node_count> delay{};
    const std::optional<float> tempo = viz.get_tempo();
    for (uint32_t k = 0; k < link_node_count; ++k) {
        level[k] = graph_level(viz.get_node_level(k));
        muted[k] = params.nodes[k].mute.value();
        delay[k] = particle_delay_ms(params.nodes[k], tempo);
    }

    // The full mesh between active, sounding nodes, with particles flowing in
    // from both ends.
    const float brightness =
        std::trunc(std::clamp(80.0f * fb, 0.0f, 255.0f)) * (0.8f + 0.2f * std::sin(2.0f * t));
    // The mesh brightness is 80 × feedback, pulsing between 0.8 and 1.0 of that at 2 rad/s. A
    // pair's line alpha scales it by strength + 0.4 and is capped at 140.
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = i + 1; j < n; ++j) {
            // A pair is skipped when either node is muted, and only the first n nodes take part.
            if (muted[i] || muted[j]) continue;
            // Example: two nodes at level 0.25 give sqrt(0.25) × 0.6 = 0.3.
            const float strength = std::sqrt((level[i] + level[j]) * 0.5f) * 0.6f;
            const uint8_t line_alpha =
                std::min<uint8_t>(alpha_of((strength + 0.4f) * brightness), 140);
            const Vec2 ctrl = bowed_control(pos[i], pos[j], c, mesh_bow);
            curve(draw, pos[i], ctrl, pos[j], 1.0f, Color32::hex(mesh_rgb, line_alpha));

            // Speed is in cycles per second: a 100 ms delay gives 2, 1 s gives 0.2, and any delay
            // past 2 s gives 0.1.
            const float speed_i = std::clamp(200.0f / delay[i], 0.1f, 2.0f);
            const float speed_j = std::clamp(200.0f / delay[j], 0.1f, 2.0f);
            // An offset per pair keeps different pairs from moving in step.
            const float o = static_cast<float>(n * i + j) * 0.13f;
            const float w = (strength + 0.3f) * fb;
            // The phases h = 0 and 0.5 put two particles on each end, half a cycle apart.
            for (const float h : {0.0f, 0.5f}) {
                const float fi = frac(speed_i * t + o + h);
                const float fj = frac(speed_j * t + o + h);
                const auto particle = [&](float u, float f) {
                    const uint8_t a = alpha_of((1.0f - f) * (1.0f - f) * w * 255.0f);
                    if (a == 0) return;
                    dot(draw, quadratic_point(pos[i], ctrl, pos[j], u),
                        std::max(2.5f - 1.5f * f, 1.0f), Color32::hex(particle_rgb, a));
                };
                // The particle from i moves from u = 0.05 to 0.45 and the one from j from 0.95 to
                // 0.55, so they fade before meeting. Alpha falls as (1 - f)² and the radius
                // shrinks from 2.5 to 1.
                particle(0.05f + 0.4f * fi, fi);
                particle(1.0f - (0.05f + 0.4f * fj), fj);
            }
        }
    }

    // Links, muted or not.
    const float pulse = 0.8f + 0.2f * std::sin(3.0f * t);
    // The pulse runs from 0.6 to 1.0 at 3 rad/s and is shared by every link.
    const Color32 link_outer = Color32::hex(link_rgb, alpha_of(80.0f * pulse));
    const Color32 link_inner = Color32::hex(link_rgb, alpha_of(220.0f * pulse));
    for (uint32_t p = 0; p < state.connection_count; ++p) {
        const auto [a, b] = state.connections[p];
        // A link that touches a node beyond the count stays in state but is not drawn.
        if (a >= n || b >= n) continue;
        const Vec2 ctrl = bowed_control(pos[a], pos[b], c, link_bow);
        curve(draw, pos[a], ctrl, pos[b], 6.0f, link_outer);
        curve(draw, pos[a], ctrl, pos[b], 2.5f, link_inner);
    }

    // The nodes, and what the pointer does to them.
    const bool pointer_here = item.hovered || item.held;
    Targets targets;
    for (uint32_t k = 0; k < link_node_count; ++k) {
        const bool active = k < n;
        float radius = idle_radius;
        char number[2] = {static_cast<char>('1' + k), '\0'};
        if (active) {
            // Example: a level of 0.25 gives 2 + 12 = 14 px, or 16 px when the node is selected.
            radius = level_radius * std::sqrt(level[k]) +
                     (k == selected ? selected_radius : idle_radius);
            // Colour priority: muted first, then linked, then selected, then graded by index.
            const Color32 color = muted[k]          ? muted_color
                                  : state.linked[k] ? linked_color
                                  : k == selected   ? selected_color
                                                    : graded_color(k);
            // The halo is 5 px wider than the disc, with alpha 180 × sqrt(level), and is drawn
            // only for unmuted nodes above level 0.03.
            if (!muted[k] && level[k] > halo_level) {
                Color32 halo = color;
                halo.a = alpha_of(std::min(180.0f * std::sqrt(level[k]), 200.0f));
                dot(draw, pos[k], radius + 5.0f, halo);
            }
            dot(draw, pos[k], radius, color);
            if (k == selected) ring(draw, pos[k], radius + 3.0f, 2.0f, selection_ring_color);
            if (muted[k])
                centered_text(ui, draw, pos[k], "M", node_font, mute_mark_color);
            else
                centered_text(ui, draw, pos[k], number, node_font, number_color);
        } else {
            ring(draw, pos[k], idle_radius, 1.5f, inactive_ring_color);
            centered_text(ui, draw, pos[k], number, node_font, inactive_number_color);
        }
        const float half = radius + hit_margin;
        const NodeRect box{{pos[k].x - half, pos[k].y - half}, {pos[k].x + half, pos[k].y + half}};
        // Stored for every slot, inactive ones included, so the drag code below can test the boxes
        // in this same frame.
        state.node_rects[k] = box;

        // Tooltips and actions apply only to a node whose box holds the pointer while the item is
        // hovered or held.
        if (!pointer_here || !item.pointer || !box.contains(*item.pointer)) continue;
        char text[64];
        if (!active)
            std::snprintf(text, sizeof text, "Node %u (inactive)\nClick to activate", k + 1);
        else if (state.linked[k])
            std::snprintf(text, sizeof text, "Node %u (linked)\nRight-click to unlink", k + 1);
        else if (muted[k])
            std::snprintf(text, sizeof text, "Node %u (muted)\nDouble-click to unmute", k + 1);
        else
            std::snprintf(text, sizeof text, "Node %u\nDrag to link \u00B7 Double-click to mute",
                          k + 1);
        show_tooltip(ui, text, tooltip_font);

        // An inactive node answers only a click, which asks for it to be activated.
        if (!active) {
            if (item.clicked) targets.activate = k;
            continue;
        }
        if (item.clicked) targets.select = k;
        // A double-click writes the mute toggle through the setter at once, unlike the requests
        // collected in targets.
        if (item.double_clicked) fw::gui::set_bool(setter, params.nodes[k].mute, !muted[k]);
        // A right-click asks for an unlink only when the node is linked.
        if (item.secondary_clicked && state.linked[k]) targets.unlink = k;
    }
    // A drag belongs to the node it was pressed on: by the time the pointer
    // has moved far enough to make it a drag it may have left the node.
    if (item.drag_started) {
        // Only active nodes can start a drag; the press point, not the current pointer, picks the
        // node.
        for (uint32_t k = 0; k < n; ++k)
            if (state.node_rects[k]->contains(item.press_point)) targets.drag_source = k;
    }

    if (targets.select) selected = *targets.select;
    // Activation grows the count to include the clicked slot. Example: with n = 3 and slot 5
    // clicked, nodes[3..5] are unmuted, node_count becomes 6 and slot 5 is selected.
    if (const auto a = targets.activate; a && n < *a + 1 && *a + 1 <= link_node_count) {
        for (uint32_t k = n; k <= *a; ++k)
            fw::gui::set_bool(setter, params.nodes[k].mute, false);
        fw::gui::set_int(setter, params.node_count, static_cast<int32_t>(*a + 1));
        selected = *a;
    }
    if (const auto u = targets.unlink) {
        // Walks from the last connection down to the first, removing each one that touches the
        // node, then recomputes the linked flags once.
        for (uint32_t p = state.connection_count; p-- > 0;) {
            const auto [a, b] = state.connections[p];
            if (a == *u || b == *u) state.remove_connection(a, b);
        }
        state.update_linked_flags();
    }
    if (targets.drag_source) state.drag_source = targets.drag_source;

    // The link being dragged, over the nodes.
    if (state.drag_source && item.pointer && *state.drag_source < link_node_count) {
        const Vec2 from = pos[*state.drag_source];
        const Vec2 to = *item.pointer;
        const float g = 0.7f + 0.3f * std::sin(5.0f * t);
        const Vec2 ctrl = bowed_control(from, to, c, link_bow);
        curve(draw, from, ctrl, to, 8.0f, Color32::hex(link_rgb, alpha_of(60.0f * g)));
        curve(draw, from, ctrl, to, 2.0f, Color32::hex(link_rgb, alpha_of(200.0f * g)));
    }

    if (item.drag_ended) {
        if (state.drag_source && item.pointer) {
            const uint32_t from = *state.drag_source;
            // A drop on another active node's box toggles the link between that node and the
            // source; only the first box hit counts, and a drop anywhere else changes nothing.
            for (uint32_t k = 0; k < n; ++k) {
                if (k == from || !state.node_rects[k]->contains(*item.pointer)) continue;
                if (state.has_connection(from, k))
                    state.remove_connection(from, k);
                else
                    state.add_connection(from, k);
                state.update_linked_flags();
                break;
            }
        }
        // The drag ends here whether or not it made a link.
        state.drag_source.reset();
    }
}

} // namespace quorvin::editor
