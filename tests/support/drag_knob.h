#pragma once

// A probe editor's knob: the top-left 200 px square of its window. A drag held on it sets the
// parameter every frame, the pointer still or not, 0.005 per pixel upwards, as the plug-in's
// knobs do; a click sets it once. Call it inside an ImGui window; returns whether it set.

#include "framework/gui/interaction.h"
#include "params/param.h"
#include "process/param_setter.h"

#include <algorithm>

namespace test_support {

inline bool drag_knob(fw::gui::Context& ctx, fw::ParamSetter& setter, const fw::Param& param) {
    const fw::gui::Interaction knob = fw::gui::interact(ctx, "knob", {200.0f, 200.0f});
    if (knob.dragging) {
        const double value = param.unmodulated_normalized() - knob.drag_delta.y * 0.005;
        setter.set_normalized(param, std::clamp(value, 0.0, 1.0));
        return true;
    }
    if (knob.clicked) {
        setter.set_normalized(param, 1.0 - param.unmodulated_normalized());
        return true;
    }
    return false;
}

} // namespace test_support
