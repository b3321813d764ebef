#pragma once

// The menus of the pages: a button showing the current choice that opens a
// list of the choices under it.

#include "editor/frame.h"

#include <optional>
#include <span>
#include <string_view>

namespace quorvin::editor {

using fw::gui::Color32;

struct ChoiceMenu {
    std::string_view id; // unique within the enclosing ImGui ID scope
    float width = 60.0f;
    std::span<const std::string_view> choices;
    int current = -1;                  // the entry shown selected in the list; -1 for none
    std::string_view shown;            // the button's text
    std::optional<Color32> text_color; // the button's text; default: its state's foreground
};

/// Draws the menu at the layout cursor (10 pt text). Inside a disabled scope it
/// is dimmed and takes no clicks. Returns the index of the choice clicked in
/// this frame, also when it is the current one.
std::optional<int> choice_menu(Ui& ui, const ChoiceMenu& menu);

/// Opens the list popup `id` with no side padding, so that its entries can
/// span, and take clicks across, its whole inner width; they keep their text
/// the style's window padding in from the list's sides. Call ImGui::EndPopup
/// when this returns true.
bool begin_list(const char* id);

/// `c` as the enclosing scope shows it: dimmed inside a disabled scope.
Color32 scoped(Color32 c);

} // namespace quorvin::editor
