#pragma once

#include <string>
#include <vector>

namespace quorvin::render {

// Writes interleaved stereo samples as a 16-bit PCM WAV file. Samples are
// clipped to [-1, 1]. Returns false if the file could not be written.
bool write_wav_16(const std::string& path, const std::vector<float>& interleaved,
                  unsigned sample_rate);

} // namespace quorvin::render
