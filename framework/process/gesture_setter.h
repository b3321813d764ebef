// The host context a wrapper hands its editor and presets: each plain set is reported to the host
// inside a gesture of its parameter, one gesture across each run of sets (see EditGestures). The
// wrapper says how its standard begins, reports and ends an edit; the editor's window calls
// `end_idle_gestures` on every timer tick and `end_all_gestures` when it hides or closes, and the
// wrapper calls `end_all_gestures` before its host connection goes. Main thread only.
#pragma once

#include "process/edit_gestures.h"
#include "process/param_setter.h"

#include <cstddef>
#include <cstdint>

namespace fw {

class GestureSetter : public ParamSetter {
public:
    void set_normalized(const Param& param, double normalized) final {
        const int32_t index = index_of(param);
        if (index < 0) return;
        const auto i = static_cast<std::size_t>(index);
        if (gestures_.touch(i)) begin_gesture(i);
        perform(i, normalized);
    }

    void end_idle_gestures() {
        gestures_.end_idle([this](std::size_t i) { end_gesture(i); });
    }
    void end_all_gestures() {
        gestures_.end_all([this](std::size_t i) { end_gesture(i); });
    }
    std::size_t open_gestures() const { return gestures_.open_count(); }

protected:
    explicit GestureSetter(std::size_t param_count, EditGestures::Clock clock,
                           int64_t idle_ns = EditGestures::default_idle_ns)
        : gestures_(param_count, clock, idle_ns) {}
    ~GestureSetter() = default;

    // The parameter's index in the wrapper's list, or -1 for one it does not know.
    virtual int32_t index_of(const Param& param) const = 0;
    virtual void begin_gesture(std::size_t index) = 0;
    // Sets the parameter and reports its new value to the host.
    virtual void perform(std::size_t index, double normalized) = 0;
    virtual void end_gesture(std::size_t index) = 0;

private:
    EditGestures gestures_;
};

} // namespace fw
