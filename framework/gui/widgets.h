#pragma once

#include "framework/gui/context.h"
#include "framework/gui/interaction.h"

#include <optional>
#include <string_view>

struct ImDrawList;

namespace fw::gui {

// Small layout and text helpers on top of ImGui that follow the conventions
// our editors are written in: exact spaces between items, labels in a given
// font and colour, rows centred in the space available.

/// Moves the layout cursor down by `amount` px without adding an item; the
/// next item still keeps the item spacing from the previous one.
void add_space(float amount);
/// The same along a row: the next item goes on the same line, `amount` px
/// further right than the item spacing alone would put it.
void add_space_x(float amount);

/// The space left in the current window or column from the layout cursor to
/// its inner edges (ImGui's own figure follows the content, not the window,
/// in the vertical).
Vec2 available();

/// Width of `text` in `font`.
float text_width(const Context& ctx, std::string_view text, FontId font);

/// One line of text. Without a colour it is drawn in the style's
/// non-interactive foreground colour.
void label(const Context& ctx, std::string_view text, FontId font,
           std::optional<Color32> color = std::nullopt);

/// Offsets the next item so that a row `content_width` wide stands centred in
/// the available width: max((available - content) / 2, 0), in 1/32 px steps.
void center_next(float content_width);

/// A horizontal line across the available width, in an item `spacing` px
/// high, drawn in the non-interactive background stroke.
void separator(const Context& ctx, float spacing);

/// A line of `stroke` from x0 to x1 covering the pixel row whose top edge is
/// `row` (a whole number): a 1 px stroke paints exactly that row.
void horizontal_line(ImDrawList& draw, float x0, float x1, float row, Stroke stroke);

/// The visuals of an item in its current state: active while held, hovered
/// under the pointer, else inactive.
const WidgetVisuals& item_visuals(const Context& ctx, const Interaction& item);

/// A check box without text: the style's background fill and stroke of its
/// state around a 14 px box in an item of the interaction height, and a tick
/// in the foreground stroke while `checked`. A click flips `checked`; returns
/// true when it did.
bool checkbox(Context& ctx, std::string_view id, bool& checked);

/// What a button may set apart from its style: a fill and a text colour of its
/// own (kept in every state), a least size and a corner radius.
struct ButtonLook {
    std::optional<FontId> font; // default: the Button text style
    std::optional<Color32> fill;
    std::optional<Color32> text;
    Vec2 min_size;
    std::optional<float> corner_radius;
    // No padding above and below the text and no least height of the
    // interaction size: a button as high as its text.
    bool small = false;
};

/// A push button drawn the way our style describes it: the weak fill of its
/// state, its frame grown by the state's expansion and outlined in the state's
/// background stroke, its text in the state's foreground colour, unless `look`
/// says otherwise. True when clicked.
bool button(Context& ctx, std::string_view text, const ButtonLook& look = {});

} // namespace fw::gui
