// Builds Dear ImGui's OpenGL3 backend as shipped with the library, inside our
// library and with hidden symbols (see CMakeLists.txt).
#if defined(_WIN32)
// Windows' opengl32 exports only GL 1.1: the backend's own loader fetches the
// rest. Its stock start-up loads opengl32 once more and registers an exit
// handler on every window opening; ours asks the opengl32 we link instead.
#define IMGL3W_IMPL
#include <backends/imgui_impl_opengl3_loader.h>
#define IMGUI_IMPL_OPENGL_LOADER_CUSTOM
#include IMGUI_OPENGL3_BACKEND_SOURCE

namespace fw::gui {

bool load_gl_functions() {
    const auto lookup = [](const char* name) -> GL3WglProc {
        const PROC proc = wglGetProcAddress(name);
        // Some drivers answer small integers instead of null for what they lack.
        const auto value = reinterpret_cast<intptr_t>(proc);
        if (proc != nullptr && value != 1 && value != 2 && value != 3 && value != -1)
            return reinterpret_cast<GL3WglProc>(proc);
        return reinterpret_cast<GL3WglProc>(
            GetProcAddress(GetModuleHandleW(L"opengl32.dll"), name));
    };
    return imgl3wInit2(lookup) == GL3W_OK;
}

} // namespace fw::gui
#else
#include "framework/gui/imgui/opengl_backend.h"
#define IMGUI_IMPL_OPENGL_LOADER_CUSTOM
#include IMGUI_OPENGL3_BACKEND_SOURCE

namespace fw::gui {

bool load_gl_functions() {
    return true; // libGL exports every entry point we use
}

} // namespace fw::gui
#endif
