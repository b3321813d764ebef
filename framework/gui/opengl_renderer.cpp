/*
 * Sets up Dear ImGui's OpenGL3 backend with GLSL version 150 once GL functions load, and paints
 * each frame's draw data after clearing the viewport to opaque black. ready_ records whether init
 * succeeded; render and shutdown do nothing until it is set, and shutdown clears it again.
 */
#include "framework/gui/opengl_renderer.h"

#include "framework/gui/imgui/opengl_backend.h"

#include <imgui.h>

namespace fw::gui {

bool OpenGlRenderer::init() {
    ready_ = load_gl_functions() && ImGui_ImplOpenGL3_Init("#version 150");
    return ready_;
}

void OpenGlRenderer::render(const ImDrawData& draw_data, Size size) {
    if (!ready_) return;
    ImGui_ImplOpenGL3_NewFrame(); // makes the font texture on first use
    glViewport(0, 0, GLsizei(size.width), GLsizei(size.height));
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The backend takes a non-const pointer.
    ImGui_ImplOpenGL3_RenderDrawData(const_cast<ImDrawData*>(&draw_data));
}

void OpenGlRenderer::shutdown() {
    if (ready_) ImGui_ImplOpenGL3_Shutdown();
    ready_ = false;
}

} // namespace fw::gui
