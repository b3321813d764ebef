// Builds Dear ImGui's OpenGL3 backend as shipped with the library, inside our
// library and with hidden symbols (see CMakeLists.txt).
#if defined(_WIN32)
#include IMGUI_OPENGL3_BACKEND_SOURCE // with its own GL loader
#else
#include "framework/gui/imgui/opengl_backend.h"
#define IMGUI_IMPL_OPENGL_LOADER_CUSTOM
#include IMGUI_OPENGL3_BACKEND_SOURCE
#endif
