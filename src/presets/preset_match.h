#pragma once

#include <optional>
#include <string_view>

namespace quorvin::params {
struct QuorvinParams;
}

namespace quorvin::presets {

// The name of the first factory preset whose mix, output, feedback, damping, node count,
// exciter source and node 1 delay time agree with the current parameters (floats within
// 0.01), or nothing. Everything else may differ.
std::optional<std::string_view> find_matching_preset(const params::QuorvinParams& params);

} // namespace quorvin::presets
