#pragma once

// The GL declarations our renderer and Dear ImGui's OpenGL3 backend share.
// On Linux the GL 3 entry points come straight from libGL; Windows' opengl32
// exports only GL 1.1, so there the backend's own loader fetches them.
#if defined(_WIN32)
#include <GL/gl.h>
#include <windows.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <backends/imgui_impl_opengl3.h>

namespace fw::gui {
/// Makes the GL 3 entry points callable for the GL context that is current;
/// false when the context cannot provide them.
bool load_gl_functions();
} // namespace fw::gui
