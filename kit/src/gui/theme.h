/*
 * Defines a straight-alpha 8-bit colour and `Theme`, a palette of named colour slots; both compare
 * memberwise through defaulted equality. `current` builds the palette in theme.cpp. `apply` is a
 * template that writes its own fixed copy of those colours, plus font sizes and spacing, into any
 * context type that meets `StyledContext`. The two are independent: editing a palette value in
 * `current` does not change what `apply` installs.
 */
#pragma once

#include <concepts>
#include <cstdint>

namespace pellmor::gui {

/// An opaque-or-not 8-bit colour with straight alpha.
struct Rgba {
    // A default-constructed `Rgba` is opaque black.
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
    friend constexpr bool operator==(Rgba, Rgba) = default;
};

/// The kit's palette: the dark, neutral grey look of Pellmor plug-ins.
struct Theme {
    // `current` initializes these slots by designated initializers, so its order must match the
    // order declared here.
    Rgba background;
    Rgba surface;
    Rgba surface_raised;
    Rgba surface_elevated;
    Rgba text;
    Rgba text_secondary;
    Rgba text_muted;
    Rgba border;
    Rgba control_bg;
    Rgba control_bg_hover;
    Rgba control_bg_active;
    Rgba control_text;
    Rgba accent;
    Rgba accent_bright;
    Rgba knob_bg;
    Rgba knob_track;
    Rgba knob_value;
    Rgba inset_bg;
    Rgba success;
    Rgba warning;
    Rgba error;

    // The slot count is kept by hand and must match the `Rgba` members above when a slot is added
    // or removed.
    static constexpr int slot_count = 21;

    /// The palette, as a new record.
    static Theme current();
    /// The same palette (`default` is taken by the language).
    static Theme default_theme() { return current(); }

    /// Installs the kit's visuals and text styles into a GUI context. Its colours
    /// are fixed values (all of them palette colours); it reads no palette record.
    template <class Ctx>
    static void apply(Ctx& ctx);

    friend constexpr bool operator==(const Theme&, const Theme&) = default;
};

namespace detail {

// Accepts a context type that provides a static `Visuals::dark()`, a `style()` getter, and setters
// for visuals and style.
template <class Ctx>
concept StyledContext = requires(Ctx& ctx, const typename Ctx::Style& style,
                                 const typename Ctx::Visuals& visuals) {
    { Ctx::Visuals::dark() } -> std::same_as<typename Ctx::Visuals>;
    { ctx.style() } -> std::convertible_to<typename Ctx::Style>;
    ctx.set_visuals(visuals);
    ctx.set_style(style);
};

} // namespace detail

template <class Ctx>
void Theme::apply(Ctx& ctx) {
    // Turns a context type that does not fit into an error at this line rather than deep inside
    // the body.
    static_assert(detail::StyledContext<Ctx>);
    using Color = typename Ctx::Color;
    using Stroke = typename Ctx::Stroke;
    using FontId = typename Ctx::FontId;
    using Family = typename Ctx::FontFamily;
    const auto hex = [](uint32_t rrggbb) { return Color::hex(rrggbb); };

    // Starts from the dark preset, so every field not assigned below keeps the preset's value. For
    // example, `inactive` gets no `bg_stroke` here.
    auto visuals = Ctx::Visuals::dark();
    visuals.window_fill = hex(0x18181B);
    visuals.window_stroke = Stroke{1.0f, hex(0x27272A)};
    visuals.window_corner_radius = 6.0f;
    visuals.panel_fill = hex(0x09090B);

    // Hovered and active states brighten the foreground to 0xFAFAFA, while the other two keep
    // 0xA1A1AA.
    auto& w = visuals.widgets;
    w.noninteractive.bg_fill = hex(0x18181B);
    w.noninteractive.bg_stroke = Stroke{1.0f, hex(0x27272A)};
    w.noninteractive.fg_stroke = Stroke{1.0f, hex(0xA1A1AA)};
    w.noninteractive.corner_radius = 4.0f;
    w.inactive.bg_fill = hex(0x18181B);
    w.inactive.fg_stroke = Stroke{1.0f, hex(0xA1A1AA)};
    w.inactive.corner_radius = 4.0f;
    w.hovered.bg_fill = hex(0x27272A);
    w.hovered.fg_stroke = Stroke{1.0f, hex(0xFAFAFA)};
    w.hovered.corner_radius = 4.0f;
    w.active.bg_fill = hex(0x343438);
    w.active.fg_stroke = Stroke{1.0f, hex(0xFAFAFA)};
    w.active.corner_radius = 4.0f;

    visuals.selection.bg_fill = hex(0x94A3B8);
    visuals.selection.stroke = Stroke{1.0f, hex(0xCBD5E1)};
    ctx.set_visuals(visuals);

    // Reads the current style back first, so every field not set below is left as it was.
    auto style = ctx.style();
    style.text_styles.small = FontId{10.0f, Family::Proportional};
    style.text_styles.body = FontId{12.0f, Family::Proportional};
    style.text_styles.button = FontId{12.0f, Family::Proportional};
    style.text_styles.heading = FontId{16.0f, Family::Proportional};
    style.text_styles.monospace = FontId{11.0f, Family::Monospace};
    style.spacing.item_spacing = {8.0f, 8.0f};
    style.spacing.button_padding = {8.0f, 4.0f};
    // Gives all four sides of the window margin 12 points.
    style.spacing.window_margin = {12.0f, 12.0f, 12.0f, 12.0f};
    ctx.set_style(style);
}

} // namespace pellmor::gui
