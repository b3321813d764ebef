#pragma once

// The "Save Preset" dialog: names the current sound and writes it as a user
// preset file.

#include "editor/frame.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fw::gui {
class Memory;
}

namespace quorvin::editor {

struct SavePresetDialogState {
    std::string name;
    std::string notes;
    std::optional<std::string> error_message; // shown in red under the fields
    bool open = false;
    /// The file a save under the current name would replace, once the user has
    /// been told; the next Save replaces it.
    std::optional<std::string> replace_confirmed_for;
    /// Counts the openings. The fields' IDs carry it: ImGui keeps a field's cursor
    /// and undo history under its ID, and those edits must not be replayed on the
    /// emptied text of a new opening.
    uint32_t opening = 0;
    /// The Name field asks for the keys in the next frame, once.
    bool focus_name = false;
};

/// Opens the dialog with empty fields and no message.
void open_save_dialog(fw::gui::Memory& memory);

/// Draws the dialog while it is open and carries out Cancel and Save.
void draw_save_preset_dialog(Ui& ui, const params::QuorvinParams& params,
                             viz::VisualizationData& viz);

} // namespace quorvin::editor
