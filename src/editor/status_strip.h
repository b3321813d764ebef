#pragma once

// The status strip along the window's bottom edge: maker, tempo, the
// delay-pattern menu, the version and the two-click PANIC/CLEAR control.

#include "editor/frame.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace fw::gui {
class Memory;
}

namespace quorvin::editor {

inline constexpr uint8_t delay_pattern_count = 6;

inline constexpr std::array<std::string_view, delay_pattern_count> DELAY_PATTERN_NAMES = {
    "Mesh", "Ring", "Diffusion", "Ping Pong", "Spiral", "Cluster"};

/// Delay times in ms, one row per pattern, node 1 first.
inline constexpr std::array<std::array<float, 8>, delay_pattern_count> DELAY_PATTERNS = {{
    {100.0f, 150.0f, 200.0f, 250.0f, 300.0f, 350.0f, 400.0f, 450.0f},
    {50.0f, 100.0f, 200.0f, 400.0f, 800.0f, 1600.0f, 3200.0f, 5000.0f},
    {47.0f, 73.0f, 113.0f, 167.0f, 229.0f, 307.0f, 401.0f, 503.0f},
    {150.0f, 300.0f, 175.0f, 325.0f, 200.0f, 350.0f, 225.0f, 375.0f},
    {80.0f, 129.44272f, 209.44273f, 338.88547f, 548.3282f, 887.2137f, 1435.5419f, 2322.7556f},
    {5.0f, 8.0f, 11.0f, 15.0f, 19.0f, 23.0f, 28.0f, 33.0f},
}};

/// Writes a pattern to all eight nodes: for each node in turn its delay sync
/// off, then its delay time (16 sets). Nothing else changes.
void apply_delay_pattern(fw::ParamSetter& setter, const params::QuorvinParams& params,
                         uint8_t pattern);

/// Makes the node links take a pattern's delays as their last seen ones, so
/// that linked nodes keep the pattern instead of rescaling each other.
void keep_linked_delays(fw::gui::Memory& memory, uint8_t pattern);

/// The about box's lines, drawn into a tooltip.
void draw_about_tooltip(Ui& ui);

/// The strip's right end: the version and PANIC/CLEAR, laid out leftwards
/// from the cursor.
void draw_version_and_clear(Ui& ui, viz::VisualizationData& viz, fw::ParamSetter& setter,
                            const params::QuorvinParams& params);

} // namespace quorvin::editor
