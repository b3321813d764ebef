#pragma once

#include "framework/gui/context.h"

namespace quorvin::editor {

/// The build callback, run once on each fresh GUI context: the kit's theme,
/// then the editor's green-tinted overrides on top.
void editor_build(fw::gui::Context& ctx);

/// The editor's overrides applied to a style (translucent green widget fills,
/// window fill and selection, no popup shadow).
void apply_editor_overrides(fw::gui::Style& style);

/// Every text size the editor draws in, per family.
fw::gui::FontConfig editor_fonts();

} // namespace quorvin::editor
