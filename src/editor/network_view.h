#pragma once

// The text-art picture of the network in the third column: the topology with
// its level meter, and the info panel whose title cycles through four views.
// The rows are built by the functions below and drawn by
// draw_network_visualization (sections.h).

#include "editor/frame.h"
#include "editor/text_line.h"

#include <array>
#include <optional>
#include <string_view>

namespace quorvin::editor {

using fw::gui::Color32;

inline constexpr int max_view_nodes = 8;
inline constexpr int meter_rows = 5;
/// No info-panel line reaches this many characters.
inline constexpr std::size_t info_line_limit = 42;

inline constexpr Color32 phosphor_text = Color32::hex(0x50A050);
inline constexpr Color32 phosphor_dim = Color32::hex(0x325A32);
inline constexpr Color32 phosphor_rule = Color32::hex(0x1E321E);
inline constexpr Color32 phosphor_muted = Color32::hex(0xC85050);
inline constexpr Color32 phosphor_title = Color32::hex(0x78DC64);
inline constexpr Color32 phosphor_title_halo = Color32::hex(0x8CE66E);
inline constexpr Color32 freeze_banner = Color32::hex(0x22D3EE);

inline constexpr std::array<std::string_view, 4> info_panel_modes = {"DELAY TIMES", "FILTERS",
                                                                     "DRIVE", "PAN"};

/// What one frame of the view shows, read once from the parameters and the
/// visualisation data.
struct NetworkReading {
    int n = 4; // node count, 2..8
    std::array<float, max_view_nodes> levels{};
    std::array<bool, max_view_nodes> muted{};
    float exciter_level = 0.0f;
    float output_left = 0.0f;
    float output_right = 0.0f;
    bool frozen = false;
    float global_fb = 0.0f;
    float stereo_spread = 0.0f;
    std::optional<float> tempo;
    bool any_muted() const;
};

NetworkReading read_network(const params::QuorvinParams& params, const viz::VisualizationData& viz);

/// A meter row's threshold (1.0, 0.8, 0.6, 0.4, 0.2 for r = 0..4), its colour and its glyph.
float meter_threshold(int row);
Color32 meter_row_color(int row);
char meter_glyph(int row);

/// "  >  " the node cells " >\"; 3n + 8 characters.
void node_row_text(TextLine& out, const NetworkReading& reading);
/// "  \" 3n + 3 "=" then "=/".
void return_path_text(TextLine& out, int n);
/// "  EXC" " k " per node " OUT".
void meter_labels_text(TextLine& out, int n);
/// One meter row, r = 0 (top) .. 4.
void meter_row_text(TextLine& out, const NetworkReading& reading, int row);
/// "Feedback {p}%", p rounded with halves away from zero.
void feedback_text(TextLine& out, float global_fb);

/// The lines of an info-panel view; `line` is called once per line.
template <class Line>
void info_panel_lines(int mode, const params::QuorvinParams& params, const NetworkReading& reading,
                      Line&& line);
/// The text piece of node k (1-based) in the DELAY TIMES, FILTERS or DRIVE view.
void info_piece(TextLine& out, int mode, int k, const params::QuorvinParams& params,
                std::optional<float> tempo);
/// The PAN view's stereo map: 37 characters, the node digits placed by spread.
void pan_map_text(TextLine& out, int n, float spread);
void spread_text(TextLine& out, float spread);

/// The upper half: node row, return path, title or freeze banner, meter and feedback.
void draw_topology_section(Ui& ui, const NetworkReading& reading);

/// One line of monospace 11 pt centred in the available width at the top of
/// the remaining space, under a halo: two layers of `inner` and `outer`
/// (the titles), or one derived from `color` (the meter and its labels).
void draw_phosphor_heading(Ui& ui, std::string_view text, Color32 main, Color32 inner,
                           Color32 outer);
void draw_phosphor_line(Ui& ui, std::string_view text, Color32 color);

// Packs the pieces of the first n nodes into lines of fewer than 42 characters,
// four spaces between pieces.
template <class Line>
void info_panel_lines(int mode, const params::QuorvinParams& params, const NetworkReading& reading,
                      Line&& line) {
    TextLine text;
    if (mode == 3) {
        pan_map_text(text, reading.n, reading.stereo_spread);
        line(text.view(), phosphor_text);
        text.clear();
        spread_text(text, reading.stereo_spread);
        line(text.view(), phosphor_dim);
        return;
    }
    TextLine piece;
    for (int k = 1; k <= reading.n; ++k) {
        piece.clear();
        info_piece(piece, mode, k, params, reading.tempo);
        if (text.empty()) {
            text.append(piece.view());
        } else if (text.size() + 4 + piece.size() >= info_line_limit) {
            line(text.view(), phosphor_text);
            text.clear();
            text.append(piece.view());
        } else {
            text.append("    ").append(piece.view());
        }
    }
    if (!text.empty()) line(text.view(), phosphor_text);
}

} // namespace quorvin::editor
