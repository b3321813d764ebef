#pragma once

#include "framework/gui/context.h"
#include "framework/gui/interaction.h"
#include "gui/theme.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace pellmor::gui {

inline constexpr fw::gui::Vec2 dropdown_size{90.0f, 20.0f};

// A 90 × 20 button showing `items[selected]` ("--" when `selected` is past
// the items) that opens a list of the items below it. Choosing a row sets
// `selected` and closes the list; a second click on the button or a click
// anywhere outside both closes it unchanged. At most one list is open in a
// context; the button's interaction is returned.
fw::gui::Interaction dropdown(fw::gui::Context& ctx, std::string_view id,
                              std::span<const std::string_view> items, std::size_t& selected,
                              const Theme& theme);

} // namespace pellmor::gui
