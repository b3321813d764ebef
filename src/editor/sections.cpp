#include "editor/sections.h"

#include "framework/gui/widgets.h"

namespace quorvin::editor {

// Pages that are not built yet draw nothing but their section headers.

} // namespace quorvin::editor
