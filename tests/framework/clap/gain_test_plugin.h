#pragma once

// A small plug-in for exercising the host wrappers: one parameter of every kind, a hidden one,
// groups, and audio that makes timing visible.
//   left/right = input x gain (when `enabled`), then
//   note-on at sample s:  left[s] += velocity;  note-off at s: right[s] -= 1
//   mode "Tempo": right = tempo / 1000 over the piece (0 without a tempo)
//   mode "Resets": right = number of resets so far

#include "params/param.h"
#include "params/param_map.h"
#include "plugin/descriptor.h"
#include "process/buffer_config.h"
#include "process/process_context.h"
#include "process/stereo_buffer.h"

#include <memory>

namespace gain_test {

struct Params {
    Params();
    fw::FloatParam gain;
    fw::FloatParam drive;
    fw::IntParam steps;
    fw::EnumParam mode;
    fw::BoolParam enabled;
    fw::IntParam mask;
};

enum class Mode { Plain = 0, Tempo = 1, Resets = 2 };

class GainPlugin {
public:
    static const fw::PluginDescriptor& descriptor();

    GainPlugin();

    std::shared_ptr<Params> params() const { return params_; }
    fw::ParamMap param_map();
    bool initialize(const fw::BufferConfig& config);
    void reset();
    fw::ProcessStatus process(fw::StereoBuffer& buffer, fw::ProcessContext& context);

    int reset_count() const { return resets_; }
    int initialize_count() const { return initializations_; }

private:
    std::shared_ptr<Params> params_;
    int resets_ = 0;
    int initializations_ = 0;
};

} // namespace gain_test
