#pragma once

#include <optional>
#include <string>

namespace quorvin::editor {

/// A time in milliseconds as the Decay read-outs show it ("5.00 ms", "12.3 ms",
/// "250 ms", "1.25 s"), followed by the nearest note division at `tempo`
/// (beats per minute) when one lies within 15 %: "500 ms (~1/4)".
std::string format_time_with_tempo(float ms, std::optional<float> tempo);

} // namespace quorvin::editor
