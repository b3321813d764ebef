#pragma once

#include "framework/gui/color.h"

namespace fw::gui {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
    friend constexpr bool operator==(Vec2, Vec2) = default;
};

struct Rect {
    Vec2 min;
    Vec2 max;
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    Vec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y;
    }
};

struct Margin {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    static constexpr Margin same(float m) { return {m, m, m, m}; }
    friend constexpr bool operator==(Margin, Margin) = default;
};

struct Stroke {
    float width = 0.0f;
    Color32 color = Color32::transparent();
    static constexpr Stroke none() { return {}; }
    friend constexpr bool operator==(Stroke, Stroke) = default;
};

struct Shadow {
    Vec2 offset;
    float blur = 0.0f;
    float spread = 0.0f;
    Color32 color = Color32::transparent();
    static constexpr Shadow none() { return {}; }
    friend constexpr bool operator==(Shadow, Shadow) = default;
};

/// How a widget looks in one interaction state. The background fill is for
/// widgets that always have one (check boxes, slider rails), the weak fill for
/// widgets whose fill is optional (buttons, combo boxes); the foreground stroke
/// colours the text and icons on the widget; the expansion grows the frame.
struct WidgetVisuals {
    Color32 bg_fill;
    Color32 weak_bg_fill;
    Stroke bg_stroke;
    Stroke fg_stroke;
    float corner_radius = 0.0f;
    float expansion = 0.0f;
    friend constexpr bool operator==(const WidgetVisuals&, const WidgetVisuals&) = default;
};

struct Widgets {
    WidgetVisuals noninteractive;
    WidgetVisuals inactive;
    WidgetVisuals hovered;
    WidgetVisuals active;
    WidgetVisuals open;
    friend constexpr bool operator==(const Widgets&, const Widgets&) = default;
};

struct Selection {
    Color32 bg_fill;
    Stroke stroke;
    friend constexpr bool operator==(Selection, Selection) = default;
};

struct TextCursor {
    Stroke stroke;
    bool blink = true;
    float on_duration = 0.5f;
    float off_duration = 0.5f;
    friend constexpr bool operator==(TextCursor, TextCursor) = default;
};

/// The colours and shapes of a GUI context. Dear ImGui has a flatter colour
/// table; the framework maps these onto it (see apply_to_imgui) and our own
/// widgets read the rest (per-state text colour, expansion, shadows) from here.
struct Visuals {
    Widgets widgets;
    Selection selection;
    Color32 window_fill;
    Stroke window_stroke;
    float window_corner_radius = 0.0f;
    Shadow window_shadow;
    Color32 panel_fill;
    Shadow popup_shadow;
    float menu_corner_radius = 0.0f;
    Color32 extreme_bg; // text-field background
    Color32 hyperlink;
    Color32 warn;
    Color32 error;
    TextCursor text_cursor;

    /// The stock dark look everything else is laid over.
    static Visuals dark();

    friend bool operator==(const Visuals&, const Visuals&) = default;
};

enum class FontFamily : uint8_t { Proportional, Monospace };

struct FontId {
    float size = 12.0f; // the em, in points
    FontFamily family = FontFamily::Proportional;

    static constexpr FontId proportional(float size) { return {size, FontFamily::Proportional}; }
    static constexpr FontId monospace(float size) { return {size, FontFamily::Monospace}; }
    friend constexpr bool operator==(FontId, FontId) = default;
};

struct TextStyles {
    FontId small = FontId::proportional(9.0f);
    FontId body = FontId::proportional(12.5f);
    FontId button = FontId::proportional(12.5f);
    FontId heading = FontId::proportional(18.0f);
    FontId monospace = FontId::monospace(12.0f);
    friend constexpr bool operator==(const TextStyles&, const TextStyles&) = default;
};

struct Spacing {
    Vec2 item_spacing{8.0f, 3.0f};
    Vec2 button_padding{4.0f, 1.0f};
    Margin window_margin = Margin::same(6.0f);
    Margin menu_margin = Margin::same(6.0f);
    Vec2 interact_size{40.0f, 18.0f};
    friend constexpr bool operator==(const Spacing&, const Spacing&) = default;
};

struct Style {
    Visuals visuals = Visuals::dark();
    TextStyles text_styles;
    Spacing spacing;
    friend bool operator==(const Style&, const Style&) = default;
};

} // namespace fw::gui
