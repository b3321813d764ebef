#pragma once

#include <params/param.h>
#include <params/quorvin_params.h>
#include <process/param_setter.h>

#include <map>

namespace preset_samples {

// Hands each set to the parameter, as a host does once it takes the change.
class ApplyingSetter final : public fw::ParamSetter {
public:
    explicit ApplyingSetter(quorvin::params::QuorvinParams& params) {
        for (const auto& entry : params.param_map())
            params_[entry.param] = entry.param;
    }
    void set_normalized(const fw::Param& param, double normalized) override {
        params_.at(&param)->set_normalized(normalized);
    }

private:
    std::map<const fw::Param*, fw::Param*> params_;
};

} // namespace preset_samples
