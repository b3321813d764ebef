/*
 * Opens an ImGui tooltip for the lifetime of a Tooltip, with text wrapping tooltip_wrap_width past
 * where its content starts; show_tooltip draws one label inside such a scope.
 */
#include "editor/tooltip.h"

#include "framework/gui/widgets.h"

#include <imgui.h>

namespace quorvin::editor {

Tooltip::Tooltip() {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + tooltip_wrap_width);
}

Tooltip::~Tooltip() {
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

void show_tooltip(const Ui& ui, std::string_view text, std::optional<FontId> font,
                  std::optional<Color32> color) {
    const Tooltip tooltip;
    fw::gui::label(ui, text, font.value_or(ui.style().text_styles.body), color);
}

} // namespace quorvin::editor
