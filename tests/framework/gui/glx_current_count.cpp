#include "glx_current_count.h"

#include <GL/glx.h>
#include <dlfcn.h>

#include <atomic>

namespace {
std::atomic<long> calls{0};
}

// Replaces the GL library's glXMakeCurrent for the whole test program.
extern "C" __attribute__((visibility("default"))) Bool
glXMakeCurrent(Display* display, GLXDrawable drawable, GLXContext context) {
    using MakeCurrent = Bool (*)(Display*, GLXDrawable, GLXContext);
    static const auto next = reinterpret_cast<MakeCurrent>(dlsym(RTLD_NEXT, "glXMakeCurrent"));
    calls.fetch_add(1);
    return next(display, drawable, context);
}

namespace fw::gui {

long glx_make_current_calls() {
    return calls.load();
}

} // namespace fw::gui
