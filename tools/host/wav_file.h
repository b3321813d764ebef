#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvin::host {

// Writes a stereo 32-bit float WAV file. False when the file cannot be written.
bool write_wav(const std::string& path, const std::vector<float>& left,
               const std::vector<float>& right, uint32_t sample_rate);

} // namespace quorvin::host
