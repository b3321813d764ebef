// Host state through IBStream, read and written in pieces: hosts may hand over streams that move
// only part of a request per call.
#pragma once

#include "abi.h"

#include <optional>
#include <string>
#include <string_view>

namespace fw::vst3 {

// Everything from the stream's position to its end; nothing when the stream reports an error or
// holds more than any state of ours could (a broken stream must not exhaust memory).
std::optional<std::string> read_stream(IBStream* stream);

// False when the stream refuses or stops taking bytes before the text is written.
bool write_stream(IBStream* stream, std::string_view bytes);

} // namespace fw::vst3
