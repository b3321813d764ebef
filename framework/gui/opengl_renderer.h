#pragma once

#include "framework/gui/editor.h"

struct ImDrawData;

namespace fw::gui {

/// Paints ImGui's draw lists with OpenGL 3 (Dear ImGui's OpenGL3 backend).
/// Its objects belong to the GL context and the ImGui context that were
/// current at init(); both must be current for every call.
class OpenGlRenderer {
public:
    bool ready() const { return ready_; }
    bool init();
    void render(const ImDrawData& draw_data, Size size);
    void shutdown();

private:
    bool ready_ = false;
};

} // namespace fw::gui
