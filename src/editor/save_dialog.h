#pragma once

// The "Save Preset" dialog: names the current sound and writes it as a user
// preset file.

#include "editor/frame.h"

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
};

/// Opens the dialog with empty fields and no message.
void open_save_dialog(fw::gui::Memory& memory);

/// Draws the dialog while it is open and carries out Cancel and Save.
void draw_save_preset_dialog(Ui& ui, const params::QuorvinParams& params,
                             viz::VisualizationData& viz);

} // namespace quorvin::editor
