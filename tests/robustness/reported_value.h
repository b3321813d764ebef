#pragma once

// The normalised value Quorvin reports once a host sets a float parameter: not the host's value
// as given but the one its stored 32-bit plain value gives, which is all a saved state keeps.

#include "params/quorvin_params.h"

#include <params/param_map.h>

#include <cstdint>

namespace robustness {

inline double reported_after_set(uint32_t host_id, double normalized) {
    quorvin::params::QuorvinParams reference;
    for (const fw::ParamEntry& entry : reference.param_map()) {
        if (fw::param_hash(entry.id) != host_id) continue;
        entry.param->set_normalized(normalized);
        return entry.param->normalized();
    }
    return -1.0;
}

} // namespace robustness
